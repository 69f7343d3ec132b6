#pragma once

// The MIDI files the benchmarks generate.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/midi/SmfWriter.h"

namespace vorlane::bench {

using Bytes = std::vector<std::uint8_t>;
using smf::AppendNumber;

// One dense track: program and controllers, then chords of notes on its own
// channel, note-offs under running status; the first track also changes the
// tempo every beat. Appended to `file` as a track chunk.
inline void AppendTrack(Bytes& file, int number, std::size_t size) {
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
inline Bytes LargeFile(std::size_t size, int tracks) {
    Bytes file;
    vorlane::smf::AppendHeader(file, 1, static_cast<std::uint16_t>(tracks), 480);
    for (int number = 0; number < tracks; ++number) {
        AppendTrack(file, number, size / static_cast<std::size_t>(tracks));
    }
    return file;
}

// The file the benchmarks open when given none: LargeFile(5 MB, 64 tracks),
// written to the temporary folder under a name of this run's own.
inline std::filesystem::path WriteLargeFile(const std::string& benchmark) {
    const std::filesystem::path made =
        std::filesystem::temp_directory_path() /
        ("vorlane-bench-" + benchmark + "-" + std::to_string(::getpid()) + ".mid");
    const Bytes bytes = LargeFile(5'000'000, 64);
    std::ofstream(made, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return made;
}

}  // namespace vorlane::bench
