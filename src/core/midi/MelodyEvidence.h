#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/midi/ChannelNotes.h"
#include "core/midi/LineTraits.h"
#include "core/midi/MelodyNames.h"

namespace vorlane {

// What a channel's notes and the file say about whether it carries the melody.
struct SChannelEvidence {
    int channel = 0;  // 1 to 16
    std::size_t notes = 0;
    bool drums = false;
    bool pitched = false;  // SChannelNotes::IsPitched
    std::uint8_t program = 0;
    ENameHint name = ENameHint::None;  // the names of its tracks together
    std::size_t lyricsBeside = 0;      // lyric events in its own track
    double presence = 0;               // share of the song's bars in which it sounds
    double sounding = 0;               // share of the song's sounding time in which it sounds
    double top = 0;                    // share of its own sounding time holding the highest note
    double bottom = 0;                 // share of its own sounding time holding the lowest note
    std::size_t topSlots = 0;          // sixteenths in which it holds the highest note
    double loudness = 0;               // its mean velocity against the loudest pitched channel's
    SLineTraits line;

    bool IsEmpty() const { return notes == 0; }
};

using CChannelEvidence = std::array<SChannelEvidence, 16>;  // channel n at index n - 1

CChannelEvidence GatherEvidence(const SSongNotes& song);

}  // namespace vorlane
