/*
 * Does the arithmetic on keys, scales and chords that the arrangers build on, and supplies their
 * random numbers. Scales and chords hold pitch classes from 0 to 11, so a key is folded by
 * PitchClass before it is looked up in them. DegreeChord picks a chord from a key's Scale and
 * NamedChord reads one from a symbol; ChordAt then finds a harmony's chord by tick.
 */
#include "songs/Music.h"

#include <algorithm>
#include <cstdlib>

namespace vorlane::test::songs {

namespace {

constexpr int kOctave = 12;

int PitchClass(int key) {
    return ((key % kOctave) + kOctave) % kOctave;
}

bool InScale(const std::vector<int>& scale, int key) {
    return std::find(scale.begin(), scale.end(), PitchClass(key)) != scale.end();
}

bool InChord(const SChord& chord, int key) {
    return std::find(chord.tones.begin(), chord.tones.end(), PitchClass(key)) != chord.tones.end();
}

}  // namespace

std::uint64_t CRandom::Next() {
    m_state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int CRandom::Between(int low, int high) {
    // Low must not exceed high: at one below low the span would be 0, so Pick needs a list with
    // items.
    const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    return low + static_cast<int>(Next() % span);
}

double CRandom::Unit() {
    return static_cast<double>(Next() >> 11) / static_cast<double>(1ULL << 53);
}

std::vector<int> SHarmony::Scale() const {
    static const std::vector<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
    static const std::vector<int> kMinor = {0, 2, 3, 5, 7, 8, 10};
    std::vector<int> scale = minor ? kMinor : kMajor;
    for (int& step : scale) {
        step = PitchClass(step + tonic);
    }
    return scale;
}

const SChord& SHarmony::ChordAt(std::uint32_t tick) const {
    // Ticks past the end stay on the last chord, which BassLine relies on when it looks one bar
    // ahead.
    const std::size_t half = std::min<std::size_t>(tick / (barTicks / 2), halves.size() - 1);
    return halves[half];
}

SChord DegreeChord(const SHarmony& harmony, int degree, bool seventh) {
    const std::vector<int> scale = harmony.Scale();
    SChord chord;
    for (int third = 0; third < (seventh ? 4 : 3); ++third) {
        // In C, degree 4 with its seventh reads places 4, 6, 1 and 3 of the scale: G, B, D, F.
        chord.tones.push_back(scale[static_cast<std::size_t>((degree + 2 * third) % 7)]);
    }
    // The dominant of a minor key takes its leading tone, as minor songs do.
    if (harmony.minor && degree == 4) {
        chord.tones[1] = PitchClass(chord.tones[1] + 1);
    }
    return chord;
}

SChord NamedChord(const std::string& symbol, int transpose) {
    // A letter's place here is its pitch class, with spaces for the black keys: F is at 5, so F#m
    // has root 6.
    static const std::string kLetters = "C D EF G A B";
    int root = static_cast<int>(kLetters.find(symbol.front()));
    std::size_t at = 1;
    if (at < symbol.size() && (symbol[at] == '#' || symbol[at] == 'b')) {
        root += symbol[at] == '#' ? 1 : -1;
        ++at;
    }
    const bool minor = at < symbol.size() && symbol[at] == 'm';
    const bool seventh = symbol.find('7') != std::string::npos;
    root = PitchClass(root + transpose);
    SChord chord{{root, PitchClass(root + (minor ? 3 : 4)), PitchClass(root + 7)}};
    if (seventh) {
        chord.tones.push_back(PitchClass(root + 10));  // a dominant's seventh, or a minor one's
    }
    return chord;
}

int ScaleStep(const SHarmony& harmony, int key, int steps) {
    const std::vector<int> scale = harmony.Scale();
    // A key outside the scale drops to the one below before it moves: in C, 61 up one step goes to
    // 60, then 62.
    while (!InScale(scale, key)) {
        --key;
    }
    const int direction = steps < 0 ? -1 : 1;
    for (int moved = 0; moved != steps; moved += direction) {
        do {
            key += direction;
        } while (!InScale(scale, key));
    }
    return key;
}

int NearestChordTone(const SChord& chord, int key) {
    for (int distance = 0; distance < kOctave; ++distance) {
        if (InChord(chord, key + distance)) {
            return key + distance;
        }
        if (InChord(chord, key - distance)) {
            return key - distance;
        }
    }
    return key;
}

std::vector<int> Voicing(const SChord& chord, int low, int count) {
    std::vector<int> keys;
    // Starts from the first chord tone it meets, root or not: C major from 64 gives 64, 67, 72. A
    // chord without tones would never fill the count.
    for (int key = low; static_cast<int>(keys.size()) < count; ++key) {
        if (InChord(chord, key)) {
            keys.push_back(key);
        }
    }
    return keys;
}

int IntoRange(int key, int low, int high) {
    // The range must span at least 12 keys, or the second loop could carry the key back below low.
    while (key < low) {
        key += kOctave;
    }
    while (key > high) {
        key -= kOctave;
    }
    return key;
}

}  // namespace vorlane::test::songs
