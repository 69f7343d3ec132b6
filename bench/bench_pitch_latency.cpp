// A channel muted and a jump, heard from outside by pitch: while the real
// program plays into the desktop's sound (PULSE_SERVER decides where), this
// program records the sink's monitor and times each change from the moment
// the shell command that makes it is started (bench/latency.sh):
//
//   bench_pitch_latency SINK ROUNDS gone HZ DO UNDO LABEL
//       time until the pitch HZ is gone after DO (Mute ticked by key), UNDO
//       (unticked) bringing it back before the next round;
//   bench_pitch_latency SINK ROUNDS comes HZ DO UNDO LABEL
//       time until the pitch HZ sounds after DO (a click on the bar, into a
//       part of that pitch), UNDO (a click back) taking it away again.
//
// Beside it, in the same run, the floor of the path: a bare PulseAudio
// stream with the player's buffer (8 blocks of 1024 frames queued) playing
// tones of its own, which at DO drops what it has queued and goes on without
// one tone (gone) or with another (comes), as the player drops what its
// stream holds when a channel is muted or playback jumps. Its tones (1000 and
// 1500 Hz) stay clear of the program's, so both may sound at once.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchTiming.h"
#include "SinkMonitor.h"

namespace {

using vorlane::bench::Clock;
using vorlane::bench::CSinkMonitor;
constexpr std::uint32_t kRate = vorlane::bench::kMonitorRate;
constexpr std::uint32_t kBlockFrames = 1024;
constexpr std::uint32_t kQueuedBlocks = 8;
constexpr double kLowTone = 1000.0;
constexpr double kHighTone = 1500.0;
constexpr double kWithin = 1.0;  // seconds after the command that are looked at

enum class EChange { Gone, Comes };

// The floor: tones into a stream with the player's buffer. Changed, it drops
// what it holds and goes on with the new tones, on its own writing thread, as
// the player does.
class CToneStream {
  public:
    explicit CToneStream(EChange change) : m_change(change) {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kRate, 2};
        const std::uint32_t block = kBlockFrames * 2 * sizeof(float);
        const pa_buffer_attr attr{static_cast<std::uint32_t>(-1), kQueuedBlocks * block, block,
                                  block, static_cast<std::uint32_t>(-1)};
        int error = 0;
        m_stream = pa_simple_new(nullptr, "vorlane-bench", PA_STREAM_PLAYBACK, nullptr, "tones",
                                 &sampleFormat, nullptr, &attr, &error);
        if (m_stream == nullptr) {
            throw std::runtime_error(std::string("cannot play tones: ") + pa_strerror(error));
        }
        m_thread = std::thread([this] { Write(); });
    }
    ~CToneStream() {
        m_running = false;
        m_thread.join();
        pa_simple_free(m_stream);
    }
    CToneStream(const CToneStream&) = delete;
    CToneStream& operator=(const CToneStream&) = delete;

    void SetChanged(bool changed) { m_changed = changed; }

  private:
    // Gone: both tones, then the high one alone. Comes: the low tone, then the high one.
    std::vector<double> Tones(bool changed) const {
        if (m_change == EChange::Gone) {
            return changed ? std::vector{kHighTone} : std::vector{kLowTone, kHighTone};
        }
        return changed ? std::vector{kHighTone} : std::vector{kLowTone};
    }
    void Write() {
        std::vector<float> block(kBlockFrames * 2);
        std::size_t frame = 0;
        bool written = false;
        while (m_running) {
            const bool changed = m_changed;
            if (changed != written) {
                int error = 0;
                pa_simple_flush(m_stream, &error);
                written = changed;
            }
            const std::vector<double> tones = Tones(changed);
            for (std::size_t n = 0; n < kBlockFrames; ++n, ++frame) {
                double value = 0.0;
                for (const double hz : tones) {
                    value += 0.1 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) /
                                            kRate);
                }
                block[2 * n] = static_cast<float>(value);
                block[2 * n + 1] = static_cast<float>(value);
            }
            int error = 0;
            if (pa_simple_write(m_stream, block.data(), block.size() * sizeof(float), &error) < 0) {
                return;
            }
        }
    }

    const EChange m_change;
    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_changed{false};
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

template <typename DoFn, typename UndoFn>
void Measure(CSinkMonitor& monitor, int rounds, EChange change, double hz,
             std::vector<double>& into, DoFn doIt, UndoFn undo) {
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms up
        const Clock::time_point command = Clock::now();
        doIt();
        const std::optional<double> took = change == EChange::Gone
                                               ? monitor.PitchGone(command, kWithin, hz)
                                               : monitor.PitchComes(command, kWithin, hz);
        undo();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // as it was before
        if (std::getenv("BENCH_VERBOSE") != nullptr) {
            std::fprintf(stderr, "round %d: %.1f ms\n", round, took.value_or(-1) * 1e3);
        }
        if (round > 0) {
            into.push_back(took.value_or(1e9));  // unmeasurable: a failure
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

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("the command failed: " + command);
    }
}

}  // namespace

int main(int argc, char* argv[]) try {
    const std::string what = argc == 8 ? argv[3] : "";
    if (what != "gone" && what != "comes") {
        std::fprintf(stderr, "usage: %s SINK ROUNDS gone|comes HZ DO_COMMAND UNDO_COMMAND LABEL\n",
                     argv[0]);
        return 2;
    }
    const EChange change = what == "gone" ? EChange::Gone : EChange::Comes;
    const int rounds = std::atoi(argv[2]);
    const double hz = std::atof(argv[4]);
    const double floorHz = change == EChange::Gone ? kLowTone : kHighTone;
    CSinkMonitor monitor(argv[1]);
    std::vector<double> ours;
    std::vector<double> floor;
    for (int pass = 0; pass < 2; ++pass) {  // alternately, so both meet the same load
        Measure(
            monitor, rounds / 2, change, hz, ours, [&] { Run(argv[5]); }, [&] { Run(argv[6]); });
        CToneStream tones(change);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // it sounds
        Measure(
            monitor, rounds / 2, change, floorHz, floor, [&] { tones.SetChanged(true); },
            [&] { tones.SetChanged(false); });
    }
    std::printf(
        "%-40s median %5.1f ms, max %5.1f ms | bare stream flushed: median %5.1f ms, max %5.1f "
        "ms\n",
        argv[7], 1e3 * vorlane::bench::Median(ours) + 0.0, 1e3 * Max(ours) + 0.0,
        1e3 * vorlane::bench::Median(floor) + 0.0, 1e3 * Max(floor) + 0.0);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_pitch_latency: %s\n", error.what());
    return 1;
}
