#pragma once

// Melodies: composed at random in the ways tunes are made (phrases of a few
// bars that come back, steps more than leaps, chord tones on the strong
// beats, a long note or a rest at each phrase's end), or written out.

#include <string>
#include <vector>

#include "songs/Music.h"

namespace vorlane::test::songs {

// A bar's rhythm: note lengths in ticks, a rest as a negative length.
using CRhythm = std::vector<int>;

struct SMelodyStyle {
    int low = 60;  // the range it moves in
    int high = 79;
    std::vector<CRhythm> cells;     // bars of the phrases
    std::vector<CRhythm> cadences;  // a phrase's last bar
    double legato = 0.9;            // of each note's time that it sounds
    double leapChance = 0.15;
    int phraseBars = 4;
};

// Rhythms a melody of this meter may take: plain (quarters and eighths),
// lively (syncopations, sixteenths), running (even eighths, as reels and jigs)
// or sparse (long notes and rests).
enum class ERhythmKind { Plain, Lively, Running, Sparse };
SMelodyStyle MelodyStyleFor(const SHarmony& harmony, ERhythmKind kind, int low, int high);

// A melody over `bars` bars of `harmony` from `firstBar`.
CNotes ComposeMelody(const SHarmony& harmony, int firstBar, int bars, const SMelodyStyle& style,
                     CRandom& random);

// A tune written out: "E4 q, D4 e, r h, C#5 q." ... (pitch and octave, or r for
// a rest; w h q e s for whole to sixteenth, a dot for half as long again,
// t for a triplet eighth), moved up by `transpose` semitones.
CNotes WrittenMelody(const std::string& text, int transpose, double legato = 0.9);

}  // namespace vorlane::test::songs
