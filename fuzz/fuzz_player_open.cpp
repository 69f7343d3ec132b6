// libFuzzer target: the check the player runs on a file's bytes when it opens
// it, without a synthesizer.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorlane::fuzz::CheckPlayerOpen(std::span<const std::uint8_t>(data, size));
    return 0;
}
