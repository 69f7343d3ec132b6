#pragma once

#include <fluidsynth.h>

#include <atomic>
#include <thread>

namespace vorlane {

// An audio output without a device: a thread of its own asks for blocks at the
// pace a sound card would and throws the sound away. It lets the live path
// (an audio thread rendering while commands come in) run on a machine without
// sound, as in the tests.
class CDiscardAudio {
  public:
    CDiscardAudio(double sampleRate, fluid_audio_func_t render, void* data);
    ~CDiscardAudio();
    CDiscardAudio(const CDiscardAudio&) = delete;
    CDiscardAudio& operator=(const CDiscardAudio&) = delete;

    // Stops asking for blocks, as a device that has vanished would.
    void Interrupt();

  private:
    void Run(double sampleRate, fluid_audio_func_t render, void* data);

    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

}  // namespace vorlane
