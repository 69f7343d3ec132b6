// Each channel's notes as the one walk reads them, for the melody finder and a
// view of the channels: where each note starts and ends, which channels are
// drums, which names and lyrics belong to which channel, the bar's length, and
// a large file read in part.

#include <QtTest>

#include "MidiBytes.h"
#include "core/midi/ChannelNotes.h"
#include "core/midi/MidiFileError.h"

using namespace vorlane;
using namespace vorlane::test::midi;

namespace {

// Builds small MIDI files byte by byte and checks what ReadSongNotes makes of them. The helpers
// here give single events, which Format0() and Smf() wrap into tracks, and NotesOf() and
// Channels() turn the result into text that a row can state in one line. Channels count from 1 in
// the helpers and the rows, but from 0 as an index: song.channels[3] is channel 4. Times are in
// ticks, 96 to the quarter note.
const QByteArray kEnd = EndOfTrack();

// Channel 4 gives the status 0x93 (0x8F + 4). The delta is written as one byte and so must stay
// below 128; a larger one would be read as the start of a longer number.
QByteArray On(int delta, int channel, int key, int velocity = 100) {
    return Bytes({delta, 0x8F + channel, key, velocity});  // channel 1 to 16
}

QByteArray Off(int delta, int channel, int key) {
    return Bytes({delta, 0x7F + channel, key, 0x40});
}

// The delta and the length go through VarLen(), so they may pass 127: a delta of 200 becomes the
// two bytes 0x81 0x48.
QByteArray Meta(int delta, int type, const QByteArray& text) {
    return VarLen(quint32(delta)) + Bytes({0xFF, type}) + VarLen(quint32(text.size())) + text;
}

// Adds the end of the track itself, so its callers leave kEnd out, while those of Smf() must add
// it to each track.
QByteArray Format0(const QByteArray& events) {
    return Header(0, 1) + Track(events + kEnd);
}

// "channel:start-end:key" for each note, channel by channel.
QStringList NotesOf(const SSongNotes& song) {
    QStringList notes;
    for (std::size_t index = 0; index < song.channels.size(); ++index) {
        for (const SNote& note : song.channels[index].notes) {
            notes << QString("%1:%2-%3:%4")
                         .arg(index + 1)
                         .arg(note.start)
                         .arg(note.End())
                         .arg(note.key);
        }
    }
    return notes;
}

// Gives the channels that pass the test, in rising order, as "5,10", or an empty text for none. A
// plain function pointer is taken, so a lambda passed here cannot capture anything.
QString Channels(const SSongNotes& song, bool (*has)(const SChannelNotes&)) {
    QStringList channels;
    for (std::size_t index = 0; index < song.channels.size(); ++index) {
        if (has(song.channels[index])) {
            channels << QString::number(index + 1);
        }
    }
    return channels.join(',');
}

// Many notes on channel 1 and channel 2, in two tracks of one size each.
QByteArray LongSong(int notes) {
    QByteArray first;
    QByteArray second;
    for (int note = 0; note < notes; ++note) {
        // Each note lasts 48 ticks and the next starts as it ends, so note n starts at tick 48n in
        // both tracks. It takes 8 bytes in either, so the same share of each track reaches the
        // same tick.
        first += On(0, 1, 60 + note % 12) + Off(48, 1, 60 + note % 12);
        second += On(0, 2, 40 + note % 7) + Off(48, 2, 40 + note % 7);
    }
    return Smf({first + kEnd, second + kEnd});
}

}  // namespace

class TestChannelNotes : public QObject {
    Q_OBJECT

  private slots:
    void readsWhereEachNoteStartsAndEnds_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("a note-off ends it")
            << Format0(On(0, 4, 60) + Off(96, 4, 60)) << QStringList{"4:0-96:60"};
        // The bytes after the first note-on carry no status and reuse 0x93: at tick 48 key 64
        // starts, at 96 key 60 ends by velocity 0, and key 64 ends at the same tick.
        QTest::newRow("a note-on of velocity 0, under running status, ends it")
            << Format0(On(0, 4, 60) + Bytes({48, 64, 90, 48, 60, 0, 0, 64, 0}))
            << QStringList{"4:0-96:60", "4:48-96:64"};
        // The second strike comes at tick 10 and the release 20 ticks later, at 30. That one
        // release ends the second note; the first ended when the key was struck again.
        QTest::newRow("the key struck again ends the note before")
            << Format0(On(0, 1, 60) + On(10, 1, 60) + Off(20, 1, 60))
            << QStringList{"1:0-10:60", "1:10-30:60"};
        // The text event at tick 200 does nothing but move the end of the track there.
        QTest::newRow("a note never released ends with its track")
            << Format0(On(0, 1, 60) + Meta(200, 0x01, "x")) << QStringList{"1:0-200:60"};
        QTest::newRow("the release of another channel's key is not its own")
            << Format0(On(0, 1, 60) + Off(10, 2, 60) + Off(10, 1, 60)) << QStringList{"1:0-20:60"};
        // Keys 40 and 70 both start at tick 20, in different tracks. The lower key comes first,
        // although its track is the later one in the file.
        QTest::newRow("tracks played together: in order of start, then key")
            << Smf({On(20, 3, 70) + Off(10, 3, 70) + kEnd,
                    On(0, 3, 50) + On(20, 3, 40) + Off(30, 3, 50) + Off(0, 3, 40) + kEnd})
            << QStringList{"3:0-50:50", "3:20-50:40", "3:20-30:70"};
        // The last note-on lacks its velocity and the track has no end event. The note before it
        // is kept.
        QTest::newRow("channel 16, and a damaged track read as far as the walk reads")
            << Header(0, 1) + Track(On(0, 16, 127) + Off(5, 16, 127) + Bytes({0, 0x9F, 60}))
            << QStringList{"16:0-5:127"};
    }

    void readsWhereEachNoteStartsAndEnds() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, notes);
        const SSongNotes song = ReadSongNotes(Span(file));
        QCOMPARE(NotesOf(song), notes);
        // This holds for the damaged track too: damage does not make a song count as read in part.
        QVERIFY(song.IsWhole());
    }

    void tellsDrumsFromInstruments_data() {
        QTest::addColumn<QByteArray>("settings");  // before the notes, in their own track
        QTest::addColumn<QString>("drums");

        const auto gs = [](int block, int map) {
            // The address, the data and this sum must add up to a multiple of 128. For gs(3, 1)
            // that is 64 + 19 + 21 + 1 = 105, so the sum is 23. The outer remainder turns 128 into
            // 0.
            const int sum = (128 - (0x40 + (0x10 | block) + 0x15 + map) % 128) % 128;
            return Bytes(
                {0, 0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x10 | block, 0x15, map, sum, 0xF7});
        };
        QTest::newRow("channel 10, as General MIDI has it") << QByteArray() << "10";
        // 0xB4 is a control change on channel 5, and controller 0 selects the bank. Channel 10
        // stays in the list, as a drum channel by default.
        QTest::newRow("bank 127 on channel 5: an XG drum kit")
            << Bytes({0, 0xB4, 0, 127}) << "5,10";
        QTest::newRow("bank 120 on channel 16: a GM2 rhythm channel")
            << Bytes({0, 0xBF, 0, 120}) << "10,16";
        QTest::newRow("another bank is an instrument's") << Bytes({0, 0xB4, 0, 1}) << "10";
        QTest::newRow("a GS drum part on channel 3") << gs(3, 1) << "3,10";
        QTest::newRow("a GS drum part on channel 11 (block A)") << gs(0x0A, 2) << "10,11";
        // Block 0 stands for channel 10, not for channel 1, and map 0 makes the part an
        // instrument's.
        QTest::newRow("GS takes channel 10's drums away") << gs(0, 0) << "";
        // XG counts its parts from 0, so the 0x06 in the message is channel 7.
        QTest::newRow("an XG drum part on channel 7")
            << Bytes({0, 0xF0, 8, 0x43, 0x10, 0x4C, 0x08, 0x06, 0x07, 0x01, 0xF7}) << "7,10";
        // Maker, model and checksum are those of a proper GS message; only the address differs, so
        // the reader has to look at that as well.
        QTest::newRow("a GS message of another kind")
            << Bytes({0, 0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7})
            << "10";
    }

    // Each of channels 3, 5, 7, 10, 11 and 16 plays a note after the settings.
    void tellsDrumsFromInstruments() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, drums);
        QByteArray notes;
        for (const int channel : {3, 5, 7, 10, 11, 16}) {
            // Each note starts at tick 10 or later, after the settings at tick 0, so a channel's
            // part is settled before its first note.
            notes += On(10, channel, 40) + Off(10, channel, 40);
        }
        const QByteArray file = Smf({settings + kEnd, notes + kEnd});
        QCOMPARE(
            Channels(ReadSongNotes(Span(file)), [](const SChannelNotes& c) { return c.drums; }),
            drums);
    }

    // A drum kit chosen after a channel's first note is the channel's next sound, not its part.
    void aKitAfterTheFirstNoteLeavesTheChannelAnInstrument() {
        // The bank change comes at tick 10, between the two notes of channel 5. The same change
        // before the first note makes it a drum channel in the rows above.
        const QByteArray file =
            Format0(On(0, 5, 40) + Off(10, 5, 40) + Bytes({0, 0xB4, 0, 127}) + On(0, 5, 40));
        QVERIFY(!ReadSongNotes(Span(file)).channels[4].drums);
    }

    void givesNamesToTheChannelTheirTrackPlays_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("names");  // "channel:name"
        // "Song" stands in a track without notes and goes to no channel. The spaces after "Melody"
        // are cut off, and the instrument name follows the track's name in the same list.
        QTest::newRow("a track of one channel")
            << Smf({Meta(0, 0x03, "Song") + kEnd,
                    Meta(0, 0x03, "Melody  ") + Meta(0, 0x04, "Flute") + On(0, 4, 60) + kEnd})
            << QStringList{"4:Melody", "4:Flute"};
        // Two of the three notes are channel 4's, which just reaches the share needed. In the next
        // row it has one of two, and the name is dropped.
        QTest::newRow("two thirds of its notes are enough")
            << Format0(Meta(0, 0x03, "Lead") + On(0, 4, 60) + On(0, 4, 62) + On(0, 5, 40))
            << QStringList{"4:Lead"};
        QTest::newRow("a track of several channels alike names none")
            << Format0(Meta(0, 0x03, "My Song") + On(0, 4, 60) + On(0, 5, 40)) << QStringList{};
        // The prefix counts channels from 0, so 6 is channel 7. Channel 4 plays as many notes in
        // this track but does not get the name.
        QTest::newRow("a channel prefix names its channel in any track")
            << Format0(Bytes({0, 0xFF, 0x20, 1, 6}) + Meta(0, 0x04, "Voice") + On(0, 4, 60) +
                       On(0, 7, 40))
            << QStringList{"7:Voice"};
        // The length is given because the text holds a zero byte, at which a C string would end.
        QTest::newRow("padding alone is no name")
            << Format0(Meta(0, 0x03, QByteArray("  \0 ", 4)) + On(0, 1, 60)) << QStringList{};
    }

    void givesNamesToTheChannelTheirTrackPlays() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, names);
        const SSongNotes song = ReadSongNotes(Span(file));
        QStringList found;
        for (std::size_t index = 0; index < song.channels.size(); ++index) {
            for (const std::string& name : song.channels[index].names) {
                found << QString("%1:%2").arg(index + 1).arg(QString::fromStdString(name));
            }
        }
        QCOMPARE(found, names);
    }

    void keepsLyricsWithTheirChannelOrByTheirTicks_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("beside");  // lyric events in channel 4's track
        QTest::addColumn<int>("free");    // lyric ticks of tracks that play no one channel

        QByteArray sung;
        QByteArray words;
        for (int syllable = 0; syllable < 10; ++syllable) {
            sung += Meta(0, 0x05, "la") + On(0, 4, 60) + Off(48, 4, 60);
            // The first of the ten text events starts with @ and is not counted, which leaves 9
            // words, 48 ticks apart.
            words += Meta(syllable == 0 ? 0 : 48, 0x01, syllable == 0 ? "@TTitle" : "la");
        }
        QTest::newRow("lyric events beside the notes") << Smf({sung + kEnd}) << 10 << 0;
        QTest::newRow("a karaoke words track: its @ lines are no words")
            << Smf({words + kEnd, On(0, 4, 60) + kEnd}) << 0 << 9;
        // Channel 4 has 10 of the 16 notes, less than two thirds, so the track belongs to no one
        // channel and its ten lyric events are kept by their ticks.
        QTest::newRow("a format 0 song of several channels keeps them by tick")
            << Format0(sung + On(0, 5, 40) + On(0, 6, 40) + On(0, 7, 40) + On(0, 8, 40) +
                       On(0, 9, 40) + On(0, 11, 40))
            << 0 << 10;
        QTest::newRow("a title and a few markers are no lyrics")
            << Smf({Meta(0, 0x01, "By someone") + Meta(0, 0x06, "Verse") + kEnd,
                    On(0, 4, 60) + kEnd})
            << 0 << 0;
    }

    void keepsLyricsWithTheirChannelOrByTheirTicks() {
        QFETCH(QByteArray, file);
        QFETCH(int, beside);
        QFETCH(int, free);
        const SSongNotes song = ReadSongNotes(Span(file));
        QCOMPARE(int(song.channels[3].lyricsBeside), beside);
        QCOMPARE(int(song.lyricTicks.size()), free);
        QVERIFY(std::is_sorted(song.lyricTicks.begin(), song.lyricTicks.end()));
    }

    void measuresTheBarByTheFirstTimeSignature_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("bar");
        QTest::newRow("none: four quarter notes") << Format0(On(0, 1, 60)) << 4 * 96;
        // The second number is a power of two: 2 stands for quarters here, and 3 for eighths in
        // the next row. Six eighths last as long as three quarter notes, so both bars have 288
        // ticks.
        QTest::newRow("3/4") << Format0(Bytes({0, 0xFF, 0x58, 4, 3, 2, 24, 8}) + On(0, 1, 60))
                             << 3 * 96;
        QTest::newRow("6/8") << Format0(Bytes({0, 0xFF, 0x58, 4, 6, 3, 36, 8}) + On(0, 1, 60))
                             << 3 * 96;
        // The first track's 2/4 comes at tick 10, the second track's 3/4 at tick 0. The tick
        // decides, not the order of the tracks: the bar is 288 ticks, not 192.
        QTest::newRow("the earliest, in any track")
            << Smf({Bytes({10, 0xFF, 0x58, 4, 2, 2, 24, 8}) + kEnd,
                    Bytes({0, 0xFF, 0x58, 4, 3, 2, 24, 8}) + kEnd})
            << 3 * 96;
        // An exponent of 9 would mean 512th notes. It is passed over, and the bar is 384 ticks, as
        // without a time signature.
        QTest::newRow("a denominator no meter has: four quarter notes")
            << Format0(Bytes({0, 0xFF, 0x58, 4, 3, 9, 24, 8})) << 4 * 96;
    }

    void measuresTheBarByTheFirstTimeSignature() {
        QFETCH(QByteArray, file);
        QFETCH(int, bar);
        const SSongNotes song = ReadSongNotes(Span(file));
        QCOMPARE(int(song.ticksPerQuarter), 96);
        QCOMPARE(int(song.ticksPerBar), bar);
    }

    void givesEachChannelsRegister() {
        // The three notes are never released and the track ends at tick 0, so they have no length,
        // yet they count for the register. A channel without notes answers 0.
        const QByteArray file = Format0(On(0, 2, 64) + On(0, 2, 40) + On(0, 2, 81));
        const SSongNotes song = ReadSongNotes(Span(file));
        QCOMPARE(int(song.channels[1].LowestKey()), 40);
        QCOMPARE(int(song.channels[1].HighestKey()), 81);
        QCOMPARE(int(song.channels[0].HighestKey()), 0);
    }

    // Past the budget every track is read the same share of its length, and
    // the notes kept are those of the whole song up to the earliest tick some
    // track was not read to.
    void readsALargeSongInPart() {
        const QByteArray file = LongSong(2000);
        const SSongNotes whole = ReadSongNotes(Span(file), kWholeSong);
        // A quarter of the file's size as the budget: each track of 2000 notes is then read for
        // about 500 of them.
        const SSongNotes part = ReadSongNotes(Span(file), std::size_t(file.size()) / 4);

        QVERIFY(whole.IsWhole());
        QVERIFY(!part.IsWhole());
        QVERIFY(part.horizon > 0 && part.horizon < whole.channels[0].notes.back().start);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const std::vector<SNote>& all = whole.channels[channel].notes;
            const std::vector<SNote>& kept = part.channels[channel].notes;
            // Bounds around the quarter expected, between 400 and 666 of 2000 notes, which leave
            // room for the bytes of the headers.
            QVERIFY(kept.size() > all.size() / 5 && kept.size() < all.size() / 3);
            for (std::size_t index = 0; index < kept.size(); ++index) {
                QCOMPARE(kept[index].start, all[index].start);
                // A note still sounding at the horizon is cut there, so no note kept ends later
                // than what was read of all the tracks.
                QCOMPARE(kept[index].End(), std::min(all[index].End(), part.horizon));
            }
            // The first note left out starts at the horizon or after it, so none before it is
            // missing.
            QVERIFY(kept.size() == all.size() || all[kept.size()].start >= part.horizon);
        }
        // A budget of exactly the file's size still reads the whole song.
        QCOMPARE(NotesOf(ReadSongNotes(Span(file), std::size_t(file.size()))), NotesOf(whole));
    }

    void refusesWhatIsNotMidi() {
        QVERIFY_THROWS_EXCEPTION(CMidiFileError, ReadSongNotes(Span(QByteArray("RIFF0000"))));
        QVERIFY_THROWS_EXCEPTION(CMidiFileError, ReadSongNotes({}));
        // A header that announces no tracks is a valid song without notes, not an error.
        QVERIFY(ReadSongNotes(Span(Header(1, 0))).channels[0].IsEmpty());
    }
};

QTEST_APPLESS_MAIN(TestChannelNotes)
#include "tst_midi_channelnotes.moc"
