#include "cli/RipRun.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/Console.h"
#include "cli/FileTask.h"
#include "cli/Interruption.h"
#include "cli/RunPlan.h"
#include "core/files/FileNames.h"
#include "core/files/NewFile.h"

namespace vorlane::cli {

namespace {

// The order the workers take the files in. Renders go largest file first (the
// size stands for the length): the workers then finish close together, rather
// than one rendering a long song alone at the end. The lines keep the order of
// the command line all the same.
// Files with nothing to make are left out: what stops them was said at the start.
std::vector<std::size_t> WorkOrder(const SRipOptions& options,
                                   const std::vector<SFilePlan>& plans) {
    std::vector<std::size_t> order;
    for (std::size_t index = 0; index < plans.size(); ++index) {
        if (plans[index].HasWork()) {
            order.push_back(index);
        }
    }
    if (options.render) {
        std::vector<std::uintmax_t> sizes;
        sizes.reserve(plans.size());
        for (const SFilePlan& plan : plans) {
            std::error_code error;  // unreadable: the file fails at once, whenever taken
            const std::uintmax_t size = std::filesystem::file_size(plan.file, error);
            sizes.push_back(error ? 0 : size);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    }
    return order;
}

// What a run killed earlier left in the folders this run writes to, where
// files without a name cannot be made: the hidden part files no running
// program holds.
void ClearAbandonedPartFiles(const std::vector<SFilePlan>& plans) {
    std::set<std::filesystem::path> folders;
    for (const SFilePlan& plan : plans) {
        if (plan.HasWork()) {
            folders.insert(plan.names.folder.empty() ? "." : plan.names.folder);
        }
    }
    for (const std::filesystem::path& folder : folders) {
        RemoveAbandonedPartFiles(folder);
    }
}

class CRun {
  public:
    CRun(const SRipOptions& options, const SRipSettings& settings,
         const std::vector<SFilePlan>& plans, CConsole& console)
        : m_settings(settings),
          m_plans(plans),
          m_console(console),
          m_order(WorkOrder(options, plans)) {}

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
        const SFilePlan& plan = m_plans[index];
        const std::string& name = plan.file.native();
        SRenderWatch watch;
        watch.progress = [&](double rendered, double length) {
            m_console.Progress(worker, name, rendered, length);
            return !CInterruption::Requested();
        };
        watch.stop = &CInterruption::Requested;
        try {
            return ProcessFile(plan, m_settings, renderer, watch);
        } catch (const std::exception& error) {  // out of memory, and what else no step expects
            SFileOutcome outcome;
            outcome.errors.push_back(ShownName(plan.file) + ": " + error.what());
            return outcome;
        }
    }

    const SRipSettings& m_settings;
    const std::vector<SFilePlan>& m_plans;
    CConsole& m_console;
    const std::vector<std::size_t> m_order;  // indices into the files
    std::atomic<std::size_t> m_next{0};      // into m_order
    std::atomic<bool> m_interrupted{false};
};

}  // namespace

SRunResult RunRip(const SRipOptions& options, const SConsoleSetup& setup) {
    // Ripping alone takes microseconds a file: only renders are worth a thread.
    const std::size_t workers =
        options.render ? std::clamp<std::size_t>(options.jobs, 1, options.files.size()) : 1;
    CConsole console(options.quiet, setup.progressBars, workers, setup.outputClosed);
    const SRipSettings settings{options.channels, options.outputFolder, options.render,
                                options.melody};
    const std::vector<SFilePlan> plans = PlanRun(options.files, settings);
    std::vector<std::string> refusals;
    for (const SFilePlan& plan : plans) {
        refusals.insert(refusals.end(), plan.refusals.begin(), plan.refusals.end());
    }
    console.ReportAtStart(refusals);
    ClearAbandonedPartFiles(plans);
    for (std::size_t index = 0; index < plans.size(); ++index) {
        if (!plans[index].HasWork()) {
            console.Report(index, {});  // said already; the lines after it need not wait
        }
    }
    CRun run(options, settings, plans, console);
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
