#include "player/DiscardAudio.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace vorlane {

namespace {
constexpr int kBlockFrames = 512;
}

CDiscardAudio::CDiscardAudio(double sampleRate, fluid_audio_func_t render, void* data)
    : m_thread(&CDiscardAudio::Run, this, sampleRate, render, data) {}

CDiscardAudio::~CDiscardAudio() {
    Interrupt();
    m_thread.join();
}

void CDiscardAudio::Interrupt() {
    m_running = false;
}

void CDiscardAudio::Run(double sampleRate, fluid_audio_func_t render, void* data) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kBlockFrames / sampleRate));
    std::vector<float> left(kBlockFrames);
    std::vector<float> right(kBlockFrames);
    Clock::time_point next = Clock::now();
    while (m_running) {
        // Zeroed, as a FluidSynth driver hands them over.
        std::fill(left.begin(), left.end(), 0.0F);
        std::fill(right.begin(), right.end(), 0.0F);
        float* out[] = {left.data(), right.data()};
        render(data, kBlockFrames, 0, nullptr, 2, out);
        next += period;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace vorlane
