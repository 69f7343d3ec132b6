// What the dialog relies on when it opens and closes files: lengths through
// tempo changes, no lock on the open file, clear refusals, quiet idle commands.
// None of it needs a SoundFont or a sound card.
#include <QDir>
#include <QtTest>

#include <sys/stat.h>

#include <fstream>

#include "FileBytes.h"
#include "PlayerTestSupport.h"
#include "core/files/WorkingCopy.h"
#include "synth/SoundFontLocator.h"

using namespace vorlane;
namespace fs = std::filesystem;

// Builds small MIDI pieces in memory, writes them to a temporary folder and drives a player
// through SetFileName, Open, Play, Stop and Close, checking the lengths, positions and messages it
// reports. The tests share no state: each makes its own folder, offline audio and player, so they
// can run in any order. Most of the expected lengths differ on purpose, so that a number such as
// 1500, 2000 or 5000 tells which bytes a player really took. This macro makes the byte vector
// known to Qt's meta-type system, so that a test table can have it as a column.
Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

namespace {

std::vector<std::uint8_t> TwoSecondPiece() {
    return CMidiBuilder().Note(0, 0, 60, 100, 1920).Bytes();  // 4 quarters at 120 bpm
}

// The tempo is in microseconds per quarter: 4 quarters of 1,250,000 make 5000 ms. The tempo event
// also makes the file longer than TwoSecondPiece, so one written over the other differs in size as
// well as in time.
std::vector<std::uint8_t> FiveSecondPiece() {
    return CMidiBuilder().Tempo(0, 1250000).Note(0, 0, 62, 100, 1920).Bytes();
}

}  // namespace

class TestPlayerFiles : public QObject {
    Q_OBJECT

  private slots:
    // The length follows the tempo map, and is that of what the file holds:
    // what other players forgive plays here too.
    void lengthIsThatOfWhatTheFileHolds_data() {
        QTest::addColumn<std::vector<std::uint8_t>>("bytes");
        QTest::addColumn<int>("expectedMs");

        QTest::newRow("no tempo event: 120 bpm") << TwoSecondPiece() << 2000;
        // No note at all: the end of the track alone sets the length. 960 ticks are 2 quarters of
        // 1000 ms.
        QTest::newRow("60 bpm") << CMidiBuilder().Tempo(0, 1000000).EndAt(960).Bytes() << 2000;
        // 2 quarters of 500 ms and 2 of 250 ms: 1000 + 500. Using either tempo for the whole piece
        // would give 2000 or 1000.
        QTest::newRow("twice as fast halfway")
            << CMidiBuilder().Tempo(0, 500000).Tempo(960, 250000).Note(0, 0, 60, 90, 1920).Bytes()
            << 1500;
        // The tempo of one track must time the notes of another: 480 ticks at 500 ms a quarter,
        // then 960 at 1000 ms, are 500 + 2000.
        QTest::newRow("tempo in a conductor track, notes in another")
            << CMidiBuilder()
                   .Track()
                   .Tempo(0, 500000)
                   .Tempo(480, 1000000)
                   .Track()
                   .Note(0, 1, 60, 90, 1440)
                   .Bytes()
            << 2500;
        // Each stretch lasts 600 ms: 96 ticks at 600 ms a quarter, 192 at 300 ms and 48 at 1200
        // ms. A division wrongly taken as 480 would show at once.
        QTest::newRow("division 96, three tempos") << CMidiBuilder(96)
                                                          .Tempo(0, 600000)
                                                          .Tempo(96, 300000)
                                                          .Tempo(288, 1200000)
                                                          .EndAt(336)
                                                          .Bytes()
                                                   << 1800;
        // One tick per quarter and one second per quarter, so 100 ticks are 100 s, more than 16
        // bits can count in milliseconds.
        QTest::newRow("longer than 65,535 ms")
            << CMidiBuilder(1).Tempo(0, 1000000).Note(0, 0, 60, 90, 100).Bytes() << 100000;
        const std::vector<std::uint8_t> twoNotes =
            CMidiBuilder().Note(0, 0, 60, 100, 960).Note(960, 0, 62, 100, 960).Bytes();
        // The 5 bytes cut are the 4 of the end-of-track event and the last one of the final
        // note-off. That note-off is then incomplete and its delta-time does not count, so the
        // last whole event is the note-on at tick 960, at 1000 ms.
        QTest::newRow("cut off in the last note: up to the note before")
            << std::vector<std::uint8_t>(twoNotes.begin(), twoNotes.end() - 5) << 1000;
        std::vector<std::uint8_t> moreAnnounced = TwoSecondPiece();
        // Bytes 10 and 11 of the header are the number of tracks, high byte first, so this
        // announces 3.
        moreAnnounced[11] = 3;
        QTest::newRow("more tracks announced than there are") << moreAnnounced << 2000;
        // 0xF8 is a real-time message for a live connection and has no place in a file. It must be
        // passed over without upsetting the timing of the events after it.
        QTest::newRow("a timing clock byte in a track")
            << CMidiBuilder().Raw(480, {0xF8}).Note(0, 0, 60, 100, 1920).Bytes() << 2000;
        std::vector<std::uint8_t> smpte = TwoSecondPiece();
        // A set top bit in the first division byte means SMPTE timing, and 0xE7 is -25 in two's
        // complement. Tempo plays no part then: 25 frames of 40 ticks are 1000 ticks a second.
        smpte[12] = 0xE7;  // 25 frames a second
        smpte[13] = 40;    // of 40 ticks: 1920 ticks are 1.92 s
        QTest::newRow("SMPTE timing") << smpte << 1920;
    }

    void lengthIsThatOfWhatTheFileHolds() {
        QFETCH(std::vector<std::uint8_t>, bytes);
        QFETCH(int, expectedMs);
        QTemporaryDir folder;
        // Declared before the player so that it is destroyed after it, since the player's options
        // are made from it.
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        player.SetFileName(WritePiece(folder, "piece.mid", bytes));

        player.Open();

        QCOMPARE(player.GetLength(), expectedMs);
        QCOMPARE(player.GetPosition(), 0);
    }

    void openGivesTheNewFilesLengthAtOnce() {
        QTemporaryDir folder;
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        player.SetFileName(WritePiece(folder, "two.mid", TwoSecondPiece()));
        player.Open();
        QCOMPARE(player.GetLength(), 2000);

        player.SetFileName(WritePiece(folder, "five.mid", FiveSecondPiece()));
        player.Open();  // over the open one, without a Close
        QCOMPARE(player.GetLength(), 5000);
    }

    // The dialog rewrites the working copy in place and renames it while it is
    // open; the player must neither hold it nor change it.
    void openFileIsNotLockedNorChanged() {
        QTemporaryDir folder;
        const fs::path file = WritePiece(folder, "temp_midi.mid", TwoSecondPiece());
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        player.SetFileName(file);
        player.Open();
        QVERIFY(vorlane::test::ReadFileBytes(file) == TwoSecondPiece());

        CMidiBuilder::WriteFile(file, FiveSecondPiece());  // rewritten while open
        QCOMPARE(player.GetLength(), 2000);                // what was read stays what plays
        player.Close();
        player.Open();  // Close kept the name; Open reads the file as it is now
        QCOMPARE(player.GetLength(), 5000);

        const fs::path renamed = file.parent_path() / "song_01.mid";
        fs::rename(file, renamed);  // renamed while open
        player.Close();
        // What was read earlier is not enough to open the piece: the name that Close kept must
        // still lead to a file.
        QVERIFY_THROWS_EXCEPTION(CPlayerError, player.Open());
        player.SetFileName(renamed);
        player.Open();
        QCOMPARE(player.GetLength(), 5000);
        QVERIFY(vorlane::test::ReadFileBytes(renamed) == FiveSecondPiece());
    }

    // Opening a file again takes what was read of it while it is unchanged (the
    // end of a piece closes and opens it), and so does a piece offered for it:
    // a stat instead of a read. Here a file rewritten in place with as many
    // bytes and its time put back looks unchanged, and still plays as read.
    void openTakesAPieceInsteadOfReading_data() {
        // The file holds the 1.5 s piece by the time of the Open under test, so the length names
        // the source: 1500 was read from the file now, 2000 was kept from the first Open, and 5000
        // came from the offered piece.
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("opened again, unchanged") << "again" << 2000;
        QTest::newRow("opened again, rewritten since") << "again, rewritten" << 1500;
        QTest::newRow("offered for it, unchanged") << "offered" << 5000;
        QTest::newRow("offered for it, rewritten since") << "offered, rewritten" << 1500;
        QTest::newRow("offered for another file") << "offered elsewhere" << 1500;
    }

    void openTakesAPieceInsteadOfReading() {
        QFETCH(QString, way);
        QFETCH(int, expectedMs);
        QTemporaryDir folder;
        // As long as each other, in bytes: 2 s, then 1.5 s.
        const std::vector<std::uint8_t> first = TwoSecondPiece();
        // Same size because 1440 and 1920 both take two bytes as a delta-time (8B 20 and 8F 00). A
        // note shorter than 128 ticks would take one and break the comparison below.
        const std::vector<std::uint8_t> second = CMidiBuilder().Note(0, 0, 60, 100, 1440).Bytes();
        QCOMPARE(second.size(), first.size());
        const fs::path file = WritePiece(folder, "temp_midi.mid", first);
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        player.SetFileName(file);
        // In the offered cases nothing has been opened before, so the player has no earlier
        // reading of its own to fall back on.
        if (way.startsWith("offered")) {
            const fs::path named =
                way.endsWith("elsewhere") ? file.parent_path() / "other.mid" : file;
            // The stamp is taken while the file still holds the first piece. It is the stamp of
            // the real file even when the piece is offered under another name, so in that case the
            // name alone must make the player turn it down.
            player.OfferPiece(
                named, *StampOf(file),
                std::make_shared<const CPlayableMidi>(PreparePlayableMidi(FiveSecondPiece())));
        } else {
            player.Open();
            player.Close();
        }
        // Must be read before the write below, which changes it.
        const auto modified = fs::last_write_time(file);
        // Opening for both in and out keeps the file and overwrites it from the start instead of
        // emptying it. The stream is a temporary, closed at the end of this statement, so its
        // bytes are written out before the time is put back; a later flush would set a new time.
        std::fstream(file, std::ios::binary | std::ios::in | std::ios::out)
            .write(reinterpret_cast<const char*>(second.data()),
                   static_cast<std::streamsize>(second.size()));
        if (!way.endsWith("rewritten")) {
            fs::last_write_time(file, modified);
        }

        player.Open();

        QCOMPARE(player.GetLength(), expectedMs);
    }

    void bareNameIsFoundInTheCurrentFolder() {
        QTemporaryDir folder;
        WritePiece(folder, "temp_midi.mid", FiveSecondPiece());
        // The current folder belongs to the whole process, so it is put back on both ways out,
        // before QFAIL or a failing QCOMPARE can return and leave later tests in a deleted folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        player.SetFileName("temp_midi.mid");
        try {
            player.Open();
        } catch (const CPlayerError& error) {
            QDir::setCurrent(previous);
            QFAIL(error.what());
        }
        QDir::setCurrent(previous);
        QCOMPARE(player.GetLength(), 5000);
    }

    void refusedFilesSayWhichAndWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");  // null: no such file
        QTest::addColumn<QString>("reason");       // part of the message beside the name

        const auto bytes = [](const std::vector<std::uint8_t>& data) {
            return QByteArray(reinterpret_cast<const char*>(data.data()),
                              static_cast<qsizetype>(data.size()));
        };
        const std::vector<std::uint8_t> piece = TwoSecondPiece();
        QTest::newRow("missing") << "missing.mid" << QByteArray() << "No such file or directory";
        // Contents in angle brackets are markers that tell the test what to create under the name,
        // not bytes to write.
        QTest::newRow("a folder") << "folder.mid" << QByteArray("<folder>") << "is a folder";
        // A pipe would hang a plain open() until someone writes to it.
        QTest::newRow("a pipe") << "pipe.mid" << QByteArray("<pipe>") << "not a regular file";
        // Empty but not null, so a file of 0 bytes is created, unlike in the "missing" row.
        QTest::newRow("empty") << "empty.mid" << QByteArray("") << "cannot be played";
        QTest::newRow("not MIDI") << "text.mid" << QByteArray("These are not the notes.\n")
                                  << "cannot be played";
        // The header chunk is 14 bytes: 8 of name and length, then 6 of data. No track follows.
        QTest::newRow("header only")
            << "header.mid" << bytes(std::vector<std::uint8_t>(piece.begin(), piece.begin() + 14))
            << "cannot be played";
    }

    void refusedFilesSayWhichAndWhy() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const fs::path file = fs::path(folder.path().toStdString()) / name.toStdString();
        if (contents == "<folder>") {
            fs::create_directory(file);
        } else if (contents == "<pipe>") {
            QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
        } else if (!contents.isNull()) {
            std::ofstream(file, std::ios::binary) << contents.toStdString();
        }
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        // A good piece is open first, so that the length of 0 checked at the end proves that a
        // failed Open also lets go of the piece before it; otherwise 5000 would remain.
        player.SetFileName(WritePiece(folder, "good.mid", FiveSecondPiece()));
        player.Open();
        player.SetFileName(file);

        try {
            player.Open();
            QFAIL("Open must refuse this file");
        } catch (const CPlayerError& error) {
            const QString text = error.what();
            // The message must hold the full path, not just the file name.
            QVERIFY2(text.contains(QString::fromStdString(file.string())), qPrintable(text));
            QVERIFY2(text.contains(reason), qPrintable(text));
        }
        // Nothing is open now, and every command still behaves.
        QCOMPARE(player.GetLength(), 0);
        QCOMPARE(player.GetPosition(), 0);
        QVERIFY_THROWS_EXCEPTION(CPlayerError, player.Play());
        player.Stop();
        player.Close();
    }

    void openWithoutAName() {
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        QVERIFY_THROWS_EXCEPTION(CPlayerError, player.Open());
    }

    // The dialog sends Stop and Close before its first file, and Close in every
    // state; Play with nothing to play says what to do.
    void commandsWithNothingOpenAreQuiet() {
        QTemporaryDir folder;
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        player.Stop();
        player.Close();
        try {
            player.Play();
            QFAIL("Play with nothing open must fail");
        } catch (const CPlayerError& error) {
            QCOMPARE(QString(error.what()),
                     QString("Nothing is loaded to play: choose a file with Load File."));
        }
        QCOMPARE(player.GetLength(), 0);
        QCOMPARE(player.GetPosition(), 0);

        player.SetFileName(WritePiece(folder, "piece.mid", TwoSecondPiece()));
        player.Open();
        player.Close();
        QCOMPARE(player.GetLength(), 0);
        // A second Close and a Stop after it must neither throw nor lose the name, which the Open
        // below still needs.
        player.Close();
        player.Stop();
        player.Open();
        QCOMPARE(player.GetLength(), 2000);
    }

    void startUpSettingsBeforeAnyFile_data() {
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("decided by the file") << "" << true;
        QTest::newRow("sequencer") << "Sequencer" << true;
        QTest::newRow("wave audio") << "WaveAudio" << false;
    }

    void startUpSettingsBeforeAnyFile() {
        QFETCH(QString, deviceType);
        QFETCH(bool, accepted);
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        player.SetNotify(true);
        if (accepted) {
            // Nothing is checked afterwards: accepted means that no exception leaves this call.
            player.SetDeviceType(deviceType.toStdString());
        } else {
            try {
                player.SetDeviceType(deviceType.toStdString());
                QFAIL("a device type that is not MIDI must be refused");
            } catch (const CPlayerError& error) {
                QVERIFY2(QString(error.what()).contains(deviceType), error.what());
            }
        }
    }

    // Real files from public collections, broken ones among them.
    void sharedFilesOpenOrAreRefused() {
        const fs::path corpus = VORLANE_SHARED_MIDI;
        if (!fs::is_directory(corpus)) {
            QSKIP("The shared MIDI folder is not in this workspace");
        }
        // Opening needs no SoundFont but playing does, so without one the files are only opened
        // and closed.
        const bool canPlay = LocateSoundFont(DesktopSoundFontSearch()).has_value();
        test::COfflineAudio audio;
        // One player goes through the whole folder, so whatever a refused or played file leaves
        // behind would show in the files after it.
        CFluidPlayer player(OfflineOptions(audio));
        int opened = 0;
        int refused = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
            if (entry.path().extension() != ".mid") {
                continue;
            }
            player.SetFileName(entry.path());
            try {
                player.Open();
            } catch (const CPlayerError& error) {
                ++refused;
                QVERIFY2(std::string(error.what()).find(entry.path().filename().string()) !=
                             std::string::npos,
                         error.what());
                continue;
            }
            ++opened;
            // 0 is allowed: a file may open and yet hold nothing that takes time.
            QVERIFY2(player.GetLength() >= 0, entry.path().c_str());
            if (canPlay) {
                player.Play();
                audio.RenderMs(300);
                // For a piece shorter than the 300 ms rendered, this means the position must stop
                // at the length.
                QVERIFY(player.GetPosition() <= player.GetLength());
            }
            player.Close();
        }
        qInfo("%d files opened, %d refused", opened, refused);
        // Without this, an empty folder or a player that refuses every file would pass.
        QVERIFY(opened > 0);
    }
};

QTEST_APPLESS_MAIN(TestPlayerFiles)
#include "tst_player_files.moc"
