#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/midi/TempoMap.h"

namespace vorlane {

// Where a channel plays over a song: its notes by key over time, as a small
// piano roll of kStripColumns equal stretches of the song's length.
inline constexpr std::size_t kStripColumns = 480;

struct SChannelStrip {
    using CKeys = std::bitset<128>;

    // The keys sounding in each stretch of time, earliest first; empty when
    // the channel plays no note.
    std::vector<CKeys> columns;
    // The register: the lowest and the highest key it plays.
    std::uint8_t lowestKey = 0;
    std::uint8_t highestKey = 0;

    bool IsEmpty() const { return columns.empty(); }
};

using CChannelStrips = std::array<SChannelStrip, 16>;  // channel n at index n - 1

// The strips of a Standard MIDI File's channels over its length of
// `lengthMs`, read through the one walk, each note placed by its time through
// `tempo`. A note sounds in every stretch it overlaps, however short it is;
// one that runs past the end stops there. A damaged track is read as far as
// the walk reads it.
CChannelStrips MakeChannelStrips(std::span<const std::uint8_t> file, const CTempoMap& tempo,
                                 std::int32_t lengthMs);

// A key's name in scientific pitch notation, middle C (key 60) being "C4":
// "C4", "F#5", "A0".
const char* KeyName(std::uint8_t key);

}  // namespace vorlane
