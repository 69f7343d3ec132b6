// The channel that carries a song's melody and the channels that double it:
// found whatever the tracks' order and the channels' numbers, never on drums,
// none where drums and accompaniment play alone, the one channel of a song of
// one; names and lyrics as hints. The songs are arranged with the parts real
// arrangements are made of (tests/support/songs).

#include <QtTest>

#include "core/midi/Doublings.h"
#include "core/midi/MelodyFinder.h"
#include "core/midi/MelodyNames.h"
#include "core/midi/MidiFileError.h"
#include "songs/Arrangements.h"
#include "songs/Arranger.h"

using namespace vorlane;
using namespace vorlane::test::songs;

// Table rows hold whole songs, and addColumn and QFETCH pass them through Qt's meta-types. The
// macro has to stand at global scope, outside the namespace below, and ahead of the first use.
Q_DECLARE_METATYPE(vorlane::test::songs::SSong)

namespace {

// A known tune (Ode to Joy, 32 bars after a 2-bar intro) and its chords.
struct SMaterial {
    // Both come from one arranger, so the chords fit the tune they are played under.
    SHarmony harmony;
    CNotes tune;
};

// The tune is an index into KnownTunes() and has to exist there. TuneMaterial() must run before
// the harmony and the melody are read, as it is what sets them.
SMaterial Material(std::size_t tune = 1, int low = 62, int high = 76) {
    CArranger arranger("fixture", "fixture", 7);
    arranger.TuneMaterial(KnownTunes()[tune], low, high);
    return {arranger.Harmony(), arranger.Melody()};
}

// Channels are counted from 1 here, unlike in the MIDI bytes, so the drums are on 10. What is not
// a parameter, such as the bank, the GS drum flag or the lyrics, keeps its default and is set by
// the tests that need it.
SPart Part(int channel, int program, CNotes notes, std::string name = {}) {
    SPart part;
    part.channel = channel;
    part.program = program;
    part.notes = std::move(notes);
    part.name = std::move(name);
    return part;
}

// The song has no words track unless a test fills one in afterwards.
SSong Song(std::vector<SPart> parts) {
    SSong song;
    song.parts = std::move(parts);
    return song;
}

// The song goes through the bytes of a MIDI file, so the finder learns only what a file can tell
// it. The span only views the vector, which therefore has to outlive the call.
SMelody Find(const SSong& song) {
    const std::vector<std::uint8_t> bytes = SongBytes(song);
    return FindMelody(std::span<const std::uint8_t>(bytes));
}

// What an accompaniment is made of: bass, chords struck after the first beat,
// an arpeggio, a pad, drums on channel 10.
std::vector<SPart> Accompaniment(const SHarmony& harmony, int padLow = 60) {
    // Built anew with the same number on each call, so the tests share one accompaniment. A braced
    // list is evaluated from left to right, which fixes bass before drums. The drums must stay
    // last: the "drums alone" row takes back().
    CRandom random(3);
    return {Part(2, 33, BassLine(harmony, {}, EBassKind::RootFifth, random)),
            Part(1, 0, Chords(harmony, {}, EChordKind::AfterTheFirst, 55, 3)),
            Part(4, 46, Arpeggio(harmony, {}, EArpeggioKind::Up, kBeat / 2, 64, 3)),
            Part(6, 49, Chords(harmony, {}, EChordKind::Held, padLow, 4)),
            Part(10, -1, DrumKit(harmony, {}, EDrumKind::Rock, random))};
}

// The tune becomes the last part. That its place does not matter is left to the test that reorders
// the parts.
SSong WithTune(std::vector<SPart> parts, SPart tune) {
    parts.push_back(std::move(tune));
    return Song(std::move(parts));
}

// Gives "3 +11" for a melody on channel 3 doubled on 11, and "0" for none, so one comparison
// covers the melody and its doublings together.
QString Shown(const SMelody& melody) {
    QStringList doublings;
    for (int channel = 1; channel <= 16; ++channel) {
        if (melody.RoleOf(channel) == EMelodyRole::Doubling) {
            doublings << QString::number(channel);
        }
    }
    return QString::number(melody.channel) +
           (doublings.isEmpty() ? "" : " +" + doublings.join(','));
}

// Channel n becomes 17 - n, but 7 and 10 stay: 7 would become 10, the drums'.
int Renumbered(int channel) {
    if (channel == 10) {
        return 10;
    }
    const int moved = 17 - channel;
    // Only channel 7 lands on 10. It can stay on 7 because the one channel that would have moved
    // there, 10, stays too, so no two channels end up on one number: 3 becomes 14, 14 becomes 3.
    return moved == 10 ? 7 : moved;
}

}  // namespace

// Each test arranges a song from parts, has it searched by Find() and compares the channel, or the
// text from Shown() where the doublings matter too. The last tests go below that:
// MeasureDoubling() on bare notes, ReadNameHint() on bare names.
class TestMelodyFinder : public QObject {
    Q_OBJECT

  private slots:
    void findsTheMelodyAmongItsAccompaniment_data() {
        QTest::addColumn<SSong>("song");
        QTest::addColumn<int>("melody");
        const SMaterial m = Material();
        QTest::newRow("over bass, chords, an arpeggio, a pad and drums, on channel 5")
            << WithTune(Accompaniment(m.harmony), Part(5, 73, m.tune)) << 5;
        // The pad is raised from 60 to 79, above the tune's 62 to 76, so taking the highest line
        // would give the wrong channel.
        QTest::newRow("under a pad high above it, on channel 13")
            << WithTune(Accompaniment(m.harmony, 79), Part(13, 65, m.tune)) << 13;
        // The tune is moved down to 50 to 62 while the chords stay where they were, so it no
        // longer lies on top.
        const SMaterial low = Material(1, 50, 62);
        QTest::newRow("below the chords' top notes, on channel 16")
            << WithTune(Accompaniment(low.harmony), Part(16, 0, low.tune)) << 16;
        // Material(4) is built twice; tune and chords belong together because both calls make the
        // same material.
        QTest::newRow("a waltz with its oom-pah-pah, on channel 2")
            << Song({Part(1, 0, OomPah(Material(4).harmony, {}, 40, 55)),
                     Part(2, 110, Material(4).tune)})
            << 2;
    }

    void findsTheMelodyAmongItsAccompaniment() {
        QFETCH(SSong, song);
        QFETCH(int, melody);
        QCOMPARE(Find(song).channel, melody);
    }

    // On channel 10, and on another channel with a drum kit, a part that moves
    // like a tune is still drums; with bass and chords alone no melody is left.
    void drumsAreNeverTheMelody_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("bank");
        QTest::addColumn<bool>("gsDrumPart");
        // Each row marks the part as drums in one way alone: by the channel's number, by the bank
        // or by the GS flag. The other marks stay at -1 or false, so a row fails if its own mark
        // is not heeded.
        QTest::newRow("channel 10") << 10 << -1 << false;
        QTest::newRow("channel 6 with bank 127") << 6 << 127 << false;
        QTest::newRow("channel 12 with bank 120") << 12 << 120 << false;
        QTest::newRow("channel 3, a GS drum part") << 3 << -1 << true;
    }

    void drumsAreNeverTheMelody() {
        QFETCH(int, channel);
        QFETCH(int, bank);
        QFETCH(bool, gsDrumPart);
        const SMaterial m = Material();
        CRandom random(5);
        // The very tune that is found as the melody elsewhere, so that nothing but the drum mark
        // can rule it out.
        SPart toms = Part(channel, 0, m.tune);
        toms.bank = bank;
        toms.gsDrumPart = gsDrumPart;
        const SSong song =
            Song({Part(2, 33, BassLine(m.harmony, {}, EBassKind::Roots, random)),
                  Part(1, 0, Chords(m.harmony, {}, EChordKind::AfterTheFirst, 55, 3)), toms});
        // "0" also demands that the drum part is not listed as a doubling.
        QCOMPARE(Shown(Find(song)), QString("0"));
    }

    void findsNoneWhereDrumsAndAccompanimentPlayAlone_data() {
        QTest::addColumn<SSong>("song");
        const SMaterial m = Material();
        QTest::newRow("bass, chords, an arpeggio, a pad, drums") << Song(Accompaniment(m.harmony));
        SSong intro = ComposedSong("backing", 11);
        QTest::newRow("a style's accompaniment") << intro;
        std::vector<SPart> withIntro = Accompaniment(m.harmony);
        CNotes lead;
        for (const SPlayed& note : m.tune) {
            // Keeps what begins in the first four bars. The tune starts after two bars of intro,
            // so the lead has about two bars of its 32, too little for a melody even under the
            // name "Solo".
            if (note.tick < 4 * m.harmony.barTicks) {
                lead.push_back(note);
            }
        }
        QTest::newRow("a 'Solo' that plays the intro alone")
            << WithTune(withIntro, Part(8, 65, lead, "Solo"));
        QTest::newRow("drums alone") << Song({Accompaniment(m.harmony).back()});
        QTest::newRow("nothing at all") << Song({});
    }

    void findsNoneWhereDrumsAndAccompanimentPlayAlone() {
        QFETCH(SSong, song);
        const SMelody melody = Find(song);
        QCOMPARE(Shown(melody), QString("0"));
        // The set of channels has to be empty as well, not just the number 0.
        QVERIFY(melody.Channels().none());
    }

    void aSongOfOneChannelGivesIt_data() {
        QTest::addColumn<SSong>("song");
        QTest::addColumn<int>("channel");
        const SMaterial m = Material();
        CRandom random(2);
        // Held chords are mere accompaniment in a fuller song; here they are the answer because no
        // other channel plays.
        QTest::newRow("chords alone, on channel 7")
            << Song({Part(7, 0, Chords(m.harmony, {}, EChordKind::Held, 55, 4))}) << 7;
        // The drums do not count as a second channel, so the song still is one of a single
        // channel.
        QTest::newRow("both hands of a piano on channel 12, and drums")
            << Song({Part(12, 0, Arpeggio(m.harmony, {}, EArpeggioKind::Alberti, kBeat / 2, 48, 3)),
                     Part(10, -1, DrumKit(m.harmony, {}, EDrumKind::Waltz, random))})
            << 12;
        // The smallest song with an answer: tick 0, length 10, key 60, velocity 90.
        QTest::newRow("one note") << Song({Part(15, 0, {SPlayed{0, 10, 60, 90}})}) << 15;
    }

    void aSongOfOneChannelGivesIt() {
        QFETCH(SSong, song);
        QFETCH(int, channel);
        QCOMPARE(Shown(Find(song)), QString::number(channel));
    }

    // Whole octaves, 0, 12, 24 or -12 semitones, count as doubling, other intervals do not,
    // however faithful the copy. At the unison the rows fix only that 0.9 of the notes is enough
    // and 0.2 is not; the limit between them is left open.
    void findsTheChannelsThatDoubleTheMelody_data() {
        QTest::addColumn<int>("semitones");
        QTest::addColumn<double>("keep");  // of the melody's notes the copy plays
        QTest::addColumn<bool>("doubling");
        QTest::newRow("at the unison, a few notes left out") << 0 << 0.9 << true;
        QTest::newRow("an octave above") << 12 << 1.0 << true;
        QTest::newRow("an octave below") << -12 << 1.0 << true;
        QTest::newRow("two octaves above") << 24 << 1.0 << true;
        QTest::newRow("a third below: a harmony, not a doubling") << -4 << 1.0 << false;
        QTest::newRow("a fifth below") << -7 << 1.0 << false;
        QTest::newRow("now and then: one note in five") << 0 << 0.2 << false;
    }

    // Each copy is struck up to a 64th note off the melody's time, as played.
    void findsTheChannelsThatDoubleTheMelody() {
        QFETCH(int, semitones);
        QFETCH(double, keep);
        QFETCH(bool, doubling);
        const SMaterial m = Material();
        CRandom random(9);
        const SSong song = WithTune(Accompaniment(m.harmony), Part(3, 73, m.tune));
        SSong doubled = song;
        doubled.parts.push_back(
            Part(11, 40, Copy(m.tune, semitones, keep, int(kBeat / 16), 0, random)));
        const SMelody melody = Find(doubled);
        if (doubling) {
            // Melody and copy are the same line, so either may be named the melody; the other then
            // has to be the doubling.
            QVERIFY2(melody.channel == 3 || melody.channel == 11, qPrintable(Shown(melody)));
            // The set counts from 0: bit 2 is channel 3 and bit 10 is channel 11.
            QCOMPARE(melody.Channels(), CChannelSet().set(2).set(10));
            QCOMPARE(melody.RoleOf(melody.channel == 3 ? 11 : 3), EMelodyRole::Doubling);
        } else {
            // With no "+" part in the text, channel 11 must not be listed, and the added line must
            // not draw the melody away from channel 3.
            QCOMPARE(Shown(melody), QString("3"));
        }
    }

    // A chord part whose top notes are the melody's, and an accompaniment that
    // meets the melody's key or octave on single notes, double nothing.
    void accompanimentThatMeetsTheMelodyIsNoDoubling() {
        const SMaterial m = Material();
        // Starts from the tune itself, so each melody note is met at its own key and time. The
        // loop adds notes 4 and 9 semitones below: 64 gets 60 and 55.
        CNotes chords = m.tune;
        for (const SPlayed& note : m.tune) {
            chords.push_back({note.tick, note.length, note.key - 4, note.velocity});
            chords.push_back({note.tick, note.length, note.key - 9, note.velocity});
        }
        // The added notes stand behind the whole tune until they are sorted in by time. Notes of
        // one chord share a tick, and their order among themselves is not fixed.
        std::sort(chords.begin(), chords.end(),
                  [](const SPlayed& a, const SPlayed& b) { return a.tick < b.tick; });
        std::vector<SNote> melody;
        std::vector<SNote> chordNotes;
        for (const SPlayed& note : m.tune) {
            melody.push_back({note.tick, note.length, std::uint8_t(note.key), 90});
        }
        for (const SPlayed& note : chords) {
            chordNotes.push_back({note.tick, note.length, std::uint8_t(note.key), 90});
        }
        QVERIFY(!MeasureDoubling(melody, chordNotes, kBeat).IsDoubling());
        // The counterpart: the melody against itself must count, or the check above would pass
        // with a measure that never finds a doubling.
        QVERIFY(MeasureDoubling(melody, melody, kBeat).IsDoubling());

        // Every other melody note met an octave down, never three in a row.
        std::vector<SNote> sometimes;
        for (std::size_t index = 0; index < melody.size(); ++index) {
            SNote note = melody[index];
            // Even places lie an octave down, odd ones a fourth: 76 becomes 64, but the next note,
            // 74, becomes 69. No two matches are neighbours.
            note.key = std::uint8_t(note.key - (index % 2 == 0 ? 12 : 5));
            sometimes.push_back(note);
        }
        const SDoubling measured = MeasureDoubling(melody, sometimes, kBeat);
        // Exactly 0, not about one half: matches that stand alone add nothing to the share.
        QCOMPARE(measured.ofOther, 0.0);
    }

    // What the finder answers does not depend on the order of the tracks, and
    // follows the channels when they are numbered otherwise.
    void answersAlikeWhateverTheTracksOrderAndTheChannelsNumbers_data() {
        QTest::addColumn<SSong>("song");
        // Two songs of each kind, in rows named by kind and seed.
        for (const std::string& kind : SongKinds()) {
            for (std::uint64_t seed = 21; seed <= 22; ++seed) {
                QTest::newRow((kind + " " + std::to_string(seed)).c_str())
                    << ComposedSong(kind, seed);
            }
        }
    }

    void answersAlikeWhateverTheTracksOrderAndTheChannelsNumbers() {
        QFETCH(SSong, song);
        const SMelody melody = Find(song);

        SSong reversed = song;
        std::reverse(reversed.parts.begin(), reversed.parts.end());
        SSong rotated = song;
        // Moves the first part to the end. This needs at least one part, since begin() + 1 would
        // otherwise lie past the end.
        std::rotate(rotated.parts.begin(), rotated.parts.begin() + 1, rotated.parts.end());
        QCOMPARE(Shown(Find(reversed)), Shown(melody));
        QCOMPARE(Shown(Find(rotated)), Shown(melody));

        SSong renumbered = song;
        for (SPart& part : renumbered.parts) {
            part.channel = Renumbered(part.channel);
        }
        SMelody expected;
        // No melody has to stay 0; sent through Renumbered(), 0 would come out as 17.
        expected.channel = melody.IsFound() ? Renumbered(melody.channel) : 0;
        for (int channel = 1; channel <= 16; ++channel) {
            if (melody.RoleOf(channel) == EMelodyRole::Doubling) {
                // Channels count from 1 and the set's bits from 0, hence the 1 taken off after
                // renumbering: a doubling on 3 is expected on 14, bit 13.
                expected.doublings.set(std::size_t(Renumbered(channel) - 1));
            }
        }
        QCOMPARE(Shown(Find(renumbered)), Shown(expected));
    }

    // Two lines alike but for their register: the higher one is the melody,
    // unless the file's words or names say it is the other.
    void namesAndLyricsTipTheBalance_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("melody");
        QTest::newRow("no hint: the higher line") << "" << 5;
        QTest::newRow("the lower line's track is named Melody") << "name" << 3;
        QTest::newRow("a words track whose syllables fall on the lower line") << "words" << 3;
        QTest::newRow("lyric events in the lower line's track") << "lyrics" << 3;
    }

    void namesAndLyricsTipTheBalance() {
        QFETCH(QString, hint);
        QFETCH(int, melody);
        const SMaterial ode = Material(1, 60, 70);
        CNotes higher = ode.tune;  // a sixth above, an eighth note later
        for (SPlayed& note : higher) {
            // Nine semitones are no octave, so neither line doubles the other. With the shift of
            // half a beat, words set at the lower line's ticks can tell the two lines apart.
            note.key += 9;
            note.tick += kBeat / 2;
        }
        SSong song = WithTune(Accompaniment(ode.harmony), Part(5, 73, higher));
        SPart lower = Part(3, 73, ode.tune, hint == "name" ? "Melody" : "");
        CWords words;
        // One syllable at the start of each note of the lower line. They are used only under the
        // hints "words" and "lyrics"; otherwise the lower part is given an empty list.
        for (const SPlayed& note : ode.tune) {
            words.emplace_back(note.tick, "la");
        }
        (hint == "words" ? song.words : lower.lyrics) =
            hint == "words" || hint == "lyrics" ? words : CWords{};
        // Adds a copy, so the name and the lyrics must be in place before this.
        song.parts.push_back(lower);
        // Only the channel is compared; the doublings are not looked at here.
        QCOMPARE(Find(song).channel, melody);
    }

    void readsWhatANameSays_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("hint");
        const int melody = int(ENameHint::Melody);
        const int accompaniment = int(ENameHint::Accompaniment);
        const int none = int(ENameHint::None);
        QTest::newRow("Melody") << QByteArray("Melody") << melody;
        QTest::newRow("LEAD VOCAL") << QByteArray("LEAD VOCAL") << melody;
        QTest::newRow("Solo Sax") << QByteArray("Solo Sax") << melody;
        QTest::newRow("melodia, numbered") << QByteArray("1 melodia") << melody;
        QTest::newRow("Mélodie in UTF-8") << QByteArray("M\xc3\xa9lodie") << melody;
        // The capital differs from the small letter in its second byte, so ignoring case has to
        // reach beyond ASCII.
        QTest::newRow("MÉLODIE in UTF-8") << QByteArray("M\xc3\x89LODIE") << melody;
        // The byte e9 followed by plain letters is not valid UTF-8, so the name has to be read in
        // another encoding.
        QTest::newRow("Mélodie in Latin-1") << QByteArray("M\xe9lodie") << melody;
        QTest::newRow("Gesang") << QByteArray("Gesang") << melody;
        QTest::newRow("canto") << QByteArray("canto") << melody;
        QTest::newRow("Singstimme") << QByteArray("Singstimme") << melody;
        QTest::newRow("メロディ in UTF-8")
            << QByteArray("\xe3\x83\xa1\xe3\x83\xad\xe3\x83\x87\xe3\x82\xa3") << melody;
        // The second bytes 66 and 42 are also the ASCII codes of "f" and "B". Lowering case byte
        // by byte before decoding would turn 42 into 62 and so change the character.
        QTest::newRow("メロディ in Shift-JIS")
            << QByteArray("\x83\x81\x83\x8d\x83\x66\x83\x42") << melody;
        QTest::newRow("Мелодия in UTF-8, lower case")
            << QByteArray("\xd0\xbc\xd0\xb5\xd0\xbb\xd0\xbe\xd0\xb4\xd0\xb8\xd1\x8f") << melody;
        // The number 1 leaves the hint as it is, while a 2 or II takes it away, giving none rather
        // than accompaniment. The space after "II" must not hide the numeral.
        QTest::newRow("Melody 1") << QByteArray("Melody 1") << melody;
        QTest::newRow("Lead 2: a second voice") << QByteArray("Lead 2") << none;
        QTest::newRow("Vocal II: a second voice") << QByteArray("Vocal II ") << none;
        // The name holds a melody word too, but the word for a backing part has to win.
        QTest::newRow("Backing Vocals") << QByteArray("Backing Vocals") << accompaniment;
        QTest::newRow("Voice Oohs") << QByteArray("Voice Oohs") << accompaniment;
        QTest::newRow("Bass") << QByteArray("Bass") << accompaniment;
        QTest::newRow("Chords") << QByteArray("Chords") << accompaniment;
        QTest::newRow("Piano left") << QByteArray("Piano left") << accompaniment;
        // This name and the next two contain "bass", "arp" and "hat" inside longer words, which
        // must not count as those words.
        QTest::newRow("Bassoon plays tunes") << QByteArray("Bassoon") << none;
        QTest::newRow("Harp is no arpeggio") << QByteArray("Harp") << none;
        QTest::newRow("Whatever: no hat") << QByteArray("Whatever") << none;
        QTest::newRow("MIDI 01") << QByteArray("MIDI 01") << none;
        QTest::newRow("empty") << QByteArray() << none;
    }

    void readsWhatANameSays() {
        QFETCH(QByteArray, name);
        QFETCH(int, hint);
        // The length is passed along, so the empty name becomes an empty view.
        QCOMPARE(int(ReadNameHint(std::string_view(name.constData(), std::size_t(name.size())))),
                 hint);
    }

    void refusesWhatIsNotMidi() {
        const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'};
        // Eight bytes without a MIDI header must raise this error, not come back as a song without
        // a melody.
        QVERIFY_THROWS_EXCEPTION(CMidiFileError, FindMelody(std::span<const std::uint8_t>(text)));
    }
};

QTEST_APPLESS_MAIN(TestMelodyFinder)
#include "tst_midi_melody.moc"
