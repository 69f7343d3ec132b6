// Loading a 200 MB file into the working copy, against `cp` of the same file
// followed by `sync` of the copy, the same work (Load's copy is on the disk
// before it has its name), and against `cp` alone: each timed until its result
// can be opened for reading, as the player opens the working copy right after
// the copy.
// Usage: bench_copy [folder for the scratch files, default the system's temp folder]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "core/files/PlatformFile.h"
#include "core/files/WorkingCopy.h"

namespace fs = std::filesystem;

namespace {

// The player's first step once the copy is made.
void OpenAsThePlayerWould(const fs::path& file) {
    if (!vorlane::platform::OpenForReading(file).file.IsOpen()) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const fs::path folder =
        fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string()) / "vorlane-bench-copy";
    fs::create_directories(folder);
    const fs::path source = folder / "big.mid";
    {
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        std::ofstream out(source, std::ios::binary);
        for (int i = 0; i < 200; ++i) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const fs::path copy = folder / "temp_midi.mid";
    const fs::path byCp = folder / "by-cp.mid";
    const std::string cpCommand = "cp '" + source.string() + "' '" + byCp.string() + "'";
    const fs::path byCpSync = folder / "by-cp-sync.mid";
    const std::string cpSyncCommand = "cp '" + source.string() + "' '" + byCpSync.string() +
                                      "' && sync '" + byCpSync.string() + "'";

    // Taken in turns, so that a busy moment of the machine hits both alike; both
    // overwrite the copy of the run before, as a second load does.
    std::vector<double> oursTimes;
    std::vector<double> cpTimes;
    std::vector<double> cpSyncTimes;
    const auto timeCommand = [](const std::string& command, const fs::path& result) {
        return vorlane::bench::MedianSeconds(1, [&] {
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "%s failed\n", command.c_str());
                std::exit(1);
            }
            OpenAsThePlayerWould(result);
        });
    };
    // Each starts with nothing of the others' left to write out (`cp` alone
    // leaves 200 MB that the disk would write during the next one), untimed.
    for (int run = 0; run < 15; ++run) {
        ::sync();
        oursTimes.push_back(vorlane::bench::MedianSeconds(1, [&] {
            if (vorlane::CopyFileToWorkingCopy(source, copy).result !=
                vorlane::ECopyResult::Copied) {
                std::fprintf(stderr, "the copy failed\n");
                std::exit(1);
            }
            OpenAsThePlayerWould(copy);
        }));
        ::sync();
        cpSyncTimes.push_back(timeCommand(cpSyncCommand, byCpSync));
        ::sync();
        cpTimes.push_back(timeCommand(cpCommand, byCp));
    }
    const double ours = vorlane::bench::Median(oursTimes);
    const double cpSync = vorlane::bench::Median(cpSyncTimes);
    const double cp = vorlane::bench::Median(cpTimes);
    const double megabytes = 200.0 * (1 << 20) / 1e6;
    std::printf(
        "copy of 200 MiB to its open for reading: working copy %.3f s (%.0f MB/s); "
        "cp + sync %.3f s (%.0f MB/s), ratio %.2f; cp %.3f s (%.0f MB/s), ratio %.2f\n",
        ours, megabytes / ours, cpSync, megabytes / cpSync, ours / cpSync, cp, megabytes / cp,
        ours / cp);
    fs::remove_all(folder);
    return 0;
}
