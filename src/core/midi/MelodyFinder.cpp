/*
 * Picks the channel that carries the melody and the channels that double it. Evidence for the 16
 * channels is narrowed step by step: first to those that play besides drums, then to the pitched
 * ones, then to those CanCarryMelody accepts, among which the highest MelodyScore wins. The lists
 * passed between these steps hold pointers into FindMelody's evidence array, so they must not
 * outlive it.
 */
#include "core/midi/MelodyFinder.h"

#include <vector>

#include "core/midi/Doublings.h"
#include "core/midi/MelodyEvidence.h"
#include "core/midi/MelodyScore.h"

namespace vorlane {

namespace {

// The channels that play besides drums.
std::vector<const SChannelEvidence*> Playing(const CChannelEvidence& evidence) {
    std::vector<const SChannelEvidence*> playing;
    for (const SChannelEvidence& each : evidence) {
        if (!each.drums && !each.IsEmpty()) {
            playing.push_back(&each);
        }
    }
    return playing;
}

// The highest score; at equal scores the channel with more notes.
const SChannelEvidence* Best(const std::vector<const SChannelEvidence*>& candidates,
                             double& bestScore) {
    const SChannelEvidence* best = nullptr;
    for (const SChannelEvidence* each : candidates) {
        const double score = MelodyScore(*each);
        // The first candidate is taken whatever its score, so the caller's starting value of
        // bestScore has no effect. On a full tie the earlier one stays, which is the lower
        // channel.
        if (!best || score > bestScore || (score == bestScore && each->notes > best->notes)) {
            best = each;
            bestScore = score;
        }
    }
    return best;
}

// `melody` must be 1 to 16, since 0 would wrap to a huge index. It is skipped itself, as it would
// otherwise be measured against its own notes.
CChannelSet DoublingsOf(const SSongNotes& song, int melody,
                        const std::vector<const SChannelEvidence*>& candidates) {
    CChannelSet doublings;
    const auto& melodyNotes = song.channels[static_cast<std::size_t>(melody - 1)].notes;
    for (const SChannelEvidence* each : candidates) {
        const auto index = static_cast<std::size_t>(each->channel - 1);
        if (each->channel != melody &&
            MeasureDoubling(melodyNotes, song.channels[index].notes, song.ticksPerQuarter)
                .IsDoubling()) {
            doublings.set(index);
        }
    }
    return doublings;
}

}  // namespace

EMelodyRole SMelody::RoleOf(int each) const {
    if (each == channel && IsFound()) {
        return EMelodyRole::Melody;
    }
    // The range is checked first because `each` - 1 would wrap for 0 and lie past the last channel
    // for 17.
    const bool doubling =
        each >= 1 && each <= 16 && doublings.test(static_cast<std::size_t>(each - 1));
    return doubling ? EMelodyRole::Doubling : EMelodyRole::None;
}

CChannelSet SMelody::Channels() const {
    CChannelSet channels = doublings;
    if (IsFound()) {
        channels.set(static_cast<std::size_t>(channel - 1));
    }
    return channels;
}

SMelody FindMelody(const SSongNotes& song) {
    const CChannelEvidence evidence = GatherEvidence(song);
    const std::vector<const SChannelEvidence*> playing = Playing(evidence);
    SMelody melody;
    // Comes before the filters below, so a lone channel wins even if it is not pitched or
    // CanCarryMelody would refuse it.
    if (playing.size() == 1) {
        melody.channel = playing.front()->channel;
        return melody;
    }
    std::vector<const SChannelEvidence*> candidates = playing;
    std::erase_if(candidates, [](const SChannelEvidence* each) { return !each->pitched; });
    // A copy, because a channel unfit to carry the melody may still double it and has to stay in
    // candidates.
    std::vector<const SChannelEvidence*> carriers = candidates;
    std::erase_if(carriers, [](const SChannelEvidence* each) { return !CanCarryMelody(*each); });
    double score = 0;
    const SChannelEvidence* best = Best(carriers, score);
    if (best == nullptr) {
        return melody;
    }
    melody.channel = best->channel;
    melody.doublings = DoublingsOf(song, melody.channel, candidates);
    return melody;
}

SMelody FindMelody(std::span<const std::uint8_t> file) {
    return FindMelody(ReadSongNotes(file));
}

}  // namespace vorlane
