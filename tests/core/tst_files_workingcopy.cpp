// The working copy beside the chosen file: the copy into it, the rip in place,
// the result name and the save that never replaces a file.

#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "FailingWrites.h"
#include "core/files/WorkingCopy.h"
#include "tst_files_support.h"

using namespace vorlane;
using namespace vorlane::test;

class TestWorkingCopy : public QObject {
    Q_OBJECT

  private slots:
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
    void ReportsWhatCannotBeOpened();
    void ReportsAFolderItCannotWriteIn();

    void RipsInPlaceKeepingLengthAndInode();
    void RefusesToRip_data();
    void RefusesToRip();
    void CannotRipWhatIsNotThere();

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

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestWorkingCopy::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestWorkingCopy::CopiesExactBytes_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("oldWorkingCopy");  // empty: none there yet

    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("10 bytes") << Pattern(10) << QByteArray();
    QTest::newRow("1 MB and 3 bytes, past one block") << Pattern((1 << 20) + 3) << QByteArray();
    QTest::newRow("an old, longer working copy is replaced") << Pattern(10) << Pattern(5000);
}

void TestWorkingCopy::CopiesExactBytes() {
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, oldWorkingCopy);
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteBytes(chosen, source));
    if (!oldWorkingCopy.isEmpty()) {
        QVERIFY(WriteBytes(WorkingCopy(), oldWorkingCopy));
    }

    QCOMPARE(CopyFileToWorkingCopy(chosen, WorkingCopy()), ECopyResult::Copied);

    QCOMPARE(ReadBytes(WorkingCopy()), source);
    QCOMPARE(ReadBytes(chosen), source);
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
    QVERIFY(WriteBytes(WorkingCopy(), contents));
    const ino_t inode = InodeOf(WorkingCopy());
    fs::path chosen = WorkingCopy();
    if (how == "hard link") {
        chosen = Folder() / "other.mid";
        fs::create_hard_link(WorkingCopy(), chosen);
    } else if (how == "symbolic link") {
        chosen = Folder() / "other.mid";
        fs::create_symlink(WorkingCopy(), chosen);
    }

    QCOMPARE(CopyFileToWorkingCopy(chosen, WorkingCopy()), ECopyResult::SameFile);

    QCOMPARE(ReadBytes(WorkingCopy()), contents);
    QCOMPARE(InodeOf(WorkingCopy()), inode);
}

void TestWorkingCopy::NeverChangesAnotherNameOfTheWorkingCopy() {
    // Someone's file elsewhere, and a hard link to it under the working copy's name.
    const fs::path elsewhere = Folder() / "elsewhere";
    fs::create_directory(elsewhere);
    const fs::path victim = elsewhere / "victim.mid";
    QVERIFY(WriteBytes(victim, NoteOnChannel9Midi()));
    fs::create_hard_link(victim, WorkingCopy());
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteBytes(chosen, Pattern(3000)));

    QCOMPARE(CopyFileToWorkingCopy(chosen, WorkingCopy()), ECopyResult::Copied);
    QCOMPARE(ReadBytes(WorkingCopy()), Pattern(3000));
    QCOMPARE(ReadBytes(victim), NoteOnChannel9Midi());
    QCOMPARE(fs::hard_link_count(victim), std::uintmax_t{1});

    // A name given to the working copy after the load: the rip refuses it.
    QVERIFY(WriteBytes(WorkingCopy(), NoteOnChannel9Midi()));
    fs::create_hard_link(WorkingCopy(), elsewhere / "linked.mid");
    QCOMPARE(RipWorkingCopy(WorkingCopy()), ERipResult::CannotOpen);
    QCOMPARE(ReadBytes(elsewhere / "linked.mid"), NoteOnChannel9Midi());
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
    QVERIFY(WriteBytes(victim, "keep me"));
    if (what == "symbolic link") {
        fs::create_symlink(victim, WorkingCopy());
    } else if (what == "folder") {
        fs::create_directory(WorkingCopy());
    } else {
        QCOMPARE(::mkfifo(WorkingCopy().c_str(), 0600), 0);
    }
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteBytes(chosen, NoteOnChannel9Midi()));

    QCOMPARE(CopyFileToWorkingCopy(chosen, WorkingCopy()), ECopyResult::CannotCreateTarget);
    QCOMPARE(RipWorkingCopy(WorkingCopy()), ERipResult::CannotOpen);
    // Nor is it saved as if it were the ripped result.
    QVERIFY_THROWS_EXCEPTION(CFileError, RenameNoReplace(WorkingCopy(), Folder() / "song_01.mid"));

    QCOMPARE(int(fs::symlink_status(WorkingCopy()).type()), type);
    QCOMPARE(ReadBytes(victim), QByteArray("keep me"));
    QCOMPARE(Names(), (std::set<std::string>{"song.mid", "temp_midi.mid", "victim.txt"}));
}

namespace {

constexpr std::size_t kSmallDiskBytes = std::size_t{64} * 1024;
constexpr qsizetype kChosenBytes = qsizetype{40} * 1024;
constexpr rlim_t kFileSizeLimitBytes = rlim_t{16} * 1024;

}  // namespace

void TestWorkingCopy::CopyFailingPartWayLeavesTheOldWorkingCopy_data() {
    QTest::addColumn<bool>("onAFullDisk");  // else past the process's file size limit
    QTest::addColumn<QString>("reason");
    QTest::newRow("a full disk") << true << "No space left on device";
    QTest::newRow("a file size limit") << false << "File too large";
}

void TestWorkingCopy::CopyFailingPartWayLeavesTheOldWorkingCopy() {
    QFETCH(bool, onAFullDisk);
    QFETCH(QString, reason);
    // 64 KB of disk: the chosen file and the old working copy fit, a copy does not.
    std::unique_ptr<CSmallDisk> disk;
    if (onAFullDisk) {
        disk = std::make_unique<CSmallDisk>(Folder(), kSmallDiskBytes);
        if (!disk->IsMounted()) {
            QSKIP(qPrintable(QString::fromStdString("needs a small tmpfs: " + disk->Why())));
        }
    }
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteBytes(chosen, Pattern(kChosenBytes)));
    QVERIFY(WriteBytes(WorkingCopy(), NoteOnChannel9Midi()));
    const ino_t inode = InodeOf(WorkingCopy());

    QString message;
    {
        std::unique_ptr<CFileSizeLimit> limit;
        if (!onAFullDisk) {
            limit = std::make_unique<CFileSizeLimit>(kFileSizeLimitBytes);
        }
        try {
            static_cast<void>(CopyFileToWorkingCopy(chosen, WorkingCopy()));
        } catch (const CFileError& error) {
            message = QString::fromUtf8(error.what());
        }
    }

    QVERIFY2(message.contains("temp_midi.mid") && message.contains(reason), qPrintable(message));
    QCOMPARE(ReadBytes(WorkingCopy()), NoteOnChannel9Midi());
    QCOMPARE(InodeOf(WorkingCopy()), inode);
    QCOMPARE(ReadBytes(chosen), Pattern(kChosenBytes));
    QCOMPARE(Names(), (std::set<std::string>{"song.mid", "temp_midi.mid"}));
}

void TestWorkingCopy::ReportsWhatCannotBeOpened() {
    QCOMPARE(CopyFileToWorkingCopy(Folder() / "gone.mid", WorkingCopy()),
             ECopyResult::CannotOpenSource);
    fs::create_directory(Folder() / "folder.mid");
    QCOMPARE(CopyFileToWorkingCopy(Folder() / "folder.mid", WorkingCopy()),
             ECopyResult::CannotOpenSource);
    QVERIFY(!fs::exists(WorkingCopy()));
}

void TestWorkingCopy::ReportsAFolderItCannotWriteIn() {
    if (::geteuid() == 0) {
        QSKIP("running as root: a read-only folder does not stop root from writing");
    }
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteBytes(chosen, NoteOnChannel9Midi()));
    fs::permissions(Folder(), fs::perms::owner_read | fs::perms::owner_exec);

    const ECopyResult result = CopyFileToWorkingCopy(chosen, WorkingCopy());

    fs::permissions(Folder(), fs::perms::owner_all);
    QCOMPARE(result, ECopyResult::CannotCreateTarget);
    QCOMPARE(ReadBytes(chosen), NoteOnChannel9Midi());
}

void TestWorkingCopy::RipsInPlaceKeepingLengthAndInode() {
    const QByteArray original = NoteOnChannel9Midi();
    QVERIFY(WriteBytes(WorkingCopy(), original));
    const ino_t inode = InodeOf(WorkingCopy());
    QByteArray expected = original;
    expected[kChannel9StatusAt] = char(0x88);

    QCOMPARE(RipWorkingCopy(WorkingCopy()), ERipResult::Ripped);
    QCOMPARE(ReadBytes(WorkingCopy()), expected);
    QCOMPARE(InodeOf(WorkingCopy()), inode);

    // A second rip finds nothing left to change.
    QCOMPARE(RipWorkingCopy(WorkingCopy()), ERipResult::Ripped);
    QCOMPARE(ReadBytes(WorkingCopy()), expected);
}

void TestWorkingCopy::RefusesToRip_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<ERipResult>("result");

    QTest::newRow("exactly the limit is ripped") << MidiOfSize(kRipSizeLimit) << ERipResult::Ripped;
    QTest::newRow("one byte over is too big")
        << MidiOfSize(kRipSizeLimit + 1) << ERipResult::TooBig;
    QTest::newRow("empty is not MIDI") << QByteArray() << ERipResult::NotMidi;
    QTest::newRow("text is not MIDI")
        << QByteArray("MThe rest \x98\x98", 12) << ERipResult::NotMidi;
}

void TestWorkingCopy::RefusesToRip() {
    QFETCH(QByteArray, contents);
    QFETCH(ERipResult, result);
    QVERIFY(WriteBytes(WorkingCopy(), contents));

    QCOMPARE(RipWorkingCopy(WorkingCopy()), result);

    const QByteArray after = ReadBytes(WorkingCopy());
    QCOMPARE(after.size(), contents.size());
    QCOMPARE(after == contents, result != ERipResult::Ripped);
}

void TestWorkingCopy::CannotRipWhatIsNotThere() {
    QCOMPARE(RipWorkingCopy(WorkingCopy()), ERipResult::CannotOpen);
    QVERIFY(!fs::exists(WorkingCopy()));  // never created by the rip
}

void TestWorkingCopy::ResultNameGoesBeforeTheLastDot_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("result");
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
        QTest::newRow(qPrintable(chosen)) << chosen << result;
    }
}

void TestWorkingCopy::ResultNameGoesBeforeTheLastDot() {
    QFETCH(QString, chosen);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdString(ResultName(chosen.toStdString())), result);
}

void TestWorkingCopy::SaveMovesTheWorkingCopy() {
    QVERIFY(WriteBytes(WorkingCopy(), "ripped"));
    const fs::path result = Folder() / "song_01.mid";

    RenameNoReplace(WorkingCopy(), result);

    QCOMPARE(ReadBytes(result), QByteArray("ripped"));
    QVERIFY(!fs::exists(WorkingCopy()));
}

void TestWorkingCopy::SaveNeverReplacesAFile() {
    QVERIFY(WriteBytes(WorkingCopy(), "ripped"));
    const fs::path result = Folder() / "song_01.mid";
    QVERIFY(WriteBytes(result, "earlier result"));

    try {
        RenameNoReplace(WorkingCopy(), result);
        QFAIL("an existing result was replaced");
    } catch (const CFileError& error) {
        QVERIFY2(QString(error.what()).contains("\"song_01.mid\""), error.what());
        QVERIFY2(QString(error.what()).contains("already exists"), error.what());
    }

    QCOMPARE(ReadBytes(result), QByteArray("earlier result"));
    QCOMPARE(ReadBytes(WorkingCopy()), QByteArray("ripped"));
}

void TestWorkingCopy::SaveWithoutAWorkingCopySaysSo() {
    try {
        RenameNoReplace(WorkingCopy(), Folder() / "song_01.mid");
        QFAIL("a missing working copy was saved");
    } catch (const CFileError& error) {
        QVERIFY2(QString(error.what()).contains("temp_midi.mid"), error.what());
        QVERIFY2(QString(error.what()).contains("missing"), error.what());
    }
    QVERIFY(!fs::exists(Folder() / "song_01.mid"));
}

QTEST_GUILESS_MAIN(TestWorkingCopy)
#include "tst_files_workingcopy.moc"
