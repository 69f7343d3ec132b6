#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/midi/TempoMap.h"

namespace vorlane {

// A Standard MIDI File checked and made ready for the synthesizer.
struct CPlayableMidi {
    // What the synthesizer gets: the file's own bytes, with the few things that
    // the format or common practice allows but FluidSynth trips on mended
    // (unknown chunks before a track dropped, running status after a meta or
    // system-exclusive event written out).
    std::vector<std::uint8_t> bytes;
    // Tick of the last event of the longest track.
    std::uint64_t totalTicks = 0;
    CTempoMap tempoMap;
    // Length of the piece in milliseconds, clamped to the 32-bit range.
    std::int32_t lengthMs = 0;
};

// Checks the bytes of a MIDI file and prepares them for playing. Refuses, with a
// CMidiFileError that says what is wrong, whatever the synthesizer would not
// really play: not a MIDI file, empty, cut off, bad lengths, fewer tracks than
// the header says, SMPTE timing, an overlong number, a data byte with no status.
CPlayableMidi PreparePlayableMidi(std::span<const std::uint8_t> fileBytes);

}  // namespace vorlane
