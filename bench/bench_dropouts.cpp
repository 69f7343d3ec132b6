// Dropouts: a held organ chord, which never falls silent, is played into the
// desktop's sound (PULSE_SERVER decides where) while this program records the
// sink's monitor; every run of 1 ms or more of silence after the chord has
// started is a dropout.
//
// Usage: bench_dropouts --write-chord FILE SECONDS   writes the chord's MIDI file
//        bench_dropouts SINK SECONDS FILE            plays FILE with our player
//        bench_dropouts SINK SECONDS -               only listens (another program plays)
#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "player/FluidPlayer.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr float kSilent = 1e-4F;                 // -80 dBFS: the organ never comes near it
constexpr std::size_t kShortest = kRate / 1000;  // 1 ms
constexpr std::size_t kAttack = kRate / 10;      // the chord's first 100 ms

// An organ C-E-G held for the given seconds, 480 ticks a quarter at 120 bpm.
void WriteChord(const std::string& path, int seconds) {
    std::vector<std::uint8_t> held;  // the delta-time, most significant group first
    for (auto ticks = static_cast<std::uint32_t>(seconds * 960); ticks != 0 || held.empty();
         ticks >>= 7) {
        held.insert(held.begin(),
                    static_cast<std::uint8_t>((ticks & 0x7F) | (held.empty() ? 0 : 0x80)));
    }
    std::vector<std::uint8_t> track = {0x00, 0xC0, 19, 0x00, 0x90, 60, 96, 0x00,
                                       0x90, 64,   96, 0x00, 0x90, 67, 96};
    track.insert(track.end(), held.begin(), held.end());
    track.insert(track.end(), {0x80, 60, 0x00, 0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> file = {
        'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
        1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, static_cast<std::uint8_t>(track.size())};
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

std::vector<float> Record(const std::string& sink, int seconds) {
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kRate, 1};
    // Read every 10 ms: a null sink that nobody reads often sleeps for up to
    // two seconds and holds a new stream up meanwhile, which a sound card's
    // sink does not.
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.fragsize = kRate / 100 * sizeof(float);
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "vorlane-bench", PA_STREAM_RECORD, (sink + ".monitor").c_str(),
                      "monitor", &sampleFormat, nullptr, &buffer, &error);
    if (stream == nullptr) {
        throw std::runtime_error(std::string("cannot record the monitor: ") + pa_strerror(error));
    }
    std::vector<float> samples(static_cast<std::size_t>(seconds) * kRate);
    const int read = pa_simple_read(stream, samples.data(), samples.size() * sizeof(float), &error);
    pa_simple_free(stream);
    if (read < 0) {
        throw std::runtime_error(std::string("recording failed: ") + pa_strerror(error));
    }
    return samples;
}

}  // namespace

int main(int argc, char* argv[]) try {
    if (argc == 4 && std::string(argv[1]) == "--write-chord") {
        WriteChord(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SINK SECONDS FILE|-  or  %s --write-chord FILE SECONDS\n",
                     argv[0], argv[0]);
        return 2;
    }
    std::unique_ptr<vorlane::CFluidPlayer> player;
    if (std::string(argv[3]) != "-") {
        player = std::make_unique<vorlane::CFluidPlayer>();
        player->SetFileName(argv[3]);
        player->Open();
        player->Play();
    }
    const std::vector<float> samples = Record(argv[1], std::atoi(argv[2]));
    std::size_t start = 0;
    while (start < samples.size() && std::fabs(samples[start]) < 0.01F) {
        ++start;
    }
    int dropouts = 0;
    std::size_t longest = 0;
    std::size_t run = 0;
    // To the last second: the chord may end there.
    for (std::size_t n = start + kAttack; n + kRate < samples.size(); ++n) {
        if (std::fabs(samples[n]) < kSilent) {
            ++run;
            continue;
        }
        if (run >= kShortest) {
            ++dropouts;
            longest = std::max(longest, run);
        }
        run = 0;
    }
    std::printf(
        "%d dropouts of 1 ms or more (longest %.1f ms) in %.1f s of sound\n", dropouts,
        1e3 * static_cast<double>(longest) / kRate,
        static_cast<double>(samples.size() - std::min(samples.size(), start + kRate)) / kRate);
    return start < samples.size() ? 0 : 1;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_dropouts: %s\n", error.what());
    return 1;
}
