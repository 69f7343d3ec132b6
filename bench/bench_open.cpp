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

#include "BenchTiming.h"
#include "core/midi/SmfWriter.h"
#include "player/FluidPlayer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using vorlane::smf::AppendNumber;

// One dense track: program and controllers, then chords of notes on its own
// channel, note-offs under running status; the first track also changes the
// tempo every beat. Appended to `file` as a track chunk.
void AppendTrack(Bytes& file, int number, std::size_t size) {
    const auto channel = static_cast<std::uint8_t>(number % 16);
    Bytes events = {0x00, static_cast<std::uint8_t>(0xC0 | channel),
                    static_cast<std::uint8_t>(number % 128)};
    std::uint32_t beat = 0;
    while (events.size() + 64 < size) {
        if (number == 0) {
            const std::uint32_t tempo = 400000 + (beat % 50) * 4000;
            const std::uint8_t change[] = {0x00,
                                           0xFF,
                                           0x51,
                                           0x03,
                                           static_cast<std::uint8_t>(tempo >> 16),
                                           static_cast<std::uint8_t>(tempo >> 8),
                                           static_cast<std::uint8_t>(tempo)};
            events.insert(events.end(), std::begin(change), std::end(change));
        }
        events.insert(events.end(), {0x00, static_cast<std::uint8_t>(0xB0 | channel), 0x07,
                                     static_cast<std::uint8_t>(80 + beat % 40)});
        const auto root = static_cast<std::uint8_t>(36 + (beat * 7 + number) % 48);
        events.insert(events.end(), {0x00, static_cast<std::uint8_t>(0x90 | channel), root, 0x60});
        events.insert(events.end(), {0x00, static_cast<std::uint8_t>(root + 4), 0x58});
        events.insert(events.end(), {0x00, static_cast<std::uint8_t>(root + 7), 0x50});
        AppendNumber(events, 240);
        events.insert(events.end(), {root, 0x00, 0x00, static_cast<std::uint8_t>(root + 4), 0x00,
                                     0x00, static_cast<std::uint8_t>(root + 7), 0x00});
        for (int step = 0; step < 4; ++step) {
            const auto key = static_cast<std::uint8_t>(root + 12 + step * 2);
            AppendNumber(events, 60);
            events.insert(events.end(), {key, 0x70});
            AppendNumber(events, 0);
            events.insert(events.end(), {key, 0x00});
        }
        ++beat;
    }
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    const std::size_t chunk = vorlane::smf::BeginTrack(file);
    file.insert(file.end(), events.begin(), events.end());
    vorlane::smf::EndTrack(file, chunk);
}

// A format-1 file of about `size` bytes in `tracks` tracks.
Bytes LargeFile(std::size_t size, int tracks) {
    Bytes file;
    vorlane::smf::AppendHeader(file, 1, static_cast<std::uint16_t>(tracks), 480);
    for (int number = 0; number < tracks; ++number) {
        AppendTrack(file, number, size / static_cast<std::size_t>(tracks));
    }
    return file;
}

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
        made = std::filesystem::temp_directory_path() /
               ("vorlane-bench-open-" + std::to_string(::getpid()) + ".mid");
        const Bytes bytes = LargeFile(5'000'000, 64);
        std::ofstream(made, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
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
