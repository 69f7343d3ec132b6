#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlane {

// The player's own thread, from which its events go out. It runs a check when
// woken (the end of the piece, a failed output, a command) and at the time the
// last check asked for (when a stalled output would show); otherwise it sleeps.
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
    // Returns once a whole check has run that started after this call.
    void Settle();
    // Joins the thread; no check runs afterwards.
    void Stop();

  private:
    void Run();

    Check m_check;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    bool m_stopping = false;
    bool m_checking = false;
    std::uint64_t m_rounds = 0;  // checks completed
    std::thread m_thread;
};

}  // namespace vorlane
