// The player's Open (read, check, tempo map, length, jump index) of a large
// MIDI file against the floor of any Open: read() of the same bytes; and Open
// of the same file again, unchanged, which the player answers with a stat.
// Then the peak memory of the process with the desktop's SoundFont loaded.
// Usage: bench_open [MIDI file whose Open to weigh instead of the generated one]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchTiming.h"
#include "player/FluidPlayer.h"

namespace {

using vorlane::bench::Bytes;
using vorlane::bench::WriteLargeFile;

// The floor of any Open: one read() of the whole file into a buffer of its size.
std::size_t ReadWhole(const std::filesystem::path& file, Bytes& buffer) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(descriptor, &info);
    buffer.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t count = ::read(descriptor, buffer.data() + done, buffer.size() - done);
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
    return done;
}

std::string PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return line.substr(6);
        }
    }
    return "?";
}

}  // namespace

namespace {

// A sound device that never asks for sound: Play then only waits for the SoundFont.
void NoSound(const std::shared_ptr<vorlane::CAudioSource>& /*source*/, double /*sampleRate*/) {}

// The file as if written anew: the player reads it again.
void Touch(const std::filesystem::path& file) {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now());
}

// Median times of Open of the file anew, of Open of it unchanged, and of read().
struct STimes {
    double open = 0;
    double reopen = 0;
    double read = 0;
    std::size_t bytesRead = 0;
};

STimes TimeOpens(vorlane::CFluidPlayer& player, const std::filesystem::path& file) {
    Bytes buffer;
    STimes times;
    std::vector<double> opens;
    std::vector<double> again;
    std::vector<double> reads;
    constexpr int kRuns = 31;
    // Alternated, so that a busy moment of the machine touches all alike.
    for (int run = 0; run < kRuns; ++run) {
        Touch(file);
        opens.push_back(vorlane::bench::MedianSeconds(1, [&] {
            player.SetFileName(file.string());
            player.Open();
        }));
        again.push_back(vorlane::bench::MedianSeconds(1, [&] {
            player.Close();
            player.Open();
        }));
        reads.push_back(
            vorlane::bench::MedianSeconds(1, [&] { times.bytesRead += ReadWhole(file, buffer); }));
    }
    times.open = vorlane::bench::Median(opens);
    times.reopen = vorlane::bench::Median(again);
    times.read = vorlane::bench::Median(reads);
    return times;
}

}  // namespace

int main(int argc, char* argv[]) try {
    // Made once, outside the timing; its SoundFont loads on its own thread,
    // waited for below (by Play) so that the load does not run beside the timing.
    vorlane::CFluidPlayerOptions options;
    options.audioDevice = NoSound;
    vorlane::CFluidPlayer player(options);

    std::filesystem::path file;
    std::filesystem::path made;
    if (argc > 1) {
        file = argv[1];
    } else {
        made = WriteLargeFile("open");
        file = made;
    }

    player.SetFileName(file.string());
    player.Open();  // the first Open, before any timing: the memory figure is for it
    player.Play();
    player.Stop();
    const std::string peak = PeakMemory();

    const STimes times = TimeOpens(player, file);
    const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    std::printf("%s: %.2f MB, length %d ms\n", file.filename().c_str(), megabytes,
                player.GetLength());
    std::printf("Open %8.2f ms %7.1f MB/s   read() %6.2f ms   ratio %5.2f\n", times.open * 1e3,
                megabytes / times.open, times.read * 1e3, times.open / times.read);
    std::printf("Close and Open again, the file unchanged %8.3f ms   ratio to read() %5.2f\n",
                times.reopen * 1e3, times.reopen / times.read);
    std::printf("peak memory (VmHWM) after the first Open, SoundFont loaded: %s\n", peak.c_str());
    if (!made.empty()) {
        std::filesystem::remove(made);
    }
    return times.bytesRead == 0 ? 1 : 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_open: %s\n", error.what());
    return 1;
}
