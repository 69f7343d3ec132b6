// The channel-9 rip against the floor of any scan: memchr over the same bytes.
// Usage: bench_rip [folder of MIDI files]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "BenchTiming.h"
#include "core/midi/ChannelRip.h"
#include "core/midi/SmfReader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Highest byte first, the order MIDI files use for chunk lengths: 99978 (0x0001868A) is appended
// as 00 01 86 8A.
void Append32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A one-track file of exactly `size` bytes, rich in channel-9 notes: each
// note-on has its own status, then one more note-on under running status.
Bytes ChannelNineFile(std::size_t size) {
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    // The 18 bytes so far and the 4 of the length field lie outside the track data, so a size of
    // 100000 leaves 99978. `size` must be at least 26, or the unsigned subtractions wrap around.
    const std::size_t trackLength = size - file.size() - 4;
    Append32(file, static_cast<std::uint32_t>(trackLength));
    Bytes track;
    // 11 bytes are one group of notes, 4 the end-of-track event, for which room is kept.
    while (track.size() + 11 + 4 <= trackLength) {
        // Stays within 36 to 83, a valid data byte; as the track grows by 11 a turn, the keys run
        // 36, 47, 58 and on.
        const std::uint8_t key = static_cast<std::uint8_t>(36 + track.size() % 48);
        // The note-on under running status has velocity 0, which MIDI treats as a note-off.
        const std::uint8_t notes[] = {0x00, 0x98, key,  0x64, 0x10, key,
                                      0x00, 0x10, 0x88, key,  0x40};
        track.insert(track.end(), std::begin(notes), std::end(notes));
    }
    while (track.size() + 4 < trackLength) {
        for (const std::uint8_t event :
             {std::uint8_t{0x00}, std::uint8_t{0xB0}, std::uint8_t{0x07}, std::uint8_t{0x64}}) {
            if (track.size() + 4 < trackLength) {
                track.push_back(event);
            }
        }
    }
    track.resize(trackLength - 4, 0x00);
    const std::uint8_t endOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), std::begin(endOfTrack), std::end(endOfTrack));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// Both timed bodies begin with the same copy into `work`, so its cost is in both figures and the
// ratio compares like with like.
void Report(const char* name, const Bytes& original) {
    Bytes work = original;
    const int runs = original.size() > 10000 ? 301 : 3001;
    std::size_t sink = 0;
    const double rip = vorlane::bench::MedianSeconds(runs, [&] {
        std::memcpy(work.data(), original.data(), original.size());
        sink += vorlane::RipChannel9(work).size();
    });
    const double floor = vorlane::bench::MedianSeconds(runs, [&] {
        std::memcpy(work.data(), original.data(), original.size());
        const std::uint8_t* at = work.data();
        const std::uint8_t* end = work.data() + work.size();
        // Stepping past each hit makes the next search start behind it; a null result, also for an
        // empty rest, ends the scan.
        while ((at = static_cast<const std::uint8_t*>(std::memchr(at, 0x98, end - at)))) {
            ++sink;
            ++at;
        }
    });
    const double megabytes = static_cast<double>(original.size()) / 1e6;
    std::printf("%-48s %8zu B  rip %9.2f us %8.1f MB/s  memchr %9.2f us  ratio %5.2f\n", name,
                original.size(), rip * 1e6, megabytes / rip, floor * 1e6, rip / floor);
    if (sink == 0xFFFFFFFF) {
        std::puts("");  // keeps the work observable
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    Report("generated, 100000 bytes of channel-9 notes", ChannelNineFile(100000));
    if (argc < 2) {
        return 0;
    }
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (vorlane::smf::HasMidiHeaderMark(bytes)) {
            Report(entry.path().filename().c_str(), bytes);
        }
    }
    return 0;
}
