/*
 * Lets several workers share one terminal under a single mutex. Outcomes wait in a map keyed by
 * file index until their turn comes. Bars sit below the printed text, so they are erased before
 * outcomes are printed and drawn again afterwards. Text for standard output goes through
 * WriteOutLocked, which remembers the first failure and sends nothing there from then on. Methods
 * ending in Locked expect the caller to hold m_mutex, which is not recursive.
 */
#include "cli/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "cli/RipReport.h"
#include "core/files/FileNames.h"

namespace vorlane::cli {

namespace {

constexpr std::size_t kBarCells = 24;
constexpr std::size_t kDefaultWidth = 80;
// Redrawn ten times a second at most: enough to see it move, cheap on a slow terminal.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::size_t TerminalWidth() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kDefaultWidth;
}

void WriteLine(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
}

constexpr const char* kErrorPrefix = "vorlane-rip: ";

}  // namespace

// For example, 62 of 124 seconds fill 12 of the 24 cells and give 50%; the tail then takes 45
// characters, so a width of 79 leaves 34 for the name.
std::string ProgressLine(const std::string& file, double renderedSeconds, double pieceSeconds,
                         std::size_t width) {
    // Past the last event the sound rings out: the bar stays full meanwhile.
    const double shown = std::min(renderedSeconds, pieceSeconds);
    const double fraction = pieceSeconds > 0 ? shown / pieceSeconds : 1.0;
    const auto filled = static_cast<std::size_t>(std::floor(fraction * kBarCells));
    const std::string tail = "  [" + std::string(filled, '#') +
                             std::string(kBarCells - filled, '.') + "] " +
                             std::to_string(static_cast<int>(std::floor(fraction * 100))) + "%  " +
                             DurationText(shown) + " / " + DurationText(pieceSeconds);
    // The name gives way first, so that a line never wraps.
    const std::size_t room = width > tail.size() ? width - tail.size() : 0;
    std::string name = ShownName(file);
    if (name.size() > room) {
        // The end of the name is kept: with room for 10, three dots and the last 7. With room for
        // 3 or less the name is dropped.
        name = room > 3 ? "..." + name.substr(name.size() - (room - 3)) : std::string();
    }
    std::string line = name + tail;
    return line.size() > width ? line.substr(0, width) : line;
}

CConsole::CConsole(bool quiet, bool progressBars, std::size_t workers, bool outputClosed)
    : m_quiet(quiet), m_progressBars(progressBars), m_bars(workers) {
    if (outputClosed) {
        m_outputError = std::make_error_code(std::errc::bad_file_descriptor);
    }
}

CConsole::~CConsole() {
    // Flush draws the active bars again, so they are erased once more below. It also takes the
    // mutex itself and must run before the lock.
    Flush();
    std::lock_guard lock(m_mutex);
    EraseBarsLocked();
}

void CConsole::Report(std::size_t index, SFileOutcome outcome) {
    std::lock_guard lock(m_mutex);
    m_waiting.emplace(index, std::move(outcome));
    EraseBarsLocked();
    // If file 2 is reported first, it waits. File 0 is then printed at once, and file 1 brings out
    // both 1 and 2. The entry is erased before the loop looks up the next index.
    for (auto next = m_waiting.find(m_nextToPrint); next != m_waiting.end();
         next = m_waiting.find(++m_nextToPrint)) {
        PrintLocked(next->second);
        m_waiting.erase(next);
    }
    DrawBarsLocked();
}

void CConsole::Flush() {
    std::lock_guard lock(m_mutex);
    EraseBarsLocked();
    for (const auto& [index, outcome] : m_waiting) {
        PrintLocked(outcome);
    }
    m_waiting.clear();
    DrawBarsLocked();
}

void CConsole::Progress(std::size_t worker, const std::string& file, double renderedSeconds,
                        double pieceSeconds) {
    if (!m_progressBars) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_bars.at(worker) = {true, file, renderedSeconds, pieceSeconds};
    if (std::chrono::steady_clock::now() - m_lastDrawn >= kRedrawEvery) {
        EraseBarsLocked();
        DrawBarsLocked();
    }
}

void CConsole::EndProgress(std::size_t worker) {
    if (!m_progressBars) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_bars.at(worker).active = false;
    EraseBarsLocked();
    DrawBarsLocked();
}

void CConsole::ReportAtStart(const std::vector<std::string>& errors) {
    std::lock_guard lock(m_mutex);
    // The bars are not erased here, so this has to run before the first one is drawn.
    for (const std::string& error : errors) {
        PrintErrorLocked(error);
    }
}

bool CConsole::AnyFailed() const {
    std::lock_guard lock(m_mutex);
    return m_anyFailed;
}

void CConsole::PrintLocked(const SFileOutcome& outcome) {
    // Standard output first, flushed, so that a terminal shows both in order.
    if (!outcome.done.empty() && !m_quiet) {
        WriteOutLocked(outcome.done + "\n", true);
    }
    for (const std::string& error : outcome.errors) {
        PrintErrorLocked(error);
    }
}

void CConsole::PrintErrorLocked(const std::string& error) {
    WriteLine(stderr, kErrorPrefix + error);
    m_anyFailed = true;
}

bool CConsole::WriteOutLocked(const std::string& text, bool flush) {
    if (!m_outputError) {
        // Cleared so that an older error is not given as the reason; a failure that leaves errno
        // at 0 is reported as EIO.
        errno = 0;
        const bool written = std::fputs(text.c_str(), stdout) >= 0 &&
                             (!flush || std::fflush(stdout) == 0) && std::ferror(stdout) == 0;
        if (written) {
            return true;
        }
        m_outputError = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    }
    // Said once; nothing more goes there, the progress bars neither.
    if (!m_outputErrorSaid) {
        m_outputErrorSaid = true;
        m_progressBars = false;
        m_barLinesDrawn = 0;
        PrintErrorLocked("cannot write to standard output: " + m_outputError.message());
    }
    return false;
}

void CConsole::EraseBarsLocked() {
    if (m_barLinesDrawn > 0) {
        // Up to the first bar, then clear from there to the end of the screen.
        WriteOutLocked("\x1b[" + std::to_string(m_barLinesDrawn) + "A\r\x1b[J", false);
        m_barLinesDrawn = 0;
    }
}

void CConsole::DrawBarsLocked() {
    if (!m_progressBars) {
        return;
    }
    // One column stays free, since a wrapped line would make the erase go up too few lines. The
    // width is at least 1 before the subtraction, so it cannot underflow.
    const std::size_t width = TerminalWidth() - 1;
    std::string lines;
    std::size_t drawn = 0;
    for (const SBar& bar : m_bars) {
        if (bar.active) {
            lines += ProgressLine(bar.file, bar.rendered, bar.length, width) + "\n";
            ++drawn;
        }
    }
    // With no active bar the text is empty, but the call still flushes the erase sequence written
    // before it. The count changes only if the bars were written.
    if (WriteOutLocked(lines, true)) {
        m_barLinesDrawn = drawn;
    }
    m_lastDrawn = std::chrono::steady_clock::now();
}

}  // namespace vorlane::cli
