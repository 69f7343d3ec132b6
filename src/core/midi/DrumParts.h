#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vorlane {

// A bank select (controller 0) that chooses a drum kit: 127 on XG, 120 on GM2.
bool IsDrumBank(std::uint8_t bankMsb);

// A channel turned into a drum part, or back into an instrument's, by a
// system exclusive message.
struct SDrumPartSetting {
    int channel = 0;  // 1 to 16
    bool drums = false;
};

// What a GS "use for rhythm part" or an XG "part mode" message sets, in the
// data of a sysex event (the bytes after 0xF0); none for any other message.
// Parts are taken on their default channels.
std::optional<SDrumPartSetting> ReadDrumPartSetting(std::span<const std::uint8_t> sysex);

}  // namespace vorlane
