// The rip and the synthesizer agree: every channel-9 note the player would
// sound is one the rip silences. For every real file the player opens, and for
// a small file of each damaged kind it forgives, the ripped file sends no
// channel-9 note-on with a velocity above 0 to the synthesizer, from the first
// event to the last, while every other note still sounds.
#include <QtTest>

#include "FileBytes.h"
#include "MidiBytes.h"
#include "MidiEventSpy.h"
#include "PlayerTestSupport.h"
#include "core/midi/ChannelRip.h"
#include "core/midi/MidiFileError.h"

using namespace vorlane;
using namespace vorlane::test::midi;
namespace fs = std::filesystem;

namespace {

struct CNotesSounded {
    int channel9 = 0;
    int others = 0;
};

// Plays the file to its end, rendered offline in large steps, and counts the
// note-ons with a velocity above 0 that reach the synthesizer.
CNotesSounded NotesSounded(const std::vector<std::uint8_t>& bytes) {
    QTemporaryDir folder;
    test::COfflineAudio audio;
    CFluidPlayerOptions options = OfflineOptions(audio);
    options.polyphony = 1;  // only the events matter here, not the sound
    CFluidPlayer player(options);
    CNotesSounded notes;
    const CMidiEventSpy spy([&](const CMidiEventInfo& event) {
        if (event.type == 0x90 && event.param2 > 0) {
            ++(event.channel == 8 ? notes.channel9 : notes.others);
        }
    });
    player.SetFileName(WritePiece(folder, "temp_midi.mid", bytes));
    player.Open();
    player.Play();
    // The position stops at the length once the end is reached.
    const std::int32_t length = player.GetLength();
    std::int64_t rendered = 0;
    while (player.GetPosition() < length) {
        if (rendered > std::int64_t{length} + 5000) {
            QTest::qFail(qPrintable(QString("still short of the end (%1 of %2 ms) after %3 ms")
                                        .arg(player.GetPosition())
                                        .arg(length)
                                        .arg(rendered)),
                         __FILE__, __LINE__);
            break;
        }
        audio.RenderMs(1000);
        rendered += 1000;
    }
    audio.RenderMs(100);  // the events of the last tick
    return notes;
}

std::vector<std::uint8_t> Ripped(std::vector<std::uint8_t> bytes) {
    RipChannel9(bytes);
    return bytes;
}

// Two channel-9 notes, the second under running status, then a note of channel 1.
const QByteArray kNotes = Bytes({0x00, 0x98, 0x3C, 0x64, 0x10, 0x3C, 0x00, 0x00, 0x3E, 0x64,
                                 0x10, 0x3E, 0x00, 0x00, 0x90, 0x40, 0x64, 0x10, 0x40, 0x00});
const QByteArray kEnd = EndOfTrack();

QByteArray ManyTracks(int count) {
    QByteArray file = Header(1, quint16(count));
    for (int i = 0; i < count; ++i) {
        file += Track(VarLen(quint32(i)) + kNotes.mid(1) + kEnd);  // track i starts at tick i
    }
    return file;
}

}  // namespace

class TestPlayerRipAgreement : public QObject {
    Q_OBJECT

  private slots:
    void init() { SKIP_WITHOUT_SOUNDFONT(); }

    void rippedSharedFilesNeverSoundChannel9_data() {
        QTest::addColumn<QString>("file");
        const fs::path corpus = VORLANE_SHARED_MIDI;
        if (!fs::is_directory(corpus)) {
            QSKIP("The shared MIDI folder is not in this workspace");
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".mid" || extension == ".midi") {
                const std::string name = entry.path().filename().string();
                QTest::newRow(name.c_str()) << QString::fromStdString(entry.path().string());
            }
        }
    }

    void rippedSharedFilesNeverSoundChannel9() {
        QFETCH(QString, file);
        std::vector<std::uint8_t> bytes = vorlane::test::ReadFileBytes(file.toStdString());
        try {
            RipChannel9(bytes);
        } catch (const CMidiFileError&) {
            QSKIP("not a MIDI file: the rip refuses it before anything changes");
        }
        CNotesSounded notes;
        try {
            notes = NotesSounded(bytes);
        } catch (const CPlayerError& error) {
            QSKIP(qPrintable(QString("the player refuses it: ") + error.what()));
        }
        QCOMPARE(notes.channel9, 0);
        QVERIFY2(notes.others > 0, "nothing at all was played");
    }

    void rippedDamagedFilesNeverSoundChannel9_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("channel9Notes");  // before the rip
        QTest::addColumn<int>("otherNotes");

        QTest::newRow("well-formed") << Smf({kNotes + kEnd}) << 2 << 1;
        QTest::newRow("cut off by the end of the file")
            << Header(1, 1) + Bytes({'M', 'T', 'r', 'k', 0, 0, 1, 0}) + kNotes + kNotes.left(6) << 3
            << 1;
        QTest::newRow("cut by its chunk in a delta-time, the next track whole")
            << Header(1, 2) + Track(kNotes + Bytes({0x81})) + Track(kNotes + kEnd) << 4 << 2;
        QTest::newRow("more tracks announced than there are")
            << Header(1, 4) + Track(kNotes + kEnd) << 2 << 1;
        QTest::newRow("fewer tracks announced than there are")
            << Header(1, 1) + Track(kEnd) + Track(kNotes + kEnd) + Track(kNotes + kEnd) << 4 << 2;
        QTest::newRow("system bytes inside a note's running status")
            << Smf({Bytes({0x00, 0x98, 0x3C, 0x64, 0x00, 0xF8, 0x10, 0x3C, 0x00, 0x00, 0xF1,
                           0x01, 0x00, 0xF2, 0x01, 0x02, 0x00, 0xFE, 0x00, 0x3E, 0x64, 0x10,
                           0x3E, 0x00, 0x00, 0xF6, 0x00, 0x90, 0x40, 0x64, 0x10, 0x40, 0x00}) +
                    kEnd})
            << 2 << 1;
        QTest::newRow("SMPTE timing, 25 frames of 40 ticks")
            << Header(1, 2, 0xE728) + Track(Tempo(0, 100) + kNotes + kEnd) + Track(kNotes + kEnd)
            << 4 << 2;
        QTest::newRow("events FluidSynth trips on left out")
            << Smf({Bytes({0x00, 0x98, 0x3C, 0x98, 0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}) +
                    Tempo(0, 0) + kNotes + Bytes({0x00, 0xFF, 0x2F, 0x01, 0x00})})
            << 2 << 1;
        QTest::newRow("130 tracks, the last ones merged") << ManyTracks(130) << 260 << 130;
    }

    void rippedDamagedFilesNeverSoundChannel9() {
        QFETCH(QByteArray, file);
        QFETCH(int, channel9Notes);
        QFETCH(int, otherNotes);

        const CNotesSounded before = NotesSounded(ToVector(file));
        QCOMPARE(before.channel9, channel9Notes);
        QCOMPARE(before.others, otherNotes);
        const CNotesSounded after = NotesSounded(Ripped(ToVector(file)));
        QCOMPARE(after.channel9, 0);
        QCOMPARE(after.others, otherNotes);
    }
};

QTEST_APPLESS_MAIN(TestPlayerRipAgreement)
#include "tst_player_ripagreement.moc"
