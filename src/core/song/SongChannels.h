#pragma once

#include <cstdint>
#include <span>

#include "core/midi/ChannelStrips.h"
#include "core/midi/ChannelSummary.h"
#include "core/midi/MelodyFinder.h"
#include "core/midi/PlayableMidi.h"

namespace vorlane {

// What the window shows of a song's channels: what each plays, which one
// carries the melody and which double it, and where in the song each plays.
struct SSongChannels {
    CChannelSummaries summaries;
    SMelody melody;
    CChannelStrips strips;      // over `lengthMs`
    std::int32_t lengthMs = 0;  // the piece's, as the player plays it
};

// Reads them from the bytes of a Standard MIDI File, prepared for playing as
// `piece` (its tempo map and length place the strips); a song that cannot be
// played has no strips. Throws CMidiFileError, as the summary does, when the
// bytes are no MIDI file.
SSongChannels ReadSongChannels(std::span<const std::uint8_t> file, const CPlayableMidi* piece);

}  // namespace vorlane
