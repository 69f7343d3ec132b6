// libFuzzer target: the channel-9 rip, the tempo map and the summary of what
// each channel plays, on any bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorlane::fuzz::CheckSmfWalk(std::span<const std::uint8_t>(data, size));
    return 0;
}
