// The platform layer's primitives for writing a file whole under a hidden name
// first, and the status they are checked with.

#include <sys/stat.h>

#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>
#include <set>

#include "core/files/PlatformFile.h"
#include "tst_files_support.h"

using namespace vorlane;
using namespace vorlane::test;

class TestPlatformFile : public QObject {
    Q_OBJECT

  private slots:
    void NewFilesAreHiddenEmptyAndNeverShareAName();
    void NewFileInAMissingFolderIsAnError();
    void StatusCountsNamesAndReportsFailures();
    void RenameNeverReplacesAndRemoveTakesOneName();
};

void TestPlatformFile::NewFilesAreHiddenEmptyAndNeverShareAName() {
    QTemporaryDir dir;
    const fs::path folder = PathOf(dir.path());
    const mode_t mask = ::umask(022);
    ::umask(mask);

    std::set<fs::path> names;
    for (int i = 0; i < 50; ++i) {
        platform::SNewFile created = platform::CreateNewFileIn(folder, "temp_midi.mid");
        QVERIFY2(created.file.IsOpen(),
                 qPrintable(QString::fromStdString(created.error.message())));
        QVERIFY(!created.error);
        QCOMPARE(created.path.parent_path(), folder);
        const QString name = QString::fromStdString(created.path.filename().string());
        QVERIFY2(
            QRegularExpression("^\\.temp_midi\\.mid\\.[0-9a-z]{6}\\.part$").match(name).hasMatch(),
            qPrintable(name));
        struct stat st {};
        QCOMPARE(::lstat(created.path.c_str(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_size, off_t{0});
        QCOMPARE(st.st_mode & 0777, 0666 & ~mask);  // the user's default permissions
        names.insert(created.path);
    }
    QCOMPARE(names.size(), std::size_t{50});
}

void TestPlatformFile::NewFileInAMissingFolderIsAnError() {
    QTemporaryDir dir;
    const platform::SNewFile created =
        platform::CreateNewFileIn(PathOf(dir.path()) / "gone", "temp_midi.mid");
    QVERIFY(!created.file.IsOpen());
    QCOMPARE(created.error, std::make_error_code(std::errc::no_such_file_or_directory));
    QVERIFY(created.path.empty());
}

void TestPlatformFile::StatusCountsNamesAndReportsFailures() {
    QTemporaryDir dir;
    const fs::path file = PathOf(dir.path()) / "song.mid";
    QVERIFY(WriteBytes(file, "12345"));
    fs::create_hard_link(file, PathOf(dir.path()) / "other.mid");
    std::error_code error;

    const auto status = platform::StatNoFollow(file, error);
    QVERIFY(status && !error);
    QCOMPARE(status->linkCount, std::uint64_t{2});
    QCOMPARE(status->size, std::uint64_t{5});
    QVERIFY(status->isRegular);

    QVERIFY(!platform::StatNoFollow(PathOf(dir.path()) / "gone.mid", error));
    QVERIFY(!error);  // nothing there is no failure
    QVERIFY(!platform::StatNoFollow(file / "child", error));
    QCOMPARE(error, std::make_error_code(std::errc::not_a_directory));
}

void TestPlatformFile::RenameNeverReplacesAndRemoveTakesOneName() {
    QTemporaryDir dir;
    const fs::path from = PathOf(dir.path()) / "from.mid";
    const fs::path to = PathOf(dir.path()) / "to.mid";
    QVERIFY(WriteBytes(from, "new"));
    QVERIFY(WriteBytes(to, "kept"));

    QCOMPARE(platform::RenameNoReplace(from, to), std::make_error_code(std::errc::file_exists));
    QCOMPARE(ReadBytes(to), QByteArray("kept"));

    QVERIFY(!platform::RemoveName(to));
    QVERIFY(!platform::RenameNoReplace(from, to));
    QCOMPARE(ReadBytes(to), QByteArray("new"));
    QVERIFY(!fs::exists(from));
    QCOMPARE(platform::RemoveName(from),
             std::make_error_code(std::errc::no_such_file_or_directory));
}

QTEST_GUILESS_MAIN(TestPlatformFile)
#include "tst_files_platform.moc"
