// The working copy beside the chosen file: the copy into it, the rip in place,
// the result name and the save that never replaces a file. Built twice: on
// this machine's file system, and where it has neither files without a name,
// nor hard links, nor a rename that refuses to replace (VORLANE_NO_LINKS, as
// FAT through FUSE).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <optional>
#include <set>

#include "FailingWrites.h"
#include "NoUnnamedFiles.h"
#include "core/files/NewFile.h"
#include "core/files/WorkingCopy.h"
#include "tst_files_support.h"

using namespace vorlane;
using namespace vorlane::test;

namespace {

#ifdef VORLANE_NO_LINKS
// Tests the working copy on real files. CopyFileToWorkingCopy makes it and returns a stamp;
// RipWorkingCopy and SaveWorkingCopy are given a stamp and leave a file alone that it does not
// fit. The tests look at the outcome and then at the disk itself: bytes, inode numbers and the
// names in the folder. Each test and each row starts in a new folder from init(). This constant
// tells the two builds apart: where it is true, initTestCase() puts a filter on the whole process,
// and what needs a hard link is skipped.
constexpr bool kNoLinks = true;
#else
constexpr bool kNoLinks = false;
#endif

}  // namespace

class TestWorkingCopy : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();

    void CopiesExactBytes_data();
    void CopiesExactBytes();
    void RefusesTheWorkingCopyItselfAndLeavesIt_data();
    void RefusesTheWorkingCopyItselfAndLeavesIt();
    void NeverChangesAnotherNameOfTheWorkingCopy();
    void LeavesWhatIsNoWorkingCopyOfOurs_data();
    void LeavesWhatIsNoWorkingCopyOfOurs();
    void CopyFailingPartWayLeavesTheOldWorkingCopy_data();
    void CopyFailingPartWayLeavesTheOldWorkingCopy();
    void ReportsWhatCannotBeOpened_data();
    void ReportsWhatCannotBeOpened();
    void ReportsAFolderItCannotWriteIn();
    void AKillDuringALargeCopyLeavesNothing();

    void RipsInPlaceKeepingLengthAndInode();
    void SaysHowManyNotesItSilenced_data();
    void SaysHowManyNotesItSilenced();
    void RefusesToRip_data();
    void RefusesToRip();
    void CannotRipSaysWhy_data();
    void CannotRipSaysWhy();
    void RipAndSaveActOnlyOnThisWindowsCopy_data();
    void RipAndSaveActOnlyOnThisWindowsCopy();

    void ResultNameGoesBeforeTheLastDot_data();
    void ResultNameGoesBeforeTheLastDot();
    void SaveMovesTheWorkingCopy();
    void SaveNeverReplacesAFile();
    void SaveWithoutAWorkingCopySaysSo();

  private:
    fs::path Folder() const { return PathOf(m_dir->path()); }
    fs::path WorkingCopy() const { return Folder() / kWorkingCopyName; }
    // Every name in the folder, hidden ones included.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Giving this a new folder in init() destroys the one before, which removes that folder with
    // all it holds.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this once, before the first test. A seccomp filter cannot be taken off again and
// passes to children made by fork(), so it holds for every test after it, and for the child that
// copies until it is killed.
void TestWorkingCopy::initTestCase() {
    if (kNoLinks) {
        QVERIFY2(RefuseUnnamedFilesAndLinks(), "the seccomp filter could not be installed");
    }
}

// Called before each test and again before each row of its data, so a row may leave pipes, links
// or folders behind without disturbing the next.
void TestWorkingCopy::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestWorkingCopy::CopiesExactBytes_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("oldWorkingCopy");  // empty: none there yet

    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("10 bytes") << Pattern(10) << QByteArray();
    // 1048579 bytes: the last read is a short one, so a copy that wrote whole blocks only, or
    // stopped at the first, would differ in length.
    QTest::newRow("1 MB and 3 bytes, past one block") << Pattern((1 << 20) + 3) << QByteArray();
    // Ten bytes written over 5000 without cutting the file would leave 4990 old bytes behind them.
    QTest::newRow("an old, longer working copy is replaced") << Pattern(10) << Pattern(5000);
}

void TestWorkingCopy::CopiesExactBytes() {
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, oldWorkingCopy);
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteFile(chosen, source));
    if (!oldWorkingCopy.isEmpty()) {
        QVERIFY(WriteFile(WorkingCopy(), oldWorkingCopy));
    }

    const SCopyOutcome outcome = CopyFileToWorkingCopy(chosen, WorkingCopy());

    QCOMPARE(outcome.result, ECopyResult::Copied);
    // The stamp must be that of the file under its final name, since the rip and the save compare
    // it with what they find there later. StampOf() gives an optional, so the outcome's stamp is
    // wrapped to match.
    QCOMPARE(std::optional(outcome.stamp), StampOf(WorkingCopy()));
    QCOMPARE(ReadFile(WorkingCopy()), source);
    QCOMPARE(ReadFile(chosen), source);
    QCOMPARE(Names(), (std::set<std::string>{"song.mid", "temp_midi.mid"}));  // nothing left over
}

void TestWorkingCopy::RefusesTheWorkingCopyItselfAndLeavesIt_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("by its own name") << "name";
    QTest::newRow("through a hard link") << "hard link";
    QTest::newRow("through a symbolic link") << "symbolic link";
}

void TestWorkingCopy::RefusesTheWorkingCopyItselfAndLeavesIt() {
    QFETCH(QString, how);
    const QByteArray contents = NoteOnChannel9Midi();
    QVERIFY(WriteFile(WorkingCopy(), contents));
    // A new file with the same bytes would pass a check of the contents; the inode number shows
    // that it is still the same file.
    const ino_t inode = InodeOf(WorkingCopy());
    // The row "name" takes neither branch below and keeps this path.
    fs::path chosen = WorkingCopy();
    if (how == "hard link") {
        // Only this row is skipped: the other two need no hard link and run in both builds.
        if (kNoLinks) {
            QSKIP("no hard links here");
        }
        chosen = Folder() / "other.mid";
        fs::create_hard_link(WorkingCopy(), chosen);
    } else if (how == "symbolic link") {
        chosen = Folder() / "other.mid";
        fs::create_symlink(WorkingCopy(), chosen);
    }

    const SCopyOutcome outcome = CopyFileToWorkingCopy(chosen, WorkingCopy());
    QCOMPARE(outcome.result, ECopyResult::SameFile);
    QCOMPARE(QString::fromStdString(outcome.reason),
             QStringLiteral("it is the working copy itself"));

    QCOMPARE(ReadFile(WorkingCopy()), contents);
    QCOMPARE(InodeOf(WorkingCopy()), inode);
}

void TestWorkingCopy::NeverChangesAnotherNameOfTheWorkingCopy() {
    if (kNoLinks) {
        QSKIP("no hard links here");
    }
    // Someone's file elsewhere, and a hard link to it under the working copy's name.
    const fs::path elsewhere = Folder() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path victim = elsewhere / "victim.mid";
    QVERIFY(WriteFile(victim, NoteOnChannel9Midi()));
    // Both names now lead to one inode, so a copy written into the existing file would overwrite
    // victim.mid as well.
    fs::create_hard_link(victim, WorkingCopy());
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteFile(chosen, Pattern(3000)));

    QCOMPARE(CopyFileToWorkingCopy(chosen, WorkingCopy()).result, ECopyResult::Copied);
    QCOMPARE(ReadFile(WorkingCopy()), Pattern(3000));
    QCOMPARE(ReadFile(victim), NoteOnChannel9Midi());
    // The count was 2 after the link was made. Back at 1, it shows that the working copy's name
    // was given a new file, and that the old one was not written to.
    QCOMPARE(fs::hard_link_count(victim), std::uintmax_t{1});

    // A name given to the working copy after the load: the rip refuses it.
    QVERIFY(WriteFile(WorkingCopy(), NoteOnChannel9Midi()));
    fs::create_hard_link(WorkingCopy(), elsewhere / "linked.mid");
    // The stamp is taken after the link is made and so fits the file. What stops the rip is the
    // second name, and the result is CannotOpen, not NotOurs.
    QCOMPARE(RipWorkingCopy(WorkingCopy(), StampOf(WorkingCopy())).result, ERipResult::CannotOpen);
    QCOMPARE(ReadFile(elsewhere / "linked.mid"), NoteOnChannel9Midi());
}

void TestWorkingCopy::LeavesWhatIsNoWorkingCopyOfOurs_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("type");  // fs::file_type, as it stays
    QTest::newRow("a symbolic link to someone's file")
        << "symbolic link" << int(fs::file_type::symlink);
    QTest::newRow("a folder") << "folder" << int(fs::file_type::directory);
    QTest::newRow("a named pipe") << "pipe" << int(fs::file_type::fifo);
}

void TestWorkingCopy::LeavesWhatIsNoWorkingCopyOfOurs() {
    QFETCH(QString, what);
    QFETCH(int, type);
    const fs::path victim = Folder() / "victim.txt";
    QVERIFY(WriteFile(victim, "keep me"));
    if (what == "symbolic link") {
        fs::create_symlink(victim, WorkingCopy());
    } else if (what == "folder") {
        fs::create_directory(WorkingCopy());
    } else {
        // Opening a pipe in the plain way to read it waits for a writer, and this test has none: a
        // copy, rip or save that did so would hang here, not fail.
        QCOMPARE(::mkfifo(WorkingCopy().c_str(), 0600), 0);
    }
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteFile(chosen, NoteOnChannel9Midi()));

    const SCopyOutcome outcome = CopyFileToWorkingCopy(chosen, WorkingCopy());
    QCOMPARE(outcome.result, ECopyResult::CannotCreateTarget);
    // Only the start of the reason is compared, up to "is a", because the words after it depend on
    // what the row put there.
    QVERIFY2(QString::fromStdString(outcome.reason).contains("\"temp_midi.mid\" beside it is a"),
             outcome.reason.c_str());
    QCOMPARE(RipWorkingCopy(WorkingCopy(), StampOf(WorkingCopy())).result, ERipResult::CannotOpen);
    // Nor is it saved as if it were the ripped result.
    QVERIFY_THROWS_EXCEPTION(CFileError, SaveWorkingCopy(WorkingCopy(), Folder() / "song_01.mid",
                                                         StampOf(WorkingCopy())));

    // symlink_status() looks at the link itself. status() would follow it to victim.txt and report
    // a regular file.
    QCOMPARE(int(fs::symlink_status(WorkingCopy()).type()), type);
    QCOMPARE(ReadFile(victim), QByteArray("keep me"));
    // A refused copy or save leaves no new name either: neither a part of a copy nor song_01.mid.
    QCOMPARE(Names(), (std::set<std::string>{"song.mid", "temp_midi.mid", "victim.txt"}));
}

void TestWorkingCopy::CopyFailingPartWayLeavesTheOldWorkingCopy_data() {
    QTest::addColumn<bool>("onAFullDisk");  // else past the process's file size limit
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full disk") << true << "No space left on device";
    QTest::newRow("a file size limit") << false << "File too large";
}

// Both rows let the copy begin and then fail while it writes, one because the disk is full, the
// other because a file may not grow further. In either case the old working copy must still be
// there, whole.
void TestWorkingCopy::CopyFailingPartWayLeavesTheOldWorkingCopy() {
    QFETCH(bool, onAFullDisk);
    QFETCH(QString, reason);
    // 64 KB of disk: the chosen file and the old working copy fit, a copy does not.
    std::unique_ptr<CSmallDisk> disk;
    if (onAFullDisk) {
        // Mounted before any file is written: a mount hides what the folder held until then, and
        // the files must lie on the small disk to fill it.
        disk = std::make_unique<CSmallDisk>(Folder(), kSmallDiskBytes);
        if (!disk->IsMounted()) {
            QSKIP(qPrintable(QString::fromStdString("needs a small tmpfs: " + disk->Why())));
        }
    }
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteFile(chosen, Pattern(kFitsOnceBytes)));
    QVERIFY(WriteFile(WorkingCopy(), NoteOnChannel9Midi()));
    const ino_t inode = InodeOf(WorkingCopy());

    // Declared outside the block below, so that it outlives the size limit and can be checked
    // without it.
    SCopyOutcome outcome;
    {
        // The limit lasts for this block alone. The chosen file and the old working copy are
        // written before it, and the checks run after it is gone.
        std::unique_ptr<CFileSizeLimit> limit;
        if (!onAFullDisk) {
            limit = std::make_unique<CFileSizeLimit>(kFileSizeLimitBytes);
        }
        outcome = CopyFileToWorkingCopy(chosen, WorkingCopy());
    }

    // An outcome, not an exception: the dialog's box then starts with "Can't
    // create Temp file" as for every failed copy.
    QCOMPARE(outcome.result, ECopyResult::CannotCreateTarget);
    const QString message = QString::fromStdString(outcome.reason);
    QVERIFY2(message.contains("temp_midi.mid") && message.contains(reason), qPrintable(message));
    // A copy written straight into the old file would have cut it to nothing before the write
    // failed. The old bytes under the old inode show that it was not touched.
    QCOMPARE(ReadFile(WorkingCopy()), NoteOnChannel9Midi());
    QCOMPARE(InodeOf(WorkingCopy()), inode);
    QCOMPARE(ReadFile(chosen), Pattern(kFitsOnceBytes));
    // What was written before the failure leaves no name in the folder.
    QCOMPARE(Names(), (std::set<std::string>{"song.mid", "temp_midi.mid"}));
}

void TestWorkingCopy::ReportsWhatCannotBeOpened_data() {
    AddRowsOfWhatIsNoFile();
    // With its ending the name has 304 bytes (300 + 4), so the system refuses it before it looks
    // for a file.
    QTest::newRow("a name too long") << "long"
                                     << "File name too long";
}

void TestWorkingCopy::ReportsWhatCannotBeOpened() {
    QFETCH(QString, what);
    QFETCH(QString, reason);
    // A name longer than any file system takes (NAME_MAX is 255).
    const fs::path chosen = Folder() / (what == "long" ? fs::path(std::string(300, 'x')) += ".mid"
                                                       : fs::path("song.mid"));
    PutWhatIsNoFile(chosen, what);

    const SCopyOutcome outcome = CopyFileToWorkingCopy(chosen, WorkingCopy());

    QCOMPARE(outcome.result, ECopyResult::CannotOpenSource);
    QCOMPARE(QString::fromStdString(outcome.reason), reason);
    // A source that cannot be opened must fail before anything is made under the working copy's
    // name.
    QVERIFY(!fs::exists(WorkingCopy()));
}

void TestWorkingCopy::ReportsAFolderItCannotWriteIn() {
    const fs::path chosen = Folder() / "song.mid";
    // Root writes in any folder: a read-only mount stops it, where it may be made.
    CSmallDisk disk(Folder(), kSmallDiskBytes);
    // Written while the folder still takes new files, and after the small disk was set up, as a
    // mount would hide it.
    QVERIFY(WriteFile(chosen, NoteOnChannel9Midi()));
    if (disk.IsMounted()) {
        QVERIFY(disk.MakeReadOnly());
    } else if (::geteuid() == 0) {
        QSKIP(qPrintable(QString::fromStdString("running as root without a mount: " + disk.Why())));
    } else {
        // Read and search rights stay, so song.mid can still be opened by its name. Without the
        // write right no name can be added to the folder.
        fs::permissions(Folder(), fs::perms::owner_read | fs::perms::owner_exec);
    }

    const SCopyOutcome outcome = CopyFileToWorkingCopy(chosen, WorkingCopy());

    std::error_code ignored;  // a read-only mount keeps its permissions
    // Done before the checks, because a failing check returns at once, and a folder that its owner
    // cannot write in could not be emptied and removed afterwards.
    fs::permissions(Folder(), fs::perms::owner_all, fs::perm_options::replace, ignored);
    QCOMPARE(outcome.result, ECopyResult::CannotCreateTarget);
    const QString reason = QString::fromStdString(outcome.reason);
    // Either reason may come, depending on the way taken above: the mount gives "Read-only file
    // system", the permissions give "Permission denied".
    QVERIFY2(reason.startsWith("the working copy cannot be made beside it: ") &&
                 (reason.contains("Read-only file system") || reason.contains("Permission denied")),
             qPrintable(reason));
    QCOMPARE(ReadFile(chosen), NoteOnChannel9Midi());
}

namespace {

// Large enough that a copy takes a while, small enough for any test machine.
constexpr qsizetype kLargeFileBytes = qsizetype{64} * 1024 * 1024;

}  // namespace

// A program killed while it copies (or the power lost) leaves no part of a
// copy: the new file has no name until it is complete.
void TestWorkingCopy::AKillDuringALargeCopyLeavesNothing() {
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteFile(chosen, Pattern(kLargeFileBytes)));
    // Killed at moments that differ, so that most land in the middle of a copy.
    for (const int waitMs : {30, 70, 110, 160}) {
        // The folder is kept from round to round. A later child may therefore find the complete
        // copy of an earlier round and be killed while it replaces that one.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child must not leave this block: it would run on as a second copy of the test
        // program and remove the folder its parent is still using.
        if (child == 0) {
            for (;;) {  // copy after copy, until killed
                static_cast<void>(CopyFileToWorkingCopy(chosen, WorkingCopy()));
            }
        }
        QTest::qSleep(waitMs);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        // The next load's cleaning takes what a kill left under a hidden name.
        RemoveAbandonedPartFiles(Folder());
        // Read only after the child has been waited for, so nothing is still writing while the
        // names are gathered.
        std::set<std::string> names = Names();
        names.erase("temp_midi.mid");  // a complete copy, or none between two copies
        QCOMPARE(names, std::set<std::string>{"song.mid"});
        if (fs::exists(WorkingCopy())) {
            // Without links, the name's claim is empty for the microseconds before
            // the complete copy is renamed over it; never partial.
            const std::uintmax_t size = fs::file_size(WorkingCopy());
            QVERIFY2(size == std::uintmax_t(kLargeFileBytes) || (kNoLinks && size == 0),
                     qPrintable(QString::number(size)));
        }
    }
}

void TestWorkingCopy::RipsInPlaceKeepingLengthAndInode() {
    const QByteArray original = NoteOnChannel9Midi();
    QVERIFY(WriteFile(WorkingCopy(), original));
    const ino_t inode = InodeOf(WorkingCopy());
    QByteArray expected = original;
    // 0x98 is a note-on and 0x88 a note-off. The low four bits stay 8, which is channel 9 counted
    // from 1. One byte changes and none is added, so the length stays as it was.
    expected[kChannel9StatusAt] = char(0x88);

    const SRipOutcome first = RipWorkingCopy(WorkingCopy(), StampOf(WorkingCopy()));
    QCOMPARE(first.result, ERipResult::Ripped);
    QCOMPARE(ReadFile(WorkingCopy()), expected);
    // The rip writes into the file it was given and does not put a new one in its place, unlike
    // the copy.
    QCOMPARE(InodeOf(WorkingCopy()), inode);
    // The stamp returned describes the file after the rip wrote to it. With the one from before,
    // the next rip or the save would take its own file for another's.
    QCOMPARE(std::optional(first.stamp), StampOf(WorkingCopy()));

    // A second rip, with the stamp the first left, finds nothing left to change.
    QCOMPARE(RipWorkingCopy(WorkingCopy(), first.stamp).result, ERipResult::Ripped);
    QCOMPARE(ReadFile(WorkingCopy()), expected);
}

void TestWorkingCopy::SaysHowManyNotesItSilenced_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("notes");
    QTest::addColumn<QByteArray>("expected");  // empty: left as it was

    const QByteArray song = NoteOnChannel9Midi();
    // The expected result differs from the song in the status byte of its one sounding note. The
    // note-on of velocity 0 is neither counted nor changed.
    QByteArray ninth = song;
    ninth[kChannel9StatusAt] = char(0x88);
    QTest::newRow("channel 9: its note, not its note-on of velocity 0") << song << 9 << 1 << ninth;
    QTest::newRow("channel 13 plays nothing") << song << 13 << 0 << QByteArray();
    // Only a note-on of velocity 0: the rip would turn its status into a note-off.
    QTest::newRow("channel 9 with note-ons of velocity 0 alone")
        << midi::Header(0, 1) +
               midi::Track(midi::Bytes({0x00, 0x98, 0x24, 0x00, 0x00, 0x90, 0x3C, 0x64}) +
                           midi::EndOfTrack())
        << 9 << 0 << QByteArray();
}

// A channel that plays nothing leaves the working copy as it was, not even
// written again: its bytes, its time and its stamp stay.
void TestWorkingCopy::SaysHowManyNotesItSilenced() {
    QFETCH(QByteArray, contents);
    QFETCH(int, channel);
    QFETCH(int, notes);
    QFETCH(QByteArray, expected);
    QVERIFY(WriteFile(WorkingCopy(), contents));
    // A time long past makes any rewrite show. A file written twice in quick succession could
    // otherwise carry the same time both times.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, WorkingCopy().c_str(), past, 0), 0);
    // Taken after the time is set, so that it fits the file as the rip will find it.
    const std::optional<SWorkingCopyStamp> before = StampOf(WorkingCopy());

    // The channel is named here. The other tests leave it out and get channel 9, as
    // RipsInPlaceKeepingLengthAndInode shows.
    const SRipOutcome outcome = RipWorkingCopy(WorkingCopy(), before, channel);

    // A channel with no notes is still reported as Ripped; silencedNotes, at 0, tells the two
    // cases apart.
    QCOMPARE(outcome.result, ERipResult::Ripped);
    QCOMPARE(int(outcome.silencedNotes), notes);
    QCOMPARE(outcome.size, std::uint64_t(contents.size()));
    QCOMPARE(ReadFile(WorkingCopy()), expected.isEmpty() ? contents : expected);
    QCOMPARE(std::optional(outcome.stamp), StampOf(WorkingCopy()));
    // The stamp stays equal exactly when the row expects no change. For channel 9 of the song it
    // must differ, for channel 13 it must not.
    QCOMPARE(outcome.stamp == *before, expected.isEmpty());
}

void TestWorkingCopy::RefusesToRip_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<ERipResult>("result");

    // With the next row this sets the limit as inclusive: kRipSizeLimit bytes are ripped, one more
    // is refused.
    QTest::newRow("exactly the limit is ripped") << MidiOfSize(kRipSizeLimit) << ERipResult::Ripped;
    QTest::newRow("one byte over is too big")
        << MidiOfSize(kRipSizeLimit + 1) << ERipResult::TooBig;
    QTest::newRow("empty is not MIDI") << QByteArray() << ERipResult::NotMidi;
    // The text shares its first three letters with the "MThd" of a MIDI file and holds two bytes
    // 0x98. A rip that looked at less than the whole mark, or only searched for status bytes,
    // would change it. The length is given because the bytes are data, not a C string.
    QTest::newRow("text is not MIDI")
        << QByteArray("MThe rest \x98\x98", 12) << ERipResult::NotMidi;
}

void TestWorkingCopy::RefusesToRip() {
    QFETCH(QByteArray, contents);
    QFETCH(ERipResult, result);
    QVERIFY(WriteFile(WorkingCopy(), contents));

    const SRipOutcome outcome = RipWorkingCopy(WorkingCopy(), StampOf(WorkingCopy()));
    QCOMPARE(outcome.result, result);
    if (result == ERipResult::TooBig) {  // for the dialog to say against the limit
        QCOMPARE(outcome.size, std::uint64_t(contents.size()));
    }

    const QByteArray after = ReadFile(WorkingCopy());
    QCOMPARE(after.size(), contents.size());
    // A refusal must leave every byte as it was, and the row that is ripped must show a change.
    // That works only while MidiOfSize() puts a channel 9 note into its file. The length is the
    // same in both cases.
    QCOMPARE(after == contents, result != ERipResult::Ripped);
}

void TestWorkingCopy::CannotRipSaysWhy_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("gone") << "gone"
                          << "it is gone (saved, or removed by another program)";
    QTest::newRow("its folder gone") << "folder gone"
                                     << "is gone";
    QTest::newRow("a symbolic link") << "symbolic link"
                                     << "it is a symbolic link";
    QTest::newRow("a named pipe") << "pipe"
                                  << "it is a named pipe, not a file";
    QTest::newRow("another name") << "hard link"
                                  << "it has another name too (a hard link)";
}

// "Can't open temp file" gets its second line: what is in the way, or why.
void TestWorkingCopy::CannotRipSaysWhy() {
    QFETCH(QString, what);
    QFETCH(QString, reason);
    fs::path workingCopy = WorkingCopy();
    const fs::path victim = Folder() / "victim.mid";
    QVERIFY(WriteFile(victim, NoteOnChannel9Midi()));
    // The row "gone" matches no branch, so nothing is made under the working copy's name.
    if (what == "folder gone") {
        // The folder "gone" is not created, so here the path fails at its parent and not at its
        // last name.
        workingCopy = Folder() / "gone" / kWorkingCopyName;
    } else if (what == "symbolic link") {
        fs::create_symlink(victim, workingCopy);
    } else if (what == "pipe") {
        QCOMPARE(::mkfifo(workingCopy.c_str(), 0600), 0);
    } else if (what == "hard link") {
        if (kNoLinks) {
            QSKIP("no hard links here");
        }
        fs::create_hard_link(victim, workingCopy);
    }

    const SRipOutcome outcome = RipWorkingCopy(workingCopy, StampOf(workingCopy));

    // What stands under the name, or that nothing does, counts before the stamp: the result is
    // CannotOpen with a reason, not NotOurs.
    QCOMPARE(outcome.result, ERipResult::CannotOpen);
    QVERIFY2(QString::fromStdString(outcome.reason).contains(reason), outcome.reason.c_str());
    QCOMPARE(ReadFile(victim), NoteOnChannel9Midi());
    // A refused rip neither removes what is in the way nor creates a file where there was none.
    // symlink_status() asks about the name itself, not about what a link leads to.
    QCOMPARE(fs::exists(fs::symlink_status(workingCopy)), what != "gone" && what != "folder gone");
}

namespace {

// What happens to the working copy behind the window's back.
enum class EChange { ReplacedByAnother, RewrittenSameSize, Grown, SavedAwayThenAnother };

// Moves the file's modification time one second on and keeps its access time. A file rewritten at
// once, with the same size, could otherwise have the same time as before, and perhaps the same
// inode number, and so could not be told from the old one.
void SetModifiedLater(const fs::path& file) {
    struct stat st {};
    // A failing check in this helper returns from the helper alone: the failure is recorded, but
    // the test that called it goes on.
    QCOMPARE(::stat(file.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

}  // namespace

void TestWorkingCopy::RipAndSaveActOnlyOnThisWindowsCopy_data() {
    QTest::addColumn<EChange>("change");
    QTest::newRow("replaced by another window's load") << EChange::ReplacedByAnother;
    QTest::newRow("rewritten in place, the same size") << EChange::RewrittenSameSize;
    QTest::newRow("grown") << EChange::Grown;
    QTest::newRow("saved away, then another's there") << EChange::SavedAwayThenAnother;
}

// Another program's file under the working copy's name is neither ripped nor
// saved as this window's result: nothing changes.
void TestWorkingCopy::RipAndSaveActOnlyOnThisWindowsCopy() {
    QFETCH(EChange, change);
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteFile(chosen, NoteOnChannel9Midi()));
    // What a window remembers of its own load. Each case below changes the file, or takes the
    // stamp away, before the rip and the save are tried.
    std::optional<SWorkingCopyStamp> ours = CopyFileToWorkingCopy(chosen, WorkingCopy()).stamp;
    const QByteArray others = MidiOfSize(NoteOnChannel9Midi().size());
    switch (change) {
        case EChange::ReplacedByAnother:
            // Removed first, so that the next write makes a new file under the name and does not
            // reuse the old one.
            fs::remove(WorkingCopy());
            QVERIFY(WriteFile(WorkingCopy(), NoteOnChannel9Midi()));  // the same bytes, anew
            SetModifiedLater(WorkingCopy());
            break;
        case EChange::RewrittenSameSize:
            // The name and the size stay the same here, so neither can give the change away; the
            // bytes and the time differ.
            QVERIFY(WriteFile(WorkingCopy(), others));
            SetModifiedLater(WorkingCopy());
            break;
        case EChange::Grown:
            // The time is not moved on in this case, as the greater length is enough to tell the
            // file from ours.
            QVERIFY(WriteFile(WorkingCopy(), NoteOnChannel9Midi() + others));
            break;
        case EChange::SavedAwayThenAnother:
            // After a save the window holds no stamp. The copy still lying there then stands for
            // another window's, although its bytes are the ones loaded above.
            ours.reset();
            break;
    }
    const QByteArray before = ReadFile(WorkingCopy());

    QCOMPARE(RipWorkingCopy(WorkingCopy(), ours).result, ERipResult::NotOurs);
    // The save reports another's file by its result. It throws a CFileError when the target exists
    // or the working copy is missing.
    QCOMPARE(SaveWorkingCopy(WorkingCopy(), Folder() / "song_01.mid", ours), ESaveResult::NotOurs);

    QCOMPARE(ReadFile(WorkingCopy()), before);
    // song_01.mid is not among the names, so the refused save moved nothing.
    QCOMPARE(Names(), (std::set<std::string>{"song.mid", "temp_midi.mid"}));
}

void TestWorkingCopy::ResultNameGoesBeforeTheLastDot_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("result");
    // The ending _01 is added and never counted up: song_01.mid becomes song_01_01.mid. Only the
    // last dot counts, as in my song.v2_01.mid. In .mid nothing stands before the dot, so the
    // result starts with _01, and readme, without a dot, gets it at its end.
    const QList<QPair<QString, QString>> names = {
        {"song.mid", "song_01.mid"},
        {"SONG.MID", "SONG_01.MID"},
        {"song_01.mid", "song_01_01.mid"},
        {"song.midi", "song_01.midi"},
        {"a.b", "a_01.b"},
        {".mid", "_01.mid"},
        {"readme", "readme_01"},
        {"my song.v2.mid", "my song.v2_01.mid"},
        {"chanson é.mid", "chanson é_01.mid"},
        {"100%s.mid", "100%s_01.mid"},
    };
    for (const auto& [chosen, result] : names) {
        // newRow() takes the name as it is. addRow() would read it as a printf format, and
        // "100%s.mid" would then ask for an argument that is not there.
        QTest::newRow(qPrintable(chosen)) << chosen << result;
    }
}

void TestWorkingCopy::ResultNameGoesBeforeTheLastDot() {
    QFETCH(QString, chosen);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdString(ResultName(chosen.toStdString())), result);
}

void TestWorkingCopy::SaveMovesTheWorkingCopy() {
    // Six letters of text are enough here: the save goes by the stamp and does not ask whether the
    // file is MIDI.
    QVERIFY(WriteFile(WorkingCopy(), "ripped"));
    const fs::path result = Folder() / "song_01.mid";

    QCOMPARE(SaveWorkingCopy(WorkingCopy(), result, StampOf(WorkingCopy())), ESaveResult::Saved);

    QCOMPARE(ReadFile(result), QByteArray("ripped"));
    // The save moves the file and does not copy it, so the working copy's name is free afterwards.
    QVERIFY(!fs::exists(WorkingCopy()));
}

void TestWorkingCopy::SaveNeverReplacesAFile() {
    QVERIFY(WriteFile(WorkingCopy(), "ripped"));
    const fs::path result = Folder() / "song_01.mid";
    QVERIFY(WriteFile(result, "earlier result"));

    // Caught by hand and not with QVERIFY_THROWS_EXCEPTION, because the message is checked too: it
    // has to name the file in the way.
    try {
        static_cast<void>(SaveWorkingCopy(WorkingCopy(), result, StampOf(WorkingCopy())));
        QFAIL("an existing result was replaced");
    } catch (const CFileError& error) {
        QVERIFY2(QString(error.what()).contains("\"song_01.mid\""), error.what());
        QVERIFY2(QString(error.what()).contains("already exists"), error.what());
    }

    QCOMPARE(ReadFile(result), QByteArray("earlier result"));
    // A failed save must not cost the ripped result: it stays under the working copy's name and
    // can still be saved under another.
    QCOMPARE(ReadFile(WorkingCopy()), QByteArray("ripped"));
}

void TestWorkingCopy::SaveWithoutAWorkingCopySaysSo() {
    try {
        // No stamp and no file either, which throws. No stamp with a file in place gives NotOurs,
        // as in RipAndSaveActOnlyOnThisWindowsCopy.
        static_cast<void>(SaveWorkingCopy(WorkingCopy(), Folder() / "song_01.mid", std::nullopt));
        QFAIL("a missing working copy was saved");
    } catch (const CFileError& error) {
        QVERIFY2(QString(error.what()).contains("temp_midi.mid"), error.what());
        QVERIFY2(QString(error.what()).contains("missing"), error.what());
    }
    QVERIFY(!fs::exists(Folder() / "song_01.mid"));
}

QTEST_GUILESS_MAIN(TestWorkingCopy)
#include "tst_files_workingcopy.moc"
