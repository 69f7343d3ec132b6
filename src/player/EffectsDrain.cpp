#include "player/EffectsDrain.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorlane {

namespace {

constexpr int kBlockFrames = 64;
constexpr float kSilence = 1e-5F;       // -100 dBFS, below a 16-bit step
constexpr int kQuietBlocksNeeded = 35;  // ~50 ms at 44.1 kHz: a pause in the tail is not its end
constexpr int kMostBlocks =
    3 * 48000 / kBlockFrames;  // a few seconds at most, whatever the effects

float RenderScratchBlock(fluid_synth_t* synth) {
    std::array<float, kBlockFrames> left{};
    std::array<float, kBlockFrames> right{};
    float* out[] = {left.data(), right.data()};
    float* effects[] = {left.data(), right.data(), left.data(), right.data()};
    fluid_synth_process(synth, kBlockFrames, 4, effects, 2, out);
    float peak = 0.0F;
    for (int frame = 0; frame < kBlockFrames; ++frame) {
        peak = std::max({peak, std::fabs(left[frame]), std::fabs(right[frame])});
    }
    return peak;
}

}  // namespace

void DrainEffects(fluid_synth_t* synth) {
    int quietBlocks = 0;
    for (int block = 0; block < kMostBlocks && quietBlocks < kQuietBlocksNeeded; ++block) {
        quietBlocks = RenderScratchBlock(synth) < kSilence ? quietBlocks + 1 : 0;
    }
}

}  // namespace vorlane
