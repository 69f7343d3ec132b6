// The notes held at a place of a piece, which a jump there strikes again: held
// means struck before the place and not released up to it, as the tracks play
// together; read through the rip's walk, damage included.

#include <QtTest>

#include "MidiBytes.h"
#include "core/midi/HeldNotes.h"

using namespace vorlane;
using namespace vorlane::test::midi;

namespace {

// Track() adds no end of its own accord: each track built here carries its end-of-track event in
// the bytes it is given.
const QByteArray kEnd = EndOfTrack();

// The channel is counted from 0 and goes into the low half of the status byte: On(0, 3, 69, 90)
// gives 00 93 45 5a. The delta is written as a single byte, so it must stay below 128; a set high
// bit would announce a longer delta time.
QByteArray On(int delta, int channel, int key, int velocity = 100) {
    return Bytes({delta, 0x90 | channel, key, velocity});
}

QByteArray Off(int delta, int channel, int key) {
    return Bytes({delta, 0x80 | channel, key, 0x40});
}

// A format 0 file of one track.
QByteArray Format0(const QByteArray& events) {
    return Header(0, 1) + Track(events + kEnd);
}

// "channel:key:velocity" for each held note, in the order found.
QStringList Held(const QByteArray& file, std::uint64_t tick) {
    // The notes are listed as they come, unsorted, so a comparison with an expected list checks
    // their order too.
    QStringList notes;
    for (const SHeldNote& note : HeldNotesAt(Span(file), tick)) {
        notes << QString("%1:%2:%3").arg(note.channel).arg(note.key).arg(note.velocity);
    }
    return notes;
}

}  // namespace

// The table tests spell out small files byte by byte and compare the text from Held(); the last
// test calls HeldNotesAt() itself, to pass it a stop function.
class TestHeldNotes : public QObject {
    Q_OBJECT

  private slots:
    void findsTheNotesSoundingAtTheTick_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("tick");
        QTest::addColumn<QStringList>("held");

        // Struck at tick 0 and released at 96: the four rows that share it pin both edges. At 0 it
        // is not yet held, at 95 it still is, at 96 no longer.
        const QByteArray longNote = Format0(On(0, 3, 69, 90) + Off(96, 3, 69));
        QTest::newRow("a note over the tick") << longNote << 50 << QStringList{"3:69:90"};
        QTest::newRow("the tick where it is struck: struck by playing on")
            << longNote << 0 << QStringList{};
        QTest::newRow("the tick where it is released") << longNote << 96 << QStringList{};
        QTest::newRow("the tick before its release") << longNote << 95 << QStringList{"3:69:90"};
        QTest::newRow("a note-on of velocity 0 releases")
            << Format0(On(0, 0, 60) + On(10, 0, 60, 0)) << 20 << QStringList{};
        // The second and third events carry no status byte and reuse 0x90. The third, at tick 10,
        // is thus a note-on of key 60 with velocity 0, which releases it and leaves key 64.
        QTest::newRow("running status, released under it")
            << Format0(On(0, 0, 60) + Bytes({0, 64, 80}) + Bytes({10, 60, 0})) << 20
            << QStringList{"0:64:80"};
        QTest::newRow("never released")
            << Format0(On(0, 15, 127, 1)) << 1000 << QStringList{"15:127:1"};
        QTest::newRow("the same key on another channel is another note")
            << Format0(On(0, 0, 60) + On(0, 1, 60, 70) + Off(10, 0, 60)) << 20
            << QStringList{"1:60:70"};
        // Strikes of one key are not counted up: a single note-off ends both.
        QTest::newRow("struck twice, released once: gone")
            << Format0(On(0, 0, 60, 50) + On(5, 0, 60, 70) + Off(5, 0, 60)) << 20 << QStringList{};
        QTest::newRow("struck twice: one note, the later velocity")
            << Format0(On(0, 0, 60, 50) + On(5, 0, 60, 70)) << 20 << QStringList{"0:60:70"};
        // Both events fall on tick 5, and the file's order decides. Taking the release after the
        // strike would lose the note.
        QTest::newRow("released and struck again at one tick")
            << Format0(On(0, 0, 60, 50) + Off(5, 0, 60) + On(0, 0, 60, 70)) << 20
            << QStringList{"0:60:70"};
        QTest::newRow("in the order they were struck, not by channel or key")
            << Format0(On(0, 9, 80) + On(5, 2, 40) + On(5, 0, 60)) << 20
            << QStringList{"9:80:100", "2:40:100", "0:60:100"};
    }

    void findsTheNotesSoundingAtTheTick() {
        QFETCH(QByteArray, file);
        QFETCH(int, tick);
        QFETCH(QStringList, held);
        QCOMPARE(Held(file, std::uint64_t(tick)), held);
    }

    // Tracks play together: a note struck in one track is released by a
    // note-off in another, by tick, and at one tick in the order of the chunks.
    void readsTheTracksTogether_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("held");

        QTest::newRow("struck in the first track, released in the second")
            << Smf({On(0, 0, 60) + kEnd, Off(10, 0, 60) + kEnd}) << QStringList{};
        QTest::newRow("released in the first track, struck again later in the second")
            << Smf({On(0, 0, 60, 50) + Off(10, 0, 60) + kEnd, On(12, 0, 60, 70) + kEnd})
            << QStringList{"0:60:70"};
        // Both fall on tick 10. The first chunk's release is taken first, so the strike with
        // velocity 70 survives it.
        QTest::newRow("at one tick: released in the first chunk, struck in the second")
            << Smf({On(0, 0, 60, 50) + Off(10, 0, 60) + kEnd, On(10, 0, 60, 70) + kEnd})
            << QStringList{"0:60:70"};
        // The same tick with the roles turned: the strike at 10 comes first, and the second
        // chunk's release then ends the note.
        QTest::newRow("at one tick: struck in the first chunk, released in the second")
            << Smf({On(0, 0, 60, 50) + On(10, 0, 60, 70) + kEnd, Off(10, 0, 60) + kEnd})
            << QStringList{};
        // Struck at ticks 0, 5 and 10 by the second, first and second chunk. Reading one chunk
        // after the other would put 1:50 first.
        QTest::newRow("the order struck, across the tracks")
            << Smf({On(5, 1, 50) + kEnd, On(0, 2, 40) + On(10, 3, 30) + kEnd})
            << QStringList{"2:40:100", "1:50:100", "3:30:100"};
        // The header counts two tracks; the chunk between them must neither use up that count nor
        // end the reading.
        QTest::newRow("a chunk of another kind between them")
            << Header(1, 2) + Track(On(0, 0, 60) + kEnd) + Chunk("XYZW", "....") +
                   Track(On(0, 1, 61) + kEnd)
            << QStringList{"0:60:100", "1:61:100"};
        // The note-off lacks its velocity byte, so it is no whole event and releases nothing.
        QTest::newRow("a track cut off in its note-off: the note is held")
            << Header(0, 1) + Chunk("MTrk", On(0, 0, 60) + Bytes({10, 0x80, 60}))
            << QStringList{"0:60:100"};
        QTest::newRow("nothing counts past the end-of-track event")
            << Header(0, 1) + Track(On(0, 0, 60) + Bytes({0, 0xFF, 0x2F, 0}) + Off(5, 0, 60))
            << QStringList{"0:60:100"};
    }

    void readsTheTracksTogether() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, held);
        // Tick 20 lies after the last event of each row, the latest being at 12, so the whole of
        // each file counts.
        QCOMPARE(Held(file, 20), held);
    }

    // A walk told to stop ends early; one never told goes through.
    void stopsWhenTold() {
        QByteArray events;
        for (int note = 0; note < 10000; ++note) {
            // The channel runs fastest: 16 channels times 128 keys give 2048 different notes, and
            // note 2048 is channel 0, key 0 again. The strikes all fall on tick 0, before the tick
            // 1 asked about.
            events += On(0, note % 16, note / 16 % 128);
        }
        const QByteArray file = Format0(events);
        int asked = 0;
        // The function says stop the first time it is asked. The walk must then give no notes at
        // all and not ask a second time.
        const std::vector<SHeldNote> none =
            HeldNotesAt(Span(file), 1, [&asked] { return ++asked > 0; });
        QVERIFY(none.empty());
        QCOMPARE(asked, 1);
        QCOMPARE(HeldNotesAt(Span(file), 1, [] { return false; }).size(),
                 std::size_t{2048});  // every key of every channel
    }
};

QTEST_APPLESS_MAIN(TestHeldNotes)
#include "tst_midi_heldnotes.moc"
