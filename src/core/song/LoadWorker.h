#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/song/SongLoad.h"

namespace vorlane {

// Runs Loads (LoadSong) one after the other on a thread of their own, so that
// a window never waits for a copy, and hands each result to `done` from that
// thread; the thread lives only while there are loads to run. Loads run in the order asked, so the
// last one asked is the last one written; each result carries the number Start() gave it, so that
// the window keeps only its newest.
class CLoadWorker {
  public:
    using Done = std::function<void(std::uint64_t load, SLoadedSong loaded)>;

    explicit CLoadWorker(Done done);
    // Loads not begun are dropped and no result is handed over any more. A
    // load under way is waited for a moment; one that takes longer (a stalled
    // network folder) is left to end on its own: it owns all it touches, and
    // a new file has no name until it is complete.
    ~CLoadWorker();
    CLoadWorker(const CLoadWorker&) = delete;
    CLoadWorker& operator=(const CLoadWorker&) = delete;

    // Asks for the Load of `chosen`; returns its number, which grows with
    // every call. Throws std::system_error when no thread can be started.
    std::uint64_t Start(const std::filesystem::path& chosen);

  private:
    struct SShared;
    std::shared_ptr<SShared> m_shared;
};

}  // namespace vorlane
