#pragma once

#include <array>
#include <csignal>
#include <thread>

namespace vorlane::cli {

// While one of these lives, Ctrl+C (SIGINT), SIGTERM and SIGHUP only ask the
// run to stop: each step under way sees it, and the program then ends as the
// signal would have ended it. Its own thread takes the signals (the others,
// the one that makes it and those started after, have them blocked), so a
// stop is heard however long a call of another thread lasts. Make it before
// any other thread. A step that does not see it soon (a SoundFont
// that takes seconds to load, a named pipe that no one writes to) is not
// waited for: half a second after the signal the program ends all the same.
// That leaves nothing behind, since new files have no name until they are
// complete, and hidden part files (where unnamed files cannot be made) are
// removed first. A signal ignored when the program started (a background job,
// nohup) stays ignored.
class CInterruption {
  public:
    CInterruption();
    ~CInterruption();  // the handlers found at construction again
    CInterruption(const CInterruption&) = delete;
    CInterruption& operator=(const CInterruption&) = delete;

    // Whether a stop was asked for; safe from any thread, and cheap.
    static bool Requested();
    // Prints `message` on standard error, restores the signal's own action
    // and raises it again.
    [[noreturn]] void EndAsSignalled(const char* message);

  private:
    static constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP};
    void Watch();

    std::array<struct sigaction, kSignals.size()> m_previous{};
    sigset_t m_maskBefore{};
    std::array<int, 2> m_wake{-1, -1};  // the handler's pipe to the watch
    std::thread m_watch;
};

}  // namespace vorlane::cli
