#pragma once

#include <fluidsynth.h>

#include <atomic>
#include <thread>

namespace vorlane {

// An audio output without a device: a thread of its own asks for blocks at the
// pace a sound card would and throws the sound away. It lets the live path
// (an audio thread rendering while commands come in) run on a machine without
// sound, as in the tests, and it can fail the ways a sound server does.
class CDiscardAudio {
  public:
    CDiscardAudio(double sampleRate, fluid_audio_func_t render, void* data);
    // Joins the thread: waits, as FluidSynth's drivers do, while it is stalled.
    ~CDiscardAudio();
    CDiscardAudio(const CDiscardAudio&) = delete;
    CDiscardAudio& operator=(const CDiscardAudio&) = delete;

    // The device vanishes: its thread reports an error, as FluidSynth's
    // drivers do, and ends.
    void Interrupt();

    // While true, every discarding output blocks before its next block, as
    // every stream does while its sound server is stopped (SIGSTOP).
    static void StallAll(bool stalled);
    // How many discarding outputs exist: open ones, and closing ones whose
    // thread has not ended yet.
    static int Existing();

  private:
    void Run(double sampleRate, fluid_audio_func_t render, void* data);

    std::atomic<bool> m_running{true};
    std::atomic<bool> m_vanished{false};
    std::thread m_thread;
};

}  // namespace vorlane
