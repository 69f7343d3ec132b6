#pragma once

#include <cstdint>
#include <vector>

#include "core/midi/ChannelNotes.h"

namespace vorlane {

// How far one channel plays another's notes: struck within a 32nd note of one
// of them, on its key or one or two octaves from it, three or more such
// notes in a row.
struct SDoubling {
    double ofOther = 0;   // share of the other channel's notes that double the melody's
    double ofMelody = 0;  // share of the melody's notes that the other channel doubles

    // Most of what the other channel plays is the melody, over a good part of it.
    bool IsDoubling() const;
};

SDoubling MeasureDoubling(const std::vector<SNote>& melody, const std::vector<SNote>& other,
                          std::uint32_t ticksPerQuarter);

}  // namespace vorlane
