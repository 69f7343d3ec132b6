// vorlane-rip: the dialog's rip for many files at once, from a terminal, and
// the ripped songs rendered as audio to play along with.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/CommandLine.h"
#include "cli/Interruption.h"
#include "cli/ListRun.h"
#include "cli/RipRun.h"

using namespace vorlane::cli;

int main(int argc, char* argv[]) {
    const SCommandLine commandLine = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) {
        return commandLine.exitStatus;
    }
    const SRipOptions& options = *commandLine.options;
    if (options.list) {
        return RunList(options.files, std::cout, std::cerr);
    }
    CInterruption interruption;
    const bool progressBars = options.render && !options.quiet && ::isatty(STDOUT_FILENO) == 1;
    const SRunResult result = RunRip(options, progressBars);
    if (result.interrupted) {
        std::fputs(
            "vorlane-rip: interrupted: the files not finished have no results, "
            "not even partial ones\n",
            stderr);
        interruption.EndAsSignalled();
    }
    return result.exitStatus;
}
