// The song's workflow in the core: Load's copy made and read once, off any
// window; the song read from a file; the working copy that a window owns and
// rips and saves; the worker that runs Loads one after the other.
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "FileBytes.h"
#include "MidiBytes.h"
#include "core/files/FileError.h"
#include "core/files/FileNames.h"
#include "core/song/LoadWorker.h"
#include "core/song/Song.h"
#include "core/song/SongLoad.h"

using namespace vorlane;
namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

namespace {

// A flute on channel 4 that climbs and falls by step over two bars, the drums
// beside it: 4 s at 120 beats a minute.
QByteArray Tune() {
    test::midi::CMidiBuilder builder(480);
    builder.Track().Program(0, 3, 73);
    const int keys[] = {60, 62, 64, 65, 67, 65, 64, 62};
    for (std::uint32_t beat = 0; beat < 8; ++beat) {
        builder.Note(beat * 480, 3, keys[beat], 100, 400).Note(beat * 480, 9, 36, 100, 60);
    }
    return test::midi::FromVector(builder.Bytes());
}

struct CFolder {
    QTemporaryDir dir;
    fs::path Path(const char* name) const { return fs::path(dir.path().toStdString()) / name; }
    fs::path WorkingCopy() const { return Path("temp_midi.mid"); }
};

}  // namespace

class TestSong : public QObject {
    Q_OBJECT

  private slots:
    void loadCopiesTheSongAndReadsItFromTheCopy();
    void loadRefusals_data();
    void loadRefusals();
    void readSongListsTheChannelsAndTheMelody();
    void ripAndSaveOnlyTheWorkingCopyTheSongOwns();
    void thePlayersWordsNameTheChosenFile();
    void loadsRunInTheOrderAskedAndEachSaysWhichItIs();
    void theWorkerGoesWithoutWaitingForLoadsNotBegun();
};

void TestSong::loadCopiesTheSongAndReadsItFromTheCopy() {
    CFolder folder;
    QVERIFY(WriteFile(folder.Path("song.mid"), Tune()));

    const SLoadedSong loaded = LoadSong(folder.Path("song.mid"));

    QVERIFY(loaded.IsCopied());
    QCOMPARE(ReadFile(folder.WorkingCopy()), Tune());
    QCOMPARE(loaded.stamp, *StampOf(folder.WorkingCopy()));
    QVERIFY(loaded.song.piece != nullptr);
    QVERIFY(std::abs(loaded.song.piece->lengthMs - 3900) <= 100);
    QVERIFY(loaded.song.channels != nullptr);
    const SSongChannels& channels = *loaded.song.channels;
    QCOMPARE(channels.summaries[3].notes, std::size_t{8});
    QCOMPARE(channels.melody.channel, 4);
    QCOMPARE(channels.lengthMs, loaded.song.piece->lengthMs);
    QCOMPARE(int(channels.strips[3].lowestKey), 60);
    QCOMPARE(int(channels.strips[3].highestKey), 67);
    QVERIFY(channels.strips[0].IsEmpty());
}

void TestSong::loadRefusals_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "gone.mid" << int(ECopyResult::CannotOpenSource)
                             << "No such file or directory";
    QTest::newRow("the working copy itself")
        << "temp_midi.mid" << int(ECopyResult::SameFile) << "it is the working copy itself";
}

void TestSong::loadRefusals() {
    QFETCH(QString, chosen);
    QFETCH(int, result);
    QFETCH(QString, reason);
    CFolder folder;
    QVERIFY(WriteFile(folder.WorkingCopy(), Tune()));

    const SLoadedSong loaded = LoadSong(folder.Path(chosen.toUtf8().constData()));

    QVERIFY(!loaded.IsCopied());
    QCOMPARE(int(loaded.result), result);
    QCOMPARE(QString::fromStdString(loaded.reason), reason);
    QVERIFY(loaded.song.piece == nullptr && loaded.song.channels == nullptr);
    QCOMPARE(ReadFile(folder.WorkingCopy()), Tune());
}

// What each channel plays and which carries the melody, from one read; a
// file that is no MIDI file is still copied, with nothing to play or list.
void TestSong::readSongListsTheChannelsAndTheMelody() {
    CFolder folder;
    QVERIFY(WriteFile(folder.Path("song.mid"), Tune()));
    const SReadSong song = ReadSong(folder.Path("song.mid"));
    QVERIFY(song.channels != nullptr);
    QCOMPARE(song.channels->summaries[3].instrument, std::string_view("Flute"));
    QCOMPARE(song.channels->melody.RoleOf(4), EMelodyRole::Melody);
    QCOMPARE(song.channels->melody.RoleOf(10), EMelodyRole::None);

    QVERIFY(WriteFile(folder.Path("notes.txt"), "not MIDI"));
    const SLoadedSong loaded = LoadSong(folder.Path("notes.txt"));
    QVERIFY(loaded.IsCopied());
    QVERIFY(loaded.song.piece == nullptr && loaded.song.channels == nullptr);
    QVERIFY(ReadSong(folder.Path("missing.mid")).channels == nullptr);
}

// A song rips and saves the working copy its own Load made; once another
// Load (another window's) has made a new one, it touches nothing.
void TestSong::ripAndSaveOnlyTheWorkingCopyTheSongOwns() {
    CFolder folder;
    QVERIFY(WriteFile(folder.Path("song.mid"), Tune()));
    CSong song;
    song.Choose(folder.Path("song.mid"));
    QCOMPARE(song.WorkingFolder(), fs::path(folder.dir.path().toStdString()));
    QCOMPARE(song.ResultName(), std::string("song_01.mid"));
    QCOMPARE(song.Rip(4).result, ERipResult::CannotOpen);  // nothing loaded yet

    song.Adopt(LoadSong(song.ChosenPath()));
    const SRipOutcome ripped = song.Rip(4);
    QCOMPARE(ripped.result, ERipResult::Ripped);
    QCOMPARE(ripped.silencedNotes, std::size_t{8});
    QCOMPARE(song.Rip(4).result, ERipResult::Ripped);  // its own rip is still its own

    const SLoadedSong others = LoadSong(song.ChosenPath());
    QVERIFY(others.IsCopied());
    QCOMPARE(song.Rip(4).result, ERipResult::NotOurs);
    QCOMPARE(song.Save(), ESaveResult::NotOurs);
    QVERIFY(!fs::exists(folder.Path("song_01.mid")));

    song.Adopt(LoadSong(song.ChosenPath()));
    QCOMPARE(song.Save(), ESaveResult::Saved);
    QCOMPARE(ReadFile(folder.Path("song_01.mid")), Tune());
    // Saved away: the working copy is missing, which a second Save says.
    QVERIFY_THROWS_EXCEPTION(CFileError, song.Save());
}

void TestSong::thePlayersWordsNameTheChosenFile() {
    CSong song;
    song.Choose("/music/a b/song.mid");
    const std::string said =
        Quoted(song.WorkingCopyPath()) + " cannot be played: " + Quoted(song.WorkingCopyPath());
    QCOMPARE(song.AboutChosenFile(said),
             "\"/music/a b/song.mid\" cannot be played: \"/music/a b/song.mid\"");
    QCOMPARE(song.AboutChosenFile("no name in it"), std::string("no name in it"));
}

void TestSong::loadsRunInTheOrderAskedAndEachSaysWhichItIs() {
    CFolder folder;
    QVERIFY(WriteFile(folder.Path("a.mid"), Tune()));
    QVERIFY(WriteFile(folder.Path("b.mid"), "b"));
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::uint64_t, std::string>> done;
    CLoadWorker worker([&](std::uint64_t load, const SLoadedSong& loaded) {
        const std::lock_guard lock(mutex);
        done.emplace_back(load, loaded.chosen.filename().string());
        changed.notify_all();
    });

    const std::uint64_t first = worker.Start(folder.Path("a.mid"));
    const std::uint64_t second = worker.Start(folder.Path("b.mid"));
    std::unique_lock lock(mutex);
    QVERIFY(changed.wait_for(lock, std::chrono::seconds(30), [&] { return done.size() == 2; }));

    QVERIFY(second > first);
    QCOMPARE(done[0], std::make_pair(first, std::string("a.mid")));
    QCOMPARE(done[1], std::make_pair(second, std::string("b.mid")));
    QCOMPARE(ReadFile(folder.WorkingCopy()), QByteArray("b"));  // the last asked, the last written
}

void TestSong::theWorkerGoesWithoutWaitingForLoadsNotBegun() {
    CFolder folder;
    QVERIFY(WriteFile(folder.Path("a.mid"), Tune()));
    std::atomic<int> handed{0};
    const auto started = std::chrono::steady_clock::now();
    {
        CLoadWorker worker([&](std::uint64_t, const SLoadedSong&) { ++handed; });
        for (int load = 0; load < 1000; ++load) {
            worker.Start(folder.Path("a.mid"));
        }
    }
    const int handedWhenGone = handed;
    QVERIFY(handedWhenGone < 1000);
    QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(5));
    QTest::qWait(100);
    QCOMPARE(int(handed), handedWhenGone);  // nothing more once it has gone
}

QTEST_GUILESS_MAIN(TestSong)
#include "tst_song.moc"
