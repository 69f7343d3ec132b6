// The platform layer's primitives: new files without a name or under a hidden
// one, links that never replace, the status files are checked with, and the
// reason a write fails.

#include <sys/stat.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "FailingWrites.h"
#include "core/files/FileError.h"
#include "core/files/PlatformFile.h"
#include "tst_files_support.h"

using namespace vorlane;
using namespace vorlane::test;

// Exercises the platform file functions directly against a real file system: each test makes its
// own temporary folder, acts in it and checks the returned errors, names or contents, so no test
// relies on another having run. The two methods ending in _data fill tables, and Qt runs the test
// of the same name once for each row. Error codes convert to true on failure, so a negated call in
// a check means that it succeeded. Tests that need a special file system skip themselves where it
// cannot be had.
class TestPlatformFile : public QObject {
    Q_OBJECT

  private slots:
    void PartFilesAreHiddenEmptyAndNeverShareAName_data();
    void PartFilesAreHiddenEmptyAndNeverShareAName();
    void NewFileInAMissingFolderIsAnError();
    void UnnamedFileHasANameOnlyOnceLinked();
    void StatusCountsNamesAndReportsFailures();
    void RenameNeverReplacesAndRemoveTakesOneName();
    void AFullDiskIsTheReasonWritesFail();
    void DescriptorPathsHaveNoFolder_data();
    void DescriptorPathsHaveNoFolder();
};

void TestPlatformFile::PartFilesAreHiddenEmptyAndNeverShareAName_data() {
    QTest::addColumn<int>("nameBytes");
    QTest::newRow("a short name") << 13;
    // The longest names a folder takes leave no room for ".", a suffix and
    // ".part": the hidden name is cut short, never refused.
    QTest::newRow("a name of 250 bytes") << 250;
}

void TestPlatformFile::PartFilesAreHiddenEmptyAndNeverShareAName() {
    QFETCH(int, nameBytes);
    QTemporaryDir dir;
    const fs::path folder = PathOf(dir.path());
    // Four bytes go to ".mid", so 13 gives nine n's and 250 gives 246.
    const std::string name = std::string(std::size_t(nameBytes) - 4, 'n') + ".mid";
    // The mask can only be read by setting it, so it is put back at once; it belongs to the whole
    // process.
    const mode_t mask = ::umask(022);
    ::umask(mask);

    std::set<fs::path> names;
    // Folder and name are the same every time, so only the suffix can tell the files apart; one
    // repeated name would leave the set below 50.
    for (int i = 0; i < 50; ++i) {
        platform::SNewFile created = platform::CreatePartFileIn(folder, name);
        QVERIFY2(created.file.IsOpen(),
                 qPrintable(QString::fromStdString(created.error.message())));
        QCOMPARE(created.path.parent_path(), folder);
        const std::string hidden = created.path.filename().native();
        // The dot, ".vorlane-", six characters and ".part" add 21 bytes: 13 becomes 34, but 250
        // would become 271, over the 255 a name may have, so at most 234 bytes of the name can
        // stay.
        QVERIFY2(hidden.size() <= 255 && platform::IsPartFileName(hidden), hidden.c_str());
        // ".mid" is optional here because cutting a long name short takes its end away.
        QVERIFY(QRegularExpression("^\\.n+(\\.mid)?\\.vorlane-[0-9a-z]{6}\\.part$")
                    .match(QString::fromStdString(hidden))
                    .hasMatch());
        struct stat st {};
        QCOMPARE(::lstat(created.path.c_str(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_size, off_t{0});
        // With a mask of 022 this expects 0644; a file made private, as 0600, would fail.
        QCOMPARE(st.st_mode & 0777, 0666 & ~mask);  // the user's default permissions
        names.insert(created.path);
    }
    QCOMPARE(names.size(), std::size_t{50});
    QVERIFY(!platform::IsPartFileName("song.mid"));
    QVERIFY(!platform::IsPartFileName(".song.mid.vorlane-ABCDEF.part"));
    QVERIFY(!platform::IsPartFileName(".song.mid.abcdef.part"));  // another program's
    QVERIFY(!platform::IsPartFileName(".vorlane-abcdef.part"));
}

void TestPlatformFile::NewFileInAMissingFolderIsAnError() {
    QTemporaryDir dir;
    const platform::SNewFile created =
        platform::CreatePartFileIn(PathOf(dir.path()) / "gone", "temp_midi.mid");
    QVERIFY(!created.file.IsOpen());
    QCOMPARE(created.error, std::make_error_code(std::errc::no_such_file_or_directory));
    // With no file made there is no path either, so a caller has nothing to clean up.
    QVERIFY(created.path.empty());
    QCOMPARE(platform::OpenUnnamedIn(PathOf(dir.path()) / "gone").error,
             std::make_error_code(std::errc::no_such_file_or_directory));
}

void TestPlatformFile::UnnamedFileHasANameOnlyOnceLinked() {
    QTemporaryDir dir;
    const fs::path folder = PathOf(dir.path());
    platform::SOpened unnamed = platform::OpenUnnamedIn(folder);
    // Only this error skips the test; any other fails at the next check.
    if (unnamed.error == std::errc::not_supported) {
        QSKIP("this file system makes no files without a name");
    }
    QVERIFY(!unnamed.error);
    // The length of 8 leaves out the literal's closing zero byte.
    QVERIFY(!unnamed.file.WriteAll(std::as_bytes(std::span("complete", 8))));
    QVERIFY(fs::is_empty(folder));

    QVERIFY(!platform::LinkOpenFile(unnamed.file, folder / "song_01.mid"));
    QCOMPARE(ReadFile(folder / "song_01.mid"), QByteArray("complete"));
    QVERIFY(WriteFile(folder / "other.mid", "kept"));
    // The same open file is linked a second time, so the refusal comes from the name being taken.
    QCOMPARE(platform::LinkOpenFile(unnamed.file, folder / "other.mid"),
             std::make_error_code(std::errc::file_exists));
    QCOMPARE(ReadFile(folder / "other.mid"), QByteArray("kept"));
}

void TestPlatformFile::StatusCountsNamesAndReportsFailures() {
    QTemporaryDir dir;
    const fs::path file = PathOf(dir.path()) / "song.mid";
    QVERIFY(WriteFile(file, "12345"));
    fs::create_hard_link(file, PathOf(dir.path()) / "other.mid");
    std::error_code error;

    const auto status = platform::StatNoFollow(file, error);
    QVERIFY(status && !error);
    QCOMPARE(status->linkCount, std::uint64_t{2});
    QCOMPARE(status->size, std::uint64_t{5});
    QVERIFY(status->isRegular);
    QVERIFY(status->ownedByThisUser);
    QVERIFY(status->modifiedNs > 0);

    QVERIFY(!platform::StatNoFollow(PathOf(dir.path()) / "gone.mid", error));
    QVERIFY(!error);  // nothing there is no failure
    // A regular file stands where a folder is needed, which is reported, unlike a name that is
    // merely absent.
    QVERIFY(!platform::StatNoFollow(file / "child", error));
    QCOMPARE(error, std::make_error_code(std::errc::not_a_directory));
}

void TestPlatformFile::RenameNeverReplacesAndRemoveTakesOneName() {
    QTemporaryDir dir;
    const fs::path from = PathOf(dir.path()) / "from.mid";
    const fs::path to = PathOf(dir.path()) / "to.mid";
    QVERIFY(WriteFile(from, "new"));
    QVERIFY(WriteFile(to, "kept"));
    std::error_code error;
    // Both identities are taken while both files exist, since the later checks need them after the
    // names have changed or gone.
    const platform::SFileIdentity kept = platform::IdentityAt(to, error).value();

    QCOMPARE(platform::RenameNoReplace(from, to), std::make_error_code(std::errc::file_exists));
    QCOMPARE(ReadFile(to), QByteArray("kept"));

    // Removed only while the name is still the file: another's there is left.
    const platform::SFileIdentity ours = platform::IdentityAt(from, error).value();
    QCOMPARE(platform::RemoveNameOf(to, ours), make_error_code(EFileProblem::NotOurs));
    QCOMPARE(ReadFile(to), QByteArray("kept"));
    QVERIFY(!platform::RemoveNameOf(to, kept));

    // The same rename that was refused above succeeds now that the target name is free.
    QVERIFY(!platform::RenameNoReplace(from, to));
    QCOMPARE(ReadFile(to), QByteArray("new"));
    QVERIFY(!fs::exists(from));
    // The file lives on under the other name, yet the answer is that nothing is here, not that the
    // file is another's.
    QCOMPARE(platform::RemoveNameOf(from, ours),
             std::make_error_code(std::errc::no_such_file_or_directory));
    QVERIFY(!platform::IdentityAt(from, error) && !error);
}

// A writer that says only "write failed" (libsndfile's Ogg) gets the system's
// reason this way, and the file is left as it was.
void TestPlatformFile::AFullDiskIsTheReasonWritesFail() {
    QTemporaryDir dir;
    CSmallDisk disk(PathOf(dir.path()), kSmallDiskBytes);
    if (!disk.IsMounted()) {
        QSKIP(qPrintable(QString::fromStdString("needs a small tmpfs: " + disk.Why())));
    }
    // Opened once the small disk is mounted, and destroyed before the disk and the folder, as
    // locals go in reverse order.
    platform::SOpened file = platform::OpenUnnamedIn(PathOf(dir.path()));
    QVERIFY(!file.error);
    // While there is room no reason is given, so the one found later comes from the disk having
    // filled.
    QVERIFY(!file.file.WhyWritesFail());
    std::vector<std::byte> block(1024);
    // Ends at the first block that does not fit. The size is taken only afterwards, as a failed
    // write may have stored part of its block.
    while (!file.file.WriteAll(block)) {
    }
    platform::SFileStatus before;
    QVERIFY(!file.file.Status(before));

    QCOMPARE(file.file.WhyWritesFail(), std::make_error_code(std::errc::no_space_on_device));
    platform::SFileStatus after;
    QVERIFY(!file.file.Status(after));
    // Finding the reason must not leave the file longer or shorter.
    QCOMPARE(after.size, before.size);
}

void TestPlatformFile::DescriptorPathsHaveNoFolder_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("throughADescriptor");
    QTest::newRow("/dev/stdin") << "/dev/stdin" << true;
    QTest::newRow("/dev/fd/0") << "/dev/fd/0" << true;
    QTest::newRow("/proc/self/fd/0") << "/proc/self/fd/0" << true;
    // Relative names are looked up in the test's folder; the absolute ones above are used as they
    // stand.
    QTest::newRow("a file in a folder") << "song.mid" << false;
    QTest::newRow("a symbolic link to it") << "link.mid" << false;
    QTest::newRow("nothing at all") << "gone.mid" << false;
}

void TestPlatformFile::DescriptorPathsHaveNoFolder() {
    QFETCH(QString, path);
    QFETCH(bool, throughADescriptor);
    QTemporaryDir dir;
    const fs::path folder = PathOf(dir.path());
    QVERIFY(WriteFile(folder / "song.mid", "MThd"));
    // On Linux /dev/stdin is a symbolic link too, so being a link cannot decide the answer; where
    // it leads must.
    fs::create_symlink(folder / "song.mid", folder / "link.mid");
    const fs::path given = path.startsWith('/') ? PathOf(path) : folder / PathOf(path);

    QCOMPARE(platform::ReachedThroughDescriptor(given), throughADescriptor);
}

// Supplies a main without a GUI, so the tests run with no display.
QTEST_GUILESS_MAIN(TestPlatformFile)
#include "tst_files_platform.moc"
