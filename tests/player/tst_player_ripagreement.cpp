// The rip and the synthesizer agree: for every real file the player opens,
// once ripped, no channel-9 note-on with a velocity above 0 reaches the
// synthesizer, from the first event to the last.
#include <QtTest>

#include <fstream>
#include <iterator>

#include "PlayerTestSupport.h"
#include "core/midi/ChannelRip.h"
#include "core/midi/MidiFileError.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsSoundingChannel9Note(const CMidiEventInfo& event) {
    return event.type == 0x90 && event.channel == 8 && event.param2 > 0;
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
        std::vector<std::uint8_t> bytes = ReadAll(file.toStdString());
        try {
            RipChannel9(bytes);
        } catch (const CMidiFileError&) {
            QSKIP("not a MIDI file: the rip refuses it before anything changes");
        }
        QTemporaryDir folder;
        CFluidPlayerOptions options = OfflineOptions();
        options.polyphony = 1;  // only the events matter here, not the sound
        CFluidPlayer player(options);
        int channel9NotesSounded = 0;
        int notesSounded = 0;
        player.SetMidiEventObserver([&](const CMidiEventInfo& event) {
            notesSounded += event.type == 0x90 && event.param2 > 0 ? 1 : 0;
            channel9NotesSounded += IsSoundingChannel9Note(event) ? 1 : 0;
        });
        player.SetFileName(WritePiece(folder, "temp_midi.mid", bytes));
        try {
            player.Open();
        } catch (const CPlayerError& error) {
            QSKIP(qPrintable(QString("the player refuses it: ") + error.what()));
        }
        player.Play();
        // Rendered to the end of the piece in large steps; the position stops
        // at the length once the end is reached.
        const std::int32_t length = player.GetLength();
        std::int64_t rendered = 0;
        while (player.GetPosition() < length) {
            QVERIFY2(rendered <= std::int64_t{length} + 5000,
                     qPrintable(QString("still short of the end (%1 of %2 ms) after %3 ms")
                                    .arg(player.GetPosition())
                                    .arg(length)
                                    .arg(rendered)));
            RenderMs(player, 1000);
            rendered += 1000;
            player.SettleEvents();
        }
        QCOMPARE(channel9NotesSounded, 0);
        QVERIFY2(notesSounded > 0 || length == 0, "nothing at all was played");
    }
};

QTEST_APPLESS_MAIN(TestPlayerRipAgreement)
#include "tst_player_ripagreement.moc"
