#include "player/AudioSession.h"

#include <system_error>
#include <thread>

#include "player/MediaPlayer.h"
#include "player/PlaybackCore.h"

namespace vorlane {

namespace {

// Lives on each device thread that renders through a session, and tells the
// session when that thread ends. FluidSynth's drivers end their thread only
// when deleted or when the device fails (a sound server that has gone away
// ends every write with an error), and they have no call that says which.
class CDeviceThreadWatch {
  public:
    CDeviceThreadWatch() = default;
    ~CDeviceThreadWatch() {
        // The session outlives its device, and the device its thread.
        if (m_session != nullptr) {
            m_session->OnDeviceThreadEnded();
        }
    }
    CDeviceThreadWatch(const CDeviceThreadWatch&) = delete;
    CDeviceThreadWatch& operator=(const CDeviceThreadWatch&) = delete;

    void Follow(CAudioSession* session) { m_session = session; }

  private:
    CAudioSession* m_session = nullptr;
};

thread_local CDeviceThreadWatch t_deviceThread;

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

CAudioSession::CAudioSession(SSetup setup)
    : m_kind(setup.kind),
      m_sampleRate(setup.sampleRate),
      m_started(CFluidMessageLog::Instance().Now()),
      m_lastSign(Clock::now().time_since_epoch().count()),
      m_core(setup.core),
      m_onFailure(std::move(setup.onFailure)) {}

CAudioSession::~CAudioSession() = default;

std::shared_ptr<CAudioSession> CAudioSession::Start(SSetup setup,
                                                    const std::shared_ptr<CSessionCount>& count) {
    std::shared_ptr<CAudioSession> session(new CAudioSession(std::move(setup)));
    count->Add();
    try {
        // Detached: a thread stuck with its device must not hold up anyone,
        // not even the end of the process. It owns the session until it ends.
        std::thread([session, count] {
            session->Run();
            count->Done();
        }).detach();
    } catch (const std::system_error& error) {
        count->Done();
        throw CPlayerError(
            "No thread could be started for the audio output: " + error.code().message() + ".");
    }
    return session;
}

void CAudioSession::Run() {
    std::unique_ptr<CAudioDevice> device;
    try {
        device = std::make_unique<CAudioDevice>(m_kind, m_sampleRate, &CAudioSession::Render, this);
    } catch (const std::exception& error) {
        Fail(error.what());
        return;
    }
    std::unique_lock lock(m_mutex);
    m_device = std::move(device);
    m_closing.wait(lock, [this] { return m_closed; });
    device = std::move(m_device);
    if (m_playOut) {
        device->PlayOutOnClose();
    }
    lock.unlock();
    device.reset();  // may wait as long as the sound server hangs
}

void CAudioSession::Close(bool playOut) {
    {
        std::lock_guard lock(m_renderMutex);
        m_core = nullptr;
    }
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_playOut = playOut;
    m_onFailure = nullptr;
    m_closing.notify_all();
}

std::optional<std::string> CAudioSession::Failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

CAudioSession::Clock::time_point CAudioSession::LastSign() const {
    return Clock::time_point(Clock::duration(m_lastSign.load()));
}

double CAudioSession::QueuedSeconds() const {
    std::lock_guard lock(m_mutex);
    return m_device ? m_device->QueuedSeconds() : 0.0;
}

void CAudioSession::Interrupt() {
    std::lock_guard lock(m_mutex);
    if (m_device) {
        m_device->Interrupt();
    }
}

void CAudioSession::OnDeviceThreadEnded() {
    std::string said = CFluidMessageLog::Instance().Since(m_started);
    Fail("The audio output stopped" + (said.empty() ? std::string(".") : ": " + said));
}

void CAudioSession::Fail(const std::string& reason) {
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        return;  // ended on purpose, or too late to matter
    }
    if (!m_failure) {
        m_failure = reason;
    }
    if (m_onFailure) {
        m_onFailure();
    }
}

int CAudioSession::Render(void* session, int frames, int nfx, float* fx[], int nout, float* out[]) {
    auto* self = static_cast<CAudioSession*>(session);
    t_deviceThread.Follow(self);
    self->m_lastSign = Clock::now().time_since_epoch().count();
    std::lock_guard lock(self->m_renderMutex);
    if (self->m_core != nullptr) {
        self->m_core->Render(frames, nfx, fx, nout, out);
    }
    return FLUID_OK;
}

}  // namespace vorlane
