#include "core/song/LoadWorker.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace vorlane {

namespace {

// A copy of a MIDI file takes milliseconds; one that takes longer at the end
// is on a stalled disk, and the program ends without it.
constexpr std::chrono::milliseconds kClosingGrace{500};

struct SJob {
    std::uint64_t load = 0;
    std::filesystem::path chosen;
};

}  // namespace

// What the thread shares with the worker, and keeps alive while it runs.
struct CLoadWorker::SShared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SJob> jobs;
    Done done;  // cleared as the worker goes
    std::uint64_t lastLoad = 0;
    bool running = false;  // a thread runs the loads
    bool ending = false;

    // Runs the loads asked until there are none left, then ends.
    void Run() {
        std::unique_lock lock(mutex);
        while (!ending && !jobs.empty()) {
            SJob job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            SLoadedSong loaded = LoadSong(job.chosen);
            lock.lock();
            if (done) {
                // Called under the lock, so that the worker cannot go while
                // the result is being handed over.
                done(job.load, std::move(loaded));
            }
        }
        running = false;
        changed.notify_all();
    }
};

CLoadWorker::CLoadWorker(Done done) : m_shared(std::make_shared<SShared>()) {
    m_shared->done = std::move(done);
}

CLoadWorker::~CLoadWorker() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->ending = true;
    m_shared->jobs.clear();
    m_shared->done = nullptr;
    m_shared->changed.notify_all();
    m_shared->changed.wait_for(lock, kClosingGrace, [this] { return !m_shared->running; });
}

std::uint64_t CLoadWorker::Start(const std::filesystem::path& chosen) {
    const std::lock_guard lock(m_shared->mutex);
    const std::uint64_t load = ++m_shared->lastLoad;
    m_shared->jobs.push_back({load, chosen});
    if (!m_shared->running) {
        // A thread only while there are loads to run, started from the
        // caller's: it sees the files as the caller does (a thread keeps the
        // mount namespace it started in). Detached: it holds its share of the
        // state for as long as it runs, and the destructor decides how long
        // to wait for it.
        try {
            std::thread([shared = m_shared] { shared->Run(); }).detach();
        } catch (...) {
            m_shared->jobs.pop_back();
            throw;
        }
        m_shared->running = true;
    }
    return load;
}

}  // namespace vorlane
