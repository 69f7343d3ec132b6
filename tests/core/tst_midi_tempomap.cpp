// Ticks to milliseconds through tempo changes, and the length of generated files.

#include <QtTest>
#include <cstdint>
#include <limits>

#include "MidiBytes.h"
#include "core/midi/PlayableMidi.h"
#include "core/midi/TempoMap.h"

using namespace vorlane;
using namespace vorlane::test::midi;

using TempoChanges = QList<QPair<int, int>>;  // tick, microseconds per quarter

class TestTempoMap : public QObject {
    Q_OBJECT

  private slots:
    void ConvertsThroughTempoChanges_data();
    void ConvertsThroughTempoChanges();
    void OrderOfChangesDoesNotMatter();
    void ManySegmentsDoNotDrift();
    void MsToTicksInvertsTicksToMs();
    void LengthOfGeneratedFiles_data();
    void LengthOfGeneratedFiles();
    void SmpteTimeRunsAtItsFrameRate_data();
    void SmpteTimeRunsAtItsFrameRate();
};

void TestTempoMap::ConvertsThroughTempoChanges_data() {
    QTest::addColumn<int>("division");
    QTest::addColumn<TempoChanges>("changes");
    QTest::addColumn<int>("tick");
    QTest::addColumn<double>("ms");

    using Changes = TempoChanges;
    // 960 / 480 is 2 quarter notes of 500 ms, the tempo that holds while none is set.
    QTest::newRow("120 bpm before any change") << 480 << Changes{} << 960 << 1000.0;
    // The change at 960 lies behind the tick asked for and must not affect it.
    QTest::newRow("120 bpm before the first change")
        << 480 << Changes{{960, 1000000}} << 480 << 500.0;
    QTest::newRow("480 ticks at 120 bpm, then 480 at 60 bpm")
        << 480 << Changes{{480, 1000000}} << 960 << 1500.0;
    QTest::newRow("change at tick 0") << 96 << Changes{{0, 250000}} << 96 << 250.0;
    // Both changes sit at tick 0, so the one added last decides: 96 ticks are one quarter of 1000
    // ms.
    QTest::newRow("later change at the same tick wins")
        << 96 << Changes{{0, 250000}, {0, 1000000}} << 96 << 1000.0;
    // 100 ticks at the default tempo are 500 ms, 200 at 1 s a quarter are 2000 ms, and the last
    // 50, half a quarter of 400 ms, are 200 ms.
    QTest::newRow("three segments")
        << 100 << Changes{{100, 1000000}, {300, 400000}} << 350 << 500.0 + 2000.0 + 200.0;
}

void TestTempoMap::ConvertsThroughTempoChanges() {
    QFETCH(int, division);
    QFETCH(TempoChanges, changes);
    QFETCH(int, tick);
    QFETCH(double, ms);

    // The column is an int, while the map takes the 16 bits of the header's division field.
    CTempoMap map(static_cast<std::uint16_t>(division));
    for (const auto& [at, tempo] : changes) {
        map.AddTempo(at, tempo);
    }
    QCOMPARE(map.TicksToMs(tick), ms);
}

void TestTempoMap::OrderOfChangesDoesNotMatter() {
    CTempoMap inOrder(480);
    CTempoMap reversed(480);
    const int ticks[] = {100, 700, 1500, 4000};
    const int tempi[] = {300000, 900000, 123457, 2000000};
    for (int i = 0; i < 4; ++i) {
        inOrder.AddTempo(ticks[i], tempi[i]);
        // The same pairs are added from the last to the first, so each new change lands before
        // those already in the map.
        reversed.AddTempo(ticks[3 - i], tempi[3 - i]);
    }
    // 99 and 100 straddle the first change, 4000 sits right on the last, and 100000 lies far
    // behind it.
    for (const std::uint64_t tick : {0, 99, 100, 701, 2000, 4000, 100000}) {
        QCOMPARE(reversed.TicksToMs(tick), inOrder.TicksToMs(tick));
    }
}

// 20000 segments of 7 ticks at 333333 us: a per-segment rounding would drift.
void TestTempoMap::ManySegmentsDoNotDrift() {
    CTempoMap map(96);
    for (std::uint64_t tick = 0; tick < 140000; tick += 7) {
        // Neighbouring segments differ by 1 microsecond a quarter, so no two of them share a
        // tempo.
        map.AddTempo(tick, (tick / 7) % 2 == 0 ? 333333 : 333334);
    }
    // Each tempo covers 10000 segments, or 70000 ticks. Dividing by 96 ticks a quarter and 1000
    // microseconds a millisecond gives the 96000.
    const double exact = (70000.0 * 333333 + 70000.0 * 333334) / 96000.0;
    // QCOMPARE on doubles allows a relative difference of about 1e-12, far less than a rounding
    // repeated in each segment would add up to.
    QCOMPARE(map.TicksToMs(140000), exact);
}

// The player turns the time heard back into the tick where Play resumes.
void TestTempoMap::MsToTicksInvertsTicksToMs() {
    CTempoMap map(480);
    map.AddTempo(480, 1000000);
    map.AddTempo(1000, 123457);
    // 16777215 is 0xFFFFFF, the slowest tempo the 3 bytes of a tempo event can hold.
    map.AddTempo(5000, 16777215);
    for (std::uint64_t tick = 0; tick < 6000; tick += 13) {
        // The tick must come back exactly. A time that lands a hair below its tick in floating
        // point would give the tick before it if simply cut off.
        QCOMPARE(map.MsToTicks(map.TicksToMs(tick)), tick);
    }
    QCOMPARE(map.MsToTicks(750.0), std::uint64_t{600});  // 480 ticks, then 250 ms at 60 bpm
    QCOMPARE(map.MsToTicks(-5.0), std::uint64_t{0});
    // NaN and infinity have no integer value, and converting them directly is undefined in C++, so
    // each has a fixed result: 0 for NaN, the largest tick for infinity.
    QCOMPARE(map.MsToTicks(std::numeric_limits<double>::quiet_NaN()), std::uint64_t{0});
    QCOMPARE(map.MsToTicks(std::numeric_limits<double>::infinity()),
             std::numeric_limits<std::uint64_t>::max());
}

void TestTempoMap::LengthOfGeneratedFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qulonglong>("totalTicks");
    QTest::addColumn<int>("lengthMs");

    const QByteArray note =
        Bytes({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00});  // 480 ticks
    QTest::newRow("no tempo: 120 bpm") << Smf({note + EndOfTrack()}, 480) << 480ull << 500;
    // The second tempo has a delta-time of 0 after the first note ends, which puts it at tick 480:
    // 500 ms, then 1000 ms.
    QTest::newRow("120 bpm, then 60 bpm at tick 480")
        << Smf({Tempo(0, 500000) + note + Tempo(0, 1000000) + note + EndOfTrack()}, 480) << 960ull
        << 1500;
    // The tempo of the first track governs the notes of the second: 1440 / 480 = 3 quarters of 250
    // ms.
    QTest::newRow("tempo in a track of its own, notes in another")
        << Smf({Tempo(0, 250000) + EndOfTrack(), note + note + note + EndOfTrack()}, 480) << 1440ull
        << 750;
    QTest::newRow("end-of-track late counts")
        << Smf({note + Bytes({0x83, 0x60, 0xFF, 0x2F, 0x00})}, 480) << 960ull << 1000;
    // One tick is half a quarter of 1001 microseconds, or 0.5005 ms, which rounds up to 1; cutting
    // it off would give 0.
    QTest::newRow("rounded to the millisecond")
        << Smf({Tempo(0, 1001) + Bytes({0x01, 0x90, 0x3C, 0x64}) + EndOfTrack()}, 2) << 1ull << 1;
    // The longest delta-time at the slowest tempo and 1 tick a quarter comes to about 4.5e12 ms,
    // far beyond an int32.
    QTest::newRow("clamped to 32 bits of milliseconds")
        << Smf({Tempo(0, 0xFFFFFF) + Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F, 0x00})}, 1)
        << 0x0FFFFFFFull << std::numeric_limits<std::int32_t>::max();
}

void TestTempoMap::LengthOfGeneratedFiles() {
    QFETCH(QByteArray, file);
    QFETCH(qulonglong, totalTicks);
    QFETCH(int, lengthMs);

    const CPlayableMidi midi = PreparePlayableMidi(Span(file));
    QCOMPARE(midi.totalTicks, totalTicks);
    QCOMPARE(midi.lengthMs, lengthMs);
}

// Ticks of SMPTE time are a fraction of a frame: the length and the position
// follow the frame rate, and no tempo change alters them.
void TestTempoMap::SmpteTimeRunsAtItsFrameRate_data() {
    QTest::addColumn<int>("division");
    // Even in each row, so that half of it is a whole tick.
    QTest::addColumn<int>("ticks");  // of the note, which a tempo change halves
    QTest::addColumn<int>("lengthMs");

    QTest::newRow("24 frames of 4 ticks a second") << 0xE804 << 96 << 1000;
    QTest::newRow("25 frames of 40 ticks a second") << 0xE728 << 1000 << 1000;
    // 120 ticks are 30 frames of 1001/30 ms, so the length is 1001 ms and not a full second.
    QTest::newRow("29.97 frames of 4 ticks a second: 30 frames") << 0xE304 << 120 << 1001;
    QTest::newRow("30 frames of 80 ticks a second") << 0xE250 << 4800 << 2000;
    // 30 * 255 = 7650 ticks a second make 2 ticks about 0.26 ms, which rounds to 0.
    QTest::newRow("30 frames of 255 ticks a second, 1 tick") << 0xE2FF << 2 << 0;
}

void TestTempoMap::SmpteTimeRunsAtItsFrameRate() {
    QFETCH(int, division);
    QFETCH(int, ticks);
    QFETCH(int, lengthMs);

    // The note is split in two by the tempo event: the delta-times before and after it add up to
    // ticks again.
    const quint32 half = quint32(ticks / 2);  // where the tempo would change to 2 s a quarter
    const QByteArray file =
        Header(0, 1, quint16(division)) +
        Track(Tempo(0, 250000) + Bytes({0x00, 0x90, 0x3C, 0x64}) + VarLen(half) +
              Bytes({0xFF, 0x51, 0x03, 0x1E, 0x84, 0x80}) + VarLen(quint32(ticks) - half) +
              Bytes({0x80, 0x3C, 0x00}) + EndOfTrack());
    const CPlayableMidi midi = PreparePlayableMidi(Span(file));
    QCOMPARE(midi.totalTicks, qulonglong(ticks));
    QCOMPARE(midi.lengthMs, lengthMs);
    // Half of the ticks must take half of the time. Had the tempo change been obeyed, the second
    // half would run slower and the first would take less than its share.
    QCOMPARE(midi.tempoMap.TicksToMs(half), midi.tempoMap.TicksToMs(ticks) / ticks * half);
}

QTEST_APPLESS_MAIN(TestTempoMap)
#include "tst_midi_tempomap.moc"
