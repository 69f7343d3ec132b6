// The check before playing: what FluidSynth 2.3.1 would refuse silently is
// refused with a message; what the format allows but FluidSynth trips on is
// mended in the copy it gets.

#include <QtTest>
#include <map>

#include "MidiBytes.h"
#include "core/midi/MidiFileError.h"
#include "core/midi/PlayableMidi.h"

using namespace vorlane;
using namespace vorlane::test::midi;

namespace {

QByteArray ToBytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The message of the CMidiFileError thrown, or "" when the file is prepared.
QString RefusalOf(const QByteArray& file) {
    try {
        PreparePlayableMidi(Span(file));
        return {};
    } catch (const CMidiFileError& error) {
        return QString::fromUtf8(error.what());
    }
}

// A mended copy needs no more mending.
void VerifyCopyIsFinal(const CPlayableMidi& midi) {
    const QByteArray copy = ToBytes(midi.bytes);
    const CPlayableMidi again = PreparePlayableMidi(Span(copy));
    QCOMPARE(ToBytes(again.bytes).toHex(' '), copy.toHex(' '));
    QCOMPARE(again.totalTicks, midi.totalTicks);
    QCOMPARE(again.lengthMs, midi.lengthMs);
}

const QByteArray kNote =
    Bytes({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00});  // 480 ticks

}  // namespace

class TestPlayableMidi : public QObject {
    Q_OBJECT

  private slots:
    void RefusesWhatFluidSynthWouldNotPlay_data();
    void RefusesWhatFluidSynthWouldNotPlay();
    void MendsWhatTheFormatAllows_data();
    void MendsWhatTheFormatAllows();
    void TotalTicksCountWhatFluidSynthKeeps_data();
    void TotalTicksCountWhatFluidSynthKeeps();
    void RealFilesArePreparedOrRefused_data();
    void RealFilesArePreparedOrRefused();
};

void TestPlayableMidi::RefusesWhatFluidSynthWouldNotPlay_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("gist");

    const QByteArray end = EndOfTrack();
    QTest::newRow("empty") << QByteArray() << "the file is empty";
    QTest::newRow("not MIDI") << QByteArray("RIFF\0\0\0\4RMID", 12)
                              << "this is not a MIDI file: it does not start with an MThd header";
    QTest::newRow("header cut off") << Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1})
                                    << "the MThd header is cut off: the file has only 10 bytes";
    QTest::newRow("header shorter than 6 bytes")
        << Chunk("MThd", U16(1) + U16(1)) + Track(end) << "announces 4 bytes; it needs 6";
    QTest::newRow("format 3") << Header(3, 1) + Track(end) << "format 3";
    QTest::newRow("no tracks") << Header(2, 0) << "no tracks";
    QTest::newRow("128 tracks") << Header(1, 128) + Track(end) << "more than 127 tracks";
    QTest::newRow("SMPTE timing") << Header(1, 1, 0xE728) + Track(end)
                                  << "SMPTE timing is not supported";
    QTest::newRow("division 0") << Header(1, 1, 0) + Track(end) << "0 ticks per quarter note";
    QTest::newRow("fewer tracks than announced")
        << Header(1, 3) + Track(end) + Track(end)
        << "the header announces 3 tracks but the file holds 2";
    QTest::newRow("unknown chunk running past the end")
        << Header(1, 1) + Bytes({'X', 'U', 'N', 'K', 0, 0, 1, 0}) + Track(end)
        << "the header announces 1 track but the file holds 0";
    QTest::newRow("no chunk where a track belongs")
        << Header(1, 2) + Track(end) + Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00})
        << "holds 1: the bytes at byte 26 are not a chunk";
    QTest::newRow("track length past the end of the file")
        << Header(1, 2) + Track(end) + Bytes({'M', 'T', 'r', 'k', 0, 0, 0, 100}) + end
        << "track 2 is cut off at byte 38: its chunk announces 100 bytes but the file ends 4 "
           "bytes into it";
    QTest::newRow("event past the end of its track")
        << Header(1, 2) + Track(Bytes({0x00, 0x90, 0x3C})) + Track(end)
        << "track 1 is cut off at byte 22";
    QTest::newRow("5-byte delta-time")
        << Smf({Bytes({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x64})})
        << "track 1 has a variable-length number longer than 4 bytes at byte 22";
    QTest::newRow("5-byte meta length")
        << Smf({Bytes({0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x00})})
        << "longer than 4 bytes at byte 25";
    QTest::newRow("data byte with no status")
        << Smf({Bytes({0x00, 0x3C, 0x64})}) << "track 1 has a data byte with no status at byte 23";
    QTest::newRow("no status at the start of the second track")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64}), Bytes({0x00, 0x3C, 0x64})})
        << "track 2 has a data byte with no status at byte 35";
    QTest::newRow("data byte after a meta with no channel status before")
        << Smf({Bytes({0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x64})})
        << "track 1 has a data byte with no status at byte 27";
    QTest::newRow("system message") << Smf({Bytes({0x00, 0xF4, 0x00, 0x90, 0x3C, 0x64}) + end})
                                    << "track 1 has a system message 0xF4 at byte 23";
    QTest::newRow("missing data byte")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x90, 0x3E, 0x40}) + end})
        << "track 1 has a status byte 0x90 at byte 25 where a data byte belongs";
    QTest::newRow("tempo of 2 bytes") << Smf({Bytes({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}) + end})
                                      << "track 1 has a tempo change of 2 bytes at byte 22";
    QTest::newRow("tempo 0") << Smf({Tempo(0, 0) + end}) << "track 1 sets a tempo of 0 at byte 22";
    QTest::newRow("end-of-track with data")
        << Smf({Bytes({0x00, 0xFF, 0x2F, 0x01, 0x00})}) << "end-of-track event carrying data";
    QByteArray longPauses = Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x64});
    for (int i = 0; i < 8; ++i) {
        longPauses += Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x3C, 0x64});
    }
    QTest::newRow("more ticks than FluidSynth counts") << Smf({longPauses}) << "too long";
}

void TestPlayableMidi::RefusesWhatFluidSynthWouldNotPlay() {
    QFETCH(QByteArray, file);
    QFETCH(QString, gist);

    const QString refusal = RefusalOf(file);
    QVERIFY2(refusal.contains(gist), qPrintable("refusal: \"" + refusal + "\""));
}

void TestPlayableMidi::MendsWhatTheFormatAllows_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("mended");

    const QByteArray end = EndOfTrack();
    const QByteArray plain = Tempo(0, 600000) + kNote + end;
    QTest::newRow("a file needing nothing is copied as it is")
        << Smf({plain, kNote + end}) << Smf({plain, kNote + end});
    QTest::newRow("padded delta-times kept")
        << Smf({Bytes({0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x64}) + end})
        << Smf({Bytes({0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x64}) + end});
    QTest::newRow("unknown chunk before the first track dropped")
        << Header(1, 1) + Chunk("Junk", "abc") + Track(plain) << Smf({plain});
    QTest::newRow("unknown chunks between and after tracks dropped")
        << Header(1, 2) + Track(plain) + Chunk("XFIH", "x") + Track(kNote) + Chunk("Junk", "")
        << Smf({plain, kNote});
    QTest::newRow("tracks beyond the announced count dropped")
        << Header(1, 1) + Track(plain) + Track(kNote) << Smf({plain});
    QTest::newRow("stray byte after the last track dropped")
        << Smf({plain}) + Bytes({0x00}) << Smf({plain});
    QTest::newRow("longer header cut to 6 bytes")
        << Chunk("MThd", U16(1) + U16(1) + U16(96) + "xy") + Track(plain) << Smf({plain});
    QTest::newRow("running status after a meta gets its status byte")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x10, 0x3C, 0x00, 0x10,
                       0x3E, 0x00}) +
                end})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x10, 0x90, 0x3C, 0x00,
                       0x10, 0x3E, 0x00}) +
                end});
    QTest::newRow("running status after a sysex gets its status byte")
        << Smf({Bytes({0x00, 0xC0, 0x05, 0x00, 0xF0, 0x02, 0x01, 0xF7, 0x10, 0x06}) + end})
        << Smf({Bytes({0x00, 0xC0, 0x05, 0x00, 0xF0, 0x02, 0x01, 0xF7, 0x10, 0xC0, 0x06}) + end});
    QTest::newRow("escape event dropped, its delta-time carried")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x10, 0xF7, 0x01, 0xF8, 0x70, 0x80, 0x3C, 0x00}) +
                end})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x81, 0x00, 0x80, 0x3C, 0x00}) + end});
    QTest::newRow("escape event dropped, running status across it needs no status byte")
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x10, 0xF7, 0x01, 0xF8, 0x20, 0x3C, 0x00}) + end})
        << Smf({Bytes({0x00, 0x90, 0x3C, 0x64, 0x30, 0x3C, 0x00}) + end});
    QTest::newRow("2-byte time signature dropped")
        << Smf({Bytes({0x00, 0xFF, 0x58, 0x02, 0x04, 0x02, 0x60, 0x90, 0x30, 0x40}) + end})
        << Smf({Bytes({0x60, 0x90, 0x30, 0x40}) + end});
    QTest::newRow("bytes after end-of-track left out")
        << Smf({end + Bytes({0x00, 0x90, 0x3C, 0x64})}) << Smf({end});
}

void TestPlayableMidi::MendsWhatTheFormatAllows() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, mended);

    const CPlayableMidi midi = PreparePlayableMidi(Span(file));
    QCOMPARE(ToBytes(midi.bytes).toHex(' '), mended.toHex(' '));
    VerifyCopyIsFinal(midi);
}

void TestPlayableMidi::TotalTicksCountWhatFluidSynthKeeps_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qulonglong>("totalTicks");

    const QByteArray late = Bytes({0x83, 0x60});  // 480 ticks after the note ends
    QTest::newRow("end-of-track") << Smf({kNote + late + Bytes({0xFF, 0x2F, 0x00})}) << 960ull;
    QTest::newRow("no end-of-track") << Smf({kNote}) << 480ull;
    QTest::newRow("text counts") << Smf({kNote + late + Bytes({0xFF, 0x01, 0x01, 'x'})}) << 960ull;
    QTest::newRow("marker does not")
        << Smf({kNote + late + Bytes({0xFF, 0x06, 0x01, 'x'})}) << 480ull;
    QTest::newRow("empty sysex does not") << Smf({kNote + late + Bytes({0xF0, 0x00})}) << 480ull;
    QTest::newRow("sysex with data does")
        << Smf({kNote + late + Bytes({0xF0, 0x01, 0xF7})}) << 960ull;
    QTest::newRow("longest track, format 2")
        << Header(2, 3) + Track(kNote) + Track(kNote + kNote + EndOfTrack()) + Track(kNote)
        << 960ull;
}

void TestPlayableMidi::TotalTicksCountWhatFluidSynthKeeps() {
    QFETCH(QByteArray, file);
    QFETCH(qulonglong, totalTicks);

    QCOMPARE(PreparePlayableMidi(Span(file)).totalTicks, totalTicks);
}

void TestPlayableMidi::RealFilesArePreparedOrRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("gist");  // "" prepared, "?" not named here
    const QStringList paths = SharedMidiFiles();
    if (paths.isEmpty()) {
        QSKIP("the shared MIDI folder (VORLANE_SHARED_MIDI) is missing or empty");
    }
    const std::map<QString, QString> known = {
        {"jazzsoft__test-empty-file.mid", "empty"},
        {"jazzsoft__test-not-a-midi-file.mid", "not a MIDI file"},
        {"jazzsoft__test-corrupt-file-missing-byte.mid", "is cut off"},
        {"jazzsoft__test-illegal-message-all.mid", "system message 0xF1"},
        {"shkyrockett__header-type-02-multi-song.mid", "no tracks"},
        {"jazzsoft__test-non-midi-track.mid", ""},
        {"jazzsoft__test-running-status-metaevent.mid", ""},
        {"jazzsoft__test-running-status-sysex.mid", ""},
        {"jazzsoft__test-corrupt-file-extra-byte.mid", ""},
        {"jazzsoft__test-vlq-4-byte.mid", ""},
        {"midicvt__ex1.mid", ""},
        {"music21__test04.mid", ""},
        {"magenta__example_complex.mid", ""},
    };
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        const auto gist = known.find(name);
        QTest::newRow(qPrintable(name)) << path << (gist == known.end() ? "?" : gist->second);
    }
}

void TestPlayableMidi::RealFilesArePreparedOrRefused() {
    QFETCH(QString, path);
    QFETCH(QString, gist);

    QFile in(path);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.errorString()));
    const QByteArray file = in.readAll();
    try {
        const CPlayableMidi midi = PreparePlayableMidi(Span(file));
        QVERIFY2(gist.isEmpty() || gist == "?", qPrintable("prepared, expected: " + gist));
        VerifyCopyIsFinal(midi);
    } catch (const CMidiFileError& error) {
        const QString refusal = QString::fromUtf8(error.what());
        QVERIFY2(gist == "?" || (!gist.isEmpty() && refusal.contains(gist)),
                 qPrintable("refused: \"" + refusal + "\""));
    }
}

QTEST_APPLESS_MAIN(TestPlayableMidi)
#include "tst_midi_playable.moc"
