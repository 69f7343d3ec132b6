#pragma once

#include <array>
#include <csignal>

namespace vorlane::cli {

// While one of these lives, Ctrl+C (SIGINT), SIGTERM and SIGHUP only ask the
// run to stop: each step under way sees it, removes what it had not finished
// and returns, and the program then ends as the signal would have ended it. A
// signal ignored when the program started (a background job, nohup) stays
// ignored.
class CInterruption {
  public:
    CInterruption();
    ~CInterruption();  // the handlers found at construction again
    CInterruption(const CInterruption&) = delete;
    CInterruption& operator=(const CInterruption&) = delete;

    // Whether a stop was asked for; safe from any thread.
    static bool Requested();
    // Restores the signal's own action and raises it again.
    [[noreturn]] void EndAsSignalled();

  private:
    static constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> m_previous{};
};

}  // namespace vorlane::cli
