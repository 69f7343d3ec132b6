#pragma once

#include "cli/CommandLine.h"

namespace vorlane::cli {

struct SRunResult {
    int exitStatus = kExitDone;
    bool interrupted = false;  // stopped by a signal; files not finished have no results
};

// How vorlane-rip's own output looks: `progressBars` when standard output is a
// terminal to show the renders on, `outputClosed` when it was closed at the start.
struct SConsoleSetup {
    bool progressBars = false;
    bool outputClosed = false;
};

// Rips every file of the options, and renders them on `options.jobs` workers
// when asked, each loading the SoundFont once. What cannot be made is said
// before any work starts. Stops early, between two events of a render, once
// CInterruption::Requested().
SRunResult RunRip(const SRipOptions& options, const SConsoleSetup& console);

}  // namespace vorlane::cli
