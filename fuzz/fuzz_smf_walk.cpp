// libFuzzer target: the channel-9 rip, the tempo map, the summary of what
// each channel plays and the melody finder, on any bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorlane::fuzz::CheckSmfWalk(std::span<const std::uint8_t>(data, size));
    return 0;
}
