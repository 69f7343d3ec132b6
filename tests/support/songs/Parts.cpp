/*
 * Turns a song's chords into the notes of its accompanying parts. The parts built bar by bar go
 * through ForEachBar, which applies the mask, and those that follow the chords ask ChordAt again
 * within the bar, so a change at mid-bar is heard. HarmonyVoice and Copy work from a finished
 * melody instead, and CounterMelody needs both. Parts that take a CRandom advance the caller's
 * generator, so the order of calls and the number of draws affect whatever uses it next.
 */
#include "songs/Parts.h"

#include <algorithm>

namespace vorlane::test::songs {

namespace {

constexpr std::uint32_t Q = kBeat;
constexpr std::uint32_t E = kBeat / 2;

bool Plays(const CBars& bars, std::size_t bar) {
    // An empty mask means every bar, but when a mask is too short the bars past its end stay
    // silent.
    return bars.empty() || (bar < bars.size() && bars[bar]);
}

// Calls `each(bar, start, chord)` for every bar the part plays in.
template <typename Each>
void ForEachBar(const SHarmony& harmony, const CBars& bars, Each&& each) {
    for (std::size_t bar = 0; bar < harmony.Bars(); ++bar) {
        if (Plays(bars, bar)) {
            const auto start = static_cast<std::uint32_t>(bar) * harmony.barTicks;
            each(bar, start, harmony.ChordAt(start));
        }
    }
}

void Strike(CNotes& notes, std::uint32_t tick, std::uint32_t length, const std::vector<int>& keys,
            int velocity) {
    for (const int key : keys) {
        notes.push_back({tick, length, key, velocity});
    }
}

std::vector<std::uint32_t> BeatsOf(const SHarmony& harmony) {
    std::vector<std::uint32_t> beats;
    // The pulse sets the count: 1920 ticks by 480 give four beats, a 6/8 bar of 1440 by 720 gives
    // two.
    for (std::uint32_t tick = 0; tick < harmony.barTicks; tick += harmony.pulse) {
        beats.push_back(tick);
    }
    return beats;
}

}  // namespace

CBars BarsFrom(const SHarmony& harmony, int first, int count) {
    // Given the song's full length even if nothing gets marked, since an empty mask would mean
    // every bar. First must not be negative.
    CBars bars(harmony.Bars(), false);
    for (int bar = first; bar < first + count && bar < static_cast<int>(bars.size()); ++bar) {
        bars[static_cast<std::size_t>(bar)] = true;
    }
    return bars;
}

CNotes BassLine(const SHarmony& harmony, const CBars& bars, EBassKind kind, CRandom& random) {
    CNotes notes;
    const std::vector<std::uint32_t> beats = BeatsOf(harmony);
    ForEachBar(harmony, bars, [&](std::size_t, std::uint32_t start, const SChord&) {
        // The root that a walking bass leads into. The range 33 to 44 holds each pitch class once,
        // so C is always 36 and A always 33.
        const int next = IntoRange(harmony.ChordAt(start + harmony.barTicks).Root(), 33, 44);
        for (std::size_t beat = 0; beat < beats.size(); ++beat) {
            const std::uint32_t tick = start + beats[beat];
            const int root = IntoRange(harmony.ChordAt(tick).Root(), 33, 44);
            if (kind == EBassKind::Eighths) {
                notes.push_back({tick, E - 30, root, 100});
                notes.push_back(
                    {tick + harmony.pulse / 2, E - 30, root + (beat % 2 == 1 ? 12 : 0), 90});
            } else if (kind == EBassKind::Walking) {
                // The first beat states the root and the last sits a semitone below the coming
                // one. Beats between climb by their own number in scale degrees or twice it: beat
                // 2 goes up 2 or 4.
                const int key =
                    beat == 0 ? root
                    : beat + 1 == beats.size()
                        ? next - 1
                        : ScaleStep(harmony, root,
                                    static_cast<int>(beat) * (random.Chance(0.5) ? 1 : 2));
                notes.push_back({tick, harmony.pulse - 40, key, 96});
            } else if (beat % 2 == 0) {
                const int key = kind == EBassKind::RootFifth && beat > 0 ? root + 7 : root;
                notes.push_back({tick, 2 * harmony.pulse - 60, key, 100});
            }
        }
    });
    return notes;
}

CNotes Chords(const SHarmony& harmony, const CBars& bars, EChordKind kind, int low, int count) {
    CNotes notes;
    const std::vector<std::uint32_t> beats = BeatsOf(harmony);
    const auto keysAt = [&](std::uint32_t tick) {
        return Voicing(harmony.ChordAt(tick), low, count);
    };
    ForEachBar(harmony, bars, [&](std::size_t, std::uint32_t start, const SChord&) {
        const std::uint32_t half = harmony.barTicks / 2;
        switch (kind) {
            case EChordKind::Held:
                Strike(notes, start, half - 10, keysAt(start), 70);
                Strike(notes, start + half, half - 10, keysAt(start + half), 70);
                break;
            case EChordKind::Syncopated:
                // Hits of 3, 3 and 2 eighths, at ticks 0, 720 and 1440, fill a bar of 1920.
                Strike(notes, start, Q + E - 20, keysAt(start), 80);
                Strike(notes, start + Q + E, Q + E - 20, keysAt(start + Q + E), 75);
                Strike(notes, start + 3 * Q, Q - 20, keysAt(start + 3 * Q), 75);
                break;
            default:
                for (std::size_t beat = 0; beat < beats.size(); ++beat) {
                    const std::uint32_t tick = start + beats[beat];
                    const bool after = kind == EChordKind::AfterTheFirst && beat > 0;
                    // AfterTheFirst fails both tests on beat 0, which leaves that beat to the
                    // bass.
                    if (after || kind == EChordKind::EveryBeat) {
                        Strike(notes, tick, harmony.pulse - 40, keysAt(tick), 78);
                    } else if (kind == EChordKind::OffBeats) {
                        Strike(notes, tick + harmony.pulse / 2, harmony.pulse / 2 - 30,
                               keysAt(tick), 78);
                    }
                }
        }
    });
    return notes;
}

CNotes Arpeggio(const SHarmony& harmony, const CBars& bars, EArpeggioKind kind, std::uint32_t step,
                int low, int count) {
    CNotes notes;
    ForEachBar(harmony, bars, [&](std::size_t, std::uint32_t start, const SChord&) {
        for (std::uint32_t half = 0; half < 2; ++half) {
            const std::uint32_t from = start + half * harmony.barTicks / 2;
            const std::vector<int> keys = Voicing(harmony.ChordAt(from), low, count);
            std::vector<int> order;
            if (kind == EArpeggioKind::Alberti) {
                // With three keys this is low, high, middle, high: C E G gives C G E G.
                order = {keys[0], keys.back(), keys[keys.size() / 2], keys.back()};
            } else {
                order = keys;
                if (kind == EArpeggioKind::UpDown) {
                    // Both ends are left out on the way down so that neither sounds twice in a
                    // row: four keys give 0 1 2 3 2 1. This needs at least two keys.
                    order.insert(order.end(), keys.rbegin() + 1, keys.rend() - 1);
                }
            }
            // Starting afresh at each half puts the lowest key on every chord change. The step
            // must exceed 10 ticks, as 10 is taken from it to get an unsigned length.
            std::size_t index = 0;
            for (std::uint32_t tick = from; tick < from + harmony.barTicks / 2; tick += step) {
                notes.push_back({tick, step - 10, order[index++ % order.size()], 72});
            }
        }
    });
    return notes;
}

CNotes Strums(const SHarmony& harmony, const CBars& bars, int low, CRandom& random) {
    CNotes notes;
    static const std::vector<std::vector<std::uint32_t>> kPatterns = {
        {0, Q, Q + E, 3 * Q, 3 * Q + E},
        {0, Q + E, 2 * Q + E, 3 * Q},
        {0, E, Q, 2 * Q, 2 * Q + E, 3 * Q}};
    // Picked once, so one pattern runs through the whole part.
    const std::vector<std::uint32_t>& pattern = random.Pick(kPatterns);
    ForEachBar(harmony, bars, [&](std::size_t, std::uint32_t start, const SChord&) {
        for (const std::uint32_t at : pattern) {
            // The patterns are written for four quarters; a 3/4 bar of 1440 ticks drops the hits
            // at 1440 and 1680.
            if (at >= harmony.barTicks) {
                continue;
            }
            const std::vector<int> keys = Voicing(harmony.ChordAt(start + at), low, 5);
            // Hits on a quarter are down strokes from the lowest key; those between are softer up
            // strokes from the highest.
            const bool down = at % Q == 0;
            for (std::size_t string = 0; string < keys.size(); ++string) {
                const int key = keys[down ? string : keys.size() - 1 - string];
                notes.push_back({start + at + static_cast<std::uint32_t>(string) * 8, E - 20, key,
                                 down ? 85 : 65});
            }
        }
    });
    return notes;
}

CNotes OomPah(const SHarmony& harmony, const CBars& bars, int bassLow, int chordLow) {
    CNotes notes;
    const std::vector<std::uint32_t> beats = BeatsOf(harmony);
    ForEachBar(harmony, bars, [&](std::size_t bar, std::uint32_t start, const SChord&) {
        for (std::size_t beat = 0; beat < beats.size(); ++beat) {
            const std::uint32_t tick = start + beats[beat];
            const SChord& chord = harmony.ChordAt(tick);
            if (beat == 0 || (beats.size() == 4 && beat == 2)) {
                // Index 2 is the fifth, so chords need three tones. An even bar of four beats goes
                // root, fifth; in other meters the single bass note alternates from bar to bar.
                const int root = IntoRange(chord.tones[beat == 2 || bar % 2 == 1 ? 2 : 0], bassLow,
                                           bassLow + 11);
                notes.push_back({tick, harmony.pulse - 40, root, 95});
            } else {
                Strike(notes, tick, harmony.pulse - 60, Voicing(chord, chordLow, 3), 70);
            }
        }
    });
    return notes;
}

CNotes Riff(const SHarmony& harmony, const CBars& bars, int low, CRandom& random) {
    static const std::vector<std::vector<std::pair<std::uint32_t, int>>> kFigures = {
        {{0, 0}, {E, 7}, {Q, 12}, {Q + E, 10}, {2 * Q, 7}},
        {{E, 0}, {Q, 0}, {Q + E, 3}, {2 * Q + E, 5}},
        {{0, 12}, {E, 7}, {Q + E, 12}, {2 * Q, 7}, {2 * Q + E, 5}},
    };
    const auto& figure = random.Pick(kFigures);
    CNotes notes;
    ForEachBar(harmony, bars, [&](std::size_t, std::uint32_t start, const SChord&) {
        for (const auto& [at, interval] : figure) {
            if (at < harmony.barTicks) {
                // The root is placed before the interval is added, so keys can pass the range by
                // 12. With low 48, a G chord at tick 960 makes the first figure's last note 55 + 7
                // = 62.
                const int root = IntoRange(harmony.ChordAt(start + at).Root(), low, low + 11);
                notes.push_back({start + at, E - 40, root + interval, 90});
            }
        }
    });
    return notes;
}

CNotes CounterMelody(const SHarmony& harmony, const CBars& bars, const CNotes& melody, bool above,
                     CRandom& random) {
    CNotes notes;
    const std::uint32_t half = harmony.barTicks / 2;
    int key = 0;
    ForEachBar(harmony, bars, [&](std::size_t, std::uint32_t start, const SChord&) {
        for (std::uint32_t tick = start; tick < start + harmony.barTicks; tick += half) {
            // Finds the last note begun by this tick, which needs the melody in tick order. A note
            // that has already ended still counts; before the first one, 67 serves.
            const auto sounding = std::find_if(melody.rbegin(), melody.rend(),
                                               [tick](const SPlayed& n) { return n.tick <= tick; });
            const int reference = sounding == melody.rend() ? 67 : sounding->key;
            const int apart = random.Between(3, 9) * (above ? 1 : -1);
            // The snap can change the distance drawn: 4 below 72 is 68, which becomes 67 over C
            // major.
            key = NearestChordTone(harmony.ChordAt(tick), reference + apart);
            notes.push_back({tick, half - 30, key, 72});
        }
    });
    return notes;
}

CNotes HarmonyVoice(const SHarmony& harmony, const CNotes& melody, int degrees) {
    CNotes notes = melody;
    for (SPlayed& note : notes) {
        // Counting degrees keeps the voice in the key: two up in C takes 60 to 64 but 62 to 65.
        note.key = ScaleStep(harmony, note.key, degrees);
        note.velocity = std::max(40, note.velocity - 15);
    }
    return notes;
}

CNotes Copy(const CNotes& melody, int semitones, double keep, int jitter, std::uint32_t delay,
            CRandom& random) {
    CNotes notes;
    for (const SPlayed& note : melody) {
        // A dropped note uses one draw and a kept one two, even with a jitter of 0. Jitter must
        // not be negative.
        if (!random.Chance(keep)) {
            continue;
        }
        SPlayed copy = note;
        copy.key += semitones;
        // Signed, because jitter can move an early note before the start, where it is held at 0.
        // Jitter may also leave the copies out of tick order.
        const int moved = static_cast<int>(copy.tick + delay) + random.Between(-jitter, jitter);
        copy.tick = static_cast<std::uint32_t>(std::max(0, moved));
        copy.velocity = delay > 0 ? note.velocity / 2 : note.velocity;
        notes.push_back(copy);
    }
    return notes;
}

CNotes Drone(const SHarmony& harmony, const CBars& bars, int low) {
    CNotes notes;
    ForEachBar(harmony, bars, [&](std::size_t, std::uint32_t start, const SChord&) {
        const int tonic = IntoRange(harmony.tonic, low, low + 11);
        Strike(notes, start, harmony.barTicks - 5, {tonic, tonic + 7}, 60);
    });
    return notes;
}

CNotes DrumKit(const SHarmony& harmony, const CBars& bars, EDrumKind kind, CRandom& random) {
    constexpr int kKick = 36, kSnare = 38, kHat = 42, kCrash = 49;
    CNotes notes;
    ForEachBar(harmony, bars, [&](std::size_t bar, std::uint32_t start, const SChord&) {
        const std::uint32_t step = kind == EDrumKind::Chip ? Q / 4 : E;
        for (std::uint32_t at = 0; at < harmony.barTicks; at += step) {
            // In 6/8 the eighths fall at 0, 240, 480 and so on, but only 0 and 720 are beats.
            const bool onBeat = at % harmony.pulse == 0;
            const std::uint32_t beat = at / harmony.pulse;
            if (kind != EDrumKind::March || onBeat) {
                notes.push_back({start + at, 60, kHat, onBeat ? 90 : 60});
            }
            // The snare test reads: on a beat of any kind but Waltz, play if the beat is odd;
            // otherwise play on beats after the first. Rock in four thus goes kick, snare, kick,
            // snare, and a waltz kick, snare, snare.
            if (onBeat && (beat == 0 || (kind == EDrumKind::Rock && beat == 2))) {
                notes.push_back({start + at, 60, kKick, 110});
            } else if (onBeat && kind != EDrumKind::Waltz ? beat % 2 == 1 : beat > 0 && onBeat) {
                notes.push_back({start + at, 60, kSnare, 100});
            }
        }
        // Bars count from the song's start, not the mask's: a part entering at bar 4 has its first
        // chance of a crash at bar 8.
        if (bar % 8 == 0 && random.Chance(0.7)) {
            notes.push_back({start, 200, kCrash, 110});
        }
    });
    return notes;
}

}  // namespace vorlane::test::songs
