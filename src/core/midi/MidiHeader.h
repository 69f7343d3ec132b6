#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vorlane {

// What the MThd chunk says about the whole file, with its timing put in the
// terms FluidSynth plays: ticks per quarter note.
struct CMidiHeader {
    std::uint16_t format = 0;
    std::uint16_t announcedTracks = 0;  // a hint only: the file's own track chunks count
    std::uint16_t ticksPerQuarter = 0;
    // SMPTE time (frames per second and ticks per frame) becomes ticks per
    // quarter at this one tempo, which no tempo change in the file alters.
    std::optional<std::uint32_t> fixedTempo;
};

// Reads the header chunk. Throws CMidiFileError, saying why, when there is none
// or it gives no way to time the events: not a MIDI file, empty, cut off,
// shorter than 6 bytes, a format that does not exist, 0 ticks per quarter note
// or per frame.
CMidiHeader ReadMidiHeader(std::span<const std::uint8_t> file);

}  // namespace vorlane
