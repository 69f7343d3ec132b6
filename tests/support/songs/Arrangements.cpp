/*
 * Turns the name of a kind of arrangement and a seed into a song whose parts carry a role each,
 * such as Melody, Bass or Pad. A table ties each name to an arranging function, a meter, a rhythm
 * and a pitch range. The functions at the end look the kind up, make a CArranger, give it composed
 * material or a given tune, run the arranging function on it and call Finish(). That order is
 * needed: the arranging functions read the melody and harmony that the arranger already holds, and
 * add their parts to it.
 */
#include "songs/Arrangements.h"

#include <functional>
#include <map>

#include "songs/Arranger.h"

namespace vorlane::test::songs {

namespace {

// General MIDI programs, counted from 0.
const std::vector<int> kSingingPrograms = {73, 65, 66, 80, 81, 56, 40, 68,
                                           71, 78, 22, 0,  4,  11, 26, 54};
const std::vector<int> kFolkPrograms = {110, 73, 21, 78, 74, 22, 0, 40, 105};

using CArrange = std::function<void(CArranger&)>;

// One row of the table in Kinds(). Composed songs use every field, but a given tune takes only the
// arranging function and the range from low to high, which are MIDI keys. Each row there spells
// out all six values, so the defaults matter only for a row that leaves some out.
struct SKind {
    CArrange arrange;
    int meterTop = 4;
    int meterBottom = 4;
    ERhythmKind rhythm = ERhythmKind::Plain;
    int low = 60;
    int high = 79;
};

// The band shared by Pop, Doubled and Karaoke: melody, bass, chords and drums are certain, the
// rest is left to chance. The draws come from the arranger's one generator, so adding, removing or
// moving one changes the later choices for the same seed.
void PopBody(CArranger& a, bool chorusDoubling) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    a.AddPart(ERole::Melody, r.Pick(kSingingPrograms), a.Melody());
    a.AddPart(ERole::Bass, r.Pick(std::vector<int>{32, 33, 34, 38}),
              BassLine(h, {},
                       r.Pick(std::vector<EBassKind>{EBassKind::Roots, EBassKind::RootFifth,
                                                     EBassKind::Eighths}),
                       r));
    // One chord part in either case: keyboard chords in a chosen rhythm, or a strummed guitar.
    if (r.Chance(0.5)) {
        a.AddPart(
            ERole::Chords, r.Pick(std::vector<int>{0, 4, 5}),
            Chords(h, {},
                   r.Pick(std::vector<EChordKind>{EChordKind::AfterTheFirst, EChordKind::Syncopated,
                                                  EChordKind::EveryBeat}),
                   r.Between(52, 60), 4));
    } else {
        a.AddPart(ERole::Chords, r.Pick(std::vector<int>{24, 25, 27}),
                  Strums(h, {}, r.Between(50, 55), r));
    }
    if (r.Chance(0.6)) {
        a.AddPart(ERole::Pad, r.Pick(std::vector<int>{48, 49, 50, 89, 52}),
                  Chords(h, {}, EChordKind::Held, r.Between(55, 64), 3));
    }
    // The arpeggio and the counter-melody are given the chorus bars, where the parts above pass {}
    // instead.
    if (r.Chance(0.3)) {
        a.AddPart(
            ERole::Arpeggio, r.Pick(std::vector<int>{46, 11, 8}),
            Arpeggio(h, a.ChorusBars(), EArpeggioKind::UpDown, kBeat / 2, r.Between(60, 67), 4));
    }
    if (r.Chance(0.35)) {
        a.AddPart(ERole::Counter, r.Pick(std::vector<int>{60, 48, 71}),
                  CounterMelody(h, a.ChorusBars(), a.Melody(), false, r));
    }
    // With chorusDoubling set, the test stops before r.Chance(), so the doubling is certain and no
    // draw is spent on it.
    if (chorusDoubling || r.Chance(0.2)) {
        const int octave = r.Pick(std::vector<int>{0, 12, -12});
        // Only the copy an octave up gets program 9, the glockenspiel; the copies at pitch and an
        // octave down both get the strings of program 49.
        a.AddPart(ERole::Doubling, octave > 0 ? 9 : 49, Copy(a.Melody(), octave, 0.95, 10, 0, r));
    }
    a.AddDrums(DrumKit(h, {}, EDrumKind::Rock, r));
}

void Pop(CArranger& a) {
    PopBody(a, false);
}

void Doubled(CArranger& a) {
    PopBody(a, true);
}

// Melody, harmony voice and echo all use program 80, so the timbre alone does not tell the tune
// from the parts that follow it.
void ChipGame(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    a.AddPart(ERole::Melody, 80, a.Melody());
    if (r.Chance(0.6)) {
        a.AddPart(ERole::Harmony, 80, HarmonyVoice(h, a.Melody(), -2));
    }
    a.AddPart(ERole::Arpeggio, 81,
              Arpeggio(h, {}, EArpeggioKind::Up, kBeat / 4, r.Between(60, 76), 3));
    a.AddPart(ERole::Bass, r.Pick(std::vector<int>{38, 87, 33}),
              BassLine(h, {}, EBassKind::Eighths, r));
    if (r.Chance(0.3)) {
        // The echo keeps the melody's pitch and passes half a beat as the fifth argument, where
        // the other calls of Copy() in these arrangements pass 0.
        a.AddPart(ERole::Echo, 80, Copy(a.Melody(), 0, 1.0, 0, kBeat / 2, r));
    }
    a.AddDrums(DrumKit(h, {}, EDrumKind::Chip, r));
}

void OrchestralGame(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    a.AddPart(ERole::Melody, r.Pick(std::vector<int>{66, 56, 73, 40, 68, 71, 65}), a.Melody());
    a.AddPart(ERole::Pad, 48,
              Chords(h, {}, EChordKind::Held, r.Pick(std::vector<int>{55, 62, 72}), 4));
    a.AddPart(ERole::Arpeggio, 46,
              Arpeggio(h, {}, EArpeggioKind::UpDown, kBeat / 2, r.Between(48, 60), 5));
    a.AddPart(ERole::Bass, 43, BassLine(h, {}, EBassKind::Roots, r));
    // The timpani play a line made by BassLine(), but under the role Riff, so the contrabass above
    // stays the only part labelled Bass.
    a.AddPart(ERole::Riff, 47, BassLine(h, a.ChorusBars(), EBassKind::RootFifth, r));
    if (r.Chance(0.5)) {
        a.AddPart(ERole::Counter, 60, CounterMelody(h, {}, a.Melody(), false, r));
    }
    if (r.Chance(0.5)) {
        a.AddPart(ERole::Chords, 0, Chords(h, {}, EChordKind::AfterTheFirst, 55, 3));
    }
    if (r.Chance(0.3)) {
        a.AddPart(ERole::Pad, 52, Chords(h, a.ChorusBars(), EChordKind::Held, 60, 3));
    }
    if (r.Chance(0.3)) {
        a.AddPart(ERole::Doubling, 9, Copy(a.Melody(), 12, 0.9, 0, 0, r));
    }
    a.AddDrums(DrumKit(h, {}, EDrumKind::March, r));
}

// The accompaniment that Style and Backing share. It adds no part with the role Melody: Style adds
// one before calling it, and Backing leaves it out.
void StyleAccompaniment(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    a.AddPart(ERole::Bass, r.Pick(std::vector<int>{33, 34, 32}),
              BassLine(h, {}, r.Chance(0.5) ? EBassKind::Walking : EBassKind::RootFifth, r));
    a.AddPart(ERole::Chords, 25, Strums(h, {}, 52, r));
    a.AddPart(ERole::Chords, r.Pick(std::vector<int>{0, 4}),
              Chords(h, {}, r.Chance(0.5) ? EChordKind::OffBeats : EChordKind::Syncopated,
                     r.Between(55, 62), 3));
    a.AddPart(ERole::Pad, r.Pick(std::vector<int>{49, 89, 48}),
              Chords(h, {}, EChordKind::Held, r.Between(60, 67), 3));
    a.AddPart(ERole::Riff, r.Pick(std::vector<int>{61, 62, 56}),
              Riff(h, a.ChorusBars(), r.Between(60, 67), r));
    a.AddPart(ERole::Arpeggio, r.Pick(std::vector<int>{46, 11}),
              Arpeggio(h, {}, EArpeggioKind::Up, kBeat / 2, r.Between(64, 72), 3));
    a.AddDrums(DrumKit(h, {}, r.Chance(0.5) ? EDrumKind::Rock : EDrumKind::Shuffle, r));
}

void Style(CArranger& a) {
    CRandom& r = a.Random();
    // The 1 stands twice in the list, so it comes up in two draws of five and the other numbers in
    // one of five each.
    a.AddPartOn(r.Pick(std::vector<int>{1, 1, 2, 3, 4}), ERole::Melody,
                r.Pick(std::vector<int>{0, 65, 73, 56, 21, 11, 19}), a.Melody());
    StyleAccompaniment(a);
}

// The only kind without a Melody part. In about six songs of ten a solo is added, but under the
// role Intro, so it does not count as the tune. LabelledSongs() treats this kind apart for that
// reason.
void Backing(CArranger& a) {
    CRandom& r = a.Random();
    StyleAccompaniment(a);
    if (r.Chance(0.6)) {
        a.AddPart(ERole::Intro, r.Pick(std::vector<int>{27, 65, 29}), a.IntroSolo());
    }
}

void Folk(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    const bool melodyFirst = r.Chance(0.6);
    // Melody and accompaniment share the numbers 1 and 2: 3 - melody gives the other one, 2 when
    // the melody has 1 and 1 when it has 2. The melody comes first in about six songs of ten.
    const int melody = melodyFirst ? 1 : 2;
    a.AddPartOn(melody, ERole::Melody, r.Pick(kFolkPrograms), a.Melody());
    if (r.Chance(0.5)) {
        a.AddPartOn(3 - melody, ERole::Chords, r.Pick(std::vector<int>{0, 24, 21}),
                    OomPah(h, {}, 40, 55));
    } else {
        // Unlike the oom-pah, these chords come with a bass part of their own.
        a.AddPartOn(3 - melody, ERole::Chords, r.Pick(std::vector<int>{0, 24, 21}),
                    Chords(h, {}, EChordKind::AfterTheFirst, 55, 3));
        a.AddPart(ERole::Bass, r.Pick(std::vector<int>{32, 33, 0}),
                  BassLine(h, {}, EBassKind::Roots, r));
    }
    if (r.Chance(0.2)) {
        a.AddPart(ERole::Drone, 109, Drone(h, {}, 45));
    }
}

void Strings(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    // An ensemble plays every part with program 48, so only the notes set the parts apart;
    // otherwise each part has a solo string instrument, from violin (40) down to contrabass (43).
    const bool ensemble = r.Chance(0.5);
    a.AddPart(ERole::Melody, ensemble ? 48 : 40, a.Melody());
    if (r.Chance(0.6)) {
        a.AddPart(ERole::Harmony, ensemble ? 48 : 40, HarmonyVoice(h, a.Melody(), -2));
    } else {
        a.AddPart(ERole::Chords, ensemble ? 48 : 40,
                  Arpeggio(h, {}, EArpeggioKind::Alberti, kBeat / 2, 60, 3));
    }
    a.AddPart(ERole::Chords, ensemble ? 48 : 41, Chords(h, {}, EChordKind::EveryBeat, 52, 2));
    // The line is made once and used twice, so that the two bass parts agree note for note, an
    // octave apart. A second call of BassLine() would draw again from r and could differ.
    const CNotes cello = BassLine(h, {}, EBassKind::Roots, r);
    a.AddPart(ERole::Bass, ensemble ? 48 : 42, Copy(cello, 12, 1.0, 0, 0, r));
    if (r.Chance(0.6)) {
        a.AddPart(ERole::Bass, ensemble ? 48 : 43, cello);
    }
}

void Registers(CArranger& a) {
    // This must come before a.Melody() is read below, or the part would get the unmoved notes. The
    // kind asks for a melody between 50 and 64, so a chorus note at 55 goes up to 67 while the
    // verses stay low.
    a.MoveMelody(a.ChorusBars(), 12);
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    a.AddPart(ERole::Melody, r.Pick(kSingingPrograms), a.Melody());
    a.AddPart(ERole::Chords, 0, Chords(h, {}, EChordKind::AfterTheFirst, 58, 4));
    a.AddPart(ERole::Bass, 33, BassLine(h, {}, EBassKind::RootFifth, r));
    a.AddPart(ERole::Pad, 49, Chords(h, {}, EChordKind::Held, 55, 3));
    a.AddDrums(DrumKit(h, {}, EDrumKind::Rock, r));
}

void HighPad(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    a.AddPart(ERole::Melody, r.Pick(kSingingPrograms), a.Melody());
    // The pad is given a pitch of 74 to 79, above the 57 to 72 that the kind asks of its melody,
    // so the highest part is not the tune.
    a.AddPart(ERole::Pad, r.Pick(std::vector<int>{49, 89, 90, 50, 91}),
              Chords(h, {}, EChordKind::Held, r.Between(74, 79), 4));
    a.AddPart(ERole::Bass, 33, BassLine(h, {}, EBassKind::Roots, r));
    if (r.Chance(0.5)) {
        a.AddPart(ERole::Chords, 4, Chords(h, {}, EChordKind::Syncopated, 48, 3));
    }
    if (r.Chance(0.4)) {
        a.AddPart(ERole::Arpeggio, 98, Arpeggio(h, {}, EArpeggioKind::Up, kBeat / 4, 79, 3));
    }
    a.AddDrums(DrumKit(h, {}, EDrumKind::Rock, r));
}

void Sparse(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    a.AddPart(ERole::Melody, r.Pick(kSingingPrograms), a.Melody());
    a.AddPart(ERole::Arpeggio, 0,
              Arpeggio(h, {}, r.Chance(0.5) ? EArpeggioKind::UpDown : EArpeggioKind::Up, kBeat / 4,
                       r.Between(48, 60), 5));
    a.AddPart(ERole::Bass, 32, BassLine(h, {}, EBassKind::Roots, r));
    if (r.Chance(0.5)) {
        a.AddPart(ERole::Pad, 49, Chords(h, {}, EChordKind::Held, 60, 3));
    }
}

void Karaoke(CArranger& a) {
    CRandom& r = a.Random();
    // A plain pop song, to which an intro solo, here in every song, and lyrics are added once the
    // melody part is in place.
    PopBody(a, false);
    a.AddPart(ERole::Intro, r.Pick(std::vector<int>{27, 65}), a.IntroSolo());
    a.AddLyrics(r.Chance(0.5));
}

// The left hand's part under the melody: broken chords or oom-pah.
CNotes LeftHand(CArranger& a) {
    // The coin is tossed at each call, so a caller that needs the same notes twice must keep the
    // result, as PianoOneChannel() does.
    const SHarmony& h = a.Harmony();
    return a.Random().Chance(0.5) ? Arpeggio(h, {}, EArpeggioKind::Alberti, kBeat / 2, 48, 3)
                                  : OomPah(h, {}, 36, 52);
}

void PianoOneChannel(CArranger& a) {
    // A copy, so the arranger's own melody stays as it was. The left hand is appended behind the
    // whole right hand, which leaves the list out of time order; each note carries its own tick.
    // The single part is labelled Melody although it holds the accompaniment too.
    CNotes both = a.Melody();
    const CNotes left = LeftHand(a);
    both.insert(both.end(), left.begin(), left.end());
    a.AddPart(ERole::Melody, 0, both);
}

void PianoTwoHands(CArranger& a) {
    CNotes right = a.Melody();
    // The loop runs over the arranger's melody and not over `right`, which grows meanwhile: a
    // push_back there could invalidate the loop's iterators. About three notes in ten get a second
    // one an octave lower, such as 64 under 76.
    for (const SPlayed& note : a.Melody()) {
        if (a.Random().Chance(0.3)) {
            right.push_back({note.tick, note.length, note.key - 12, note.velocity});
        }
    }
    a.AddPart(ERole::Melody, 0, right);
    a.AddPart(ERole::Chords, 0, LeftHand(a));
}

// The tune harmonized on its own channel: a brass section's thirds below it,
// or a hymn's chords under each of its notes in the right hand.
void Harmonized(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    CNotes section = a.Melody();
    const bool hymn = r.Chance(0.5);
    // Each melody note keeps its tick, length and velocity in the added voices, so they move as
    // one block. In C major a 67 gets 64 below it, and in a hymn 60 as well, which makes a full
    // triad with the tune on top.
    for (const SPlayed& note : a.Melody()) {
        section.push_back({note.tick, note.length, ScaleStep(h, note.key, -2), note.velocity});
        if (hymn) {
            section.push_back({note.tick, note.length, ScaleStep(h, note.key, -4), note.velocity});
        }
    }
    a.AddPart(ERole::Melody, hymn ? 0 : r.Pick(std::vector<int>{61, 56, 65, 48}), section);
    a.AddPart(ERole::Bass, hymn ? 0 : 33, BassLine(h, {}, EBassKind::Roots, r));
    // A hymn stays at two piano parts; the brass version gets the rest of a band.
    if (!hymn) {
        a.AddPart(ERole::Counter, r.Pick(std::vector<int>{73, 40}),
                  CounterMelody(h, a.ChorusBars(), a.Melody(), false, r));
        a.AddPart(ERole::Chords, 25, Strums(h, {}, 50, r));
        a.AddDrums(DrumKit(h, {}, EDrumKind::Rock, r));
    }
}

void Descant(CArranger& a) {
    CRandom& r = a.Random();
    const SHarmony& h = a.Harmony();
    a.AddPart(ERole::Melody, r.Pick(kSingingPrograms), a.Melody());
    // The only call that passes true to CounterMelody(); the other arrangements pass false.
    a.AddPart(ERole::Counter, r.Pick(std::vector<int>{73, 40, 72}),
              CounterMelody(h, a.ChorusBars(), a.Melody(), true, r));
    a.AddPart(ERole::Chords, 0, Chords(h, {}, EChordKind::AfterTheFirst, 53, 3));
    a.AddPart(ERole::Bass, 32, BassLine(h, {}, EBassKind::Roots, r));
    a.AddDrums(DrumKit(h, {}, EDrumKind::Rock, r));
}

// The table is built at the first call and lives until the program ends, so references into it
// stay valid. The map sorts by name, and LabelledSongs() picks kinds by their place in that order:
// adding or renaming one changes which kinds the given tunes get. "folk" and "backing" are also
// compared by name further down.
const std::map<std::string, SKind>& Kinds() {
    static const std::map<std::string, SKind> kKinds = {
        {"pop", {Pop, 4, 4, ERhythmKind::Lively, 60, 79}},
        {"doubled", {Doubled, 4, 4, ERhythmKind::Plain, 62, 79}},
        {"chip game", {ChipGame, 4, 4, ERhythmKind::Lively, 64, 84}},
        {"orchestral game", {OrchestralGame, 4, 4, ERhythmKind::Plain, 62, 81}},
        {"style", {Style, 4, 4, ERhythmKind::Lively, 60, 79}},
        {"backing", {Backing, 4, 4, ERhythmKind::Lively, 60, 79}},
        {"folk", {Folk, 6, 8, ERhythmKind::Running, 62, 81}},
        {"strings", {Strings, 4, 4, ERhythmKind::Plain, 67, 86}},
        {"registers", {Registers, 4, 4, ERhythmKind::Plain, 50, 64}},
        {"high pad", {HighPad, 4, 4, ERhythmKind::Plain, 57, 72}},
        {"sparse", {Sparse, 4, 4, ERhythmKind::Sparse, 60, 76}},
        {"karaoke", {Karaoke, 4, 4, ERhythmKind::Lively, 57, 74}},
        {"piano one channel", {PianoOneChannel, 3, 4, ERhythmKind::Plain, 64, 84}},
        {"piano two hands", {PianoTwoHands, 4, 4, ERhythmKind::Plain, 64, 84}},
        {"descant", {Descant, 4, 4, ERhythmKind::Plain, 60, 76}},
        {"harmonized", {Harmonized, 4, 4, ERhythmKind::Plain, 64, 79}},
    };
    return kKinds;
}

// Folk tunes go in several meters: a jig, a reel, a waltz.
SKind FolkMeter(SKind kind, std::uint64_t seed) {
    // The kind came by value, so the changes do not reach the shared table. Of the seeds 1 to 8, 3
    // and 6 keep the 6/8 of the table, 1, 4 and 7 give 4/4, and 2, 5 and 8 give 3/4 with the plain
    // rhythm.
    switch (seed % 3) {
        case 0:
            return kind;
        case 1:
            kind.meterTop = 4;
            kind.meterBottom = 4;
            return kind;
        default:
            kind.meterTop = 3;
            kind.meterBottom = 4;
            kind.rhythm = ERhythmKind::Plain;
            return kind;
    }
}

}  // namespace

const std::vector<std::string>& SongKinds() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (const auto& [name, kind] : Kinds()) {
            names.push_back(name);
        }
        return names;
    }();
    return kNames;
}

SSong ComposedSong(const std::string& kind, std::uint64_t seed) {
    // An unknown name makes at() throw std::out_of_range.
    SKind chosen = Kinds().at(kind);
    if (kind == "folk") {
        chosen = FolkMeter(chosen, seed);
    }
    // The multiplier spreads neighbouring seeds apart and the name's length is added: "pop" with
    // seed 1 gives 7922. Kinds with names of equal length, such as "doubled" and "strings", start
    // from the same number for the same seed.
    CArranger arranger(kind + " " + std::to_string(seed), kind, seed * 7919 + kind.size());
    arranger.ComposeMaterial(chosen.meterTop, chosen.meterBottom, chosen.rhythm, chosen.low,
                             chosen.high);
    chosen.arrange(arranger);
    return arranger.Finish();
}

SSong ArrangedTune(const STune& tune, const std::string& kind, std::uint64_t seed) {
    const SKind& chosen = Kinds().at(kind);
    CArranger arranger(tune.name + ", " + kind, kind, seed * 104729 + tune.name.size());
    // The kind's own meter and rhythm are not passed on, so FolkMeter() has no place here either.
    arranger.TuneMaterial(tune, chosen.low, chosen.high);
    chosen.arrange(arranger);
    return arranger.Finish();
}

std::vector<SSong> LabelledSongs(ESongSet set) {
    std::vector<SSong> songs;
    if (set == ESongSet::Development) {
        // Sixteen kinds with eight seeds each make 128 songs, in the order of the names.
        for (const std::string& kind : SongKinds()) {
            for (std::uint64_t seed = 1; seed <= 8; ++seed) {
                songs.push_back(ComposedSong(kind, seed));
            }
        }
        return songs;
    }
    // Each tune in three kinds, the kinds taken in turn.
    const std::vector<std::string>& kinds = SongKinds();
    // Counted from HeldOut, so the enumerators must keep their order: HeldOut gives 0 and the
    // known tunes, the next one the later tunes, and whatever follows the last tunes. Development
    // has returned above and never gets here.
    const auto part = static_cast<std::size_t>(set) - static_cast<std::size_t>(ESongSet::HeldOut);
    const std::vector<STune>& tunes = part == 0   ? KnownTunes()
                                      : part == 1 ? LaterTunes()
                                                  : LastTunes();
    // The sets start at 1000, 3000 and 5000 and use three seeds a tune, so they share no seed as
    // long as a set has no more than 666 tunes.
    std::uint64_t seed = 1000 + 2000 * part;
    for (std::size_t tune = 0; tune < tunes.size(); ++tune) {
        for (std::size_t each = 0; each < 3; ++each, ++seed) {
            // Steps of 5 among 16 kinds give a tune three different ones: the first tune of part 0
            // takes places 0, 5 and 10, which are backing, harmonized and piano two hands. The
            // next tune starts 3 places on.
            const std::string& kind = kinds[(tune * 3 + each * 5 + part) % kinds.size()];
            // Without a melody part the tune would not be heard in a backing, so a composed song
            // takes its place and still uses up the seed.
            songs.push_back(kind == "backing" ? ComposedSong(kind, seed)
                                              : ArrangedTune(tunes[tune], kind, seed));
        }
    }
    return songs;
}

}  // namespace vorlane::test::songs
