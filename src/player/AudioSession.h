#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "player/AudioDevice.h"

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

// One sound device from Play to Stop, on a thread of its own: the thread opens
// the device (which may wait as long as the sound server takes to answer),
// keeps it while the piece plays, and closes it when told to (which waits for
// the device's thread, whose last write may hang as long as the server does).
// Nothing the player's commands call waits for either: a session whose device
// hangs just ends later, or with the process.
//
// The device renders the playback core through the session until Close().
// The session owns what its thread touches (the device, a share of the core),
// so however late a stalled device calls back, even while the process ends,
// it finds them there, and gets silence.
class CAudioSession final : public CAudioSource {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts the session's thread. `onChange` is called, from a thread of the
    // session's, when the piece has reached its end or the device has failed;
    // never after Close(). Throws CPlayerError when no thread can be started.
    static std::shared_ptr<CAudioSession> Start(std::unique_ptr<CAudioDevice> device,
                                                std::shared_ptr<CPlaybackCore> core,
                                                std::function<void()> onChange,
                                                const std::shared_ptr<CSessionCount>& running);
    ~CAudioSession();
    CAudioSession(const CAudioSession&) = delete;
    CAudioSession& operator=(const CAudioSession&) = delete;

    // Returns at once: the core is rendered no more, and the thread closes the
    // device in its own time. What the device still holds is dropped, or with
    // `playOut` (the end of a piece) played to its end.
    void Close(bool playOut = false);

    // Why the device does not play: it failed, or it has held on to its thread
    // for `stallLimit` (a sound server stopped). A long render is no stall.
    std::optional<std::string> Problem(std::chrono::milliseconds stallLimit) const;
    // When Problem() may next find a stall.
    Clock::time_point NextLook(std::chrono::milliseconds stallLimit) const;
    // How long what has been rendered takes to be heard; 0 once closing.
    double QueuedSeconds() const;

    bool Render(std::span<float> interleaved) override;
    void Fail(const std::string& reason) override;

  private:
    CAudioSession(std::unique_ptr<CAudioDevice> device, std::shared_ptr<CPlaybackCore> core,
                  std::function<void()> onChange);
    void Run();
    void Announce();

    const std::shared_ptr<CPlaybackCore> m_core;
    std::atomic<bool> m_closed{false};
    // Since when the device has held its thread (opening it counts), or
    // kRendering while the thread renders.
    std::atomic<Clock::rep> m_deviceSince;

    mutable std::mutex m_mutex;  // the state below
    std::condition_variable m_closing;
    bool m_playOut = false;
    std::function<void()> m_onChange;
    std::optional<std::string> m_failure;
    std::unique_ptr<CAudioDevice> m_device;  // until the thread closes it
};

}  // namespace vorlane
