#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/RipFile.h"
#include "core/midi/ChannelRip.h"
#include "render/FileRenderer.h"

namespace vorlane::cli {

// What is asked for every file of a run.
struct SRipSettings {
    CChannelSet channels;
    std::optional<std::filesystem::path> outputFolder;  // none: beside each file
    std::optional<EAudioFileType> render;               // none: no audio file
    bool melody = false;                                // each file's melody and its doublings too
};

// What one file of a run is to give, decided before any work starts, so that
// a result that cannot be made is said at once rather than after its render.
struct SFilePlan {
    std::filesystem::path file;
    SResultNames names;
    bool makeMidi = true;
    bool makeAudio = false;
    std::vector<std::string> refusals;  // what will not be made, and why, each naming the file

    bool HasWork() const { return makeMidi || makeAudio; }
};

// The plan of each file of the run, in the order given. A result is refused
// when a file has its name already, when an earlier file of the run would
// give a result of that name, or when a file's ripped copy and its render
// would have one name (song.wav rendered to WAV); a file that is no regular
// file of a folder (a named pipe, /dev/stdin) gets nothing without an output
// folder.
std::vector<SFilePlan> PlanRun(const std::vector<std::filesystem::path>& files,
                               const SRipSettings& settings);

// The words for a result name that a file has already: the same wherever it is found.
std::string AlreadyExists(const std::filesystem::path& folder, const std::string& name);

}  // namespace vorlane::cli
