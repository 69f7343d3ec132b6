#pragma once

#include "core/midi/MelodyEvidence.h"

namespace vorlane {

// How strongly a channel's evidence says it carries the melody: the higher
// the likelier. Drums and empty channels score lowest of all.
double MelodyScore(const SChannelEvidence& evidence);

// Whether a channel can carry a song's melody at all: it plays a good part of
// the song, moves by step or on the same key often enough, comes back to no
// pattern every few notes (an arpeggio, a riff, a strum), and scores at least
// kLeastMelodyScore. A song where no channel can has no melody.
bool CanCarryMelody(const SChannelEvidence& evidence);

inline constexpr double kLeastMelodyScore = 4.5;

}  // namespace vorlane
