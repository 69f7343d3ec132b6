#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vorlane {

// The player's own thread, from which its events go out: it runs a check every
// 10 ms while the check asks for that (while a piece plays), and otherwise
// sleeps until woken.
class CPlayerWatcher {
  public:
    // Returns true to be run again in 10 ms, false to sleep until Wake().
    using Check = std::function<bool()>;

    explicit CPlayerWatcher(Check check);
    ~CPlayerWatcher();
    CPlayerWatcher(const CPlayerWatcher&) = delete;
    CPlayerWatcher& operator=(const CPlayerWatcher&) = delete;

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
