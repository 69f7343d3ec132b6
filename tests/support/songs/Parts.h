#pragma once

// The parts of an arrangement besides its melody, each from the song's
// chords, in the bars `bars` marks (empty: every bar).

#include <vector>

#include "songs/Music.h"

namespace vorlane::test::songs {

using CBars = std::vector<bool>;

enum class EBassKind { Roots, RootFifth, Walking, Eighths };
CNotes BassLine(const SHarmony& harmony, const CBars& bars, EBassKind kind, CRandom& random);

// Chords struck together: held the whole bar (a pad), on the beats after the
// first (comping), off the beats, or in a syncopated figure.
enum class EChordKind { Held, AfterTheFirst, OffBeats, Syncopated, EveryBeat };
CNotes Chords(const SHarmony& harmony, const CBars& bars, EChordKind kind, int low, int count);

// Broken chords: up, up and down, or low-high-middle-high (Alberti).
enum class EArpeggioKind { Up, UpDown, Alberti };
CNotes Arpeggio(const SHarmony& harmony, const CBars& bars, EArpeggioKind kind, std::uint32_t step,
                int low, int count);

// A guitar's strums: the chord's notes a few ticks apart, down and up.
CNotes Strums(const SHarmony& harmony, const CBars& bars, int low, CRandom& random);

// Bass on the first beat, chords on the others: oom-pah, oom-pah-pah.
CNotes OomPah(const SHarmony& harmony, const CBars& bars, int bassLow, int chordLow);

// A one-bar figure played on every chord of `bars`, moved to each chord's root.
CNotes Riff(const SHarmony& harmony, const CBars& bars, int low, CRandom& random);

// A slower line of chord tones a third to a sixth below the melody (or above
// it, a descant), a note every half bar.
CNotes CounterMelody(const SHarmony& harmony, const CBars& bars, const CNotes& melody, bool above,
                     CRandom& random);

// The melody's rhythm on the key `degrees` scale degrees from each of its notes.
CNotes HarmonyVoice(const SHarmony& harmony, const CNotes& melody, int degrees);

// The melody again: `semitones` apart, each note kept with `keep` chance,
// moved in time by up to `jitter` ticks, or later by `delay` (an echo).
CNotes Copy(const CNotes& melody, int semitones, double keep, int jitter, std::uint32_t delay,
            CRandom& random);

// The tonic and fifth held the whole song.
CNotes Drone(const SHarmony& harmony, const CBars& bars, int low);

// Kick, snare and hats (General MIDI drum keys); fills every `fillEvery` bars.
enum class EDrumKind { Rock, Waltz, March, Chip, Shuffle };
CNotes DrumKit(const SHarmony& harmony, const CBars& bars, EDrumKind kind, CRandom& random);

// Bars from `first` for `count`, as a mask over the song's bars.
CBars BarsFrom(const SHarmony& harmony, int first, int count);

}  // namespace vorlane::test::songs
