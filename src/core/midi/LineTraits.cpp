#include "core/midi/LineTraits.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vorlane {

namespace {

constexpr std::size_t kLeastForPeriod = 16;
constexpr std::size_t kShortestPeriod = 2;
constexpr std::size_t kLongestPeriod = 12;
constexpr int kSameKey = 128;  // a move's code for an interval of 0
constexpr int kStep = 2;
constexpr int kFourth = 5;

// Notes struck together, and whether the onset comes alone.
struct SOnset {
    std::uint64_t start = 0;
    std::uint8_t top = 0;
    bool alone = true;
};

// Notes within a 32nd note of an onset join it (a chord played by hand); an
// onset is alone when no earlier note is still held an eighth note after it
// (legato overlaps are not).
std::vector<SOnset> Onsets(const std::vector<SNote>& notes, std::uint32_t ticksPerQuarter) {
    const std::uint64_t together = std::max<std::uint64_t>(1, ticksPerQuarter / 8);
    const std::uint64_t legato = std::max<std::uint64_t>(1, ticksPerQuarter / 8);
    std::vector<SOnset> onsets;
    std::uint64_t heldUntil = 0;
    for (const SNote& note : notes) {
        if (!onsets.empty() && note.start - onsets.back().start <= together) {
            onsets.back().top = std::max(onsets.back().top, note.key);
            onsets.back().alone = false;
        } else {
            onsets.push_back({note.start, note.key, heldUntil <= note.start + legato});
        }
        heldUntil = std::max(heldUntil, note.End());
    }
    return onsets;
}

// Each move from one onset to the next as its rhythm and interval together.
// The rhythm counts sixteenths between onsets, each onset taken at its nearest
// sixteenth, so that notes played a little early or late keep their rhythm.
std::vector<int> MoveCodes(const std::vector<SOnset>& onsets, std::uint32_t ticksPerQuarter) {
    const double sixteenth = std::max(1.0, ticksPerQuarter / 4.0);
    const auto Nearest = [sixteenth](std::uint64_t tick) {
        return std::llround(static_cast<double>(tick) / sixteenth);
    };
    std::vector<int> codes;
    codes.reserve(onsets.size());
    for (std::size_t index = 1; index < onsets.size(); ++index) {
        const long long sixteenths =
            Nearest(onsets[index].start) - Nearest(onsets[index - 1].start);
        const auto rhythm = static_cast<int>(std::min(255LL, sixteenths));
        const int interval = onsets[index].top - onsets[index - 1].top;
        codes.push_back(rhythm * 256 + interval + kSameKey);
    }
    return codes;
}

// How many of the moves take the commonest time, as the steady notes of an
// arpeggio or a strummed pattern do.
double Evenness(const std::vector<int>& codes) {
    if (codes.empty()) {
        return 0;
    }
    std::vector<int> rhythms;
    rhythms.reserve(codes.size());
    for (const int code : codes) {
        rhythms.push_back(code / 256);
    }
    std::sort(rhythms.begin(), rhythms.end());
    std::size_t most = 0;
    for (auto run = rhythms.begin(); run != rhythms.end();) {
        const auto end = std::upper_bound(run, rhythms.end(), *run);
        most = std::max(most, static_cast<std::size_t>(end - run));
        run = end;
    }
    return static_cast<double>(most) / static_cast<double>(codes.size());
}

// The largest share of moves that come back the same a few onsets later, as
// an ostinato, an arpeggio or a strummed pattern does. Only moves to another
// key count: a tune that strikes its notes twice in an even rhythm (Twinkle,
// Twinkle) repeats itself no more than any other.
double Periodicity(const std::vector<int>& codes) {
    const auto moves = [](int code) { return code % 256 != kSameKey; };
    if (static_cast<std::size_t>(std::count_if(codes.begin(), codes.end(), moves)) <
        kLeastForPeriod) {
        return 0;
    }
    double best = 0;
    for (std::size_t lag = kShortestPeriod; lag <= kLongestPeriod; ++lag) {
        std::size_t same = 0;
        std::size_t compared = 0;
        for (std::size_t index = lag; index < codes.size(); ++index) {
            if (moves(codes[index])) {
                ++compared;
                same += codes[index] == codes[index - lag] ? 1 : 0;
            }
        }
        if (compared > 0) {
            best = std::max(best, static_cast<double>(same) / static_cast<double>(compared));
        }
    }
    return best;
}

void MeasureMoves(const std::vector<SOnset>& onsets, std::uint64_t ticksPerBar,
                  SLineTraits& traits) {
    std::size_t moves = 0;
    std::size_t repeats = 0;
    std::size_t steps = 0;
    std::size_t leaps = 0;
    std::size_t turns = 0;
    std::size_t turnsSeen = 0;
    int previous = 0;  // the last move that was not to the same key
    for (std::size_t index = 1; index < onsets.size(); ++index) {
        if (onsets[index].start - onsets[index - 1].start > ticksPerBar) {
            previous = 0;  // a rest of more than a bar: a new phrase
            continue;
        }
        const int move = onsets[index].top - onsets[index - 1].top;
        const int interval = std::abs(move);
        ++moves;
        repeats += interval == 0 ? 1 : 0;
        steps += interval > 0 && interval <= kStep ? 1 : 0;
        leaps += interval >= kFourth ? 1 : 0;
        if (move != 0) {
            turnsSeen += previous != 0 ? 1 : 0;
            turns += (previous < 0 && move > 0) || (previous > 0 && move < 0) ? 1 : 0;
            previous = move;
        }
    }
    if (moves > 0) {
        const auto total = static_cast<double>(moves);
        traits.repeats = static_cast<double>(repeats) / total;
        traits.steps = static_cast<double>(steps) / total;
        traits.leaps = static_cast<double>(leaps) / total;
    }
    if (turnsSeen > 0) {
        traits.zigzag = static_cast<double>(turns) / static_cast<double>(turnsSeen);
    }
}

double LyricsOnOnsets(const std::vector<SOnset>& onsets, std::span<const std::uint64_t> lyrics,
                      std::uint32_t ticksPerQuarter) {
    if (lyrics.empty()) {
        return 0;
    }
    const std::uint64_t near = std::max<std::uint64_t>(1, ticksPerQuarter / 8);
    std::size_t matched = 0;
    std::size_t next = 0;
    for (const std::uint64_t tick : lyrics) {
        while (next < onsets.size() && onsets[next].start + near < tick) {
            ++next;
        }
        matched += next < onsets.size() && onsets[next].start <= tick + near ? 1 : 0;
    }
    return static_cast<double>(matched) / static_cast<double>(lyrics.size());
}

}  // namespace

SLineTraits MeasureLine(const SChannelNotes& channel, std::uint32_t ticksPerQuarter,
                        std::uint64_t ticksPerBar, std::span<const std::uint64_t> lyricTicks) {
    SLineTraits traits;
    if (channel.notes.empty()) {
        return traits;
    }
    const std::vector<SOnset> onsets = Onsets(channel.notes, ticksPerQuarter);
    traits.onsets = onsets.size();
    std::size_t alone = 0;
    double keys = 0;
    std::bitset<128> distinct;
    for (const SOnset& onset : onsets) {
        alone += onset.alone ? 1 : 0;
        keys += onset.top;
        distinct.set(onset.top);
    }
    const auto count = static_cast<double>(onsets.size());
    traits.monophony = static_cast<double>(alone) / count;
    traits.meanKey = keys / count;
    traits.distinctKeys = distinct.count();
    MeasureMoves(onsets, ticksPerBar, traits);
    const std::vector<int> codes = MoveCodes(onsets, ticksPerQuarter);
    traits.periodicity = Periodicity(codes);
    traits.evenness = Evenness(codes);
    double beats = 0;
    double velocity = 0;
    for (const SNote& note : channel.notes) {
        beats += note.length;
        velocity += note.velocity;
    }
    const auto notes = static_cast<double>(channel.notes.size());
    traits.meanBeats = beats / notes / ticksPerQuarter;
    traits.meanVelocity = velocity / notes;
    traits.lyricsOnOnsets = LyricsOnOnsets(onsets, lyricTicks, ticksPerQuarter);
    return traits;
}

}  // namespace vorlane
