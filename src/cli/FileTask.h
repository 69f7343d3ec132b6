#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/RunPlan.h"
#include "render/FileRenderer.h"

namespace vorlane::cli {

// What became of one file.
struct SFileOutcome {
    std::string done;                 // the line for standard output; empty when no result was made
    std::vector<std::string> errors;  // each naming the file and the reason
    bool interrupted = false;         // stopped before its results were complete: none was kept
};

// One worker's renderer, its SoundFont loaded at the first render and kept for
// the next ones. A failed load is not tried again: each render then fails
// with the same reason.
class CWorkerRenderer {
  public:
    CFileRenderer& Get();

  private:
    std::unique_ptr<CFileRenderer> m_renderer;
    std::string m_failure;
};

// How a render of a run is followed and stopped: `progress` is told how far it
// has come (false stops it), `stop` is asked between events.
struct SRenderWatch {
    RenderProgress progress;
    RenderStop stop;
};

// Makes the results `plan` holds: the ripped copy beside the file (or in the
// output folder), and with a render its audio file. A render that is stopped
// leaves the file without results. The refusals of the plan are not repeated
// here. `renderer` is used only with a render.
SFileOutcome ProcessFile(const SFilePlan& plan, const SRipSettings& settings,
                         CWorkerRenderer& renderer, const SRenderWatch& watch);

// The same for one file on its own: planned, its refusals among the errors.
SFileOutcome ProcessFile(const std::filesystem::path& file, const SRipSettings& settings,
                         CWorkerRenderer& renderer, const RenderProgress& progress);

}  // namespace vorlane::cli
