/*
 * Drives one sound device from a detached thread that opens it, sleeps until Close() and then
 * destroys it. In between, the device pulls blocks through Render() and reports through Fail(),
 * and the owner polls Problem(), NextLook() and QueuedSeconds(). Two atomics, the closed flag and
 * the time the device last took control, let Render() fill a block without the mutex. The mutex
 * guards the callback, the failure and the handover of the device.
 */
#include "player/AudioSession.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include "player/PlaybackCore.h"
#include "player/PlayerError.h"

namespace vorlane {

namespace {

// No real clock reading reaches this value, so one atomic can hold either a time or the state
// "rendering now".
constexpr CAudioSession::Clock::rep kRendering =
    std::numeric_limits<CAudioSession::Clock::rep>::max();

CAudioSession::Clock::rep Now() {
    return CAudioSession::Clock::now().time_since_epoch().count();
}

std::string StallReason(std::chrono::milliseconds stallLimit) {
    std::array<char, 32> seconds{};
    std::snprintf(seconds.data(), seconds.size(), "%.1f",
                  std::chrono::duration<double>(stallLimit).count());
    return "the sound server has taken no sound for " + std::string(seconds.data()) +
           " s: it has stopped or hangs.";
}

}  // namespace

void CSessionCount::Add() {
    std::lock_guard lock(m_mutex);
    ++m_running;
}

void CSessionCount::Done() {
    std::lock_guard lock(m_mutex);
    --m_running;
    m_changed.notify_all();
}

bool CSessionCount::WaitForNone(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_running == 0; });
}

CAudioSession::CAudioSession(std::unique_ptr<CAudioDevice> device,
                             std::shared_ptr<CPlaybackCore> core, std::function<void()> onChange)
    : m_core(std::move(core)),
      m_deviceSince(Now()),
      m_onChange(std::move(onChange)),
      m_device(std::move(device)) {}

CAudioSession::~CAudioSession() = default;

std::shared_ptr<CAudioSession> CAudioSession::Start(std::unique_ptr<CAudioDevice> device,
                                                    std::shared_ptr<CPlaybackCore> core,
                                                    std::function<void()> onChange,
                                                    const std::shared_ptr<CSessionCount>& running) {
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<CAudioSession> session(
        new CAudioSession(std::move(device), std::move(core), std::move(onChange)));
    // Counted before the thread exists, so WaitForNone() cannot see zero while a session is just
    // starting. The catch below takes the count back.
    running->Add();
    try {
        // Detached: a thread stuck with its device must not hold up anyone,
        // not even the end of the process. It owns the session until it ends.
        std::thread([session, running] {
            session->Run();
            running->Done();
        }).detach();
    } catch (const std::system_error& error) {
        running->Done();
        throw CPlayerError(
            "No thread could be started for the sound output: " + error.code().message() + ".");
    }
    return session;
}

void CAudioSession::Run() {
    try {
        // Called without m_mutex: opening may block for long, and Problem() and Close() need the
        // mutex meanwhile.
        m_device->Start(*this, m_core->SampleRate());  // m_device is the thread's to take
    } catch (const std::exception& error) {
        Fail("no sound device could be opened (" + std::string(error.what()) + ").");
    }
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping, so a Close() that came while the device was opening
    // is not missed. After a failed opening the thread waits here too.
    m_closing.wait(lock, [this] { return m_closed.load(); });
    // Moved out under the mutex, so QueuedSeconds() finds either a whole device or null, never one
    // being destroyed.
    std::unique_ptr<CAudioDevice> device = std::move(m_device);
    if (m_playOut) {
        device->PlayOutOnClose();
    }
    // Unlocked first because the destructor may wait for the device's thread, which may itself
    // need the mutex in Fail().
    lock.unlock();
    device.reset();  // may wait as long as the sound server hangs
    // The rest of a Stop, off the caller's thread: FluidSynth's player goes.
    m_core->Settle();
}

void CAudioSession::Close(bool playOut) {
    m_closed = true;  // from the next block on, the device gets silence
    // Fail() and Announce() run the callback under this mutex, so once Close() has it, no callback
    // is running and none can follow.
    std::lock_guard lock(m_mutex);
    m_playOut = playOut;
    m_onChange = nullptr;
    m_closing.notify_all();
}

std::optional<std::string> CAudioSession::Problem(std::chrono::milliseconds stallLimit) const {
    {
        std::lock_guard lock(m_mutex);
        if (m_failure) {
            return m_failure;
        }
    }
    // Read once, since Render() may change it between the test and the subtraction.
    const Clock::rep since = m_deviceSince;
    if (since != kRendering &&
        Clock::now() - Clock::time_point(Clock::duration(since)) > stallLimit) {
        return StallReason(stallLimit);
    }
    return std::nullopt;
}

CAudioSession::Clock::time_point CAudioSession::NextLook(
    std::chrono::milliseconds stallLimit) const {
    const Clock::rep since = m_deviceSince;
    // Adding the limit to kRendering would overflow, so a running render counts from now. The
    // extra millisecond matches the strict comparison in Problem(): held since 10 s with a limit
    // of 2 s, the stall shows after 12 s, and the next look is at 12.001 s.
    const Clock::time_point from =
        since == kRendering ? Clock::now() : Clock::time_point(Clock::duration(since));
    return from + stallLimit + std::chrono::milliseconds(1);
}

double CAudioSession::QueuedSeconds() const {
    std::lock_guard lock(m_mutex);
    return m_device && !m_closed ? m_device->QueuedSeconds() : 0.0;
}

bool CAudioSession::Render(std::span<float> interleaved) {
    if (m_closed) {
        std::fill(interleaved.begin(), interleaved.end(), 0.0F);
        return false;
    }
    m_deviceSince = kRendering;
    const SRenderedBlock block = m_core->Render(interleaved);
    // The stall clock starts afresh as control returns to the device, so time spent rendering does
    // not count against it.
    m_deviceSince = Now();
    if (!block.failure.empty()) {
        Fail(block.failure);
    } else if (block.ended) {
        Announce();
    }
    return block.jumped;
}

void CAudioSession::Fail(const std::string& reason) {
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return;  // ended on purpose, or too late to matter
    }
    if (!m_failure) {
        // The first reason is kept; a later failure still calls the callback.
        m_failure = reason;
    }
    if (m_onChange) {
        m_onChange();
    }
}

void CAudioSession::Announce() {
    std::lock_guard lock(m_mutex);
    // Runs with m_mutex held, so the callback must not call Close(), Problem() or QueuedSeconds()
    // on this session: it would deadlock.
    if (m_onChange) {
        m_onChange();
    }
}

}  // namespace vorlane
