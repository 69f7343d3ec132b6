#pragma once

#include <array>
#include <cstddef>

#include "core/midi/ChannelNotes.h"

namespace vorlane {

// Who holds the highest and the lowest note as the song goes, channels that
// are not pitched (SChannelNotes::IsPitched) left out,
// counted in slots of a sixteenth note (longer in a song of more than 32768
// of them), and in which bars each channel sounds.
struct SSkyline {
    std::size_t songSlots = 0;  // slots in which any channel sounds
    std::size_t songBars = 0;   // bars in which any channel sounds
    std::array<std::size_t, 16> soundingSlots{};
    std::array<std::size_t, 16> topSlots{};     // holding the highest note, unisons too
    std::array<std::size_t, 16> bottomSlots{};  // holding the lowest note
    std::array<std::size_t, 16> bars{};         // bars in which it sounds
};

SSkyline MeasureSkyline(const SSongNotes& song);

}  // namespace vorlane
