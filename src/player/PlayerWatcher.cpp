#include "player/PlayerWatcher.h"

namespace vorlane {

CPlayerWatcher::CPlayerWatcher(Check check)
    : m_check(std::move(check)), m_thread(&CPlayerWatcher::Run, this) {}

CPlayerWatcher::~CPlayerWatcher() {
    Stop();
}

void CPlayerWatcher::Wake() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
}

void CPlayerWatcher::Settle() {
    std::unique_lock lock(m_mutex);
    // A check under way may have started before this call: then wait for the next one too.
    const std::uint64_t target = m_rounds + (m_checking ? 2 : 1);
    m_woken = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_rounds >= target || m_stopping; });
}

void CPlayerWatcher::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CPlayerWatcher::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_checking = true;
        lock.unlock();
        const std::optional<Clock::time_point> next = m_check();
        lock.lock();
        m_checking = false;
        ++m_rounds;
        m_changed.notify_all();
        const auto woken = [&] { return m_stopping || m_woken; };
        if (next) {
            m_changed.wait_until(lock, *next, woken);
        } else {
            m_changed.wait(lock, woken);
        }
        m_woken = false;
    }
}

}  // namespace vorlane
