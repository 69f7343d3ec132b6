#pragma once

#include "cli/CommandLine.h"

namespace vorlane::cli {

struct SRunResult {
    int exitStatus = kExitDone;
    bool interrupted = false;  // stopped by a signal; files not finished have no results
};

// Rips every file of the options, and renders them on `options.jobs` workers
// when asked, each loading the SoundFont once. `progressBars`: standard output
// is a terminal to show the renders on. Stops early, between two steps, once
// CInterruption::Requested().
SRunResult RunRip(const SRipOptions& options, bool progressBars);

}  // namespace vorlane::cli
