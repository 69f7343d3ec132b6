#pragma once

#include <fluidsynth.h>

#include <atomic>
#include <cstdint>
#include <thread>

struct pa_simple;

namespace vorlane {

// A playback stream to the desktop's PulseAudio server (PipeWire serves it
// too), fed by a thread of its own that calls `render` for every block.
//
// FluidSynth's own PulseAudio driver keeps a single block queued in the
// server: at its default 64 frames the client wakes 690 times a second, and
// at any block size a busy machine that holds the thread up for longer than
// one block makes the sound drop out. Here the server holds several blocks
// (186 ms) while the thread still wakes once a block (23 ms), and a close
// throws the queued sound away at once (or lets it play out, at the end of a
// piece), so that Stop is heard at once however much is queued.
class CPulseAudio {
  public:
    // Throws CPlayerError with the server's reason when no stream opens. May
    // wait as long as the server takes to answer (libpulse gives up after 30 s).
    CPulseAudio(double sampleRate, fluid_audio_func_t render, void* data);
    // Stops the thread, drops the queued sound (or plays it out, after
    // PlayOutOnClose) and closes the stream: may wait as long as a stopped
    // server does.
    ~CPulseAudio();
    CPulseAudio(const CPulseAudio&) = delete;
    CPulseAudio& operator=(const CPulseAudio&) = delete;

    // The sound queued when the stream closes is played to its end.
    void PlayOutOnClose() { m_playOut = true; }
    // How long the last block written takes to be heard, as the server last
    // said: what Stop throws away.
    double QueuedSeconds() const { return static_cast<double>(m_queuedUs) / 1e6; }

  private:
    void Run(fluid_audio_func_t render, void* data);

    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_playOut{false};
    std::atomic<std::uint64_t> m_queuedUs{0};
    std::thread m_thread;
};

}  // namespace vorlane
