// The rip: only note-on status bytes 0x9n of the ripped channels, found by
// walking the events, become 0x8n; nothing else in the file moves.

#include <QtTest>
#include <map>

#include "MidiBytes.h"
#include "core/midi/ChannelRip.h"
#include "core/midi/MidiFileError.h"
#include "core/midi/SmfReader.h"

using namespace vorlane;
using namespace vorlane::test::midi;

namespace {

// A file's first track's events start at byte 22 (14 of header, 8 of chunk header).

QList<int> ToList(const std::vector<std::size_t>& offsets) {
    // The expected rows are QList<int>, so the rip's std::size_t offsets are narrowed to int here,
    // in the order the rip reports them.
    QList<int> list;
    for (const std::size_t offset : offsets) {
        list << int(offset);
    }
    return list;
}

// A note-on of each kind, on channels 1, 2, 9, 10 and 16:
//   22: 00 90 3C 64   channel 1 (status at 23), then under running status
//   26: 00 3E 64      another note-on
//   29: 00 3C 00      a note-on of velocity 0, which ends a note
//   32: 00 91 40 50   channel 2 (33)
//   36: 00 98 24 64   channel 9 (37), then the same three kinds as channel 1
//   46: 00 99 24 64   channel 10 (47)
//   50: 00 FF 01 01 41  a text, across which running status carries
//   55: 00 24 50      channel 10 under running status
//   58: 00 89 24 00   a note-off of channel 10
//   62: 00 9F 30 7F   channel 16 (63)
//   66: 00 98 28 00   a channel-9 note-on of velocity 0 with its own status (67)
//   70: 00 C8 05      a program change of channel 9
const QByteArray kNotesOfEveryKind =
    Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64, 0x00, 0x3C, 0x00, 0x00, 0x91, 0x40,
                0x50, 0x00, 0x98, 0x24, 0x64, 0x00, 0x26, 0x64, 0x00, 0x24, 0x00, 0x00, 0x99,
                0x24, 0x64, 0x00, 0xFF, 0x01, 0x01, 0x41, 0x00, 0x24, 0x50, 0x00, 0x89, 0x24,
                0x00, 0x00, 0x9F, 0x30, 0x7F, 0x00, 0x98, 0x28, 0x00, 0x00, 0xC8, 0x05}) +
         EndOfTrack()});

using SilencedNotes = QMap<int, int>;  // channel, note-ons with a velocity above 0

// Channels go in as 1 to 16 and land on bits 0 to 15, so channel 9 sets bit 8. An empty list gives
// a set with no channel.
CChannelSet ChannelsOf(const QList<int>& numbers) {
    CChannelSet channels;
    for (const int number : numbers) {
        channels.set(std::size_t(number - 1));
    }
    return channels;
}

// Index i holds channel i + 1, and channels with a count of 0 are left out. Counts of 2 at index 8
// and 0 elsewhere give {9: 2}, so an expected row names only the channels it silences.
SilencedNotes NonZero(const std::array<std::size_t, 16>& counts) {
    SilencedNotes notes;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] > 0) {
            notes[int(i) + 1] = int(counts[i]);
        }
    }
    return notes;
}

// The file with the status bytes at `offsets` turned from note-on to note-off.
QByteArray NoteOffsAt(QByteArray bytes, const QList<int>& offsets) {
    // Clearing bit 4 turns 0x9n into 0x8n and keeps the channel in the low four bits: 0x98 & 0xEF
    // is 0x88. The array is taken by value, so the caller's original stays as it was.
    for (const int offset : offsets) {
        bytes[offset] = char(quint8(bytes[offset]) & 0xEF);
    }
    return bytes;
}

// Ripping the current row's file changes the statuses at "changed" to note-offs
// and nothing else; a second rip changes nothing.
void VerifyRipOfChannel9() {
    // QFETCH reads the running test's current row, so a caller's data function must define the
    // columns "file" and "changed" with exactly these types.
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, changed);

    QByteArray bytes = file;
    QCOMPARE(ToList(RipChannel9(MutableSpan(bytes))), changed);
    // Comparing the whole file, and not just the reported offsets, also catches a byte that was
    // changed but not reported. Hex with spaces keeps a failure readable.
    QCOMPARE(bytes.toHex(' '), NoteOffsAt(file, changed).toHex(' '));

    // After the first rip the ripped statuses are 0x88, which is no longer a note-on, so the
    // second walk must find nothing.
    const QByteArray once = bytes;
    QVERIFY(RipChannel9(MutableSpan(bytes)).empty());
    QCOMPARE(bytes, once);
}

}  // namespace

// Qt Test runs each private slot as a test and fills its table from the slot of the same name
// ending in _data, so both names of a pair must change together.
class TestChannelRip : public QObject {
    Q_OBJECT

  private slots:
    void RipsOnlyChannel9NoteOnStatuses_data();
    void RipsOnlyChannel9NoteOnStatuses();
    void RipsDamagedFilesAsFarAsTheWalkReads_data();
    void RipsDamagedFilesAsFarAsTheWalkReads();
    void RefusesWhatIsNotMidi_data();
    void RefusesWhatIsNotMidi();
    void RealFilesChangeOnlyStatusBytes_data();
    void RealFilesChangeOnlyStatusBytes();
    void RipsTheChannelsAsked_data();
    void RipsTheChannelsAsked();
};

void TestChannelRip::RipsOnlyChannel9NoteOnStatuses_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("changed");

    const QByteArray end = EndOfTrack();
    // Only the byte at 23 is a status. The two later events carry none, so changing that one byte
    // makes all three note-offs.
    QTest::newRow("running status behind 0x98 becomes note-off with it")
        << Smf({Bytes({0x00, 0x98, 0x24, 0x64, 0x10, 0x24, 0x00, 0x10, 0x26, 0x64}) + end})
        << QList<int>{23};
    // The second event has velocity 0 and already ends a note, yet its status at 27 changes too:
    // the rip goes by the status byte, not by the velocity.
    QTest::newRow("every explicit 0x98")
        << Smf({Bytes({0x00, 0x98, 0x24, 0x64, 0x00, 0x98, 0x24, 0x00}) + end})
        << QList<int>{23, 27};
    // The first two bytes are one delta-time, 0x18 * 128 + 0 = 3072 ticks. The status behind it is
    // 0x90, channel 1, so nothing changes.
    QTest::newRow("delta-time 0x98 0x00 stays")
        << Smf({Bytes({0x98, 0x00, 0x90, 0x3C, 0x64}) + end}) << QList<int>{};
    // 0x81 0x98 0x00 is one number, 1 * 16384 + 24 * 128 + 0 = 19456 ticks. It fills 22 to 24,
    // which puts the real status at 25.
    QTest::newRow("3-byte delta-time holding 0x98, then a status 0x98")
        << Smf({Bytes({0x81, 0x98, 0x00, 0x98, 0x3C, 0x64}) + end}) << QList<int>{25};
    // The text's length of 3 covers the bytes at 26 to 28, so the next delta-time is at 29 and the
    // status at 30.
    QTest::newRow("meta text holding 0x98 stays")
        << Smf({Bytes({0x00, 0xFF, 0x01, 0x03, 0x98, 0x98, 0x98, 0x00, 0x98, 0x3C, 0x64}) + end})
        << QList<int>{30};
    // The 0xF0 event fills 22 to 27 and the 0xF7 event 28 to 32, each skipped by its length byte.
    // The delta-time at 33 then leads to the status at 34.
    QTest::newRow("sysex and escape data holding 0x98 stay")
        << Smf({Bytes({0x00, 0xF0, 0x03, 0x98, 0x98, 0xF7, 0x00, 0xF7, 0x02, 0x98, 0x98, 0x00, 0x98,
                       0x3C, 0x64}) +
                end})
        << QList<int>{34};
    // The note at 30 has no status of its own and is valid only if the walk remembers 0x98 across
    // the meta event. Forgetting it would stop the track before the status at 34.
    QTest::newRow("running status carries over a meta event")
        << Smf({Bytes({0x00, 0x98, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x98,
                       0x3C, 0x00}) +
                end})
        << QList<int>{23, 34};
    QTest::newRow("running status carries over a sysex event")
        << Smf({Bytes({0x00, 0x98, 0x3C, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3C, 0x00, 0x00, 0x98,
                       0x3C, 0x00}) +
                end})
        << QList<int>{23, 34};
    // Each text takes 4 + 68 = 72 bytes. With the 4-byte note and the 4-byte end-of-track, the
    // track is 4 + 72 + 72 + 4 = 152 bytes, which is 0x98 in its length field.
    const QByteArray text68 = Bytes({0x00, 0xFF, 0x01, 68}) + QByteArray(68, 'a');
    QTest::newRow("track length 0x98 stays")
        << Smf({Bytes({0x00, 0x98, 0x3C, 0x64}) + text68 + text68 + end}) << QList<int>{23};
    QTest::newRow("header fields 0x98 stay")
        << Header(0x98, 0x98, 0x98) + Track(Bytes({0x00, 0x98, 0x3C, 0x64}) + end)
        << QList<int>{23};
    // 0x99 and 0x97 are note-ons of the neighbouring channels 10 and 8. The others are channel 9
    // messages of each kind but note-on. 0xC8 and 0xD8 take one data byte, the rest two, so a
    // wrong length would throw the walk out of step.
    QTest::newRow("other channels and messages stay")
        << Smf({Bytes({0x00, 0x99, 0x3C, 0x64, 0x00, 0x97, 0x3C, 0x64, 0x00, 0x88,
                       0x3C, 0x00, 0x00, 0xA8, 0x3C, 0x10, 0x00, 0xC8, 0x05, 0x00,
                       0xD8, 0x10, 0x00, 0xB8, 0x07, 0x64, 0x00, 0xE8, 0x00, 0x40}) +
                end})
        << QList<int>{};
}

void TestChannelRip::RipsOnlyChannel9NoteOnStatuses() {
    VerifyRipOfChannel9();
}

// Where a file is damaged, or holds more than track chunks and their events,
// the rip walks as far as the player's check does, and no further.
void TestChannelRip::RipsDamagedFilesAsFarAsTheWalkReads_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("changed");

    const QByteArray end = EndOfTrack();
    QTest::newRow("bytes after end-of-track stay")
        << Smf({end + Bytes({0x00, 0x98, 0x3C, 0x64})}) << QList<int>{};
    // The unknown chunk takes 8 + 4 bytes after the 14 of the header, so the track's chunk starts
    // at 26, its events at 34 and its status at 35.
    QTest::newRow("unknown chunk skipped, the track after it ripped")
        << Header(1, 1) + Chunk("XUNK", Bytes({0x00, 0x98, 0x3C, 0x64})) +
               Track(Bytes({0x00, 0x98, 0x3C, 0x64}) + end)
        << QList<int>{35};
    // The second track opens with a data byte, which stops it before its 0x98 at 38. If 0x90
    // carried over from the first track, the walk would go on and change that byte.
    QTest::newRow("running status does not carry into the next track")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64}), Bytes({0x00, 0x3C, 0x40, 0x00, 0x98, 0x3C, 0x64})})
        << QList<int>{};
    // The status at 27 has lost its data bytes and stays. The next chunk is found by the first
    // one's length of 6, so its events start at 36.
    QTest::newRow("track cut mid-event: ripped up to the cut, next track ripped")
        << Header(1, 2) + Chunk("MTrk", Bytes({0x00, 0x98, 0x3C, 0x64, 0x00, 0x98})) +
               Track(Bytes({0x00, 0x98, 0x3C, 0x64}) + end)
        << QList<int>{23, 37};
    // The chunk claims 100 bytes but 7 are there. The event at 27 lacks its velocity and stays,
    // while the complete one before it is ripped.
    QTest::newRow("track cut by the end of the file")
        << Header(1, 1) +
               Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 100, 0x00, 0x98, 0x3C, 0x64, 0x00, 0x98, 0x3C})
        << QList<int>{23};
    // The first track stops at its opening data byte, so its 0x98 at 26 stays. The second track
    // starts afresh and has its status at 38.
    QTest::newRow("data byte with no status stops its track only")
        << Smf({Bytes({0x00, 0x3C, 0x64, 0x00, 0x98, 0x3C, 0x64}), Bytes({0x00, 0x98, 0x3C, 0x64})})
        << QList<int>{38};
    // 0xF1 carries one data byte, 0xF2 two, 0xF8 and 0xF6 none. The notes at 32 and 39 rely on the
    // 0x98 from 26, and one wrong length would miss the status at 44.
    QTest::newRow("system messages passed over, running status kept across them")
        << Smf({Bytes({0x00, 0xF1, 0x01, 0x00, 0x98, 0x3C, 0x64, 0x00, 0xF8, 0x00, 0x3C, 0x00, 0x00,
                       0xF2, 0x01, 0x02, 0x00, 0x3E, 0x64, 0x00, 0xF6, 0x00, 0x98, 0x3C, 0x64}) +
                end})
        << QList<int>{26, 44};
    // 0x11 0x00 0x00 0xFF cannot be a chunk's name, so the walk ends there even though a
    // well-formed track follows.
    QTest::newRow("bytes that are no chunk end the walk")
        << Header(1, 2) + Track(Bytes({0x00, 0x98, 0x3C, 0x64}) + end) +
               Bytes({0x11, 0x00, 0x00, 0xFF, 0, 0, 0, 0}) +
               Track(Bytes({0x00, 0x98, 0x3C, 0x64}) + end)
        << QList<int>{23};
    // A MIDI variable-length number has at most four bytes, and the fourth here still asks for
    // more. The next row is the longest number allowed, with its status at 26.
    QTest::newRow("5-byte number stops the track")
        << Smf({Bytes({0x80, 0x80, 0x80, 0x80, 0x00, 0x98, 0x3C, 0x64})}) << QList<int>{};
    QTest::newRow("4-byte number is read")
        << Smf({Bytes({0x80, 0x80, 0x80, 0x00, 0x98, 0x3C, 0x64})}) << QList<int>{26};
}

void TestChannelRip::RipsDamagedFilesAsFarAsTheWalkReads() {
    VerifyRipOfChannel9();
}

void TestChannelRip::RefusesWhatIsNotMidi_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("gist");
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("3 bytes of a header") << QByteArray("MTh") << "not a MIDI file";
    // The length is passed because the literal holds NULs; without it QByteArray would stop at the
    // first one and keep only "RIFF".
    QTest::newRow("a RIFF file") << QByteArray("RIFF\0\0\0\4RMID", 12) << "not a MIDI file";
    QTest::newRow("a track without a header")
        << Track(Bytes({0x00, 0x98, 0x3C, 0x64})) << "not a MIDI file";
}

void TestChannelRip::RefusesWhatIsNotMidi() {
    QFETCH(QByteArray, file);
    QFETCH(QString, gist);

    QByteArray bytes = file;
    // The mark check and the rip have to agree: what the check turns down, the rip refuses with an
    // exception.
    QVERIFY(!smf::HasMidiHeaderMark(Span(bytes)));
    try {
        RipChannel9(MutableSpan(bytes));
        // Reached only when the rip returned without throwing.
        QFAIL("no CMidiFileError");
    } catch (const CMidiFileError& error) {
        QVERIFY2(QString(error.what()).contains(gist), error.what());
    }
    // A refused file must come back untouched.
    QCOMPARE(bytes, file);
}

void TestChannelRip::RealFilesChangeOnlyStatusBytes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected");  // -1: not counted by hand
    const QStringList paths = SharedMidiFiles();
    if (paths.isEmpty()) {
        // The files live outside the sources, so a machine without them skips this test and does
        // not fail it.
        QSKIP("the shared MIDI folder (VORLANE_SHARED_MIDI) is missing or empty");
    }
    // Channel-9 note-on statuses counted by hand in the shared folder's notes.
    const std::map<QString, int> counted = {
        {"magenta__example_complex.mid", 155},
        {"midicvt__stomtors.mid", 1},
        {"midicvt__stomtors-m2m.mid", 58},
        {"seq66__mutes-long.midi", 1},
        {"magenta__example_is_drum.mid", 2},
        {"music21__test03.mid", 0},
        {"music21__test18.mid", 0},
        {"music21__test20.mid", 0},
        {"tonejs__debussy_menuet.mid", 0},
        {"seq66__patternfix.midi", 0},
        {"seq66__ppqn-19200.midi", 0},
        {"jazzsoft__test-all-gm-percussion.mid", 0},
        {"tonejs__beat.mid", 0},
    };
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const auto known = counted.find(name);
        // A file without a count gets -1 and still runs through the other checks, so new files can
        // join the folder without an entry in the map.
        QTest::newRow(qPrintable(name)) << path << (known == counted.end() ? -1 : known->second);
    }
}

void TestChannelRip::RealFilesChangeOnlyStatusBytes() {
    QFETCH(QString, path);
    QFETCH(int, expected);

    QFile in(path);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.errorString()));
    const QByteArray original = in.readAll();
    QByteArray bytes = original;
    // The folder may hold files without the MIDI mark. For those the test is that the rip throws
    // and leaves the bytes alone.
    if (!smf::HasMidiHeaderMark(Span(bytes))) {
        QVERIFY_THROWS_EXCEPTION(CMidiFileError, RipChannel9(MutableSpan(bytes)));
        QCOMPARE(bytes, original);
        return;
    }
    const QList<int> changed = ToList(RipChannel9(MutableSpan(bytes)));
    if (expected >= 0) {
        QCOMPARE(changed.size(), expected);
    }
    QCOMPARE(bytes.size(), original.size());
    // The mask in NoteOffsAt would also turn 0x99 into 0x89, so the comparison below cannot tell
    // whether the right channel was hit. This loop can, by looking at the original bytes.
    for (const int offset : changed) {
        QCOMPARE(quint8(original[offset]), quint8(0x98));
    }
    QCOMPARE(bytes, NoteOffsAt(original, changed));

    const QByteArray once = bytes;
    QVERIFY(RipChannel9(MutableSpan(bytes)).empty());
    QCOMPARE(bytes, once);
}

void TestChannelRip::RipsTheChannelsAsked_data() {
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<QList<int>>("changed");
    QTest::addColumn<SilencedNotes>("silenced");

    // The two results count different things. Channel 9 has statuses at 37 and 67, but the notes
    // with a velocity above 0 are those at 37 and, under running status, at 40. The status at 67
    // has velocity 0 and changes without adding to the count.
    QTest::newRow("channel 9 alone: running status and velocity 0 counted apart")
        << QList<int>{9} << QList<int>{37, 67} << SilencedNotes{{9, 2}};
    QTest::newRow("channel 1") << QList<int>{1} << QList<int>{23} << SilencedNotes{{1, 2}};
    // The note at 55 has no status and follows a text, so it counts as silenced through the one at
    // 47. The note-off at 58 is not changed.
    QTest::newRow("channel 10, running status across a meta event")
        << QList<int>{10} << QList<int>{47} << SilencedNotes{{10, 2}};
    QTest::newRow("channels 1, 9 and 16") << QList<int>{1, 9, 16} << QList<int>{23, 37, 63, 67}
                                          << SilencedNotes{{1, 2}, {9, 2}, {16, 1}};
    // Offsets come in file order, not grouped by channel: channel 9 owns both 37 and 67, with
    // channels 10 and 16 between them.
    QTest::newRow("every channel")
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}
        << QList<int>{23, 33, 37, 47, 63, 67}
        << SilencedNotes{{1, 2}, {2, 1}, {9, 2}, {10, 2}, {16, 1}};
    QTest::newRow("a channel without notes") << QList<int>{3} << QList<int>{} << SilencedNotes{};
    QTest::newRow("no channel") << QList<int>{} << QList<int>{} << SilencedNotes{};
}

void TestChannelRip::RipsTheChannelsAsked() {
    QFETCH(QList<int>, channels);
    QFETCH(QList<int>, changed);
    QFETCH(SilencedNotes, silenced);

    // Each row rips its own copy, as the constant is shared by all rows and is needed again for
    // the comparison.
    QByteArray bytes = kNotesOfEveryKind;
    const CRipResult result = RipChannels(MutableSpan(bytes), ChannelsOf(channels));
    QCOMPARE(ToList(result.changed), changed);
    QCOMPARE(NonZero(result.silencedNotes), silenced);
    QCOMPARE(bytes.toHex(' '), NoteOffsAt(kNotesOfEveryKind, changed).toHex(' '));

    const QByteArray once = bytes;
    // A second rip must report no notes either: those already silenced are not counted again.
    const CRipResult again = RipChannels(MutableSpan(bytes), ChannelsOf(channels));
    QVERIFY(again.changed.empty());
    QCOMPARE(NonZero(again.silencedNotes), SilencedNotes{});
    QCOMPARE(bytes, once);
}

// The tests need no application object. The include below brings in the moc output that Q_OBJECT
// requires for a class defined in a .cpp file.
QTEST_APPLESS_MAIN(TestChannelRip)
#include "tst_midi_channelrip.moc"
