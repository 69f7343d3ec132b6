#include "cli/RipRun.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/Console.h"
#include "cli/FileTask.h"
#include "cli/Interruption.h"

namespace vorlane::cli {

namespace {

// The order the workers take the files in. Renders go largest file first (the
// size stands for the length): the workers then finish close together, rather
// than one rendering a long song alone at the end. The lines keep the order of
// the command line all the same.
std::vector<std::size_t> WorkOrder(const SRipOptions& options) {
    std::vector<std::size_t> order(options.files.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    if (options.render) {
        std::vector<std::uintmax_t> sizes;
        sizes.reserve(order.size());
        for (const std::filesystem::path& file : options.files) {
            std::error_code error;  // unreadable: the file fails at once, whenever taken
            const std::uintmax_t size = std::filesystem::file_size(file, error);
            sizes.push_back(error ? 0 : size);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    }
    return order;
}

class CRun {
  public:
    CRun(const SRipOptions& options, CConsole& console)
        : m_options(options),
          m_settings{options.channels, options.outputFolder, options.render},
          m_console(console),
          m_order(WorkOrder(options)) {}

    // Takes the next file not yet taken by any worker until none is left.
    void Work(std::size_t worker) {
        CWorkerRenderer renderer;
        while (!CInterruption::Requested()) {
            const std::size_t taken = m_next.fetch_add(1);
            if (taken >= m_order.size()) {
                return;
            }
            const std::size_t index = m_order[taken];
            SFileOutcome outcome = ProcessOne(index, worker, renderer);
            m_console.EndProgress(worker);
            if (outcome.interrupted) {
                m_interrupted = true;
            } else {
                m_console.Report(index, std::move(outcome));
            }
        }
        m_interrupted = true;
    }

    bool Interrupted() const { return m_interrupted; }

  private:
    SFileOutcome ProcessOne(std::size_t index, std::size_t worker, CWorkerRenderer& renderer) {
        const std::filesystem::path& file = m_options.files[index];
        const std::string shown = file.string();
        const RenderProgress progress = [&](double rendered, double length) {
            m_console.Progress(worker, shown, rendered, length);
            return !CInterruption::Requested();
        };
        try {
            return ProcessFile(file, m_settings, renderer, progress);
        } catch (const std::exception& error) {  // out of memory, and what else no step expects
            SFileOutcome outcome;
            outcome.errors.push_back(shown + ": " + error.what());
            return outcome;
        }
    }

    const SRipOptions& m_options;
    const SRipSettings m_settings;
    CConsole& m_console;
    const std::vector<std::size_t> m_order;  // indices into the files
    std::atomic<std::size_t> m_next{0};      // into m_order
    std::atomic<bool> m_interrupted{false};
};

}  // namespace

SRunResult RunRip(const SRipOptions& options, bool progressBars) {
    // Ripping alone takes microseconds a file: only renders are worth a thread.
    const std::size_t workers =
        options.render ? std::clamp<std::size_t>(options.jobs, 1, options.files.size()) : 1;
    CConsole console(options.quiet, progressBars, workers);
    CRun run(options, console);
    {
        std::vector<std::jthread> others;
        for (std::size_t worker = 1; worker < workers; ++worker) {
            others.emplace_back([&run, worker] { run.Work(worker); });
        }
        run.Work(0);
    }
    console.Flush();
    SRunResult result;
    result.interrupted = run.Interrupted();
    result.exitStatus = console.AnyFailed() ? kExitSomeFailed : kExitDone;
    return result;
}

}  // namespace vorlane::cli
