#include "TestAudio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorlane::test {

namespace {

constexpr std::size_t kFluidBlock = 64;

bool Ends(EAfterBlock after) {
    return after == EAfterBlock::PlayOutEnd || after == EAfterBlock::DropEnd;
}

}  // namespace

// --- Offline

struct COfflineState {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<CAudioSource>> open;  // the newest last
    double sampleRate = 44100.0;
    // Atomic because SetQueuedSeconds writes it without the mutex, which Render holds throughout.
    std::atomic<double> queuedSeconds{0.0};
    int drops = 0;
};

COfflineAudio::COfflineAudio() : m_state(std::make_shared<COfflineState>()) {}

COfflineAudio::~COfflineAudio() = default;

PlayOnDevice COfflineAudio::Factory() {
    return [state = m_state](std::shared_ptr<CAudioSource> source, double sampleRate) {
        std::lock_guard lock(state->mutex);
        state->open.push_back(std::move(source));
        state->sampleRate = sampleRate;
    };
}

// The result always has two floats a frame, silent wherever no source played. The mutex is held
// while sources render, so a source must not open a device or ask for the sample rate from inside
// its own Render.
std::vector<float> COfflineAudio::Render(std::size_t frames) {
    std::vector<float> interleaved(frames * 2, 0.0F);
    std::lock_guard lock(m_state->mutex);
    std::vector<std::shared_ptr<CAudioSource>>& open = m_state->open;
    // The older devices learn that their Plays are over, and close.
    std::vector<float> nothing(kFluidBlock * 2);
    // Only the older sources are asked for this throwaway block; the newest is skipped, so none of
    // its sound is lost. An older one that does not end stays open and is asked again at the next
    // Render.
    std::erase_if(open, [&](const std::shared_ptr<CAudioSource>& source) {
        return source != open.back() && Ends(source->Render(nothing, 0.0));
    });
    for (std::size_t done = 0; done < frames && !open.empty();) {
        // The last block may be short: 100 frames are asked for as 64 and then 36.
        const std::size_t count = std::min(kFluidBlock, frames - done);
        const std::span<float> block = std::span<float>(interleaved).subspan(2 * done, 2 * count);
        const EAfterBlock after = open.back()->Render(block, m_state->queuedSeconds);
        // Whatever the source wrote into its ending block is silenced, and the rest of the result
        // stays silent, even if an older source is still open.
        if (Ends(after)) {
            std::fill(block.begin(), block.end(), 0.0F);
            open.pop_back();
            break;
        }
        m_state->drops += after == EAfterBlock::DropHeld ? 1 : 0;
        done += count;
    }
    return interleaved;
}

std::vector<float> COfflineAudio::RenderMs(double ms) {
    // Fractions of a frame are cut off: 10 ms at 44100 is 441 frames. SampleRate has released the
    // mutex before Render takes it.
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
    // A count rather than a flag: each device remembers the count at its opening, so a Vanish ends
    // those opened before it and leaves later ones playing.
    int vanishings = 0;  // Vanish() calls so far
    std::string refusal;
    int existing = 0;
};

namespace {

constexpr std::size_t kPacedBlockFrames = 512;

// Waits while stalled; true when the device has vanished meanwhile.
bool WaitAndVanished(CPacedState& state, int vanishedAt) {
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return !state.stalled; });
    return state.vanishings != vanishedAt;
}

// A device's thread: asks for a block, waits as long as it takes to play.
void PlayPaced(CPacedState& state, CAudioSource& source, double sampleRate, int vanishedAt) {
    using Clock = std::chrono::steady_clock;
    // 512 frames at 44100 last about 11.6 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(kPacedBlockFrames) / sampleRate));
    std::vector<float> block(2 * kPacedBlockFrames);
    Clock::time_point next = Clock::now();
    while (!Ends(source.Render(block, 0.0))) {
        next += period;
        std::this_thread::sleep_until(next);
        if (WaitAndVanished(state, vanishedAt)) {
            source.Fail("the test's sound device has vanished.");
            return;
        }
        // After a long stall `next` lies one period back, so the next wait ends at once and the
        // steady pace then resumes.
        next = std::max(next, Clock::now() - period);  // no burst to catch up after a stall
    }
}

}  // namespace

CPacedAudio::CPacedAudio() : m_state(std::make_shared<CPacedState>()) {}

CPacedAudio::~CPacedAudio() {
    Stall(false);  // a device still stalled must not wait for ever
}

PlayOnDevice CPacedAudio::Factory() {
    return [state = m_state](std::shared_ptr<CAudioSource> source, double sampleRate) {
        int vanishedAt = 0;
        {
            // Done before the thread starts, so that Existing counts the device as soon as the
            // factory returns, and a Vanish before its first block is still noticed.
            std::lock_guard lock(state->mutex);
            ++state->existing;
            vanishedAt = state->vanishings;
        }
        std::thread([state, source = std::move(source), sampleRate, vanishedAt]() mutable {
            std::string refusal;
            {
                // Copied out so that the mutex is free during playback, where WaitAndVanished
                // locks it for each block.
                std::lock_guard lock(state->mutex);
                refusal = state->refusal;
            }
            if (refusal.empty()) {
                PlayPaced(*state, *source, sampleRate, vanishedAt);
            } else {
                source->Fail("no sound device could be opened (" + refusal + ").");
            }
            // The source is let go before the count falls, so once Existing has dropped, this
            // thread no longer holds it; its destructor, if it runs here, runs without the mutex.
            source.reset();
            std::lock_guard lock(state->mutex);
            --state->existing;
            state->changed.notify_all();
        }).detach();
    };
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

// Read once as each device's thread begins: devices already playing carry on, and an empty string
// lets later ones open again.
void CPacedAudio::RefuseToOpen(const std::string& why) {
    std::lock_guard lock(m_state->mutex);
    m_state->refusal = why;
}

int CPacedAudio::Existing() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->existing;
}

}  // namespace vorlane::test
