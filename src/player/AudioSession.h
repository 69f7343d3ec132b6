#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "player/AudioDevice.h"
#include "player/FluidMessageLog.h"

namespace vorlane {

class CPlaybackCore;

// Counts the sessions whose threads still run, so that the player can give
// them a moment to end before it goes.
class CSessionCount {
  public:
    void Add();
    void Done();
    // True once none runs; false when some still run after `limit`.
    bool WaitForNone(std::chrono::milliseconds limit);

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
};

// One audio output, from Play to Stop, on a thread of its own: the thread
// opens the device (which may wait as long as the sound server takes to
// answer), keeps it while the piece plays, and closes it when told to (which
// waits for the device's thread, whose last write may hang as long as the
// server does). Nothing the player's commands call waits for either: a
// session whose device hangs just ends later, or with the process.
//
// The device's thread renders the playback core through the session until
// Close(); after that, however late a stalled device calls back, it gets
// silence and the core is never touched.
class CAudioSession {
  public:
    using Clock = std::chrono::steady_clock;
    struct SSetup {
        EAudioOutput kind = EAudioOutput::None;
        double sampleRate = 44100.0;
        CPlaybackCore* core = nullptr;
        // Called when the device could not be opened or its thread ended by
        // itself (a sound server gone); never after Close().
        std::function<void()> onFailure;
    };

    // Starts the session's thread. Throws CPlayerError when no thread can be started.
    static std::shared_ptr<CAudioSession> Start(SSetup setup,
                                                const std::shared_ptr<CSessionCount>& count);
    ~CAudioSession();
    CAudioSession(const CAudioSession&) = delete;
    CAudioSession& operator=(const CAudioSession&) = delete;

    // Returns at once: the core is rendered no more, and the thread closes the
    // device in its own time. The sound already queued in a sound server is
    // dropped, or played to its end with `playOut` (at the end of a piece).
    void Close(bool playOut = false);
    // Why the output does not play, once it has failed.
    std::optional<std::string> Failure() const;
    // When the device last asked for sound, or when the session started.
    Clock::time_point LastSign() const;
    // How long what has been rendered takes to be heard; 0 until the device is open.
    double QueuedSeconds() const;
    // The discarding output vanishes, as a device can.
    void Interrupt();

    // The device's thread has ended; a failure unless the session was closed.
    void OnDeviceThreadEnded();

  private:
    explicit CAudioSession(SSetup setup);
    void Run();
    void Fail(const std::string& reason);
    static int Render(void* session, int frames, int nfx, float* fx[], int nout, float* out[]);

    const EAudioOutput m_kind;
    const double m_sampleRate;
    const CFluidMessageLog::Mark m_started;  // what FluidSynth says from here on is ours
    std::atomic<Clock::rep> m_lastSign;

    std::mutex m_renderMutex;  // a block renders whole before Close() returns
    CPlaybackCore* m_core;

    mutable std::mutex m_mutex;  // the state below
    std::condition_variable m_closing;
    bool m_closed = false;
    bool m_playOut = false;
    std::function<void()> m_onFailure;
    std::optional<std::string> m_failure;
    std::unique_ptr<CAudioDevice> m_device;  // once opened, until the thread closes it
};

}  // namespace vorlane
