#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "render/FileRenderer.h"

namespace vorlane::cli {

// Exit statuses of vorlane-rip.
inline constexpr int kExitDone = 0;        // every file was done
inline constexpr int kExitSomeFailed = 1;  // at least one file was not (each said why)
inline constexpr int kExitUsage = 2;       // the command line is wrong

// What a run of vorlane-rip is asked to do.
struct SRipOptions {
    std::vector<std::filesystem::path> files;
    CChannelSet channels;  // channel 9 unless --channel is given
    bool melody = false;   // --channel melody: each file's melody and its doublings too
    std::optional<std::filesystem::path> outputFolder;  // none: beside each file
    std::optional<EAudioFileType> render;               // none: no audio file
    unsigned jobs = 1;                                  // renders at once
    bool quiet = false;                                 // errors only
    bool list = false;  // --list: print what each channel plays, rip nothing
};

// The options, or, when the command line asks for no run (--help, --version)
// or is wrong, the exit status after its answer has been printed: the help and
// the version on `out`, what is wrong on `err`.
struct SCommandLine {
    std::optional<SRipOptions> options;
    int exitStatus = kExitDone;
};

SCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                              std::ostream& err);

}  // namespace vorlane::cli
