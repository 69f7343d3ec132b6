#pragma once

#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorlane::bench {

using Clock = std::chrono::steady_clock;
inline constexpr std::uint32_t kMonitorRate = 44100;

// A sink's monitor, recorded on a thread of its own, so that what a command
// changed in the sound can be timed from outside. Sample n reached this
// program at the origin + n / rate at the earliest: the earliest arrival seen
// over all reads, which a late read cannot spoil. So every time includes the
// recording's own latency (a few milliseconds).
//
// Each query first waits until `within` seconds (and a little) after the
// command have been recorded.
class CSinkMonitor {
  public:
    // Throws std::runtime_error when the monitor cannot be recorded.
    explicit CSinkMonitor(const std::string& sink);
    ~CSinkMonitor();
    CSinkMonitor(const CSinkMonitor&) = delete;
    CSinkMonitor& operator=(const CSinkMonitor&) = delete;

    // Seconds from `command` to the first sample above -60 dBFS after it;
    // nothing when there is none within `within`.
    std::optional<double> FirstSound(Clock::time_point command, double within);
    // Seconds from `command` to the last sample above -60 dBFS in the
    // `within` seconds after it; 0 when it was silent at once.
    double LastSound(Clock::time_point command, double within);

    // A pitch's level is that of a pure tone at `hz`, in dB of full scale,
    // through a Hann-windowed Goertzel filter over 20 ms, every 2.5 ms, so
    // that another pitch a few semitones away barely shows.
    //
    // Seconds from `command` to the last moment the pitch was within 20 dB of
    // its level in the quarter second before (a hundredth of its power: what
    // is left is the shared reverb's tail, which rings on as a room does);
    // nothing when it did not sound then (above -60 dB).
    std::optional<double> PitchGone(Clock::time_point command, double within, double hz);
    // Seconds from `command` to the first moment the pitch is within 20 dB of
    // its level at the end of `within`; nothing when it does not sound then.
    std::optional<double> PitchComes(Clock::time_point command, double within, double hz);

  private:
    struct SLevel {
        double seconds;  // from the command, of the window's centre
        double db;
    };

    void Record();
    double SinceCommand(std::size_t n, Clock::time_point command) const;
    std::size_t IndexAt(double seconds) const;
    static void WaitPast(Clock::time_point command, double within);
    // The pitch's levels from `from` to `to` seconds after `command`.
    std::vector<SLevel> LevelsLocked(Clock::time_point command, double from, double to,
                                     double hz) const;

    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_running{true};
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
    double m_origin = 1e300;
    std::thread m_thread;
};

}  // namespace vorlane::bench
