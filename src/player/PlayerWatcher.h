#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlane {

// The player's own thread, from which its events go out. It runs a check when
// woken (the end of the piece, a failed device) and at the time the last check
// asked for (when a stalled device would show); otherwise it sleeps.
//
// It is the first of the two hops an event takes to the dialog: the device's
// thread that notices the end or the failure only wakes it, since that thread
// may neither close its own device (closing joins it) nor wait for anyone;
// the check here stops the playing and hands the event to the poster, whose
// queued signal is the second hop, to the GUI thread.
class CPlayerWatcher {
  public:
    using Clock = std::chrono::steady_clock;
    // Returns when to run again unless woken before; nothing: only when woken.
    using Check = std::function<std::optional<Clock::time_point>()>;

    explicit CPlayerWatcher(Check check);
    ~CPlayerWatcher();
    CPlayerWatcher(const CPlayerWatcher&) = delete;
    CPlayerWatcher& operator=(const CPlayerWatcher&) = delete;

    // Any thread may wake it; it never waits for the check.
    void Wake();
    // Ends the thread once a check under way is done; none runs afterwards.
    void End();

  private:
    void Run();

    Check m_check;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    bool m_ending = false;
    std::thread m_thread;
};

}  // namespace vorlane
