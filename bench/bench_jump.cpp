// A drag along the bar of a large file: the block that lands each jump at its
// place (the tracks moved, each channel's programs, controllers and pitch bend
// sent again, the notes held there struck), against an ordinary block of the
// same piece after it. On the tests' offline device, so that the figure is the
// render's own time, with no sound server.
// Usage: bench_jump [MIDI file to drag through instead of the generated one]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchTiming.h"
#include "TestAudio.h"
#include "player/FluidPlayer.h"

namespace {

// Steps of the drag, from the start to the end.
constexpr int kSteps = 100;
// Frames the device asks for at a time: a desktop stream's block.
constexpr std::size_t kBlockFrames = 1024;

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-36s median %8.3f ms   most %8.3f ms\n", what,
                vorlane::bench::Median(times) * 1e3, times.back() * 1e3);
}

}  // namespace

int main(int argc, char* argv[]) try {
    std::filesystem::path file;
    std::filesystem::path made;
    if (argc > 1) {
        file = argv[1];
    } else {
        made = vorlane::bench::WriteLargeFile("jump");
        file = made;
    }
    vorlane::test::COfflineAudio audio;
    vorlane::CFluidPlayerOptions options;
    options.audioDevice = audio.Factory();
    options.audioStallLimit = std::chrono::hours(1);  // blocks come only when asked for
    vorlane::CFluidPlayer player(options);
    player.SetFileName(file.string());
    player.Open();
    player.Play();
    audio.Render(kBlockFrames);  // the start
    std::vector<double> jumps;
    std::vector<double> blocks;
    for (int step = 0; step < kSteps; ++step) {
        player.Seek(
            static_cast<std::int32_t>(static_cast<double>(player.GetLength()) * step / kSteps));
        jumps.push_back(Seconds([&] { audio.Render(kBlockFrames); }));
        blocks.push_back(Seconds([&] { audio.Render(kBlockFrames); }));
    }
    std::printf("%s: %.2f MB, length %d ms, %d jumps along it\n", file.filename().c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, player.GetLength(),
                kSteps);
    Print("the block that lands a jump", jumps);
    Print("an ordinary block", blocks);
    if (!made.empty()) {
        std::filesystem::remove(made);
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_jump: %s\n", error.what());
    return 1;
}
