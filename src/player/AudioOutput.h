#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "player/AudioDevice.h"
#include "player/AudioSession.h"

namespace vorlane {

class CPlaybackCore;

// The player's audio output: open only while a piece plays. Start() opens a
// new one (a session) and Stop() ends it, both at once: the device itself
// opens and closes on the session's thread. A session whose sound server hangs
// is left to end by itself, and the next Start() opens a new one, which also
// finds a server that has been restarted in the meantime.
class CAudioOutput {
  public:
    // `onFailure` as CAudioSession's: the open output failed.
    CAudioOutput(EAudioOutput kind, double sampleRate, CPlaybackCore& core,
                 std::function<void()> onFailure);
    // Gives sessions that are closing a moment to end, never more: the
    // process must not wait for a hung sound server.
    ~CAudioOutput();
    CAudioOutput(const CAudioOutput&) = delete;
    CAudioOutput& operator=(const CAudioOutput&) = delete;

    // Opens a new output that renders the core; EAudioOutput::None opens
    // nothing. Throws CPlayerError when no thread can be started.
    void Start();
    // The core is rendered no more when this returns; what a sound server
    // still holds is dropped.
    void Stop();
    // As Stop(), but what the sound server holds plays to its end: the last
    // of a piece that has reached its end.
    void Finish();

    // Why the open output does not play: it failed, or it has asked for no
    // sound for `stallLimit` (a sound server stopped). Nothing when it plays
    // or nothing is open.
    std::optional<std::string> Problem(std::chrono::milliseconds stallLimit) const;
    // When Problem() may next find a stall; nothing when no output is open.
    std::optional<CAudioSession::Clock::time_point> NextLook(
        std::chrono::milliseconds stallLimit) const;

    // How long what has been rendered takes to be heard; 0 when nothing is open.
    double QueuedSeconds() const;

    // The discarding output vanishes, as a device can.
    void Interrupt();

  private:
    const EAudioOutput m_kind;
    const double m_sampleRate;
    CPlaybackCore& m_core;
    const std::function<void()> m_onFailure;
    std::shared_ptr<CSessionCount> m_running = std::make_shared<CSessionCount>();
    std::shared_ptr<CAudioSession> m_session;  // the open output
};

}  // namespace vorlane
