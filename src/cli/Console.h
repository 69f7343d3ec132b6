#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "cli/FileTask.h"

namespace vorlane::cli {

// One line of a progress bar, at most `width` characters:
// "song.mid  [##########..........]  50%  1:02 / 2:04".
std::string ProgressLine(const std::string& file, double renderedSeconds, double pieceSeconds,
                         std::size_t width);

// What vorlane-rip prints, from any of its workers: each file's outcome in the
// order of the command line (its line on standard output, its errors on
// standard error, each after "vorlane-rip: "), and on a terminal a progress bar
// for each render under way, below the lines printed so far. Standard output
// that cannot be written (a closed pipe, a full disk, closed before the
// start) is an error like any other: said once on standard error, and the run
// counts as failed.
class CConsole {
  public:
    // `quiet`: no lines for files done, errors only. `progressBars`: standard
    // output is a terminal to draw `workers` bars on. `outputClosed`: standard
    // output was closed when the program started (and now leads nowhere).
    CConsole(bool quiet, bool progressBars, std::size_t workers, bool outputClosed = false);
    ~CConsole();  // prints what is still waiting, then erases the bars
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // The outcome of the file at `index` (counted from 0), printed once every
    // file before it has been reported or the run ends.
    void Report(std::size_t index, SFileOutcome outcome);
    // Prints the outcomes still waiting, in order; no more reports are expected.
    void Flush();
    // Errors found before any work starts, printed at once.
    void ReportAtStart(const std::vector<std::string>& errors);

    void Progress(std::size_t worker, const std::string& file, double renderedSeconds,
                  double pieceSeconds);
    void EndProgress(std::size_t worker);

    // Whether any file reported an error, or standard output could not be written.
    bool AnyFailed() const;

  private:
    struct SBar {
        bool active = false;
        std::string file;
        double rendered = 0;
        double length = 0;
    };

    void PrintLocked(const SFileOutcome& outcome);
    void PrintErrorLocked(const std::string& error);
    // Writes on standard output, unless it has failed; false once it has.
    bool WriteOutLocked(const std::string& text, bool flush);
    void EraseBarsLocked();
    void DrawBarsLocked();

    const bool m_quiet;
    bool m_progressBars;
    mutable std::mutex m_mutex;
    std::map<std::size_t, SFileOutcome> m_waiting;
    std::size_t m_nextToPrint = 0;
    bool m_anyFailed = false;
    std::error_code m_outputError;  // why standard output failed
    bool m_outputErrorSaid = false;
    std::vector<SBar> m_bars;
    std::size_t m_barLinesDrawn = 0;
    std::chrono::steady_clock::time_point m_lastDrawn;
};

}  // namespace vorlane::cli
