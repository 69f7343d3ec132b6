#pragma once

#include <cstdint>

// The status bytes of MIDI messages, as a Standard MIDI File and a
// synthesizer know them: the one definition the rip, the walks and the
// players share.
namespace vorlane::smf {

// Channel messages: the kind in the high nibble, the channel (0 to 15) in the low one.
inline constexpr std::uint8_t kNoteOff = 0x80;
inline constexpr std::uint8_t kNoteOn = 0x90;
inline constexpr std::uint8_t kKeyPressure = 0xA0;
inline constexpr std::uint8_t kControlChange = 0xB0;
inline constexpr std::uint8_t kProgramChange = 0xC0;
inline constexpr std::uint8_t kChannelPressure = 0xD0;
inline constexpr std::uint8_t kPitchBend = 0xE0;

// Events of the file format itself.
inline constexpr std::uint8_t kSysExStatus = 0xF0;
inline constexpr std::uint8_t kEscapeStatus = 0xF7;
inline constexpr std::uint8_t kMetaStatus = 0xFF;
inline constexpr std::uint8_t kEndOfTrackType = 0x2F;
inline constexpr std::uint8_t kSetTempoType = 0x51;

// The kind of a channel message's status: kNoteOn for 0x90 to 0x9F.
constexpr std::uint8_t KindOf(std::uint8_t status) {
    return status & 0xF0;
}

// The channel of a channel message's status, 0 to 15.
constexpr std::uint8_t ChannelOf(std::uint8_t status) {
    return status & 0x0F;
}

}  // namespace vorlane::smf
