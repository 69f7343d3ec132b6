/*
 * Runs the check on a thread of its own, the first time at once, then sleeps until the time the
 * check returned, a wake or the end.
 */
#include "player/PlayerWatcher.h"

namespace vorlane {

CPlayerWatcher::CPlayerWatcher(Check check)
    : m_check(std::move(check)), m_thread(&CPlayerWatcher::Run, this) {}

CPlayerWatcher::~CPlayerWatcher() {
    End();
}

void CPlayerWatcher::Wake() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

void CPlayerWatcher::End() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CPlayerWatcher::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_ending) {
        lock.unlock();
        const std::optional<Clock::time_point> next = m_check();
        lock.lock();
        const auto woken = [&] { return m_ending || m_woken; };
        if (next) {
            m_changed.wait_until(lock, *next, woken);
        } else {
            m_changed.wait(lock, woken);
        }
        // Cleared only after the wait, so a Wake that comes during the check ends the next wait at
        // once; several such wakes merge into one check.
        m_woken = false;
    }
}

}  // namespace vorlane
