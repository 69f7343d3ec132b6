/*
 * Makes melodies as lists of timed notes, either composed or read from text. When composing, each
 * bar takes a random rhythm cell, or a cadence at a phrase's end, and each pitch follows from the
 * previous one and the chord at that tick. The harmony must therefore already hold the bars asked
 * for, and ticks count from the song's start. Written tunes start at tick 0 instead and are left
 * for the caller to place.
 */
#include "songs/Melody.h"

#include <algorithm>
#include <sstream>

namespace vorlane::test::songs {

namespace {

// Signed, because a negative length in a rhythm cell is a rest of that size.
constexpr int Q = static_cast<int>(kBeat);
constexpr int H = 2 * Q;
constexpr int E = Q / 2;
constexpr int S = Q / 4;

std::vector<CRhythm> Cells(const SHarmony& harmony, ERhythmKind kind) {
    if (harmony.barTicks == 3 * kBeat) {  // 3/4
        switch (kind) {
            case ERhythmKind::Running:
                return {{E, E, E, E, E, E}, {Q, E, E, E, E}, {E, E, Q, E, E}};
            case ERhythmKind::Sparse:
                return {{H + Q}, {H, -Q}, {Q, H}};
            // Lively and Plain share these cells when a bar has three beats.
            default:
                return {{H, Q}, {Q, Q, Q}, {Q + E, E, Q}, {Q, E, E, Q}, {E, E, Q, Q}};
        }
    }
    if (harmony.pulse != kBeat) {  // 6/8
        if (kind == ERhythmKind::Running) {
            return {{E, E, E, E, E, E}, {Q, E, E, E, E}, {E, E, E, Q, E}};
        }
        return {{Q, E, Q, E}, {Q + E, Q, E}, {E, E, E, Q, E}, {Q, E, E, E, E}};
    }
    // These cells each fill four beats, a rest counting by its size: {-Q, Q, H} is 1 + 1 + 2. A
    // new cell must do the same, or its notes run into the next bar or stop short of it.
    switch (kind) {
        case ERhythmKind::Running:
            return {{E, E, E, E, E, E, E, E}, {Q, E, E, E, E, E, E}, {E, E, E, E, Q, E, E}};
        case ERhythmKind::Sparse:
            return {{H, H}, {H + Q, -Q}, {Q, H + Q}, {-Q, Q, H}, {H, -H}};
        case ERhythmKind::Lively:
            return {{E, Q, E, Q, Q},
                    {Q, E, E, Q + E, E},
                    {S, S, E, Q, Q, Q},
                    {E, E, E, E, Q, -Q},
                    {-E, E, Q, E, Q, E}};
        case ERhythmKind::Plain:
            break;
    }
    return {{Q, Q, Q, Q}, {H, Q, Q}, {Q + E, E, Q, Q}, {E, E, Q, Q, Q}, {Q, Q, H}, {Q, E, E, H}};
}

// Built from the bar's length rather than fixed notes: three beats give a full bar, 2 and a rest
// of 1, 1 and 2, or 1.5 and a rest of 1.5.
std::vector<CRhythm> Cadences(const SHarmony& harmony) {
    const int bar = static_cast<int>(harmony.barTicks);
    return {{bar}, {bar - Q, -Q}, {Q, bar - Q}, {bar / 2, -bar / 2}};
}

// Chooses each note of a phrase from the one before it.
class CComposer {
  public:
    CComposer(const SHarmony& harmony, const SMelodyStyle& style, CRandom& random)
        : m_harmony(harmony),
          m_style(style),
          m_random(random),
          m_key((style.low + style.high) / 2) {}

    CNotes Compose(int firstBar, int bars) {
        CNotes notes;
        m_key = NearestChordTone(m_harmony.ChordAt(BarTick(firstBar)), m_key);
        for (int bar = firstBar; bar < firstBar + bars; ++bar) {
            // With phraseBars at 4, an eight-bar tune has cadences in its fourth and eighth bars.
            // phraseBars must not be 0.
            const bool last = (bar - firstBar + 1) % m_style.phraseBars == 0;
            const CRhythm& cell = m_random.Pick(last ? m_style.cadences : m_style.cells);
            Bar(BarTick(bar), cell, last, notes);
        }
        return notes;
    }

  private:
    std::uint32_t BarTick(int bar) const {
        return static_cast<std::uint32_t>(bar) * m_harmony.barTicks;
    }

    void Bar(std::uint32_t tick, const CRhythm& cell, bool cadence, CNotes& notes) {
        for (const int length : cell) {
            if (length > 0) {
                const bool strong = (tick % m_harmony.pulse) == 0;
                // Longer cadence notes settle on the chord tone nearest the last key, so a phrase
                // comes to rest. A rest moves only the tick, and the line resumes from the key
                // before it.
                m_key = cadence && length >= Q ? NearestChordTone(m_harmony.ChordAt(tick), m_key)
                                               : NextKey(tick, strong);
                const auto sounding = static_cast<std::uint32_t>(length * m_style.legato);
                notes.push_back({tick, std::max<std::uint32_t>(sounding, 20), m_key,
                                 m_random.Between(80, 110)});
            }
            tick += static_cast<std::uint32_t>(length < 0 ? -length : length);
        }
    }

    int NextKey(std::uint32_t tick, bool strong) {
        // The range steers the line but does not clamp it: with high at 79, key 76 may still leap
        // by 7 toward 83, and only the next note is sent down.
        if (m_key > m_style.high - 3) {
            m_direction = -1;
        } else if (m_key < m_style.low + 3) {
            m_direction = 1;
        } else if (m_random.Chance(0.3)) {
            m_direction = -m_direction;
        }
        if (m_random.Chance(m_style.leapChance)) {
            const int leap = m_direction * m_random.Between(4, 7);
            return NearestChordTone(m_harmony.ChordAt(tick), m_key + leap);
        }
        if (strong) {
            return NearestChordTone(m_harmony.ChordAt(tick),
                                    m_key + m_direction * m_random.Between(0, 2));
        }
        const double roll = m_random.Unit();
        // Off the pulse, 15% of the notes that do not leap repeat the key, 65% move one scale step
        // and 20% move two.
        const int degrees = roll < 0.15 ? 0 : roll < 0.8 ? 1 : 2;
        return ScaleStep(m_harmony, m_key, m_direction * degrees);
    }

    const SHarmony& m_harmony;
    const SMelodyStyle& m_style;
    CRandom& m_random;
    int m_key;
    int m_direction = 1;
};

int LengthOf(const std::string& word) {
    static const std::string kKinds = "whqest";
    static const int kLengths[] = {4 * Q, H, Q, E, S, Q / 3};
    const std::size_t kind = kKinds.find(word.front());
    int length = kind == std::string::npos ? Q : kLengths[kind];
    // A dot adds half again, so q. lasts one and a half beats; an unknown letter counts as a
    // quarter.
    return word.find('.') != std::string::npos ? length * 3 / 2 : length;
}

int KeyOf(const std::string& pitch) {
    // A letter's position is its semitone above C, the spaces standing for the black keys. F#4 is
    // 5 + 1 + 12 * 5 = 66, and C4 is 60.
    static const std::string kLetters = "C D EF G A B";
    int key = static_cast<int>(kLetters.find(pitch.front()));
    std::size_t at = 1;
    for (; at < pitch.size() && (pitch[at] == '#' || pitch[at] == 'b'); ++at) {
        key += pitch[at] == '#' ? 1 : -1;
    }
    return key + 12 * (std::stoi(pitch.substr(at)) + 1);
}

}  // namespace

// The harmony's bar length and pulse must be set first, as they choose the rhythms.
SMelodyStyle MelodyStyleFor(const SHarmony& harmony, ERhythmKind kind, int low, int high) {
    SMelodyStyle style;
    style.low = low;
    style.high = high;
    style.cells = Cells(harmony, kind);
    style.cadences = Cadences(harmony);
    style.legato = kind == ERhythmKind::Running ? 0.8 : 0.9;
    return style;
}

CNotes ComposeMelody(const SHarmony& harmony, int firstBar, int bars, const SMelodyStyle& style,
                     CRandom& random) {
    return CComposer(harmony, style, random).Compose(firstBar, bars);
}

CNotes WrittenMelody(const std::string& text, int transpose, double legato) {
    std::istringstream words(text);
    CNotes notes;
    std::uint32_t tick = 0;
    std::string pitch;
    std::string length;
    while (words >> pitch) {
        // Bar lines are skipped without checking the time, and a last pitch with no length is
        // dropped.
        if (pitch == "|" || !(words >> length)) {
            continue;
        }
        if (!length.empty() && length.back() == ',') {
            length.pop_back();
        }
        const int ticks = LengthOf(length);
        if (pitch != "r") {
            notes.push_back(
                {tick, static_cast<std::uint32_t>(ticks * legato), KeyOf(pitch) + transpose, 96});
        }
        // Rests advance the time too: C4 q r q E4 h puts E4 two beats in.
        tick += static_cast<std::uint32_t>(ticks);
    }
    return notes;
}

}  // namespace vorlane::test::songs
