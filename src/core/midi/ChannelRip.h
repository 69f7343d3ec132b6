#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlane {

// MIDI channels as musicians and sequencers number them: bit n - 1 stands for
// channel n, 1 to 16.
using CChannelSet = std::bitset<16>;

// The channel the dialog's Rip Melody silences: 9, note-on status 0x98.
inline constexpr int kMelodyChannel = 9;

struct CRipResult {
    // Offsets of the status bytes changed, in increasing order.
    std::vector<std::size_t> changed;
    // Per channel (index n - 1 for channel n): the note-ons with a velocity
    // above 0 that no longer sound, with or without a status byte of their own.
    std::array<std::size_t, 16> silencedNotes{};
};

// Silences the channels in a Standard MIDI File, in place: every note-on status
// byte 0x9n of one of them that the event walk finds becomes the note-off
// status 0x8n of the same channel, so the channel's notes, with or without
// running status, never sound. Nothing else changes: delta-times, lengths,
// meta and sysex data, other channels. A track that is cut off or broken is
// walked as far as the walk reads it.
// Throws CMidiFileError when the bytes do not start with an "MThd" chunk.
CRipResult RipChannels(std::span<std::uint8_t> bytes, CChannelSet channels);

// The dialog's rip: channel 9 alone. Returns the offsets of the bytes changed.
std::vector<std::size_t> RipChannel9(std::span<std::uint8_t> bytes);

}  // namespace vorlane
