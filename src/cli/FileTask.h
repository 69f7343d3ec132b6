#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "player/FileRenderer.h"

namespace vorlane::cli {

// What is asked for every file of a run.
struct SRipSettings {
    CChannelSet channels;
    std::optional<std::filesystem::path> outputFolder;  // none: beside each file
    std::optional<EAudioFileType> render;               // none: no audio file
};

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

// Rips one file into its result beside it (or in the output folder), and with
// a render also into its audio file. `progress` follows the render and stops it
// by returning false; the file is then left without results. `renderer` is used
// only with a render.
SFileOutcome ProcessFile(const std::filesystem::path& file, const SRipSettings& settings,
                         CWorkerRenderer& renderer, const RenderProgress& progress);

}  // namespace vorlane::cli
