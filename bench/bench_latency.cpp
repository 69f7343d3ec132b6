// Play to first sound and Stop to silence, heard from outside: the player
// plays into the desktop's sound (PULSE_SERVER decides where) while this
// program records the sink's monitor. Beside it, in the same run, the floor of
// the path: a bare PulseAudio stream of a tone with the same buffer, opened at
// "Play" and freed at "Stop".
//
// First sound: the first sample above -60 dBFS after the command. Silence:
// the last sample above -60 dBFS in the second after the command, so every
// 20 ms window from then on is below. Times are those at which the samples
// reached this program, so both figures include the recording's own latency
// (a few milliseconds), for ours and the floor alike.
//
// Usage: bench_latency SINK [ROUNDS]: our player in this process, its file
// of notes 25 ms apart opened afresh before each Play, so that it plays from
// the first note. bench_latency SINK ROUNDS PLAY_COMMAND STOP_COMMAND: a
// program that the shell commands drive (the real one, clicked; see
// bench/latency.sh), timed from the moment the command is started.
#include <pulse/error.h>
#include <pulse/simple.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "SinkMonitor.h"
#include "player/FluidPlayer.h"

namespace {

using vorlane::bench::Clock;
using vorlane::bench::CSinkMonitor;
constexpr std::uint32_t kRate = vorlane::bench::kMonitorRate;
constexpr std::uint32_t kStreamFrames = 1024;  // the player's block, for the floor's stream

// The floor: a stream opened at Play that writes a tone until Stop frees it.
class CBareStream {
  public:
    CBareStream() {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kRate, 2};
        const std::uint32_t block = kStreamFrames * 2 * sizeof(float);
        const pa_buffer_attr attr{static_cast<std::uint32_t>(-1), block,
                                  static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                  static_cast<std::uint32_t>(-1)};
        int error = 0;
        m_stream = pa_simple_new(nullptr, "vorlane-bench", PA_STREAM_PLAYBACK, nullptr, "tone",
                                 &sampleFormat, nullptr, &attr, &error);
        if (m_stream == nullptr) {
            throw std::runtime_error(std::string("cannot play a tone: ") + pa_strerror(error));
        }
        m_thread = std::thread([this] { Write(); });
    }
    ~CBareStream() {
        m_running = false;
        m_thread.join();
        pa_simple_free(m_stream);
    }
    CBareStream(const CBareStream&) = delete;
    CBareStream& operator=(const CBareStream&) = delete;

  private:
    void Write() {
        std::vector<float> block(kStreamFrames * 2);
        std::size_t frame = 0;
        while (m_running) {
            for (std::size_t n = 0; n < kStreamFrames; ++n, ++frame) {
                const auto value =
                    static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440.0 *
                                                      static_cast<double>(frame) / kRate));
                block[2 * n] = value;
                block[2 * n + 1] = value;
            }
            int error = 0;
            if (pa_simple_write(m_stream, block.data(), block.size() * sizeof(float), &error) < 0) {
                return;
            }
        }
    }

    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

// Organ notes `gapTicks` apart (480 ticks a quarter at 120 bpm: a tick is
// 1.04 ms), each held for four fifths of that, the first at once: sound
// wherever playing starts or resumes. Two minutes of them.
void WriteNotes(const std::filesystem::path& path, int gapTicks) {
    const auto gap = static_cast<std::uint8_t>(gapTicks);
    const auto held = static_cast<std::uint8_t>(gapTicks * 4 / 5);
    std::vector<std::uint8_t> track = {0x00, 0xC0, 19};
    const int notes = 120 * 960 / gapTicks;
    for (int note = 0; note < notes; ++note) {
        const auto key = static_cast<std::uint8_t>(60 + note % 12);
        const std::uint8_t rest = note == 0 ? 0 : static_cast<std::uint8_t>(gap - held);
        track.insert(track.end(), {rest, 0x90, key, 0x7F, held, 0x80, key, 0x00});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                      0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<std::uint8_t>(track.size() >> shift));
    }
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

struct SLatencies {
    std::vector<double> play;
    std::vector<double> stop;
};

template <typename PlayFn, typename StopFn>
void Measure(CSinkMonitor& monitor, int rounds, SLatencies& into, PlayFn play, StopFn stop) {
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms the sink up
        const Clock::time_point played = Clock::now();
        play();
        const std::optional<double> first = monitor.FirstSound(played, 1.0);
        const Clock::time_point stopped = Clock::now();
        stop();
        const double last = monitor.LastSound(stopped, 1.0);
        if (std::getenv("BENCH_VERBOSE") != nullptr) {
            std::fprintf(stderr, "round %d: first sound %.1f ms, silence %.1f ms\n", round,
                         first.value_or(-1) * 1e3, last * 1e3);
        }
        if (round > 0) {
            into.play.push_back(first.value_or(1e9));  // none within a second: a failure
            into.stop.push_back(last);
        }
    }
}

double Max(const std::vector<double>& values) {
    double most = 0;
    for (double value : values) {
        most = std::max(most, value);
    }
    return most;
}

// In milliseconds, never "-0.0".
double Ms(double seconds) {
    return 1e3 * seconds + 0.0;
}

void Report(const char* what, const SLatencies& ours, const SLatencies& floor) {
    std::printf(
        "%-40s median %5.1f ms, max %5.1f ms | bare stream: median %5.1f ms, max %5.1f ms\n",
        (std::string(what) + " Play to first sound:").c_str(),
        Ms(vorlane::bench::Median(ours.play)), Ms(Max(ours.play)),
        Ms(vorlane::bench::Median(floor.play)), Ms(Max(floor.play)));
    std::printf(
        "%-40s median %5.1f ms, max %5.1f ms | bare stream: median %5.1f ms, max %5.1f ms\n",
        (std::string(what) + " Stop to silence:").c_str(), Ms(vorlane::bench::Median(ours.stop)),
        Ms(Max(ours.stop)), Ms(vorlane::bench::Median(floor.stop)), Ms(Max(floor.stop)));
}

}  // namespace

// A shell command, as the benchmark's script gives it.
void Run(const char* command) {
    if (std::system(command) != 0) {
        throw std::runtime_error(std::string("the command failed: ") + command);
    }
}

int main(int argc, char* argv[]) try {
    if (argc == 4 && std::string(argv[1]) == "--write-notes") {
        WriteNotes(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (argc != 2 && argc != 3 && argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: %s SINK [ROUNDS]                  our player in this process\n"
                     "       %s SINK ROUNDS PLAY_CMD STOP_CMD [LABEL]\n"
                     "                                         a program the commands drive\n"
                     "       %s --write-notes FILE TICKS       notes TICKS apart (1.04 ms each)\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    CSinkMonitor monitor(argv[1]);
    const std::filesystem::path notes = std::filesystem::temp_directory_path() /
                                        ("vorlane-latency-" + std::to_string(::getpid()) + ".mid");
    WriteNotes(notes, 24);  // 25 ms apart
    vorlane::CFluidPlayer player;
    player.SetFileName(notes.string());
    SLatencies ours;
    SLatencies floor;
    for (int pass = 0; pass < 2; ++pass) {  // alternately, so both meet the same load
        if (argc >= 5) {
            Measure(
                monitor, rounds / 2, ours, [&] { Run(argv[3]); }, [&] { Run(argv[4]); });
        } else {
            Measure(
                monitor, rounds / 2, ours,
                [&] {
                    player.Open();  // from the first note
                    player.Play();
                },
                [&] { player.Stop(); });
        }
        std::unique_ptr<CBareStream> tone;
        Measure(
            monitor, rounds / 2, floor, [&] { tone = std::make_unique<CBareStream>(); },
            [&] { tone.reset(); });
    }
    std::filesystem::remove(notes);
    std::printf("%zu rounds each, sound above -60 dBFS:\n", ours.play.size());
    Report(argc == 6 ? argv[5] : argc == 5 ? "vorlane" : "the player", ours, floor);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_latency: %s\n", error.what());
    return 1;
}
