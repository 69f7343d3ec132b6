// What a jump to a place needs, from the piece's own bytes: which events before
// it are sent again (those later ones make redundant are not), where each track
// goes on, and the notes held there; and the same from a checkpoint of the
// index as from a walk from the start.

#include <QtTest>

#include "MidiBytes.h"
#include "core/midi/JumpIndex.h"

using namespace vorlane;
using namespace vorlane::test::midi;

namespace {

const QByteArray kEnd = EndOfTrack();

QByteArray Cc(int channel, int controller, int value, int delta = 0) {
    return Bytes({delta, 0xB0 | channel, controller, value});
}

QByteArray Format0(const QByteArray& events) {
    return Header(0, 1) + Track(events + kEnd);
}

// Each event a landing sends again, as its status and data bytes in hex.
QStringList Chased(const QByteArray& file, const SJumpLanding& landing) {
    QStringList events;
    for (const SChaseEvent& event : landing.chase) {
        QByteArray bytes(1, static_cast<char>(event.status));
        bytes += file.mid(qsizetype(event.dataOffset), qsizetype(event.dataLength));
        events << QString::fromLatin1(bytes.toHex(' '));
    }
    return events;
}

SJumpLanding LandAt(const CJumpIndex& index, const QByteArray& file, std::uint64_t tick) {
    std::optional<SJumpLanding> landing = index.LandAt(Span(file), tick);
    return landing ? std::move(*landing) : SJumpLanding{};
}

// A piece of `quarters` quarters (96 ticks) on three tracks: notes held across
// quarters, programs, bank selects, controllers, pitch bends, a parameter
// message now and then: about 140 events a quarter.
QByteArray BusyPiece(int quarters) {
    QByteArray tracks[3];
    for (int quarter = 0; quarter < quarters; ++quarter) {
        for (int step = 0; step < 32; ++step) {
            const int channel = step % 3;
            QByteArray& events = tracks[channel];
            events += Bytes({step == 0 ? 0 : 3, 0x90 | channel, 40 + (quarter + step) % 40, 90});
            events += Cc(channel, 1 + step % 4, (quarter * 7 + step) % 128);
            events += Bytes({0, 0xE0 | channel, step, quarter % 128});
            if (step % 8 == 0) {
                events += Cc(channel, 0, quarter % 3) + Bytes({0, 0xC0 | channel, quarter % 100});
            }
            if (step == 16) {
                events += Cc(channel, 101, 0) + Cc(channel, 100, 0) + Cc(channel, 6, quarter % 12);
            }
            events += Bytes({0, 0x80 | channel, 40 + (quarter + step + 20) % 40, 0});
        }
    }
    return Header(1, 3) + Track(tracks[0] + kEnd) + Track(tracks[1] + kEnd) +
           Track(tracks[2] + kEnd);
}

}  // namespace

class TestJumpIndex : public QObject {
    Q_OBJECT

  private slots:
    void sendsAgainWhatStillCounts_data() {
        QTest::addColumn<QByteArray>("events");
        QTest::addColumn<QStringList>("chased");

        QTest::newRow("a controller: its last value")
            << Cc(0, 7, 20) + Cc(0, 10, 64) + Cc(0, 7, 90) << QStringList{"b0 0a 40", "b0 07 5a"};
        QTest::newRow("each channel, pitch bend and pressure its own")
            << Bytes({0, 0xE0, 0, 64, 0, 0xE1, 0, 70, 0, 0xD0, 5, 0, 0xA0, 60, 9, 0, 0xE0, 0, 80})
            << QStringList{"e1 00 46", "d0 05", "a0 3c 09", "e0 00 50"};
        QTest::newRow("notes, all notes off and all sound off are not sent")
            << Bytes({0, 0x90, 60, 100}) + Cc(0, 123, 0) + Cc(0, 120, 0) << QStringList{};
        QTest::newRow("a program change replaces the last, with its bank select")
            << Cc(0, 0, 1) + Bytes({0, 0xC0, 5}) + Cc(0, 0, 2) + Bytes({0, 0xC0, 6})
            << QStringList{"b0 00 02", "c0 06"};
        QTest::newRow("a bank select after the last program change is kept beside it")
            << Cc(0, 0, 1) + Bytes({0, 0xC0, 5}) + Cc(0, 0, 2) + Cc(0, 0, 3)
            << QStringList{"b0 00 01", "c0 05", "b0 00 03"};
        QTest::newRow("a registered parameter sent again replaces the first")
            << Cc(0, 101, 0) + Cc(0, 100, 0) + Cc(0, 6, 2) + Cc(0, 101, 0) + Cc(0, 100, 0) +
                   Cc(0, 6, 12)
            << QStringList{"b0 65 00", "b0 64 00", "b0 06 0c"};
        QTest::newRow("two parameters in turn: each as it was set")
            << Cc(0, 101, 0) + Cc(0, 100, 0) + Cc(0, 6, 2) + Cc(0, 101, 0) + Cc(0, 100, 1) +
                   Cc(0, 6, 64) + Cc(0, 101, 0) + Cc(0, 100, 0) + Cc(0, 6, 12)
            << QStringList{"b0 65 00", "b0 64 00", "b0 06 02", "b0 65 00", "b0 64 01",
                           "b0 06 40", "b0 65 00", "b0 64 00", "b0 06 0c"};
        QTest::newRow("a non-registered parameter sent again replaces the first")
            << Cc(0, 99, 120) + Cc(0, 98, 8) + Cc(0, 38, 0) + Cc(0, 6, 70) + Cc(0, 99, 120) +
                   Cc(0, 98, 8) + Cc(0, 38, 5) + Cc(0, 6, 72)
            << QStringList{"b0 63 78", "b0 62 08", "b0 26 05", "b0 06 48"};
        QTest::newRow("a data entry without its selection: each one kept, in order")
            << Cc(0, 101, 0) + Cc(0, 100, 0) + Cc(0, 6, 2) + Cc(0, 6, 7)
            << QStringList{"b0 65 00", "b0 64 00", "b0 06 02", "b0 06 07"};
        QTest::newRow("reset all controllers keeps its place")
            << Bytes({0, 0xE0, 0, 10}) + Cc(0, 1, 5) + Cc(0, 121, 0) + Bytes({0, 0xE0, 0, 90})
            << QStringList{"b0 01 05", "b0 79 00", "e0 00 5a"};
        QTest::newRow("a system exclusive message keeps all before it")
            << Cc(0, 7, 20) + Bytes({0, 0xF0, 5, 0x7E, 0x7F, 9, 1, 0xF7}) + Cc(0, 7, 90)
            << QStringList{"b0 07 14", "f0 7e 7f 09 01 f7", "b0 07 5a"};
        QTest::newRow("a mode message keeps all before it")
            << Cc(0, 7, 20) + Cc(0, 126, 1) + Cc(0, 7, 90)
            << QStringList{"b0 07 14", "b0 7e 01", "b0 07 5a"};
    }

    void sendsAgainWhatStillCounts() {
        QFETCH(QByteArray, events);
        QFETCH(QStringList, chased);
        const QByteArray file = Format0(events + Bytes({10, 0x90, 60, 100}));
        QCOMPARE(Chased(file, LandAt(CJumpIndex(), file, 5)), chased);
    }

    // Tracks play together: the later value by tick, at one tick by the order
    // of the chunks; an event at the place itself is the piece's to play.
    void readsTheTracksTogether() {
        const QByteArray file = Smf({Cc(0, 7, 30, 10) + Cc(0, 7, 31, 0) + kEnd,
                                     Cc(0, 7, 40, 5) + Cc(0, 7, 41, 5) + Cc(0, 7, 42, 10) + kEnd});
        QCOMPARE(Chased(file, LandAt(CJumpIndex(), file, 10)), QStringList{"b0 07 28"});
        QCOMPARE(Chased(file, LandAt(CJumpIndex(), file, 11)), QStringList{"b0 07 29"});
        QCOMPARE(Chased(file, LandAt(CJumpIndex(), file, 21)), QStringList{"b0 07 2a"});
    }

    // Each track goes on at its first event at or after the place.
    void eachTrackGoesOnAtThePlace() {
        const QByteArray file =
            Smf({Cc(0, 1, 1, 4) + Cc(0, 1, 2, 6) + kEnd, Cc(1, 1, 3, 12) + kEnd});
        const SJumpLanding landing = LandAt(CJumpIndex(), file, 10);
        QCOMPARE(landing.tracks.size(), std::size_t{2});
        QList<int> ticks;
        for (const smf::CTrackReader::SPosition& position : landing.tracks) {
            smf::CTrackReader reader(Span(file), position);
            ticks << int(reader.Next()->tick);
        }
        QCOMPARE(ticks, (QList<int>{10, 12}));
    }

    // Landing from the index's checkpoints comes out as landing by a walk from
    // the start, anywhere in the piece and right at its checkpoints.
    void checkpointsLandAsTheWholeWalk() {
        const QByteArray file = BusyPiece(600);  // 83000 events, 57600 ticks
        const CJumpIndex index(Span(file));
        std::vector<std::uint64_t> ticks = {0, 1, 2, 3, 30000, 57599, 57600, 90000};
        for (const std::uint64_t place : index.Places()) {
            ticks.insert(ticks.end(), {place - 1, place, place + 1});
        }
        QVERIFY2(ticks.size() >= 8 + 3 * 4, qPrintable(QString::number(ticks.size())));
        for (const std::uint64_t tick : ticks) {
            const SJumpLanding indexed = LandAt(index, file, tick);
            const SJumpLanding walked = LandAt(CJumpIndex(), file, tick);
            QVERIFY2(indexed.chase == walked.chase, qPrintable(QString::number(tick)));
            QVERIFY2(indexed.held == walked.held, qPrintable(QString::number(tick)));
            QCOMPARE(indexed.tracks.size(), walked.tracks.size());
            for (std::size_t track = 0; track < walked.tracks.size(); ++track) {
                QCOMPARE(indexed.tracks[track].pos, walked.tracks[track].pos);
                QCOMPARE(indexed.tracks[track].tick, walked.tracks[track].tick);
            }
        }
        // What is sent again stays small however much came before.
        QVERIFY(LandAt(index, file, 57000).chase.size() < 40);
    }

    // A piece of millions of notes keeps a small index.
    void theIndexIsASmallPartOfThePiece() {
        QByteArray events;
        for (int note = 0; note < 200000; ++note) {
            events += Bytes({0, 0x90 | (note % 16), note % 128, note % 2 == 0 ? 100 : 0});
        }
        const QByteArray file = Format0(events);
        const std::size_t places = CJumpIndex(Span(file)).Places().size();
        QVERIFY2(places <= 400000 / 16384 + 1, qPrintable(QString::number(places)));
    }
};

QTEST_APPLESS_MAIN(TestJumpIndex)
#include "tst_midi_jumpindex.moc"
