#include "core/midi/MelodyScore.h"

#include <algorithm>
#include <limits>

namespace vorlane {

namespace {

// General MIDI program families, counted from 0 as the program change carries them.
bool IsBassProgram(std::uint8_t program) {
    return program >= 32 && program <= 39;
}
bool IsPadProgram(std::uint8_t program) {
    return (program >= 88 && program <= 95) || (program >= 48 && program <= 54);
}
bool IsLeadProgram(std::uint8_t program) {
    return program >= 80 && program <= 87;
}
// Instruments that mostly play one line: reeds, pipes, brass, bowed solo strings.
bool IsSoloProgram(std::uint8_t program) {
    return (program >= 56 && program <= 79) || program == 40 || program == 22 ||
           (program >= 109 && program <= 111);
}
bool IsEffectProgram(std::uint8_t program) {
    return program == 55 || program == 47 || program >= 112 || (program >= 96 && program <= 103);
}

double ProgramTerm(std::uint8_t program) {
    if (IsBassProgram(program)) {
        return -1.5;
    }
    if (IsPadProgram(program) || IsEffectProgram(program)) {
        return -0.5;
    }
    return IsLeadProgram(program) || IsSoloProgram(program) ? 0.5 : 0.0;
}

// Melodies sit above the bass and below the top of the keyboard.
double RegisterTerm(double meanKey) {
    constexpr double kBassTop = 48;
    constexpr double kMiddle = 57;
    constexpr double kHigh = 88;
    if (meanKey < kBassTop) {
        return -2.0 - (kBassTop - meanKey) / 6.0;
    }
    if (meanKey < kMiddle) {
        return -(kMiddle - meanKey) / 6.0;
    }
    return meanKey > kHigh ? -(meanKey - kHigh) / 8.0 : 0.0;
}

// How much of the song it plays: an intro or a fill is no melody.
double PresenceTerm(double presence) {
    constexpr double kLittle = 0.3;
    return 3.0 * presence - (presence < kLittle ? 2.0 : 0.0);
}

// A line that moves by step, one note at a time, without a pattern that comes
// back every few notes.
double LineTerm(const SLineTraits& line) {
    constexpr double kPatterned = 0.35;
    constexpr double kTurning = 0.7;
    constexpr double kSteady = 0.85;
    constexpr double kFewKeys = 5;
    constexpr double kManyKeys = 12;
    constexpr double kConjunct = 0.6;  // of moves by step, or half-counted to the same key
    const double conjunct = std::min(line.steps + 0.5 * line.repeats, kConjunct);
    double term = 1.5 * line.monophony + 4.0 * conjunct - 2.0 * line.leaps;
    term -= 5.0 * std::max(0.0, line.periodicity - kPatterned);
    term -= 6.0 * std::max(0.0, line.zigzag - kTurning);
    term -= 8.0 * std::max(0.0, line.evenness - kSteady);
    term -= 0.5 * std::max(0.0, line.repeats - 0.4);
    // Chords struck again and again on the same top note: comping, strumming.
    term -= 4.0 * (1.0 - line.monophony) * std::max(0.0, line.repeats - 0.5);
    term -= static_cast<double>(line.distinctKeys) < kFewKeys ? 1.0 : 0.0;
    term += std::min(static_cast<double>(line.distinctKeys), kManyKeys) / kManyKeys;
    term -= std::clamp(line.meanBeats - 2.0, 0.0, 2.0) * 0.5;
    return term;
}

double HintTerm(const SChannelEvidence& evidence) {
    constexpr double kNameCounts = 0.3;  // of the bars: a named intro is no melody
    constexpr std::size_t kLyrics = 8;
    double term = 0;
    if (evidence.name == ENameHint::Melody && evidence.presence >= kNameCounts) {
        term += 2.5;
    } else if (evidence.name == ENameHint::Accompaniment) {
        term -= 1.0;
    }
    term += evidence.lyricsBeside >= kLyrics ? 2.0 : 0.0;
    term += 3.0 * evidence.line.lyricsOnOnsets;
    return term;
}

}  // namespace

bool CanCarryMelody(const SChannelEvidence& evidence) {
    constexpr double kLeastPresence = 0.25;
    constexpr double kLeastConjunct = 0.2;
    constexpr double kMostPeriodicity = 0.65;
    const SLineTraits& line = evidence.line;
    return evidence.presence >= kLeastPresence &&
           line.steps + 0.5 * line.repeats >= kLeastConjunct &&
           line.periodicity <= kMostPeriodicity && MelodyScore(evidence) >= kLeastMelodyScore;
}

double MelodyScore(const SChannelEvidence& evidence) {
    if (evidence.drums || evidence.IsEmpty()) {
        return std::numeric_limits<double>::lowest();
    }
    return RegisterTerm(evidence.line.meanKey) + PresenceTerm(evidence.presence) +
           LineTerm(evidence.line) + 1.5 * evidence.top - 1.0 * evidence.bottom +
           0.5 * (evidence.loudness - 1.0) + ProgramTerm(evidence.program) + HintTerm(evidence);
}

}  // namespace vorlane
