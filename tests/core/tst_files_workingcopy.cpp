// The working copy beside the chosen file: the copy into it, the rip in place,
// the result name and the save that never replaces a file.

#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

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
    void NeverWritesThroughASymbolicLink();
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
    QTest::newRow("a longer old working copy is cut to size") << Pattern(10) << Pattern(5000);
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

void TestWorkingCopy::NeverWritesThroughASymbolicLink() {
    // Someone else's file, and a link under the working copy's fixed name.
    const fs::path victim = Folder() / "victim.txt";
    QVERIFY(WriteBytes(victim, "keep me"));
    fs::create_symlink(victim, WorkingCopy());
    const fs::path chosen = Folder() / "song.mid";
    QVERIFY(WriteBytes(chosen, NoteOnChannel9Midi()));

    QCOMPARE(CopyFileToWorkingCopy(chosen, WorkingCopy()), ECopyResult::CannotCreateTarget);
    QCOMPARE(RipWorkingCopy(WorkingCopy()), ERipResult::CannotOpen);
    // Nor is the link saved as if it were the ripped result.
    QVERIFY_THROWS_EXCEPTION(CFileError, RenameNoReplace(WorkingCopy(), Folder() / "song_01.mid"));

    QCOMPARE(ReadBytes(victim), QByteArray("keep me"));
    QVERIFY(fs::is_symlink(WorkingCopy()));
    QVERIFY(!fs::exists(fs::symlink_status(Folder() / "song_01.mid")));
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
