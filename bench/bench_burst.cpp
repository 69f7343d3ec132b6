// Stop, Close and the position while FluidSynth dispatches a burst of events
// ("black MIDI": 2.5 million note-ons and note-offs at one tick, which it
// hands to the synthesizer inside one render call for many seconds), beside
// the same commands while an ordinary piece plays. The sound goes to a test
// device that asks for it at a sound card's pace and throws it away.
// Usage: bench_burst [rounds]
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "BlackMidi.h"
#include "TestAudio.h"
#include "core/midi/SmfWriter.h"
#include "player/FluidPlayer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A format 0 file of one track of `events` (delta-times included), 480 ticks a quarter.
Bytes Smf(const Bytes& events) {
    Bytes file;
    vorlane::smf::AppendHeader(file, 0, 1, 480);
    const std::size_t track = vorlane::smf::BeginTrack(file);
    file.insert(file.end(), events.begin(), events.end());
    file.insert(file.end(), {0x00, 0xFF, 0x2F, 0x00});
    vorlane::smf::EndTrack(file, track);
    return file;
}

// A chord held for a minute: an ordinary piece.
Bytes Chord() {
    return Smf({0x00, 0x90, 0x3C, 0x64, 0x00, 0x40, 0x64, 0x00, 0x43, 0x64, 0x83,
                0xE1, 0x00, 0x80, 0x3C, 0x00, 0x00, 0x40, 0x00, 0x00, 0x43, 0x00});
}

std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("vorlane-bench-" + std::to_string(::getpid()) + name);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
}

struct SFigures {
    std::vector<double> position;
    std::vector<double> stop;
    std::vector<double> close;
};

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Plays 1.5 s into the piece (into the burst), then times a command.
SFigures Measure(const std::filesystem::path& file, int rounds) {
    vorlane::test::CPacedAudio audio;
    vorlane::CFluidPlayerOptions options;
    options.audioDevice = audio.Factory();
    vorlane::CFluidPlayer player(options);
    player.SetFileName(file.string());
    SFigures figures;
    for (int round = 0; round < rounds; ++round) {
        for (const bool close : {false, true}) {
            player.Open();
            player.Play();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            figures.position.push_back(Seconds([&] { player.GetPosition(); }));
            if (close) {
                figures.close.push_back(Seconds([&] { player.Close(); }));
            } else {
                figures.stop.push_back(Seconds([&] { player.Stop(); }));
            }
        }
    }
    return figures;
}

void Report(const char* what, const std::vector<double>& burst, const std::vector<double>& chord) {
    const auto ms = [](double seconds) { return seconds * 1000.0; };
    std::printf("%-12s  burst: median %8.3f ms, most %8.3f ms   ordinary piece: median %8.3f ms\n",
                what, ms(vorlane::bench::Median(burst)),
                ms(*std::max_element(burst.begin(), burst.end())),
                ms(vorlane::bench::Median(chord)));
}

}  // namespace

int main(int argc, char* argv[]) try {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::filesystem::path burst =
        Write("-burst.mid", vorlane::test::midi::BurstPiece(2'500'000));
    const std::filesystem::path chord = Write("-chord.mid", Chord());
    const SFigures withBurst = Measure(burst, rounds);
    const SFigures ordinary = Measure(chord, rounds);
    std::filesystem::remove(burst);
    std::filesystem::remove(chord);
    std::printf("%d rounds each, 1.5 s into the piece:\n", rounds);
    Report("GetPosition", withBurst.position, ordinary.position);
    Report("Stop", withBurst.stop, ordinary.stop);
    Report("Close", withBurst.close, ordinary.close);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_burst: %s\n", error.what());
    return 1;
}
