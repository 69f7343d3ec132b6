#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/midi/PlayableTrack.h"

namespace vorlane {

struct CMergedTrack {
    std::vector<std::uint8_t> events;
    std::uint64_t lastTick = 0;  // of the last event FluidSynth keeps
};

// Merges prepared tracks of `copy` into one that plays the same: every event
// at its tick, those at the same tick in the order of their tracks, one end of
// track at the last tick any of them keeps. For files with more tracks than
// FluidSynth 2.3.1 plays.
CMergedTrack MergeTracks(std::span<const std::uint8_t> copy,
                         std::span<const CPlayableTrack> tracks);

}  // namespace vorlane
