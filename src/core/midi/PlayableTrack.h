#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/midi/SmfReader.h"
#include "core/midi/TempoMap.h"

namespace vorlane {

// One track as the synthesizer gets it.
struct CPlayableTrack {
    std::vector<std::uint8_t> events;  // the chunk's data, mended where needed
    std::uint64_t lastTick = 0;        // of the last event FluidSynth keeps
};

// Checks one track chunk (numbered from 1 in messages) and copies its events for
// FluidSynth 2.3.1: a status byte is written out where running status follows a
// meta or sysex event, and the few events that make it refuse a whole file but
// mean nothing to it are dropped. Adds the track's tempo changes to `tempoMap`.
// Throws CMidiFileError saying what is wrong, in which track and at which byte.
CPlayableTrack PreparePlayableTrack(std::span<const std::uint8_t> file, const smf::CChunk& chunk,
                                    int number, CTempoMap& tempoMap);

}  // namespace vorlane
