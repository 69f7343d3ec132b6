#pragma once

#include "core/midi/MelodyEvidence.h"

namespace vorlane {

// How strongly a channel's evidence says it carries the melody: the higher
// the likelier; below kLeastMelodyScore no channel of a song of several does.
// Drums and empty channels score lowest of all.
double MelodyScore(const SChannelEvidence& evidence);

inline constexpr double kLeastMelodyScore = 4.8;

}  // namespace vorlane
