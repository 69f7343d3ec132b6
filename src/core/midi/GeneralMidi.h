#pragma once

#include <cstdint>
#include <string_view>

namespace vorlane {

// The channel General MIDI keeps for percussion, as musicians number channels:
// its keys choose drums, and its program changes no instrument.
inline constexpr int kDrumChannel = 10;

// The General MIDI Level 1 sound set's name for a program change's data byte,
// 0 to 127, which musicians and the sound set count from 1: 0 is program 1,
// "Acoustic Grand Piano", and 73 is program 74, "Flute". Bytes above 127, which
// no program change carries, are read without their top bit.
std::string_view GeneralMidiProgramName(std::uint8_t program);

}  // namespace vorlane
