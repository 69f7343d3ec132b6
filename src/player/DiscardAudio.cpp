/*
 * Calls a render function from its own thread, one block per period, and drops the result. Each
 * round renders, sleeps until the block's due time and then waits while the stall flag shared by
 * all outputs is set. The destructor joins that thread, so during a stall it returns only after
 * StallAll(false).
 */
#include "player/DiscardAudio.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vorlane {

namespace {

constexpr int kBlockFrames = 512;

std::mutex g_stallMutex;
std::condition_variable g_stallChanged;
bool g_stalled = false;
std::atomic<int> g_existing{0};

void WaitWhileStalled() {
    std::unique_lock lock(g_stallMutex);
    g_stallChanged.wait(lock, [] { return !g_stalled; });
}

}  // namespace

// m_thread is declared last, so both flags are initialized before the thread reads them. If
// starting the thread throws, the count stays untouched.
CDiscardAudio::CDiscardAudio(double sampleRate, fluid_audio_func_t render, void* data)
    : m_thread(&CDiscardAudio::Run, this, sampleRate, render, data) {
    ++g_existing;
}

CDiscardAudio::~CDiscardAudio() {
    m_running = false;
    m_thread.join();
    --g_existing;
}

int CDiscardAudio::Existing() {
    return g_existing;
}

void CDiscardAudio::Interrupt() {
    m_vanished = true;
}

void CDiscardAudio::StallAll(bool stalled) {
    {
        std::lock_guard lock(g_stallMutex);
        g_stalled = stalled;
    }
    g_stallChanged.notify_all();
}

void CDiscardAudio::Run(double sampleRate, fluid_audio_func_t render, void* data) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kBlockFrames / sampleRate));
    std::vector<float> left(kBlockFrames);
    std::vector<float> right(kBlockFrames);
    Clock::time_point next = Clock::now();
    while (m_running) {
        if (m_vanished) {
            fluid_log(FLUID_ERR, "The discarding output has vanished");
            // The ended thread stays joinable, so the destructor's join still works.
            return;
        }
        // Zeroed, as a FluidSynth driver hands them over.
        std::fill(left.begin(), left.end(), 0.0F);
        std::fill(right.begin(), right.end(), 0.0F);
        float* out[] = {left.data(), right.data()};
        render(data, kBlockFrames, 0, nullptr, 2, out);
        // Counted from the planned time, not from now, so rendering time does not add up to drift.
        next += period;
        std::this_thread::sleep_until(next);
        WaitWhileStalled();
        // At 44.1 kHz a period is about 11.6 ms; a 5 s stall would otherwise be followed by some
        // 430 blocks without a pause. Here just one goes out at once.
        next = std::max(next, Clock::now() - period);  // no burst to catch up after a stall
    }
}

}  // namespace vorlane
