// What each channel plays: its notes as the rip counts them, the instrument of
// the program in force at its first note as the tracks play together, and the
// name of that note's track; read through the rip's walk, damage included.

#include <QtTest>
#include <set>

#include "MidiBytes.h"
#include "core/midi/ChannelRip.h"
#include "core/midi/ChannelSummary.h"
#include "core/midi/GeneralMidi.h"
#include "core/midi/MidiFileError.h"
#include "core/midi/SmfReader.h"

using namespace vorlane;
using namespace vorlane::test::midi;

namespace {

// Tracks handed to Smf or Track carry their own end-of-track, so the rows append this themselves
// or leave it out on purpose. Format0 is the exception and adds it.
const QByteArray kEnd = EndOfTrack();

// A track name meta event at delta 0; the name may hold NULs.
QByteArray Name(const QByteArray& name) {
    // The length is the array's size and not a search for a NUL, so "Melody" becomes 00 FF 03 06
    // and its six letters, and padding NULs are counted too.
    return Bytes({0x00, 0xFF, 0x03}) + VarLen(quint32(name.size())) + name;
}

// A note-on at `delta` of `channel` as musicians number it (1 to 16).
QByteArray NoteOn(int delta, int channel, int key = 60, int velocity = 100) {
    // NoteOn(0, 4) gives 00 93 3C 64. The delta is written as a single byte, so it must stay below
    // 128; a larger value would read as the start of a longer number.
    return Bytes({delta, 0x90 | (channel - 1), key, velocity});
}

// A program change at `delta`, with the program as written (0 for program 1).
QByteArray Program(int delta, int channel, int program) {
    // Program(0, 4, 73) gives 00 C3 49, which the expected texts below name Flute. The delta has
    // the same limit as in NoteOn.
    return Bytes({delta, 0xC0 | (channel - 1), program});
}

// A format 0 file of one track.
QByteArray Format0(const QByteArray& events) {
    // The end-of-track is added here, so events passed in must not end with one.
    return Header(0, 1) + Track(events + kEnd);
}

// Each channel that plays notes as a person reads it, in channel order; every
// other channel is checked to be empty through and through.
QStringList Described(const CChannelSummaries& summaries) {
    // A broken rule comes back as a single line of text in place of the channels, so the caller's
    // QCOMPARE fails and shows what was wrong.
    QStringList lines;
    for (std::size_t index = 0; index < summaries.size(); ++index) {
        const SChannelSummary& summary = summaries[index];
        // Every channel has an entry, even without notes, and its number is its index plus 1. The
        // tests below rely on that when they index summaries directly.
        if (summary.channel != int(index) + 1) {
            return {"channel " + QString::number(summary.channel) + " at index " +
                    QString::number(index)};
        }
        if (summary.IsEmpty()) {
            // A channel without notes must not keep an instrument or a track name, even where the
            // file sets a program for it or names its track.
            if (!summary.instrument.empty() || !summary.trackName.empty()) {
                return {"empty channel " + QString::number(summary.channel) + " has a name"};
            }
            continue;
        }
        // Without the marks that isolate the track's name, which no one sees.
        lines << QString::fromStdString(DescribeChannel(summary))
                     .remove(QChar(0x2068))
                     .remove(QChar(0x2069));
    }
    return lines;
}

QStringList DescribedFile(const QByteArray& file) {
    return Described(SummarizeChannels(Span(file)));
}

// The columns for the tests that turn a whole file into channel lines. It has to run before the
// first newRow, and each row must then give a file and its lines in that order.
void AddFilesRows() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("channels");
}

}  // namespace

// The file tests differ mainly in their tables: each pushes a row's bytes through
// SummarizeChannels and compares the lines from Described. The others check the text of a single
// summary, the names of the programs, and real files against the rip.
class TestChannelSummary : public QObject {
    Q_OBJECT

  private slots:
    void FindsTheProgramAtTheFirstNote_data();
    void FindsTheProgramAtTheFirstNote();
    void CountsNotesAsTheRipDoes_data();
    void CountsNotesAsTheRipDoes();
    void NamesTheTrackOfTheFirstNote_data();
    void NamesTheTrackOfTheFirstNote();
    void ReadsDamagedFilesAsFarAsTheWalkReads_data();
    void ReadsDamagedFilesAsFarAsTheWalkReads();
    void RefusesWhatIsNotMidi_data();
    void RefusesWhatIsNotMidi();
    void DescribesAChannelOnOneLine_data();
    void DescribesAChannelOnOneLine();
    void NamesTheGeneralMidiSoundSet();
    void RealFilesAgreeWithTheRip_data();
    void RealFilesAgreeWithTheRip();
};

void TestChannelSummary::FindsTheProgramAtTheFirstNote_data() {
    AddFilesRows();
    // With no program change the channel is on program 0 as written, which is the piano.
    QTest::newRow("no program change: program 1")
        << Format0(NoteOn(0, 4)) << QStringList{"4: Acoustic Grand Piano, 1 note"};
    // The violin, 40, arrives at tick 16, after the note at tick 0. The later note under it still
    // adds to the count but does not rename the channel.
    QTest::newRow("a program change before the first note counts, one after it not")
        << Format0(Program(0, 4, 73) + NoteOn(0, 4) + Program(0x10, 4, 40) + NoteOn(0, 4, 62))
        << QStringList{"4: Flute, 2 notes"};
    // Deltas add up: 40 at tick 0, 73 at tick 16 and the note at tick 32, so 73 is in force by
    // then.
    QTest::newRow("the last of several before the first note")
        << Format0(Program(0, 4, 40) + Program(0x10, 4, 73) + NoteOn(0x10, 4))
        << QStringList{"4: Flute, 1 note"};
    QTest::newRow("another channel's program change does not count")
        << Format0(Program(0, 3, 73) + NoteOn(0, 4))
        << QStringList{"4: Acoustic Grand Piano, 1 note"};
    // The velocity-0 event at tick 0 comes before the flute at tick 16. Were it taken as the first
    // note, the channel would be a piano.
    QTest::newRow("a note-on of velocity 0 is no first note")
        << Format0(NoteOn(0, 4, 60, 0) + Program(0x10, 4, 73) + NoteOn(0, 4))
        << QStringList{"4: Flute, 1 note"};
    QTest::newRow("the last program and channel 16")
        << Format0(Program(0, 16, 127) + NoteOn(0, 16)) << QStringList{"16: Gunshot, 1 note"};
    QTest::newRow("channel 10 is drums whatever its program")
        << Format0(Program(0, 10, 16) + NoteOn(0, 10, 36)) << QStringList{"10: Drums, 1 note"};
    // At equal ticks the tracks are taken in file order, so the first track's program is in force
    // before the second track's note. The next row swaps the two and gets the default program.
    QTest::newRow("format 1: same tick, earlier track: counts")
        << Smf({Program(0, 4, 73) + kEnd, NoteOn(0, 4) + kEnd}) << QStringList{"4: Flute, 1 note"};
    QTest::newRow("format 1: same tick, later track: too late")
        << Smf({NoteOn(0, 4) + kEnd, Program(0, 4, 73) + kEnd})
        << QStringList{"4: Acoustic Grand Piano, 1 note"};
    // The program at tick 16 precedes the note at tick 32 although its track comes later in the
    // file. Reading one track to its end before the next would give the piano.
    QTest::newRow("format 1: earlier tick in a later track counts")
        << Smf({NoteOn(0x20, 4) + kEnd, Program(0x10, 4, 73) + kEnd})
        << QStringList{"4: Flute, 1 note"};
    // The first track's violin comes before its own note but after the second
    // track's earlier note, which is the channel's first.
    QTest::newRow("format 1: a later track's earlier note takes the program before it")
        << Smf({Program(0x10, 4, 40) + NoteOn(0x10, 4) + kEnd,
                Program(0, 4, 73) + NoteOn(0x08, 4) + kEnd})
        << QStringList{"4: Flute, 2 notes"};
    QTest::newRow("format 2 tracks play together as format 1's")
        << Header(2, 2) + Track(Program(0, 4, 73) + kEnd) + Track(NoteOn(0x10, 4) + kEnd)
        << QStringList{"4: Flute, 1 note"};
    // All but the last note are at tick 0, so the order in the track decides. Channel 1 has the
    // violin at its first note, and the change to program 0 comes after it.
    QTest::newRow("format 0, one track of several channels, each its own program")
        << Format0(Program(0, 1, 40) + Program(0, 2, 73) + NoteOn(0, 2) + NoteOn(0, 1) +
                   Program(0, 1, 0) + NoteOn(0x10, 1))
        << QStringList{"1: Violin, 2 notes", "2: Flute, 1 note"};
}

void TestChannelSummary::FindsTheProgramAtTheFirstNote() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, channels);
    QCOMPARE(DescribedFile(file), channels);
}

void TestChannelSummary::CountsNotesAsTheRipDoes_data() {
    AddFilesRows();
    // The two added events are a delta-time, a key and a velocity with no status, so they are
    // note-ons of channel 1 by the status before them.
    QTest::newRow("running status notes count")
        << Format0(NoteOn(0, 1) + Bytes({0x00, 62, 100, 0x00, 64, 100}))
        << QStringList{"1: Acoustic Grand Piano, 3 notes"};
    QTest::newRow("running status across a meta and a sysex event")
        << Format0(NoteOn(0, 1) + Bytes({0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 62, 100, 0x00, 0xF0,
                                         0x01, 0xF7, 0x00, 64, 100}))
        << QStringList{"1: Acoustic Grand Piano, 3 notes"};
    // Channel 5 has only a velocity-0 note-on and stays empty. On channel 6, 0x85 is a note-off
    // and the last event is a velocity-0 note-on under running status, which leaves one note.
    QTest::newRow("note-ons of velocity 0 and note-offs are no notes")
        << Format0(NoteOn(0, 5, 60, 0) + Bytes({0x00, 0x85, 60, 64}) + NoteOn(0, 6) +
                   Bytes({0x10, 60, 0}))
        << QStringList{"6: Acoustic Grand Piano, 1 note"};
    // The first 0x93 is inside a text of 3 bytes. The second opens a delta-time of 19 * 128 = 2432
    // ticks, and the status behind it is 0xB3, a controller.
    QTest::newRow("0x9n bytes in data, delta-times and texts are no notes")
        << Format0(Bytes({0x00, 0xFF, 0x01, 0x03, 0x93, 0x3C, 0x64, 0x93, 0x00, 0xB3, 0x07, 0x64}))
        << QStringList{};
    QTest::newRow("the notes of a channel in several tracks add up")
        << Smf({NoteOn(0, 3) + kEnd, NoteOn(0, 3) + NoteOn(0, 3, 62) + kEnd, NoteOn(0, 2) + kEnd})
        << QStringList{"2: Acoustic Grand Piano, 1 note", "3: Acoustic Grand Piano, 3 notes"};
    // A file without tracks is still a MIDI file: it gives sixteen empty channels and no
    // exception.
    QTest::newRow("a header alone: every channel empty") << Header(1, 0) << QStringList{};
}

void TestChannelSummary::CountsNotesAsTheRipDoes() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, channels);
    QCOMPARE(DescribedFile(file), channels);

    // The rip of every channel silences exactly the notes counted, and leaves
    // every channel empty.
    QByteArray ripped = file;
    // set() without an argument selects every channel. The rip works on a copy, because the
    // summary has to be read from the file as it was.
    const CRipResult rip = RipChannels(MutableSpan(ripped), CChannelSet().set());
    const CChannelSummaries summaries = SummarizeChannels(Span(file));
    for (std::size_t index = 0; index < summaries.size(); ++index) {
        // Both results are indexed from 0 for channel 1, so equal indexes are the same channel.
        QCOMPARE(summaries[index].notes, rip.silencedNotes[index]);
    }
    QCOMPARE(DescribedFile(ripped), QStringList{});
}

void TestChannelSummary::NamesTheTrackOfTheFirstNote_data() {
    AddFilesRows();
    QTest::newRow("a named track") << Format0(Name("Melody") + NoteOn(0, 4))
                                   << QStringList{"4: Acoustic Grand Piano, 1 note, Melody"};
    // A name belongs to its own track. "Song" is in a track without notes and must not pass to the
    // unnamed track that plays.
    QTest::newRow("an unnamed track behind a named one without notes")
        << Smf({Name("Song") + kEnd, NoteOn(0, 4) + kEnd})
        << QStringList{"4: Acoustic Grand Piano, 1 note"};
    QTest::newRow("format 0: the one track's name for every channel")
        << Format0(Name("Song") + NoteOn(0, 1) + NoteOn(0, 10, 36))
        << QStringList{"1: Acoustic Grand Piano, 1 note, Song", "10: Drums, 1 note, Song"};
    // Both notes count, but the name comes from the track whose note is at tick 16, not from the
    // earlier track with its note at tick 32.
    QTest::newRow("in several tracks: the track of the earliest note")
        << Smf({Name("Piano") + NoteOn(0x20, 1) + kEnd, Name("Melody") + NoteOn(0x10, 1) + kEnd})
        << QStringList{"1: Acoustic Grand Piano, 2 notes, Melody"};
    QTest::newRow("in several tracks at the same tick: the earlier track")
        << Smf({Name("Left") + NoteOn(0x10, 1) + kEnd, Name("Right") + NoteOn(0x10, 1) + kEnd})
        << QStringList{"1: Acoustic Grand Piano, 2 notes, Left"};
    // A track's name may stand behind its notes, so it cannot be settled at the moment the first
    // note is met.
    QTest::newRow("a name after the notes still names the track")
        << Format0(NoteOn(0, 1) + Name("Late"))
        << QStringList{"1: Acoustic Grand Piano, 1 note, Late"};
    QTest::newRow("the first name of a track")
        << Format0(Name("One") + Name("Two") + NoteOn(0, 1))
        << QStringList{"1: Acoustic Grand Piano, 1 note, One"};
    // The lengths 3 and 9 keep the NULs in the arrays. The first name is nothing but padding and
    // is passed over, so the second becomes the track's first real name and is trimmed to "Lead
    // 1".
    QTest::newRow("padding of spaces and NULs goes, a name of padding alone is none")
        << Format0(Name(QByteArray("  \0", 3)) + Name(QByteArray(" Lead 1\0\0", 9)) + NoteOn(0, 1))
        << QStringList{"1: Acoustic Grand Piano, 1 note, Lead 1"};
    // Only meta type 0x03 is a track name. These are types 0x01 and 0x04, both well formed and
    // both before the note.
    QTest::newRow("a name of another kind of text is none")
        << Format0(Bytes({0x00, 0xFF, 0x01, 0x04, 'T', 'e', 'x', 't', 0x00, 0xFF, 0x04, 0x05, 'V',
                          'o', 'i', 'c', 'e'}) +
                   NoteOn(0, 1))
        << QStringList{"1: Acoustic Grand Piano, 1 note"};
}

void TestChannelSummary::NamesTheTrackOfTheFirstNote() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, channels);
    QCOMPARE(DescribedFile(file), channels);
}

// Where a file is damaged, the summary reads what the rip's walk reads, and
// never throws once the file starts with its header mark.
void TestChannelSummary::ReadsDamagedFilesAsFarAsTheWalkReads_data() {
    AddFilesRows();
    const QString piano1 = "1: Acoustic Grand Piano, 1 note";
    // The cut event adds no note, while the complete one before it counts. The next track is found
    // by the chunk's length and keeps its name.
    QTest::newRow("track cut mid-event: read up to the cut, the next track whole")
        << Header(1, 2) + Chunk("MTrk", NoteOn(0, 1) + Bytes({0x00, 0x90})) +
               Track(Name("Two") + NoteOn(0, 2) + kEnd)
        << QStringList{piano1, "2: Acoustic Grand Piano, 1 note, Two"};
    // The chunk claims 100 bytes but 7 follow: one whole note, and one without its velocity that
    // is not counted.
    QTest::newRow("track cut by the end of the file")
        << Header(1, 1) + Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 100}) + NoteOn(0, 1) +
               Bytes({0x00, 0x90, 0x3C})
        << QStringList{piano1};
    // The name claims 5 bytes and has 2. The half name is dropped, and the note read before it is
    // kept.
    QTest::newRow("track cut in its name: no name")
        << Smf({NoteOn(0, 1) + Bytes({0x00, 0xFF, 0x03, 0x05, 'M', 'e'})}) << QStringList{piano1};
    QTest::newRow("5-byte number stops the track")
        << Smf({NoteOn(0, 1) + Bytes({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x64})})
        << QStringList{piano1};
    // The first track stops at its opening data byte, so channel 3's note behind it is not read.
    // The second track is not affected.
    QTest::newRow("data byte with no status stops its track only")
        << Smf({Bytes({0x00, 0x3C, 0x64}) + NoteOn(0, 3), NoteOn(0, 1) + kEnd})
        << QStringList{piano1};
    // If 0x90 carried over, channel 1 would have two notes and channel 2 would appear. Instead the
    // second track stops at its first data byte.
    QTest::newRow("running status does not carry into the next track")
        << Smf({NoteOn(0, 1) + kEnd, Bytes({0x00, 0x3C, 0x40}) + NoteOn(0, 2) + kEnd})
        << QStringList{piano1};
    // 0xF1 has one data byte and 0xF8 none. The last event relies on channel 1's status from
    // before the 0xF8 and is the second note.
    QTest::newRow("system messages passed over, running status kept across them")
        << Format0(Bytes({0x00, 0xF1, 0x01}) + NoteOn(0, 1) + Bytes({0x00, 0xF8, 0x00, 0x3E, 0x64}))
        << QStringList{"1: Acoustic Grand Piano, 2 notes"};
    QTest::newRow("bytes after end-of-track are not read")
        << Smf({kEnd + NoteOn(0, 1)}) << QStringList{};
    QTest::newRow("chunk of another kind passed over")
        << Header(1, 1) + Chunk("XUNK", NoteOn(0, 2)) + Track(NoteOn(0, 1) + kEnd)
        << QStringList{piano1};
    QTest::newRow("bytes that are no chunk end the walk")
        << Header(1, 2) + Track(NoteOn(0, 1) + kEnd) + Bytes({0x11, 0x00, 0x00, 0xFF, 0, 0, 0, 0}) +
               Track(NoteOn(0, 2) + kEnd)
        << QStringList{piano1};
    // The header announces 6 bytes of content and has 2. The mark alone is enough to pass as MIDI,
    // so the result is empty channels and not an exception.
    QTest::newRow("a header that is cut off, then nothing")
        << Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}) << QStringList{};
}

void TestChannelSummary::ReadsDamagedFilesAsFarAsTheWalkReads() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, channels);
    QCOMPARE(DescribedFile(file), channels);
}

void TestChannelSummary::RefusesWhatIsNotMidi_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("gist");
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("3 bytes of a header") << QByteArray("MTh") << "not a MIDI file";
    // As the literal holds NULs, its length of 12 has to be given, or the array would end after
    // "RIFF".
    QTest::newRow("a RIFF file") << QByteArray("RIFF\0\0\0\4RMID", 12) << "not a MIDI file";
    QTest::newRow("a track without a header") << Track(NoteOn(0, 1)) << "not a MIDI file";
}

void TestChannelSummary::RefusesWhatIsNotMidi() {
    QFETCH(QByteArray, file);
    QFETCH(QString, gist);
    try {
        SummarizeChannels(Span(file));
        // Reached only when the summary came back without an exception.
        QFAIL("no CMidiFileError");
    } catch (const CMidiFileError& error) {
        QVERIFY2(QString(error.what()).contains(gist), error.what());
    }
}

void TestChannelSummary::DescribesAChannelOnOneLine_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("notes");
    QTest::addColumn<QByteArray>("trackName");
    QTest::addColumn<QByteArray>("text");
    // The track's name stands between FSI (U+2068) and PDI (U+2069).
    const auto isolated = [](const QByteArray& name) {
        // The marks are spelled out as UTF-8 bytes, so an expected text is compared with exactly
        // what DescribeChannel puts out.
        return QByteArray("\xE2\x81\xA8") + name + QByteArray("\xE2\x81\xA9");
    };
    const QByteArray fourFlutes = "4: Flute, 312 notes, ";
    QTest::newRow("empty") << 5 << 0 << QByteArray() << QByteArray("5: empty");
    QTest::newRow("one note, no track name")
        << 4 << 1 << QByteArray() << QByteArray("4: Flute, 1 note");
    QTest::newRow("notes and a track name")
        << 4 << 312 << QByteArray("Melody") << fourFlutes + isolated("Melody");
    // Each control character becomes one space, with no merging: the newline, 0x7F and 0x1B give
    // three in a row. The "[31m" behind the escape is plain text and stays.
    QTest::newRow("control characters become spaces")
        << 16 << 2 << QByteArray("Lead\tvoice\n\x7F\x1B[31m")
        << QByteArray("16: Flute, 2 notes, ") + isolated("Lead voice   [31m");
    QTest::newRow("UTF-8 stays UTF-8") << 4 << 312 << QByteArray("Sp\xC3\xA5r 1 \xE6\xAD\x8C")
                                       << fourFlutes + isolated("Sp\xC3\xA5r 1 \xE6\xAD\x8C");
    // In UTF-8, 0xE5 would need continuation bytes, and the "r" behind it is none, so the name is
    // read as Windows-1252. There 0xE5 is U+00E5, which is C3 A5 in the output.
    QTest::newRow("Latin-1 is read as Windows-1252")
        << 4 << 312 << QByteArray("Sp\xE5r 1") << fourFlutes + isolated("Sp\xC3\xA5r 1");
    // The literals are split before the "a" because it is a hex digit: written together, "\x93a"
    // would be one escape.
    QTest::newRow("Windows-1252's own letters")
        << 4 << 312
        << QByteArray(
               "\x80 \x9Cuvre \x93"
               "a\x94")
        << fourFlutes + isolated(
                            "\xE2\x82\xAC \xC5\x93uvre \xE2\x80\x9C"
                            "a\xE2\x80\x9D");
    // C3 A9 would be a single letter in UTF-8, but the lone 0xE9 rules that out for the whole
    // name. The pair is then read as two letters, C3 83 and C2 A9 in the output.
    QTest::newRow("one byte that is no UTF-8 makes the whole Windows-1252")
        << 4 << 312 << QByteArray("\xE9t\xC3\xA9")
        << fourFlutes + isolated("\xC3\xA9t\xC3\x83\xC2\xA9");
    // C2 85 is valid UTF-8 for the control character U+0085, so the two bytes become one space and
    // not two.
    QTest::newRow("C1 controls, in UTF-8 or unassigned in Windows-1252, become spaces")
        << 4 << 312
        << QByteArray(
               "a\xC2\x85"
               "b")
        << fourFlutes + isolated("a b");
    // 0xE9 at the end makes this Windows-1252, where 0x81 has no letter and becomes a space.
    QTest::newRow("unassigned in Windows-1252")
        << 4 << 312 << QByteArray("a\x81\xE9") << fourFlutes + isolated("a \xC3\xA9");
    QTest::newRow("a right-to-left override stays inside the isolation")
        << 4 << 312
        << QByteArray(
               "abc\xE2\x80\xAE"
               "def")
        << fourFlutes + isolated(
                            "abc\xE2\x80\xAE"
                            "def");
    // U+2069 and U+2066 are removed, while the override U+202E between them is kept. Left in,
    // U+2069 would close the isolation after the "a", and the override would act on the text
    // around the name.
    QTest::newRow("the name's own isolate marks go: a stray PDI would end it early")
        << 4 << 312
        << QByteArray(
               "a\xE2\x81\xA9\xE2\x80\xAE"
               "b\xE2\x81\xA6"
               "c")
        << fourFlutes + isolated(
                            "a\xE2\x80\xAE"
                            "bc");
}

void TestChannelSummary::DescribesAChannelOnOneLine() {
    QFETCH(int, channel);
    QFETCH(int, notes);
    QFETCH(QByteArray, trackName);
    QFETCH(QByteArray, text);
    SChannelSummary summary;
    summary.channel = channel;
    summary.notes = std::size_t(notes);
    // A channel without notes has no instrument, as SummarizeChannels leaves it, so the "empty"
    // row tests a summary that can really occur.
    summary.instrument = notes > 0 ? "Flute" : "";
    // The bytes go in as they are, valid UTF-8 or not, because deciding how to read them is part
    // of what DescribeChannel is tested for.
    summary.trackName = trackName.toStdString();
    QCOMPARE(QByteArray::fromStdString(DescribeChannel(summary)), text);
}

// The first of a few families, against the General MIDI sound set: a name
// left out or doubled would shift every one after it.
void TestChannelSummary::NamesTheGeneralMidiSoundSet() {
    const auto name = [](int program) {
        // Programs are numbered from 0 as written in the file. The view's size is passed on, so
        // the name need not end in a NUL.
        const std::string_view text = GeneralMidiProgramName(std::uint8_t(program));
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    };
    QCOMPARE(name(0), "Acoustic Grand Piano");
    QCOMPARE(name(8), "Celesta");
    QCOMPARE(name(40), "Violin");
    QCOMPARE(name(73), "Flute");
    QCOMPARE(name(80), "Lead 1 (square)");
    QCOMPARE(name(104), "Sitar");
    QCOMPARE(name(127), "Gunshot");
    // A set keeps equal names once, so 128 entries mean that no two programs share a name. One
    // program without a name would still pass that count, hence the check for an empty name after
    // it.
    std::set<std::string_view> names;
    for (int program = 0; program < 128; ++program) {
        names.insert(GeneralMidiProgramName(std::uint8_t(program)));
    }
    QCOMPARE(names.size(), std::size_t{128});
    QVERIFY(!names.contains(""));
}

void TestChannelSummary::RealFilesAgreeWithTheRip_data() {
    QTest::addColumn<QString>("path");
    const QStringList paths = SharedMidiFiles();
    if (paths.isEmpty()) {
        QSKIP("the shared MIDI folder (VORLANE_SHARED_MIDI) is missing or empty");
    }
    for (const QString& path : paths) {
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }
}

// The summary throws where the rip does, counts the notes the rip of each
// channel silences, and, read again after a rip, shows the ripped channel
// empty and the others as they were.
void TestChannelSummary::RealFilesAgreeWithTheRip() {
    QFETCH(QString, path);
    QFile in(path);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.errorString()));
    const QByteArray file = in.readAll();
    // For a file without the mark the test ends with the exception, since there is no summary to
    // compare.
    if (!smf::HasMidiHeaderMark(Span(file))) {
        QVERIFY_THROWS_EXCEPTION(CMidiFileError, SummarizeChannels(Span(file)));
        return;
    }
    const CChannelSummaries before = SummarizeChannels(Span(file));
    QByteArray everyChannel = file;
    const CRipResult rip = RipChannels(MutableSpan(everyChannel), CChannelSet().set());
    std::size_t busiest = 0;
    for (std::size_t index = 0; index < before.size(); ++index) {
        QCOMPARE(before[index].notes, rip.silencedNotes[index]);
        // Instrument and notes go together: a channel with notes has an instrument, if only the
        // default, and one without has none.
        QCOMPARE(before[index].instrument.empty(), before[index].IsEmpty());
        // The comparison is strict, so the lowest channel wins a tie. In a file without notes this
        // stays at 0, and the checks below still hold because channel 1 is empty before and after.
        busiest = before[index].notes > before[busiest].notes ? index : busiest;
    }
    // Described gives one line for each channel with notes, and on its way checks channel numbers
    // and leftover names.
    QCOMPARE(Described(before).size(),
             qsizetype(std::count_if(before.begin(), before.end(),
                                     [](const auto& summary) { return !summary.IsEmpty(); })));

    QByteArray oneChannel = file;
    // Ripping a single channel shows what the rip of all channels cannot: that the others keep
    // their notes. The busiest one is taken so that the rip has something to silence wherever the
    // file has notes.
    RipChannels(MutableSpan(oneChannel), CChannelSet().set(busiest));
    const CChannelSummaries after = SummarizeChannels(Span(oneChannel));
    for (std::size_t index = 0; index < after.size(); ++index) {
        if (index == busiest) {
            QVERIFY(after[index].IsEmpty());
        } else {
            // The text holds the channel's number, note count, instrument and track name, so one
            // comparison covers them all.
            QCOMPARE(DescribeChannel(after[index]), DescribeChannel(before[index]));
        }
    }
}

// As in the rip's test, no application object is created, and the moc include has to follow the
// class.
QTEST_APPLESS_MAIN(TestChannelSummary)
#include "tst_midi_channelsummary.moc"
