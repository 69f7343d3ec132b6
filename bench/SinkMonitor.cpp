/*
 * Records a sink's monitor on a background thread and answers how long after a command the sound,
 * or one pitch in it, began or ended. The thread appends each fragment to the samples and refines
 * the estimated time of sample 0, both under the mutex. A query first sleeps without the lock
 * until its span should be recorded, then holds the lock while it turns times into sample indices
 * and scans. Sound queries compare raw samples with a threshold; pitch queries compare levels
 * measured in overlapping windows.
 */
#include "SinkMonitor.h"

#include <pulse/error.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

#include "BenchTiming.h"

namespace vorlane::bench {

namespace {

constexpr float kAudible = 0.001F;      // -60 dBFS
constexpr double kSoundingDb = -60.0;   // a pitch quieter than this does not sound
constexpr std::size_t kFragment = 220;  // 5 ms per read
constexpr std::size_t kWindow = 882;    // 20 ms
constexpr std::size_t kHop = 110;       // 2.5 ms

double Seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// With no windows to measure, -300 dB lies below kSoundingDb, so the pitch queries answer nothing.
double MedianDb(const std::vector<double>& values) {
    return values.empty() ? -300.0 : Median(values);
}

}  // namespace

CSinkMonitor::CSinkMonitor(const std::string& sink) {
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kMonitorRate, 1};
    // A value of -1 leaves that setting to the server. Only the fragment size is asked for, 220
    // floats or 880 bytes, so that samples arrive in small steps and their arrival times stay
    // close to the sound.
    const pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(kFragment * sizeof(float))};
    int error = 0;
    m_stream =
        pa_simple_new(nullptr, "vorlane-bench", PA_STREAM_RECORD, (sink + ".monitor").c_str(),
                      "monitor", &sampleFormat, nullptr, &attr, &error);
    if (m_stream == nullptr) {
        throw std::runtime_error(std::string("cannot record the monitor: ") + pa_strerror(error));
    }
    // Started last, because Record reads from the stream at once.
    m_thread = std::thread([this] { Record(); });
}

CSinkMonitor::~CSinkMonitor() {
    // The thread sees the flag only after its current read returns, and the stream may be freed
    // only once the thread has ended.
    m_running = false;
    m_thread.join();
    pa_simple_free(m_stream);
}

std::optional<double> CSinkMonitor::FirstSound(Clock::time_point command, double within) {
    WaitPast(command, within);
    std::lock_guard lock(m_mutex);
    const std::size_t from = IndexAt(Seconds(command));
    const std::size_t to = std::min(m_samples.size(), IndexAt(Seconds(command) + within));
    for (std::size_t n = from; n < to; ++n) {
        if (std::fabs(m_samples[n]) > kAudible) {
            return SinceCommand(n, command);
        }
    }
    return std::nullopt;
}

double CSinkMonitor::LastSound(Clock::time_point command, double within) {
    WaitPast(command, within);
    std::lock_guard lock(m_mutex);
    const std::size_t from = IndexAt(Seconds(command));
    const std::size_t to = std::min(m_samples.size(), IndexAt(Seconds(command) + within));
    // Counts from one past the sample, so that the unsigned index never has to drop below zero.
    for (std::size_t n = to; n > from; --n) {
        if (std::fabs(m_samples[n - 1]) > kAudible) {
            return SinceCommand(n - 1, command);
        }
    }
    return 0.0;
}

std::optional<double> CSinkMonitor::PitchGone(Clock::time_point command, double within, double hz) {
    WaitPast(command, within);
    std::lock_guard lock(m_mutex);
    std::vector<double> before;
    // LevelsLocked reaches 10 ms past its end, so stopping at -0.02 keeps the last window 10 ms
    // clear of the command.
    for (const SLevel& level : LevelsLocked(command, -0.25, -0.02, hz)) {
        before.push_back(level.db);
    }
    const double level = MedianDb(before);
    if (level < kSoundingDb) {
        return std::nullopt;
    }
    double gone = 0.0;
    for (const SLevel& after : LevelsLocked(command, 0.0, within, hz)) {
        // Later windows overwrite earlier ones, so a pitch that dips and returns counts as
        // sounding until its last return. From -30 dB before, the limit is -50 dB.
        if (after.db > level - 20.0) {
            gone = after.seconds;
        }
    }
    return std::max(0.0, gone);
}

std::optional<double> CSinkMonitor::PitchComes(Clock::time_point command, double within,
                                               double hz) {
    WaitPast(command, within);
    std::lock_guard lock(m_mutex);
    const std::vector<SLevel> levels = LevelsLocked(command, 0.0, within, hz);
    std::vector<double> end;
    for (const SLevel& level : levels) {
        // The median over the last 0.2 s stands for the settled level, so a brief swing there
        // hardly moves it.
        if (level.seconds > within - 0.2) {
            end.push_back(level.db);
        }
    }
    const double steady = MedianDb(end);
    if (steady < kSoundingDb) {
        return std::nullopt;
    }
    for (const SLevel& level : levels) {
        if (level.db > steady - 20.0) {
            return std::max(0.0, level.seconds);
        }
    }
    return std::nullopt;
}

void CSinkMonitor::Record() {
    std::vector<float> fragment(kFragment);
    while (m_running) {
        int error = 0;
        if (pa_simple_read(m_stream, fragment.data(), fragment.size() * sizeof(float), &error) <
            0) {
            std::fprintf(stderr, "bench: recording the monitor failed: %s\n", pa_strerror(error));
            std::exit(1);
        }
        // Taken before the lock, so that waiting for a query to finish does not make the fragment
        // look late.
        const double arrived = Seconds(Clock::now());
        std::lock_guard lock(m_mutex);
        m_samples.insert(m_samples.end(), fragment.begin(), fragment.end());
        // The count includes the fragment just added: 44100 samples in hand at 101.0 s put the
        // origin at 100.0 s. A later read can only move it earlier.
        m_origin =
            std::min(m_origin, arrived - static_cast<double>(m_samples.size()) / kMonitorRate);
    }
}

// The timeline's estimate can put a sample a hair before the command that
// caused it.
double CSinkMonitor::SinceCommand(std::size_t n, Clock::time_point command) const {
    return std::max(0.0, m_origin + static_cast<double>(n) / kMonitorRate - Seconds(command));
}

// Times before the origin give 0, since a negative value must not be cast to an unsigned type.
// There is no upper limit here, so callers cap the result at the sample count.
std::size_t CSinkMonitor::IndexAt(double seconds) const {
    return static_cast<std::size_t>(std::max(0.0, (seconds - m_origin) * kMonitorRate));
}

// Must run before the mutex is taken, or Record could not append the awaited samples. The extra 50
// ms leaves room for the recording's delay.
void CSinkMonitor::WaitPast(Clock::time_point command, double within) {
    std::this_thread::sleep_until(command + std::chrono::duration<double>(within + 0.05));
}

// The caller must hold m_mutex, as this reads the samples and the origin.
std::vector<CSinkMonitor::SLevel> CSinkMonitor::LevelsLocked(Clock::time_point command, double from,
                                                             double to, double hz) const {
    const double omega = 2.0 * std::numbers::pi * hz / kMonitorRate;
    std::vector<double> cosines(kWindow);
    std::vector<double> sines(kWindow);
    double weights = 0.0;
    for (std::size_t n = 0; n < kWindow; ++n) {
        const double hann =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / (kWindow - 1));
        cosines[n] = hann * std::cos(omega * static_cast<double>(n));
        sines[n] = hann * std::sin(omega * static_cast<double>(n));
        weights += hann;
    }
    std::vector<SLevel> levels;
    const double commandAt = Seconds(command);
    // Half a window, 10 ms, is added at both ends so that the window centres, not their edges,
    // span the requested times.
    const std::size_t first = IndexAt(commandAt + from - 0.01);
    const std::size_t last = std::min(m_samples.size(), IndexAt(commandAt + to + 0.01));
    for (std::size_t start = first; start + kWindow <= last; start += kHop) {
        double real = 0.0;
        double imaginary = 0.0;
        for (std::size_t n = 0; n < kWindow; ++n) {
            real += m_samples[start + n] * cosines[n];
            imaginary += m_samples[start + n] * sines[n];
        }
        // A pure tone of amplitude A measures A.
        const double amplitude = 2.0 * std::hypot(real, imaginary) / weights;
        const double centre =
            m_origin + static_cast<double>(start + kWindow / 2) / kMonitorRate - commandAt;
        // The floor keeps silence from reaching log10(0) and gives -300 dB instead.
        levels.push_back({centre, 20.0 * std::log10(std::max(amplitude, 1e-15))});
    }
    return levels;
}

}  // namespace vorlane::bench
