#include "core/midi/DrumParts.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kXgDrumBank = 127;
constexpr std::uint8_t kGm2RhythmBank = 120;

constexpr std::uint8_t kRoland = 0x41;
constexpr std::uint8_t kYamaha = 0x43;

// GS: 41 dev 42 12 40 1x 15 vv sum, block x of part 10, 1 to 9, 11 to 16 in
// that order; vv 0 is an instrument's part, 1 and 2 drum maps.
std::optional<SDrumPartSetting> ReadGsSetting(std::span<const std::uint8_t> data) {
    if (data.size() < 8 || data[2] != 0x42 || data[3] != 0x12 || data[4] != 0x40 ||
        (data[5] & 0xF0) != 0x10 || data[6] != 0x15) {
        return std::nullopt;
    }
    const int block = data[5] & 0x0F;
    const int channel = block == 0 ? 10 : block <= 9 ? block : block + 1;
    return SDrumPartSetting{channel, data[7] != 0};
}

// XG: 43 1n 4C 08 pp 07 vv, part pp's mode: 0 an instrument's, the others drums.
std::optional<SDrumPartSetting> ReadXgSetting(std::span<const std::uint8_t> data) {
    if (data.size() < 7 || (data[1] & 0xF0) != 0x10 || data[2] != 0x4C || data[3] != 0x08 ||
        data[4] > 0x0F || data[5] != 0x07) {
        return std::nullopt;
    }
    return SDrumPartSetting{data[4] + 1, data[6] != 0};
}

}  // namespace

bool IsDrumBank(std::uint8_t bankMsb) {
    return bankMsb == kXgDrumBank || bankMsb == kGm2RhythmBank;
}

std::optional<SDrumPartSetting> ReadDrumPartSetting(std::span<const std::uint8_t> sysex) {
    if (sysex.empty()) {
        return std::nullopt;
    }
    if (sysex[0] == kRoland) {
        return ReadGsSetting(sysex);
    }
    return sysex[0] == kYamaha ? ReadXgSetting(sysex) : std::nullopt;
}

}  // namespace vorlane
