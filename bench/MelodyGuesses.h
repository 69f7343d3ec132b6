#pragma once

// The three simple guesses the melody finder is measured beside, each the
// channel (drums left out) with the most of one thing: the highest mean
// pitch, the most notes, the most time holding the highest note (the skyline).

#include "core/midi/ChannelNotes.h"
#include "core/midi/Skyline.h"

namespace vorlane::bench {

enum class EGuess { HighestMeanPitch, MostNotes, Skyline };

// The channel, 1 to 16; 0 when no channel but drums plays.
inline int Guess(const SSongNotes& song, EGuess guess) {
    const SSkyline skyline = MeasureSkyline(song);
    int best = 0;
    double bestValue = -1;
    for (std::size_t index = 0; index < song.channels.size(); ++index) {
        const SChannelNotes& channel = song.channels[index];
        if (channel.drums || channel.IsEmpty()) {
            continue;
        }
        double value = 0;
        if (guess == EGuess::HighestMeanPitch) {
            for (const SNote& note : channel.notes) {
                value += note.key;
            }
            value /= static_cast<double>(channel.notes.size());
        } else if (guess == EGuess::MostNotes) {
            value = static_cast<double>(channel.notes.size());
        } else {
            value = static_cast<double>(skyline.topSlots[index]);
        }
        if (value > bestValue) {
            bestValue = value;
            best = static_cast<int>(index) + 1;
        }
    }
    return best;
}

}  // namespace vorlane::bench
