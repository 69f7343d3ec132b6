#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/midi/ChannelNotes.h"

namespace vorlane {

// How one channel's line moves: its onsets (notes struck within a 32nd note
// of each other are one onset) and the highest key of each.
struct SLineTraits {
    std::size_t onsets = 0;
    double monophony = 0;    // share of onsets of one note, struck with no other note held
    double meanKey = 0;      // of the onsets' highest keys
    double repeats = 0;      // share of moves to the same key
    double steps = 0;        // of moves by one or two semitones
    double leaps = 0;        // of moves by a fourth or more
    double zigzag = 0;       // share of moves that turn back from the one before
    double evenness = 0;     // share of the times between onsets that are the commonest one
    double periodicity = 0;  // the most moves (rhythm and interval) that repeat a few onsets later
    double meanBeats = 0;    // a note's mean length, in quarter notes
    double meanVelocity = 0;
    std::size_t distinctKeys = 0;
    double lyricsOnOnsets = 0;  // share of the given lyrics that fall on its onsets
};

// `lyricTicks`: the song's lyrics that belong to no one channel, in order.
SLineTraits MeasureLine(const SChannelNotes& channel, std::uint32_t ticksPerQuarter,
                        std::uint64_t ticksPerBar, std::span<const std::uint64_t> lyricTicks);

}  // namespace vorlane
