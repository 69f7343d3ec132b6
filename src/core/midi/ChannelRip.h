#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlane {

// True when the bytes begin with an "MThd" chunk: the mark of a Standard MIDI File.
bool StartsWithMidiHeader(std::span<const std::uint8_t> bytes);

// Silences MIDI channel 9 in a Standard MIDI File, in place: every note-on
// status byte 0x98 found by walking the tracks becomes 0x88 (note-off), so the
// channel's notes, with or without running status, never sound. Nothing else
// changes: delta-times, lengths, meta and sysex data, other channels. A track
// that is cut off or broken is walked as far as it goes.
// Returns the offsets of the bytes it changed, in increasing order.
// Throws CMidiFileError when the bytes do not start with an "MThd" chunk.
std::vector<std::size_t> RipChannel9(std::span<std::uint8_t> bytes);

}  // namespace vorlane
