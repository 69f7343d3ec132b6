#pragma once

// The musical material songs are arranged from: keys, chords, a seeded
// random source, and notes at ticks of 480 to the quarter note.

#include <cstdint>
#include <string>
#include <vector>

namespace vorlane::test::songs {

inline constexpr std::uint32_t kBeat = 480;  // ticks per quarter note while arranging

// A note as arranged: `key` 0 to 127.
struct SPlayed {
    std::uint32_t tick = 0;
    std::uint32_t length = 0;
    int key = 60;
    int velocity = 96;
};

using CNotes = std::vector<SPlayed>;

// SplitMix64: the same songs from the same seed on every machine.
class CRandom {
  public:
    explicit CRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    int Between(int low, int high);  // both included
    double Unit();                   // in [0, 1)
    bool Chance(double probability) { return Unit() < probability; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(Between(0, static_cast<int>(items.size()) - 1))];
    }

  private:
    std::uint64_t m_state;
};

// A chord as pitch classes, its root first.
struct SChord {
    std::vector<int> tones;
    int Root() const { return tones.front(); }
};

// The key and meter of a song and its chords, two to a bar (the same twice
// for one chord a bar).
struct SHarmony {
    int tonic = 0;  // pitch class
    bool minor = false;
    std::uint32_t barTicks = 4 * kBeat;
    std::uint32_t pulse = kBeat;  // the beat the bar is counted in: a dotted quarter in 6/8
    std::vector<SChord> halves;

    std::vector<int> Scale() const;  // seven pitch classes from the tonic
    const SChord& ChordAt(std::uint32_t tick) const;
    std::size_t Bars() const { return halves.size() / 2; }
    std::uint32_t Length() const { return barTicks * static_cast<std::uint32_t>(Bars()); }
    void AddBar(const SChord& first, const SChord& second) {
        halves.push_back(first);
        halves.push_back(second);
    }
};

// The chord on a degree of the key (0 the tonic), a triad or with its seventh.
SChord DegreeChord(const SHarmony& harmony, int degree, bool seventh = false);
// Chords from symbols such as "C", "F#m", "G7", "Bb" (moved up by `transpose` semitones).
SChord NamedChord(const std::string& symbol, int transpose);

// The key of the scale nearest to `key`, then `steps` degrees up or down.
int ScaleStep(const SHarmony& harmony, int key, int steps);
// The key of a chord tone nearest to `key` (ties go up).
int NearestChordTone(const SChord& chord, int key);
// The chord's tones from `low` up, `count` of them.
std::vector<int> Voicing(const SChord& chord, int low, int count);
// `key` moved by octaves into [low, high].
int IntoRange(int key, int low, int high);

}  // namespace vorlane::test::songs
