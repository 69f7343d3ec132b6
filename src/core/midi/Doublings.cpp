#include "core/midi/Doublings.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vorlane {

namespace {

constexpr double kMostOfOther = 0.6;
constexpr double kPartOfMelody = 0.25;
constexpr int kOctave = 12;
constexpr int kTwoOctaves = 24;

bool SameOrOctaves(std::uint8_t a, std::uint8_t b) {
    const int apart = std::abs(a - b);
    return apart % kOctave == 0 && apart <= kTwoOctaves;
}

constexpr std::size_t kNoMatch = std::numeric_limits<std::size_t>::max();
// Notes that double the melody come in runs; an accompaniment meets a melody
// note on its key or octave now and then, a note at a time.
constexpr std::size_t kLeastRun = 3;
// Melody notes looked at around each note: a chord of hundreds at one tick
// would otherwise be looked through for every note of the other channel.
constexpr std::size_t kMostNear = 32;

// For each of the other channel's notes, a melody note it doubles, or kNoMatch.
std::vector<std::size_t> Matches(const std::vector<SNote>& melody, const std::vector<SNote>& other,
                                 std::uint32_t ticksPerQuarter) {
    const std::uint64_t near = std::max<std::uint64_t>(1, ticksPerQuarter / 8);
    std::vector<std::size_t> matches(other.size(), kNoMatch);
    std::size_t first = 0;  // the first melody note that may still be near
    for (std::size_t each = 0; each < other.size(); ++each) {
        const SNote& note = other[each];
        while (first < melody.size() && melody[first].start + near < note.start) {
            ++first;
        }
        const std::size_t end = std::min(melody.size(), first + kMostNear);
        for (std::size_t index = first; index < end && melody[index].start <= note.start + near;
             ++index) {
            if (SameOrOctaves(melody[index].key, note.key)) {
                matches[each] = index;
                break;
            }
        }
    }
    return matches;
}

}  // namespace

bool SDoubling::IsDoubling() const {
    return ofOther >= kMostOfOther && ofMelody >= kPartOfMelody;
}

SDoubling MeasureDoubling(const std::vector<SNote>& melody, const std::vector<SNote>& other,
                          std::uint32_t ticksPerQuarter) {
    SDoubling doubling;
    if (melody.empty() || other.empty()) {
        return doubling;
    }
    const std::vector<std::size_t> matches = Matches(melody, other, ticksPerQuarter);
    std::vector<bool> doubled(melody.size(), false);
    std::size_t matched = 0;
    for (std::size_t begin = 0; begin < matches.size();) {
        std::size_t end = begin;
        while (end < matches.size() && matches[end] != kNoMatch) {
            ++end;
        }
        if (end - begin >= kLeastRun) {
            matched += end - begin;
            for (std::size_t index = begin; index < end; ++index) {
                doubled[matches[index]] = true;
            }
        }
        begin = std::max(end, begin + 1);
    }
    doubling.ofOther = static_cast<double>(matched) / static_cast<double>(other.size());
    doubling.ofMelody = static_cast<double>(std::count(doubled.begin(), doubled.end(), true)) /
                        static_cast<double>(melody.size());
    return doubling;
}

}  // namespace vorlane
