/*
 * Turns a seed into one labelled test song. The constructor fixes the song-wide choices,
 * ComposeMaterial or TuneMaterial lays harmony, melody and bar masks on one tick grid counted from
 * the song's start, and callers read these back to make the parts they hand in. Finish labels and
 * shuffles the result. Material has to come before the parts made from it, and the melody part
 * before lyrics meant for its track. The random choices share one seeded generator, so the order
 * of calls shapes the song and an extra draw changes those after it.
 */
#include "songs/Arranger.h"

#include <algorithm>
#include <sstream>

#include "core/midi/GeneralMidi.h"

namespace vorlane::test::songs {

namespace {

constexpr int kDrumChannel = 10;

// Each row holds four degrees counted from 0, one a bar, so an eight-bar section plays its row
// twice and a two-bar intro only the first half.
const std::vector<std::vector<int>> kMajorProgressions = {{0, 4, 5, 3}, {0, 5, 3, 4}, {0, 3, 4, 0},
                                                          {5, 3, 0, 4}, {0, 3, 0, 4}, {1, 4, 0, 0},
                                                          {3, 4, 2, 5}};
const std::vector<std::vector<int>> kMinorProgressions = {
    {0, 5, 2, 6}, {0, 3, 4, 0}, {0, 6, 5, 4}, {0, 5, 3, 4}, {0, 3, 6, 2}};

const std::vector<std::string> kMelodyNames = {"Melody", "Vocal",          "Lead Vocal",  "Lead",
                                               "Voice",  "Melodie",        "Main Melody", "Canto",
                                               "Gesang", "M\xc3\xa9lodie", "Solo",        "Singer"};

// Some names stand under two roles, such as Strings for a doubling and a pad, or Solo for a melody
// and an intro, so a name alone does not settle which part carries the tune.
std::vector<std::string> RoleNames(ERole role) {
    switch (role) {
        case ERole::Melody:
            return kMelodyNames;
        case ERole::Doubling:
            return {"Strings", "Unison", "Octave", "Melody 2", "Double"};
        case ERole::Harmony:
            return {"Harmony", "2nd Voice", "Lead 2", "Second"};
        case ERole::Counter:
            return {"Counter", "Countermelody", "Horn", "Obbligato"};
        case ERole::Echo:
            return {"Echo", "Delay"};
        case ERole::Bass:
            return {"Bass", "Bass Line", "Fretless", "Basse"};
        case ERole::Chords:
            return {"Chords", "Piano", "Rhythm Guitar", "Comp", "Keys"};
        case ERole::Pad:
            return {"Pad", "Strings", "Choir", "Warm Pad"};
        case ERole::Arpeggio:
            return {"Arp", "Harp", "Arpeggio", "Sequence"};
        case ERole::Riff:
            return {"Brass", "Phrase 1", "Riff", "Fills"};
        case ERole::Drums:
            return {"Drums", "Percussion", "Drum Kit"};
        case ERole::Intro:
            return {"Solo", "Intro", "Guitar Solo"};
        case ERole::Drone:
            return {"Drone", "Pipes"};
    }
    return {""};
}

SChord ChordOf(const SHarmony& harmony, int degree) {
    return DegreeChord(harmony, degree, false);
}

// A section's chords: its progression, a chord a bar, the last bar sometimes two.
void AddSection(SHarmony& harmony, const std::vector<int>& progression, int bars, CRandom& random) {
    for (int bar = 0; bar < bars; ++bar) {
        const int degree = progression[static_cast<std::size_t>(bar) % progression.size()];
        const SChord chord = ChordOf(harmony, degree);
        // Only bars 3 and 7 of an eight-bar section, counted from 0, can split. The bar is tested
        // first, so the others use up no random number.
        const bool split = bar % 4 == 3 && random.Chance(0.3);
        harmony.AddBar(chord, split ? ChordOf(harmony, 4) : chord);
    }
}

// The mask must already be sized to the song, as the index is not checked.
void MarkBars(CBars& bars, int first, int count) {
    for (int bar = first; bar < first + count; ++bar) {
        bars[static_cast<std::size_t>(bar)] = true;
    }
}

CNotes Moved(const CNotes& notes, std::uint32_t ticks) {
    CNotes moved = notes;
    for (SPlayed& note : moved) {
        note.tick += ticks;
    }
    return moved;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

int MeanKey(const CNotes& notes) {
    long sum = 0;
    for (const SPlayed& note : notes) {
        sum += note.key;
    }
    // Each note counts once whatever its length; 60 stands in for no notes, which avoids dividing
    // by zero.
    return notes.empty() ? 60 : static_cast<int>(sum / static_cast<long>(notes.size()));
}

// As a person plays it: each note struck up to a 64th note early or late,
// held a little shorter or longer, louder or softer.
void Humanize(SSong& song, CRandom& random) {
    constexpr int kEarlyOrLate = static_cast<int>(kBeat / 16);
    for (SPart& part : song.parts) {
        for (SPlayed& note : part.notes) {
            // Signed arithmetic lets a note near the start fall below zero before it is held at 0.
            // Notes move independently, so a chord spreads apart and a part may no longer be in
            // tick order.
            const int moved =
                static_cast<int>(note.tick) + random.Between(-kEarlyOrLate, kEarlyOrLate);
            note.tick = static_cast<std::uint32_t>(std::max(0, moved));
            note.length = note.length * static_cast<std::uint32_t>(random.Between(85, 110)) / 100;
            // The floor is 1 because a MIDI note-on with velocity 0 means note-off.
            note.velocity = std::clamp(note.velocity + random.Between(-12, 12), 1, 127);
        }
    }
}

}  // namespace

CArranger::CArranger(std::string id, std::string kind, std::uint64_t seed) : m_random(seed) {
    m_song.id = std::move(id);
    m_song.kind = std::move(kind);
    const double scheme = m_random.Unit();
    m_names = scheme < 0.4 ? ENames::Roles : scheme < 0.75 ? ENames::Instruments : ENames::Generic;
    for (int channel = 1; channel <= 16; ++channel) {
        if (channel != kDrumChannel) {
            m_free.push_back(channel);
        }
    }
    // A Fisher-Yates shuffle. FreeChannel takes from the front, so this order decides which
    // channel each part gets.
    for (std::size_t index = m_free.size(); index > 1; --index) {
        std::swap(
            m_free[index - 1],
            m_free[static_cast<std::size_t>(m_random.Between(0, static_cast<int>(index) - 1))]);
    }
    m_song.ticksPerQuarter =
        m_random.Pick(std::vector<std::uint16_t>{96, 120, 192, 384, 480, 480, 960});
    // From 150 down to 75 quarter notes a minute.
    m_song.microsecondsPerQuarter = static_cast<std::uint32_t>(m_random.Between(400000, 800000));
    m_song.noteOffsAsNoteOns = m_random.Chance(0.5);
    m_song.title = "Song " + std::to_string(seed % 1000);
}

void CArranger::ComposeMaterial(int meterTop, int meterBottom, ERhythmKind rhythm, int low,
                                int high) {
    m_song.meterTop = meterTop;
    m_song.meterBottom = meterBottom;
    m_harmony.tonic = m_random.Between(0, 11);
    m_harmony.minor = m_random.Chance(0.3);
    // 3/4 gives 3 * 4 * kBeat / 4, three beats. Multiplying first keeps the fraction of an
    // eighth-note meter from being lost.
    m_harmony.barTicks =
        static_cast<std::uint32_t>(meterTop) * 4 * kBeat / static_cast<std::uint32_t>(meterBottom);
    m_harmony.pulse = meterBottom == 8 ? 3 * kBeat / 2 : kBeat;
    const auto& progressions = m_harmony.minor ? kMinorProgressions : kMajorProgressions;
    const std::vector<int> verse = m_random.Pick(progressions);
    const std::vector<int> chorus = m_random.Pick(progressions);
    const int intro = m_random.Chance(0.5) ? 2 : 4;
    AddSection(m_harmony, verse, intro, m_random);
    for (int time = 0; time < 2; ++time) {
        AddSection(m_harmony, verse, 8, m_random);
        AddSection(m_harmony, chorus, 8, m_random);
    }
    AddSection(m_harmony, {0}, 2, m_random);
    const SMelodyStyle style = MelodyStyleFor(m_harmony, rhythm, low, high);
    const CNotes verseTune = ComposeMelody(m_harmony, intro, 8, style, m_random);
    const CNotes chorusTune = ComposeMelody(m_harmony, intro + 8, 8, style, m_random);
    // The tune is composed once and copied 16 bars on, so both times through have the same notes.
    // With a 2-bar intro the verse fills bars 2 to 9, the chorus 10 to 17 and the repeats 18 to
    // 33.
    const std::uint32_t again = 16 * m_harmony.barTicks;
    m_melody = verseTune;
    m_melody.insert(m_melody.end(), chorusTune.begin(), chorusTune.end());
    const CNotes second = Moved(m_melody, again);
    m_melody.insert(m_melody.end(), second.begin(), second.end());
    m_melodyBars.assign(m_harmony.Bars(), false);
    m_introBars.assign(m_harmony.Bars(), false);
    m_chorusBars.assign(m_harmony.Bars(), false);
    m_intro = intro;
    MarkBars(m_melodyBars, intro, 32);
    MarkBars(m_introBars, 0, intro);
    MarkBars(m_chorusBars, intro + 8, 8);
    MarkBars(m_chorusBars, intro + 24, 8);
}

void CArranger::TuneMaterial(const STune& tune, int low, int high) {
    m_song.meterTop = tune.meterTop;
    m_song.meterBottom = tune.meterBottom;
    m_song.title = tune.name;
    const int transpose = m_random.Between(-5, 6);
    // Adding 12 keeps the remainder positive: tonic 0 moved by -5 becomes 7, not -5.
    m_harmony.tonic = (tune.tonic + transpose + 12) % 12;
    m_harmony.minor = tune.minor;
    m_harmony.barTicks = static_cast<std::uint32_t>(tune.meterTop) * 4 * kBeat /
                         static_cast<std::uint32_t>(tune.meterBottom);
    m_harmony.pulse = tune.meterBottom == 8 ? 3 * kBeat / 2 : kBeat;
    // One word is one bar, and a comma inside it gives each half its own chord. At least one word
    // is needed, since the intro and the ending take the first chord.
    const std::vector<std::string> chords = Words(tune.chords);
    const int bars = static_cast<int>(chords.size());
    const int intro = 2;
    const SChord first = NamedChord(chords.front().substr(0, chords.front().find(',')), transpose);
    m_harmony.AddBar(first, first);
    m_harmony.AddBar(first, first);
    for (int time = 0; time < 2; ++time) {
        for (const std::string& bar : chords) {
            const std::size_t comma = bar.find(',');
            m_harmony.AddBar(
                NamedChord(bar.substr(0, comma), transpose),
                NamedChord(comma == std::string::npos ? bar : bar.substr(comma + 1), transpose));
        }
    }
    m_harmony.AddBar(first, first);
    CNotes once = WrittenMelody(tune.notes, transpose);
    // Whole octaves only, so the transposed key holds. The division drops its remainder toward
    // zero: with a range centred on 72, a tune averaging 59 is 13 below and goes up 12, while one
    // averaging 64 is 8 below and stays.
    const int shift = 12 * ((((low + high) / 2) - MeanKey(once)) / 12);
    for (SPlayed& note : once) {
        note.key += shift;
        note.tick += static_cast<std::uint32_t>(intro) * m_harmony.barTicks;
    }
    m_melody = once;
    // The repeat is placed by the count of chord words, so the written notes must fill the same
    // number of bars, or the two times through overlap or leave a gap.
    const CNotes second = Moved(once, static_cast<std::uint32_t>(bars) * m_harmony.barTicks);
    m_melody.insert(m_melody.end(), second.begin(), second.end());
    m_melodyBars.assign(m_harmony.Bars(), false);
    m_introBars.assign(m_harmony.Bars(), false);
    m_chorusBars.assign(m_harmony.Bars(), false);
    m_intro = intro;
    MarkBars(m_melodyBars, intro, 2 * bars);
    MarkBars(m_introBars, 0, intro);
    MarkBars(m_chorusBars, intro + bars, bars);
}

// Takes the notes that start within one intro's length after the intro and moves them back to the
// start: with a 2-bar intro, bars 2 and 3 become 0 and 1. Lengths are kept, so the last note may
// ring past the intro.
CNotes CArranger::IntroSolo() const {
    const std::uint32_t lead = static_cast<std::uint32_t>(m_intro) * m_harmony.barTicks;
    CNotes solo;
    for (const SPlayed& note : m_melody) {
        if (note.tick >= lead && note.tick < 2 * lead) {
            solo.push_back(note);
            solo.back().tick -= lead;
        }
    }
    return solo;
}

// A note belongs to the bar it starts in, and bars beyond the mask are left alone. Parts already
// added hold their own notes and do not follow.
void CArranger::MoveMelody(const CBars& bars, int semitones) {
    for (SPlayed& note : m_melody) {
        const std::size_t bar = note.tick / m_harmony.barTicks;
        if (bar < bars.size() && bars[bar]) {
            note.key += semitones;
        }
    }
}

// Fifteen channels are listed at first and each goes out once; the list must not be empty here.
int CArranger::FreeChannel() {
    const int channel = m_free.front();
    m_free.erase(m_free.begin());
    return channel;
}

int CArranger::AddPart(ERole role, int program, CNotes notes) {
    return AddPartOn(FreeChannel(), role, program, std::move(notes));
}

int CArranger::AddPartOn(int channel, ERole role, int program, CNotes notes) {
    // Keeps AddPart from handing out a channel the caller picked. For channel 10, or one
    // FreeChannel just gave, there is nothing left to remove.
    std::erase(m_free, channel);
    SPart part;
    part.channel = channel;
    part.program = program;
    part.notes = std::move(notes);
    part.name = NameFor(role, program, m_song.parts.size() + 2);
    m_song.parts.push_back(std::move(part));
    // Grows in step with m_song.parts, because AddLyrics and Finish use one index for both.
    m_roles.push_back(role);
    return channel;
}

void CArranger::AddDrums(CNotes notes) {
    SPart part;
    const double where = m_random.Unit();
    part.channel = where < 0.8 ? kDrumChannel : FreeChannel();
    // Away from channel 10 the number no longer says drums, so the part is marked by bank 127 or
    // by the GS flag instead.
    if (where >= 0.8) {
        part.bank = where < 0.9 ? 127 : -1;
        part.gsDrumPart = where >= 0.9;
    }
    part.program = m_random.Chance(0.5) ? 0 : -1;
    part.notes = std::move(notes);
    part.name = NameFor(ERole::Drums, -1, m_song.parts.size() + 2);
    m_song.parts.push_back(std::move(part));
    m_roles.push_back(ERole::Drums);
}

void CArranger::AddLyrics(bool ownTrack) {
    static const std::vector<std::string> kSyllables = {"la ",   "lu ", "oh ",  "my ",
                                                        "love ", "in ", "the ", "night "};
    CWords words;
    for (const SPlayed& note : m_melody) {
        words.emplace_back(note.tick, m_random.Pick(kSyllables));
    }
    // When no melody part has been added yet, the syllables go to the song's words track, just as
    // when ownTrack is false.
    for (std::size_t index = 0; index < m_roles.size(); ++index) {
        if (m_roles[index] == ERole::Melody && ownTrack) {
            m_song.parts[index].lyrics = words;
            return;
        }
    }
    m_song.words = words;
}

std::string CArranger::NameFor(ERole role, int program, std::size_t track) {
    // A negative program is caught before the cast, which would turn -1 into 255.
    std::string instrument =
        program < 0 ? "Drums"
                    : std::string(GeneralMidiProgramName(static_cast<std::uint8_t>(program)));
    switch (m_names) {
        case ENames::Roles:
            return role == ERole::Melody && m_random.Chance(0.3) ? instrument
                                                                 : m_random.Pick(RoleNames(role));
        case ENames::Instruments:
            return instrument;
        case ENames::Generic:
            break;
    }
    // The id's length picks one numbering for the whole song: at length 6 the third track is Track
    // 3, at 7 it is MIDI 03, at 8 it has no name.
    const int style = static_cast<int>(m_song.id.size() % 3);
    const std::string number = (track < 10 ? "0" : "") + std::to_string(track);
    return style == 0 ? "Track " + std::to_string(track) : style == 1 ? "MIDI " + number : "";
}

SSong CArranger::Finish() {
    SSong song = m_song;
    // Labels are read before the shuffle, while m_roles still lines up with the parts. They are
    // channel numbers, so they hold afterwards.
    for (std::size_t index = 0; index < m_roles.size(); ++index) {
        if (m_roles[index] == ERole::Melody) {
            song.melody = song.parts[index].channel;
        } else if (m_roles[index] == ERole::Doubling) {
            song.doublings.push_back(song.parts[index].channel);
        }
    }
    for (std::size_t index = song.parts.size(); index > 1; --index) {
        std::swap(
            song.parts[index - 1],
            song.parts[static_cast<std::size_t>(m_random.Between(0, static_cast<int>(index) - 1))]);
    }
    // Works on the copy, after everything is derived from exact ticks; syllables keep theirs.
    if (m_random.Chance(0.4)) {
        Humanize(song, m_random);
    }
    return song;
}

}  // namespace vorlane::test::songs
