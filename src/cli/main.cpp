// vorlane-rip: the dialog's rip for many files at once, from a terminal, and
// the ripped songs rendered as audio to play along with.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "cli/CommandLine.h"
#include "cli/Interruption.h"
#include "cli/ListRun.h"
#include "cli/RipRun.h"

using namespace vorlane::cli;

namespace {

// Standard input, output and error closed by the caller ("2>&-") would be
// taken by the next file opened, which would then get the lines meant for
// them: each closed one leads nowhere instead. True when standard output was.
bool LeadClosedStreamsNowhere() {
    bool outputClosed = false;
    for (const int fd : std::array{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            ::open("/dev/null", O_RDWR);  // takes the lowest free descriptor: this one
            outputClosed = outputClosed || fd == STDOUT_FILENO;
        }
    }
    return outputClosed;
}

// What went to standard output (the help, the version, a list) reached it, or
// was said not to.
int AnswerPrinted(int status, bool outputClosed) {
    std::cout.flush();
    if (outputClosed || !std::cout) {
        std::fputs("vorlane-rip: cannot write to standard output\n", stderr);
        return kExitSomeFailed;
    }
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool outputClosed = LeadClosedStreamsNowhere();
    // A closed pipe is an error to say, not a signal that ends the run half-way.
    std::signal(SIGPIPE, SIG_IGN);
    const SCommandLine commandLine = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) {
        return commandLine.exitStatus == kExitDone
                   ? AnswerPrinted(commandLine.exitStatus, outputClosed)
                   : commandLine.exitStatus;
    }
    const SRipOptions& options = *commandLine.options;
    if (options.list) {
        return AnswerPrinted(RunList(options.files, std::cout, std::cerr), outputClosed);
    }
    CInterruption interruption;
    SConsoleSetup console;
    console.progressBars = options.render && !options.quiet && ::isatty(STDOUT_FILENO) == 1;
    console.outputClosed = outputClosed;
    const SRunResult result = RunRip(options, console);
    if (result.interrupted) {
        interruption.EndAsSignalled(
            "vorlane-rip: interrupted: the files not finished have no results, "
            "not even partial ones\n");
    }
    return result.exitStatus;
}
