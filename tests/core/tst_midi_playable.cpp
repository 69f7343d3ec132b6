// The check before playing: only a file that holds nothing to play, or no way
// to time it, is refused, with a message; whatever else the file holds plays,
// in a copy mended where FluidSynth 2.3.1 would trip or the file is damaged.

#include <QtTest>
#include <map>

#include "MidiBytes.h"
#include "core/midi/MidiFileError.h"
#include "core/midi/PlayableMidi.h"

using namespace vorlane;
using namespace vorlane::test::midi;

namespace {

// The message of the CMidiFileError thrown, or "" when the file is prepared.
QString RefusalOf(const QByteArray& file) {
    // An empty result stands for success, so a refusal with an empty message would look like a
    // prepared file. Exceptions of other types are not caught here.
    try {
        PreparePlayableMidi(Span(file));
        return {};
    } catch (const CMidiFileError& error) {
        return QString::fromUtf8(error.what());
    }
}

// A mended copy needs no more mending.
void VerifyCopyIsFinal(const CPlayableMidi& midi) {
    // The copy is fed back in and has to come out byte for byte the same, with the same length in
    // ticks and milliseconds. A mend whose result would itself be mended on the next pass fails
    // here.
    const QByteArray copy = FromVector(midi.bytes);
    const CPlayableMidi again = PreparePlayableMidi(Span(copy));
    // Spaced hex makes a mismatch readable in the log. QCOMPARE returns from this helper only; the
    // calling test goes on with its next statement.
    QCOMPARE(FromVector(again.bytes).toHex(' '), copy.toHex(' '));
    QCOMPARE(again.totalTicks, midi.totalTicks);
    QCOMPARE(again.lengthMs, midi.lengthMs);
}

// The copy of the current row's file is its "mended" bytes, and final.
void VerifyMended() {
    // QFETCH reads the row being run, so this helper serves tests whose _data function declares
    // QByteArray columns named exactly "file" and "mended".
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, mended);

    const CPlayableMidi midi = PreparePlayableMidi(Span(file));
    // A mismatch returns here, so the second pass does not run on bytes already known to be wrong.
    QCOMPARE(FromVector(midi.bytes).toHex(' '), mended.toHex(' '));
    VerifyCopyIsFinal(midi);
}

// The delta-time 0x83 0x60 is 3 * 128 + 96 = 480. No end-of-track is included, so rows append kEnd
// where they want one.
const QByteArray kNote =
    Bytes({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00});  // 480 ticks
const QByteArray kEnd = EndOfTrack();

// A track of one note on `channel` (0 to 15, as in the status byte) at `tick`,
// ended 10 ticks later under running status.
QByteArray NoteTrack(int channel, quint32 tick) {
    // The release is a note-on of velocity 0 with no status byte of its own. A channel above 15
    // would spill into the bits that hold the message type.
    return Track(VarLen(tick) + Bytes({0x90 | channel, 0x3C, 0x40, 0x0A, 0x3C, 0x00}) + kEnd);
}

}  // namespace

// Qt Test runs the private slots as tests and pairs a slot with its _data function by name alone.
// Renaming one of a pair without the other leaves the test without its rows.
class TestPlayableMidi : public QObject {
    Q_OBJECT

  private slots:
    void RefusesWhatHoldsNothingToPlay_data();
    void RefusesWhatHoldsNothingToPlay();
    void CopiesWhatTheFormatAllows_data();
    void CopiesWhatTheFormatAllows();
    void PlaysEveryTrackChunk_data();
    void PlaysEveryTrackChunk();
    void PlaysDamagedTracksUpToTheirBreak_data();
    void PlaysDamagedTracksUpToTheirBreak();
    void LeavesOutWhatFluidSynthTripsOn_data();
    void LeavesOutWhatFluidSynthTripsOn();
    void MergesTracksPastFluidSynthsLimit();
    void TotalTicksCountWhatFluidSynthKeeps_data();
    void TotalTicksCountWhatFluidSynthKeeps();
    void RealFilesArePreparedOrRefused_data();
    void RealFilesArePreparedOrRefused();
};

void TestPlayableMidi::RefusesWhatHoldsNothingToPlay_data() {
    QTest::addColumn<QByteArray>("file");
    // Only a part of the message is given, so the wording around it may change, but numbers quoted
    // in it must match.
    QTest::addColumn<QString>("gist");

    QTest::newRow("empty") << QByteArray() << "the file is empty";
    // The length is passed because the literal holds zero bytes, at which a plain C string would
    // end: 4 + 4 + 4 = 12.
    QTest::newRow("not MIDI") << QByteArray("RIFF\0\0\0\4RMID", 12)
                              << "this is not a MIDI file: it does not start with an MThd header";
    // The id, the length field and the format make 4 + 4 + 2 = 10 bytes, the count the message has
    // to name.
    QTest::newRow("header cut off") << Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1})
                                    << "the MThd header is cut off: the file has only 10 bytes";
    // Format and track count fill the 4 bytes, which leaves no division to time the file by.
    QTest::newRow("header shorter than 6 bytes")
        << Chunk("MThd", U16(1) + U16(1)) + Track(kEnd) << "announces 4 bytes; it needs 6";
    QTest::newRow("format 3") << Header(3, 1) + Track(kEnd) << "format 3";
    QTest::newRow("division 0") << Header(1, 1, 0) + Track(kEnd) << "0 ticks per quarter note";
    // The high byte 0xE7 is -25 as a signed byte, which means 25 frames a second; the low byte
    // gives the ticks per frame, here 0, so no tick would have a length.
    QTest::newRow("SMPTE timing with 0 ticks per frame")
        << Header(1, 1, 0xE700) + Track(kEnd) << "SMPTE timing with 0 ticks per frame";
    QTest::newRow("header alone") << Header(2, 0)
                                  << "the file holds no track (no MTrk chunk; the header "
                                     "announces 0): there is nothing to play";
    QTest::newRow("tracks announced, none there") << Header(1, 3) << "announces 3";
    QTest::newRow("chunks of other kinds only")
        << Header(1, 1) + Chunk("XFIH", "abc") << "holds no track";
    // Read as a chunk head, these 8 bytes would announce a length of 0 and the track right behind
    // them would be found. The refusal shows that bytes which cannot be a chunk id stop the
    // search.
    QTest::newRow("a track behind bytes that are no chunk")
        << Header(1, 1) + Bytes({0x00, 0x90, 0x3C, 0x64, 0, 0, 0, 0}) + Track(kNote)
        << "holds no track";
}

void TestPlayableMidi::RefusesWhatHoldsNothingToPlay() {
    QFETCH(QByteArray, file);
    QFETCH(QString, gist);

    const QString refusal = RefusalOf(file);
    // A file prepared by mistake gives "", which contains none of the gists, so it fails here as
    // well.
    QVERIFY2(refusal.contains(gist), qPrintable("refusal: \"" + refusal + "\""));
}

void TestPlayableMidi::CopiesWhatTheFormatAllows_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("mended");

    const QByteArray plain = Tempo(0, 600000) + kNote + kEnd;
    QTest::newRow("a file needing nothing is copied as it is")
        << Smf({plain, kNote + kEnd}) << Smf({plain, kNote + kEnd});
    // 0x80 0x80 0x80 0x00 is a 0 written in 4 bytes. Encoding it anew would shrink it to one byte,
    // so the row holds the copy to the original bytes where nothing is mended.
    QTest::newRow("padded delta-times kept")
        << Smf({Bytes({0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x64}) + kEnd})
        << Smf({Bytes({0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x64}) + kEnd});
    // The second track has no end-of-track and gets none in the copy: its absence is not something
    // to mend.
    QTest::newRow("chunks of other kinds before, between and after tracks dropped")
        << Header(1, 2) + Chunk("Junk", "abc") + Track(plain) + Chunk("XFIH", "x") + Track(kNote) +
               Chunk("Junk", "")
        << Smf({plain, kNote});
    // The header announces 8 bytes, and the track is found only if the reader skips by that length
    // rather than by a fixed 6.
    QTest::newRow("longer header cut to 6 bytes")
        << Chunk("MThd", U16(1) + U16(1) + U16(96) + "xy") + Track(plain) << Smf({plain});
    // The note-off after the text relies on the 0x90 before it, so the copy spells that status
    // out. The next event, 0x10 0x3E 0x00, follows a channel message directly and stays in running
    // status.
    QTest::newRow("running status after a meta gets its status byte")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x10, 0x3C, 0x00, 0x10,
                       0x3E, 0x00}) +
                kEnd})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x10, 0x90, 0x3C, 0x00,
                       0x10, 0x3E, 0x00}) +
                kEnd});
    // A program change has one data byte, so 0x06 alone is a whole event; the status put before it
    // is 0xC0, the last channel status, not the sysex one.
    QTest::newRow("running status after a sysex gets its status byte")
        << Smf({Bytes({0x00, 0xC0, 0x05, 0x00, 0xF0, 0x02, 0x01, 0xF7, 0x10, 0x06}) + kEnd})
        << Smf({Bytes({0x00, 0xC0, 0x05, 0x00, 0xF0, 0x02, 0x01, 0xF7, 0x10, 0xC0, 0x06}) + kEnd});
    // A track with no note left is still a track, so the file is prepared and not refused.
    QTest::newRow("bytes after end-of-track left out")
        << Smf({kEnd + Bytes({0x00, 0x90, 0x3C, 0x64})}) << Smf({kEnd});

    // SMPTE time: ticks per quarter note at one tempo, set at the start.
    QTest::newRow("SMPTE 25 frames of 40 ticks: 1000 ticks a quarter of 1 s, tempi dropped")
        << Header(1, 2, 0xE728) + Track(Tempo(0, 400000) + kNote + kEnd) + Track(plain)
        << Header(1, 2, 1000) + Track(Tempo(0, 1000000) + kNote + kEnd) + Track(kNote + kEnd);
    // 0xE3 is -29, the mark of 30000/1001 frames a second. At 4 ticks a frame, 120 ticks are 30
    // frames, or 1.001 s, hence the tempo of 1001000 microseconds put at the start of the track.
    QTest::newRow("SMPTE 29.97 frames of 4 ticks: 120 ticks a quarter of 1.001 s")
        << Header(0, 1, 0xE304) + Track(kNote + kEnd)
        << Header(0, 1, 120) + Track(Tempo(0, 1001000) + kNote + kEnd);
}

void TestPlayableMidi::CopiesWhatTheFormatAllows() {
    VerifyMended();
}

// Every track chunk found plays, however many the header announces.
void TestPlayableMidi::PlaysEveryTrackChunk_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("mended");

    const QByteArray plain = Tempo(0, 600000) + kNote + kEnd;
    // The count in the copy's header is that of the tracks written, so 1 becomes 2 here, and 3
    // becomes 2 two rows below.
    QTest::newRow("fewer tracks announced than the file holds")
        << Header(1, 1) + Track(plain) + Track(kNote) << Smf({plain, kNote});
    QTest::newRow("no tracks announced") << Header(1, 0) + Track(plain) << Smf({plain});
    QTest::newRow("more tracks announced than the file holds")
        << Header(1, 3) + Track(plain) + Track(kNote) << Smf({plain, kNote});
    QTest::newRow("format 0 of two tracks stays format 0")
        << Header(0, 1) + Track(plain) + Track(kNote) << Header(0, 2) + Track(plain) + Track(kNote);
    // What follows the first track is bare events without an MTrk head. They are not taken for a
    // track, and the count drops from 2 to 1.
    QTest::newRow("bytes that are no chunk end the file")
        << Header(1, 2) + Track(plain) + Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})
        << Smf({plain});
    // The chunk announces 0x100 = 256 bytes, but only the 17 of the track behind it follow. That
    // track counts as the chunk's contents, so it is not searched for.
    QTest::newRow("a chunk of another kind running past the end")
        << Header(1, 2) + Track(plain) + Bytes({'X', 'U', 'N', 'K', 0, 0, 1, 0}) + Track(kNote)
        << Smf({plain});
}

void TestPlayableMidi::PlaysEveryTrackChunk() {
    VerifyMended();
}

// A damaged track plays up to its last whole event.
void TestPlayableMidi::PlaysDamagedTracksUpToTheirBreak_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("mended");

    const QByteArray plain = Tempo(0, 600000) + kNote + kEnd;
    // A note-on that lacks its velocity byte, the shortest way to end a track inside an event.
    const QByteArray cutNote = Bytes({0x00, 0x90, 0x3E});
    // The chunk announces 100 bytes and 12 follow. The 9 of kNote are whole events and stay, under
    // a length corrected to 9. Unlike a chunk of another kind, a track running past the end is
    // still used.
    QTest::newRow("track cut by the end of the file")
        << Header(1, 1) + Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 100}) + kNote + cutNote
        << Smf({kNote});
    // The chunk length is right here, so the break stays inside the first track and the second is
    // read from its proper start.
    QTest::newRow("track cut by its chunk in the middle of an event, the next one whole")
        << Header(1, 2) + Track(kNote + cutNote) + Track(plain) << Smf({kNote, plain});
    // The top bit of 0x83 says that another byte of the number follows, and none does.
    QTest::newRow("track cut in a delta-time") << Smf({kNote + Bytes({0x83})}) << Smf({kNote});
    QTest::newRow("track cut in a meta event's data")
        << Smf({kNote + Bytes({0x00, 0xFF, 0x01, 0x05, 'a'})}) << Smf({kNote});
    // The format allows 4 bytes for a number. Although this one would come to 0, the track breaks
    // there, and the note and end-of-track behind it are lost too.
    QTest::newRow("5-byte number")
        << Smf({kNote + Bytes({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x64}) + kEnd})
        << Smf({kNote});
    // The break comes at the first event, so the valid note behind it goes as well. The track is
    // kept as an empty chunk, which leaves the next one in its place as the second.
    QTest::newRow("data byte with no status: an empty track, the next one whole")
        << Smf({Bytes({0x00, 0x3C, 0x64}) + kNote + kEnd, plain}) << Smf({QByteArray(), plain});
    // The status of a meta event does not serve as running status, so 0x3C has nothing to belong
    // to. The empty text before it is whole and stays.
    QTest::newRow("data byte after a meta with no channel status before")
        << Smf({Bytes({0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x64})})
        << Smf({Bytes({0x00, 0xFF, 0x01, 0x00})});
}

void TestPlayableMidi::PlaysDamagedTracksUpToTheirBreak() {
    VerifyMended();
}

// Events that make FluidSynth refuse a file, or misplay it, and mean nothing
// to it are left out, their delta-times carried to the next event.
void TestPlayableMidi::LeavesOutWhatFluidSynthTripsOn_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("mended");

    // The delta-times add up to 0x10 + 0x70 = 128, which no longer fits in 7 bits and is written
    // as 0x81 0x00. Without the carry the note would end 16 ticks early.
    QTest::newRow("escape event dropped, its delta-time carried")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x10, 0xF7, 0x01, 0xF8, 0x70, 0x80, 0x3C, 0x00}) +
                kEnd})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x81, 0x00, 0x80, 0x3C, 0x00}) + kEnd});
    // With the escape gone, the two note events are neighbours in the copy, so the second can lean
    // on the first one's status: 0x10 + 0x20 = 0x30.
    QTest::newRow("escape event dropped, running status across it needs no status byte")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x10, 0xF7, 0x01, 0xF8, 0x20, 0x3C, 0x00}) + kEnd})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x30, 0x3C, 0x00}) + kEnd});
    // A time signature has 4 data bytes in the format. The dropped event stood at delta-time 0, so
    // 0x60 is unchanged.
    QTest::newRow("2-byte time signature dropped")
        << Smf({Bytes({0x00, 0xFF, 0x58, 0x02, 0x04, 0x02, 0x60, 0x90, 0x30, 0x40}) + kEnd})
        << Smf({Bytes({0x60, 0x90, 0x30, 0x40}) + kEnd});
    // The messages carry different amounts of data: one byte for 0xF1 and 0xF3, two for 0xF2, none
    // for 0xF6, 0xF8 and 0xFE. A wrong count would make the reader take data for the next
    // delta-time.
    QTest::newRow("system messages skipped, running status kept across them")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x10, 0xF8, 0x10, 0x3C, 0x00,
                       0x00, 0xF1, 0x01, 0x00, 0xF2, 0x01, 0x02, 0x00, 0xF3,
                       0x05, 0x00, 0xF6, 0x00, 0xFE, 0x10, 0x3E, 0x64}) +
                kEnd})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x20, 0x3C, 0x00, 0x10, 0x3E, 0x64}) + kEnd});
    // The 0x90 standing where the velocity belongs is consumed with the dropped message; the 0x00
    // after it is then the next delta-time. Taken as a delta-time itself, 0x90 0x00 would be 2048
    // ticks.
    QTest::newRow("channel message missing a byte dropped")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x90, 0x00, 0x3E, 0x40}) + kEnd})
        << Smf({Bytes({0x00, 0x90, 0x3E, 0x40}) + kEnd});
    // The status is written out even though the last event kept was a 0x90 too: a dropped channel
    // message ends running status in the copy, while a dropped escape or system message does not.
    QTest::newRow("running status after a left-out message gets its status byte")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x3E, 0x90, 0x00, 0x40, 0x64}) + kEnd})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x40, 0x64}) + kEnd});
    QTest::newRow("tempo of 2 bytes dropped")
        << Smf({Bytes({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}) + kNote + kEnd}) << Smf({kNote + kEnd});
    // A quarter note of 0 microseconds would give the ticks after it no duration.
    QTest::newRow("tempo of 0 dropped") << Smf({Tempo(0, 0) + kNote + kEnd}) << Smf({kNote + kEnd});
    QTest::newRow("end-of-track carrying data written without it")
        << Smf({kNote + Bytes({0x00, 0xFF, 0x2F, 0x01, 0x00})}) << Smf({kNote + kEnd});
    // Notes 0x0FFFFFFF ticks apart: the 8th after kNote lies past the int's reach.
    const QByteArray farNote = Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x64});
    // kNote ends at 480, and 7 * 268435455 + 480 = 1879048665 still fits in an int. An eighth
    // gives 2147484120, which is 473 above the largest int, 2147483647.
    QByteArray sevenFarNotes = kNote;
    for (int i = 0; i < 7; ++i) {
        sevenFarNotes += farNote;
    }
    // The end-of-track shares the tick of the eighth note, so it is left out as well and the copy
    // ends without one.
    QTest::newRow("events past FluidSynth's int of ticks left out")
        << Smf({sevenFarNotes + farNote + kEnd}) << Smf({sevenFarNotes});
    // 0x0FFFFFFF + 0x10 needs more than the 28 bits a delta-time can hold. An empty marker takes
    // the first part and the note the remaining 0x10; being a meta event, the marker also makes
    // the note need its status byte.
    QTest::newRow("a pause over events left out too long for one number bridged by a marker")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0x7F, 0xF8, 0x10, 0x3C, 0x00}) +
                kEnd})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x06, 0x00, 0x10, 0x90,
                       0x3C, 0x00}) +
                kEnd});
}

void TestPlayableMidi::LeavesOutWhatFluidSynthTripsOn() {
    VerifyMended();
}

// FluidSynth 2.3.1 plays at most 127 tracks: the 127th of the copy holds the
// events of the 127th and later ones, each at its tick.
void TestPlayableMidi::MergesTracksPastFluidSynthsLimit() {
    // 126 tracks pass unchanged and the last four share one, which makes the 127 in the header of
    // the expected copy.
    QByteArray file = Header(1, 130);
    QByteArray kept = Header(1, 127);
    for (int i = 0; i < 126; ++i) {
        file += NoteTrack(i % 16, 0);
        kept += NoteTrack(i % 16, 0);
    }
    // The 128th and 130th tracks sound from tick 50, the 127th and 129th from tick 100.
    file += NoteTrack(14, 100) + NoteTrack(15, 50) + NoteTrack(1, 100) + NoteTrack(2, 50);
    // Events at one tick keep the order of their tracks, so channel 15 of the 128th comes before
    // channel 2 of the 130th. Delta-times are counted anew from the merged neighbours: 0x28 is the
    // 40 ticks from 60 to 100. Only one end-of-track remains, after the last event.
    const QByteArray merged =
        Track(Bytes({0x32, 0x9F, 0x3C, 0x40, 0x00, 0x92, 0x3C, 0x40,  // tick 50
                     0x0A, 0x9F, 0x3C, 0x00, 0x00, 0x92, 0x3C, 0x00,  // tick 60
                     0x28, 0x9E, 0x3C, 0x40, 0x00, 0x91, 0x3C, 0x40,  // tick 100
                     0x0A, 0x9E, 0x3C, 0x00, 0x00, 0x91, 0x3C, 0x00,  // tick 110
                     0x00, 0xFF, 0x2F, 0x00}));

    const CPlayableMidi midi = PreparePlayableMidi(Span(file));
    QCOMPARE(FromVector(midi.bytes).toHex(' '), (kept + merged).toHex(' '));
    QCOMPARE(midi.totalTicks, 110ull);
    VerifyCopyIsFinal(midi);
}

void TestPlayableMidi::TotalTicksCountWhatFluidSynthKeeps_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qulonglong>("totalTicks");

    // A bare delta-time: each row puts the event under test behind it, so the total is 960 if that
    // event counts and 480 if it does not.
    const QByteArray late = Bytes({0x83, 0x60});  // 480 ticks after the note ends
    QTest::newRow("end-of-track") << Smf({kNote + late + Bytes({0xFF, 0x2F, 0x00})}) << 960ull;
    QTest::newRow("no end-of-track") << Smf({kNote}) << 480ull;
    QTest::newRow("text counts") << Smf({kNote + late + Bytes({0xFF, 0x01, 0x01, 'x'})}) << 960ull;
    QTest::newRow("marker does not")
        << Smf({kNote + late + Bytes({0xFF, 0x06, 0x01, 'x'})}) << 480ull;
    QTest::newRow("empty sysex does not") << Smf({kNote + late + Bytes({0xF0, 0x00})}) << 480ull;
    QTest::newRow("sysex with data does")
        << Smf({kNote + late + Bytes({0xF0, 0x01, 0xF7})}) << 960ull;
    QTest::newRow("system message does not") << Smf({kNote + late + Bytes({0xF8})}) << 480ull;
    // The total is the longest track, 480 + 480 = 960, and not the sum of the three, which would
    // be 1920, even though format 2 tracks are independent.
    QTest::newRow("longest track, format 2")
        << Header(2, 3) + Track(kNote) + Track(kNote + kNote + kEnd) + Track(kNote) << 960ull;
}

void TestPlayableMidi::TotalTicksCountWhatFluidSynthKeeps() {
    QFETCH(QByteArray, file);
    QFETCH(qulonglong, totalTicks);

    QCOMPARE(PreparePlayableMidi(Span(file)).totalTicks, totalTicks);
}

void TestPlayableMidi::RealFilesArePreparedOrRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("refusal");  // "": prepared
    const QStringList paths = SharedMidiFiles();
    // The columns are declared before this point, and a skip in a _data function skips the test
    // itself, so a machine without the folder reports no failure.
    if (paths.isEmpty()) {
        QSKIP("the shared MIDI folder (VORLANE_SHARED_MIDI) is missing or empty");
    }
    // Every other file plays, the damaged ones among them: a track cut off,
    // system messages in a track, fewer or more tracks than announced.
    const std::map<QString, QString> refused = {
        {"jazzsoft__test-empty-file.mid", "empty"},
        {"jazzsoft__test-not-a-midi-file.mid", "not a MIDI file"},
        {"shkyrockett__header-type-02-multi-song.mid", "holds no track"},
    };
    // Rows come from the files found, so an entry of the map whose file is absent is not tested.
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const auto refusal = refused.find(name);
        QTest::newRow(qPrintable(name))
            << path << (refusal == refused.end() ? QString() : refusal->second);
    }
}

void TestPlayableMidi::RealFilesArePreparedOrRefused() {
    QFETCH(QString, path);
    QFETCH(QString, refusal);

    QFile in(path);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.errorString()));
    const QByteArray file = in.readAll();
    try {
        const CPlayableMidi midi = PreparePlayableMidi(Span(file));
        // Being prepared is itself a failure for a file listed as refused.
        QVERIFY2(refusal.isEmpty(), qPrintable("prepared, expected: " + refusal));
        QVERIFY(midi.totalTicks > 0);
        // A refusal of the copy on the second pass also throws, and lands in the handler below
        // like a refusal of the file.
        VerifyCopyIsFinal(midi);
    } catch (const CMidiFileError& error) {
        const QString message = QString::fromUtf8(error.what());
        // The isEmpty check is needed because every string contains "": without it, the refusal of
        // a file that should play would pass.
        QVERIFY2(!refusal.isEmpty() && message.contains(refusal),
                 qPrintable("refused: \"" + message + "\""));
    }
}

// These tests need no application object or event loop. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestPlayableMidi)
#include "tst_midi_playable.moc"
