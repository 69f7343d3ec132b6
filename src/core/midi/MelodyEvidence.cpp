/*
 * Gathers, channel by channel, the figures that a choice of melody is weighed on. MeasureSkyline
 * runs once for the whole song; its slot counts then become shares for each channel, and
 * MeasureLine adds the traits of the line. Loudness needs a second pass, since it compares each
 * channel with the loudest pitched one.
 */
#include "core/midi/MelodyEvidence.h"

#include <algorithm>

#include "core/midi/Skyline.h"

namespace vorlane {

namespace {

// A whole of 0 gives 0 instead of dividing by zero.
double Share(std::size_t part, std::size_t whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

// A name for an accompaniment outweighs one for the melody among a channel's names.
ENameHint NameOf(const SChannelNotes& channel) {
    ENameHint hint = ENameHint::None;
    for (const std::string& name : channel.names) {
        const ENameHint each = ReadNameHint(name);
        if (each == ENameHint::Accompaniment) {
            // Ends the search, whereas a melody name is only noted, so the order of the names
            // doesn't matter.
            return each;
        }
        if (each == ENameHint::Melody) {
            hint = each;
        }
    }
    return hint;
}

// Needs each line.meanVelocity already set. Channels that are not pitched are left out of the
// maximum but still divided by it: at 100 against a loudest of 80, one gets 1.25.
void SetLoudness(CChannelEvidence& evidence) {
    double loudest = 0;
    for (const SChannelEvidence& each : evidence) {
        loudest = each.pitched ? std::max(loudest, each.line.meanVelocity) : loudest;
    }
    for (SChannelEvidence& each : evidence) {
        each.loudness = loudest > 0 ? each.line.meanVelocity / loudest : 0.0;
    }
}

}  // namespace

CChannelEvidence GatherEvidence(const SSongNotes& song) {
    const SSkyline skyline = MeasureSkyline(song);
    CChannelEvidence evidence;
    for (std::size_t index = 0; index < evidence.size(); ++index) {
        const SChannelNotes& channel = song.channels[index];
        SChannelEvidence& each = evidence[index];
        each.channel = static_cast<int>(index) + 1;
        each.notes = channel.notes.size();
        each.drums = channel.drums;
        each.program = channel.program;
        each.name = NameOf(channel);
        each.lyricsBeside = channel.lyricsBeside;
        each.pitched = channel.IsPitched();
        // The fields set above hold for these channels too; their shares and line traits stay 0.
        if (channel.drums || channel.IsEmpty()) {
            continue;
        }
        each.presence = Share(skyline.bars[index], skyline.songBars);
        each.sounding = Share(skyline.soundingSlots[index], skyline.songSlots);
        each.top = Share(skyline.topSlots[index], skyline.soundingSlots[index]);
        each.bottom = Share(skyline.bottomSlots[index], skyline.soundingSlots[index]);
        each.topSlots = skyline.topSlots[index];
        each.line = MeasureLine(channel, song.ticksPerQuarter, song.ticksPerBar, song.lyricTicks);
    }
    SetLoudness(evidence);
    return evidence;
}

}  // namespace vorlane
