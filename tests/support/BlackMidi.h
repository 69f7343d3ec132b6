#pragma once

// "Black MIDI" for the tests and the benchmarks: songs of millions of notes,
// built with the core's own writer (no Qt, so the benchmarks can use it too).

#include <cstdint>
#include <vector>

#include "core/midi/SmfWriter.h"

namespace vorlane::test::midi {

// A format 0 file, 480 ticks a quarter: at its first tick a burst of `pairs`
// note-ons and note-offs spread over the melodic channels, each with a status
// of its own (8 bytes a pair), then a last note a quarter later. 2.5 million
// pairs make 20 MB, which FluidSynth hands to the synthesizer in one render call.
inline std::vector<std::uint8_t> BurstPiece(std::uint32_t pairs) {
    std::vector<std::uint8_t> file;
    file.reserve(std::size_t{pairs} * 8 + 64);
    smf::AppendHeader(file, 0, 1, 480);
    const std::size_t track = smf::BeginTrack(file);
    for (std::uint32_t pair = 0; pair < pairs; ++pair) {
        const auto channel = static_cast<std::uint8_t>(pair % 15 < 9 ? pair % 15 : pair % 15 + 1);
        const auto key = static_cast<std::uint8_t>(21 + pair % 88);
        file.insert(file.end(), {0x00, std::uint8_t(0x90 | channel), key, 0x64, 0x00,
                                 std::uint8_t(0x80 | channel), key, 0x00});
    }
    // A quarter (0x83 0x60 = 480 ticks) later, a last note, and the end.
    file.insert(file.end(), {0x83, 0x60, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF,
                             0x2F, 0x00});
    smf::EndTrack(file, track);
    return file;
}

}  // namespace vorlane::test::midi
