#include "TestAudio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "player/PlayerError.h"

namespace vorlane::test {

namespace {

constexpr std::size_t kFluidBlock = 64;

}  // namespace

// --- Offline

struct COfflineState {
    std::mutex mutex;
    std::condition_variable changed;
    int unopened = 0;                 // made for a Play, not yet opened nor closed
    std::vector<CAudioSource*> open;  // opened and not yet closed, the newest last
    double sampleRate = 44100.0;
    std::atomic<double> queuedSeconds{0.0};
    int drops = 0;
};

namespace {

class COfflineDevice final : public CAudioDevice {
  public:
    explicit COfflineDevice(std::shared_ptr<COfflineState> state) : m_state(std::move(state)) {
        std::lock_guard lock(m_state->mutex);
        ++m_state->unopened;
    }
    ~COfflineDevice() override {
        std::lock_guard lock(m_state->mutex);
        if (m_source == nullptr) {
            --m_state->unopened;
        } else {
            std::erase(m_state->open, m_source);
        }
        m_state->changed.notify_all();
    }
    COfflineDevice(const COfflineDevice&) = delete;
    COfflineDevice& operator=(const COfflineDevice&) = delete;

    void Start(CAudioSource& source, double sampleRate) override {
        std::lock_guard lock(m_state->mutex);
        --m_state->unopened;
        m_source = &source;
        m_state->open.push_back(m_source);
        m_state->sampleRate = sampleRate;
        m_state->changed.notify_all();
    }
    void PlayOutOnClose() override {}
    double QueuedSeconds() const override { return m_state->queuedSeconds; }

  private:
    std::shared_ptr<COfflineState> m_state;
    CAudioSource* m_source = nullptr;
};

}  // namespace

COfflineAudio::COfflineAudio() : m_state(std::make_shared<COfflineState>()) {}

COfflineAudio::~COfflineAudio() = default;

AudioDeviceFactory COfflineAudio::Factory() {
    return [state = m_state] { return std::make_unique<COfflineDevice>(state); };
}

std::vector<float> COfflineAudio::Render(std::size_t frames) {
    std::vector<float> interleaved(frames * 2, 0.0F);
    std::unique_lock lock(m_state->mutex);
    // The limit only keeps a broken player from hanging the test.
    m_state->changed.wait_for(lock, std::chrono::seconds(20),
                              [this] { return m_state->unopened == 0; });
    if (m_state->open.empty()) {
        return interleaved;
    }
    CAudioSource* source = m_state->open.back();
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(kFluidBlock, frames - done);
        if (source->Render(std::span<float>(interleaved).subspan(2 * done, 2 * count))) {
            ++m_state->drops;
        }
        done += count;
    }
    return interleaved;
}

std::vector<float> COfflineAudio::RenderMs(double ms) {
    return Render(static_cast<std::size_t>(ms * SampleRate() / 1000.0));
}

double COfflineAudio::SampleRate() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->sampleRate;
}

void COfflineAudio::SetQueuedSeconds(double seconds) {
    m_state->queuedSeconds = seconds;
}

int COfflineAudio::Drops() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->drops;
}

// --- Paced

struct CPacedState {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
    int vanishings = 0;  // Vanish() calls so far
    std::string refusal;
    int existing = 0;
};

namespace {

constexpr std::size_t kPacedBlockFrames = 512;

class CPacedDevice final : public CAudioDevice {
  public:
    explicit CPacedDevice(std::shared_ptr<CPacedState> state) : m_state(std::move(state)) {
        std::lock_guard lock(m_state->mutex);
        ++m_state->existing;
        m_vanishedAt = m_state->vanishings;
    }
    // Joins the thread: waits, as real devices do, while it is stalled.
    ~CPacedDevice() override {
        m_running = false;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        std::lock_guard lock(m_state->mutex);
        --m_state->existing;
        m_state->changed.notify_all();
    }
    CPacedDevice(const CPacedDevice&) = delete;
    CPacedDevice& operator=(const CPacedDevice&) = delete;

    void Start(CAudioSource& source, double sampleRate) override {
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->refusal.empty()) {
                throw CPlayerError(m_state->refusal);
            }
        }
        m_thread = std::thread(&CPacedDevice::Run, this, std::ref(source), sampleRate);
    }
    void PlayOutOnClose() override {}
    double QueuedSeconds() const override { return 0.0; }

  private:
    // Waits while stalled; true when the device has vanished meanwhile.
    bool WaitAndVanished() {
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [this] { return !m_state->stalled; });
        return m_state->vanishings != m_vanishedAt;
    }
    void Run(CAudioSource& source, double sampleRate) {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(kPacedBlockFrames) / sampleRate));
        std::vector<float> block(2 * kPacedBlockFrames);
        Clock::time_point next = Clock::now();
        while (m_running) {
            source.Render(block);
            next += period;
            std::this_thread::sleep_until(next);
            if (WaitAndVanished()) {
                source.Fail("the test's sound device has vanished.");
                return;
            }
            next = std::max(next, Clock::now() - period);  // no burst to catch up after a stall
        }
    }

    std::shared_ptr<CPacedState> m_state;
    int m_vanishedAt = 0;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

}  // namespace

CPacedAudio::CPacedAudio() : m_state(std::make_shared<CPacedState>()) {}

CPacedAudio::~CPacedAudio() {
    Stall(false);  // a device still stalled must not wait for ever
}

AudioDeviceFactory CPacedAudio::Factory() {
    return [state = m_state] { return std::make_unique<CPacedDevice>(state); };
}

void CPacedAudio::Vanish() {
    std::lock_guard lock(m_state->mutex);
    ++m_state->vanishings;
}

void CPacedAudio::Stall(bool stalled) {
    std::lock_guard lock(m_state->mutex);
    m_state->stalled = stalled;
    m_state->changed.notify_all();
}

void CPacedAudio::RefuseToOpen(const std::string& why) {
    std::lock_guard lock(m_state->mutex);
    m_state->refusal = why;
}

int CPacedAudio::Existing() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->existing;
}

}  // namespace vorlane::test
