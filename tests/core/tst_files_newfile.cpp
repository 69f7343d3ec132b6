// New files that have no name until they are complete, never replace a file,
// and leave nothing behind when they are not finished: built three times, once
// as the program writes them on Linux (without a name), once where the file
// system refuses that (VORLANE_HIDDEN_NAMES: under a hidden name, locked), and
// once where it has no hard links and no rename that refuses to replace either
// (VORLANE_NO_LINKS, as FAT through FUSE: a claimed name renamed over).

#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <set>

#include "FailingWrites.h"
#include "NoUnnamedFiles.h"
#include "core/files/NewFile.h"
#include "tst_files_support.h"

using namespace vorlane;
using namespace vorlane::test;

namespace {

#if defined(VORLANE_HIDDEN_NAMES) || defined(VORLANE_NO_LINKS)
constexpr bool kHiddenNames = true;
#else
constexpr bool kHiddenNames = false;
#endif

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().native());
    }
    return names;
}

// The names in `folder` that are hidden part files.
std::set<std::string> PartsIn(const fs::path& folder) {
    std::set<std::string> parts;
    for (const std::string& name : NamesIn(folder)) {
        if (platform::IsPartFileName(name)) {
            parts.insert(name);
        }
    }
    return parts;
}

CNewFile Make(const fs::path& folder, const std::string& name) {
    std::error_code error;
    std::optional<CNewFile> file = CNewFile::Make(folder, name, error);
    if (!file) {
        throw std::runtime_error("no new file: " + error.message());
    }
    return std::move(*file);
}

std::span<const std::uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

}  // namespace

class TestNewFile : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();

    void HasItsNameOnlyOnceComplete_data();
    void HasItsNameOnlyOnceComplete();
    void NeverReplacesAFile();
    void GoesWhenNeverNamed();
    void AnotherWriterWritesItByPath();
    void AFullDiskSaysSo();
    void AKilledWriterLeavesNothingForLong();
    void OnlyAbandonedPartFilesAreRemoved();
    void AnotherFileUnderItsHiddenNameIsLeft_data();
    void AnotherFileUnderItsHiddenNameIsLeft();

  private:
    fs::path Folder() const { return PathOf(m_dir->path()); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNewFile::initTestCase() {
#if defined(VORLANE_NO_LINKS)
    QVERIFY2(RefuseUnnamedFilesAndLinks(), "the seccomp filter could not be installed");
#elif defined(VORLANE_HIDDEN_NAMES)
    QVERIFY2(RefuseUnnamedFiles(), "the seccomp filter could not be installed");
#endif
}

void TestNewFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestNewFile::HasItsNameOnlyOnceComplete_data() {
    QTest::addColumn<int>("nameBytes");
    QTest::newRow("song_01.mid") << 11;
    // The result of a song named with 247 bytes: legal, and too long for a
    // hidden name built around it.
    QTest::newRow("a name of 250 bytes") << 250;
}

void TestNewFile::HasItsNameOnlyOnceComplete() {
    QFETCH(int, nameBytes);
    const std::string name = std::string(std::size_t(nameBytes) - 7, 's') + "_01.mid";
    CNewFile file = Make(Folder(), name);
    QCOMPARE(file.HasHiddenName(), kHiddenNames);
    QVERIFY(!file.Write(Span(Pattern(100000))));

    QCOMPARE(NamesIn(Folder()).size(), std::size_t(kHiddenNames ? 1 : 0));
    QCOMPARE(PartsIn(Folder()).size(), std::size_t(kHiddenNames ? 1 : 0));

    platform::SFileStatus status;
    QVERIFY(!file.TakeName(&status));
    QCOMPARE(NamesIn(Folder()), std::set<std::string>{name});
    QCOMPARE(ReadFile(Folder() / name), Pattern(100000));
    QCOMPARE(status.size, std::uint64_t{100000});
    QCOMPARE(file.FinalPath(), Folder() / name);
}

void TestNewFile::NeverReplacesAFile() {
    QVERIFY(WriteFile(Folder() / "song_01.mid", "an earlier result"));
    {
        CNewFile file = Make(Folder(), "song_01.mid");
        QVERIFY(!file.Write(Span("the new one")));
        QCOMPARE(file.TakeName(), std::make_error_code(std::errc::file_exists));
    }
    QCOMPARE(ReadFile(Folder() / "song_01.mid"), QByteArray("an earlier result"));
    QCOMPARE(NamesIn(Folder()), std::set<std::string>{"song_01.mid"});
}

void TestNewFile::GoesWhenNeverNamed() {
    {
        CNewFile file = Make(Folder(), "song_01.mid");
        QVERIFY(!file.Write(Span("unfinished")));
        CNewFile moved(std::move(file));  // the file is the moved-to object's alone
    }
    QVERIFY(NamesIn(Folder()).empty());
}

// FluidSynth's file renderer opens its file by name, creating or emptying it.
void TestNewFile::AnotherWriterWritesItByPath() {
    CNewFile file = Make(Folder(), "song_01.wav");
    QVERIFY(!file.Write(Span("stale bytes that the writer empties")));
    {
        std::ofstream writer(file.WritablePath(), std::ios::binary | std::ios::trunc);
        writer << "RIFF audio";
        QVERIFY(writer.flush());
    }
    QVERIFY(!file.TakeName());
    QCOMPARE(ReadFile(Folder() / "song_01.wav"), QByteArray("RIFF audio"));
}

void TestNewFile::AFullDiskSaysSo() {
    CSmallDisk disk(Folder(), kSmallDiskBytes);
    if (!disk.IsMounted()) {
        QSKIP(qPrintable(QString::fromStdString("needs a small tmpfs: " + disk.Why())));
    }
    CNewFile file = Make(Folder(), "song_01.ogg");
    const std::error_code error = file.Write(Span(Pattern(2 * kFitsOnceBytes)));
    QCOMPARE(error, std::make_error_code(std::errc::no_space_on_device));
    QCOMPARE(file.WhyWritesFail(), std::make_error_code(std::errc::no_space_on_device));
}

// Killed while it writes: without a name nothing is left; under a hidden name
// the file stays until the next cleaning of its folder, which knows by its
// lock that no one writes it any more.
void TestNewFile::AKilledWriterLeavesNothingForLong() {
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        CNewFile file = Make(Folder(), "song_01.mid");
        static_cast<void>(file.Write(Span(Pattern(4096))));
        static_cast<void>(::write(ready[1], "w", 1));
        ::pause();  // killed here, in the middle of its work
    }
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t{1});
    QCOMPARE(PartsIn(Folder()).size(), std::size_t(kHiddenNames ? 1 : 0));
    RemoveAbandonedPartFiles(Folder());  // the writer lives: its file stays
    QCOMPARE(PartsIn(Folder()).size(), std::size_t(kHiddenNames ? 1 : 0));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    RemoveAbandonedPartFiles(Folder());

    QVERIFY(NamesIn(Folder()).empty());
}

// The cleaning takes hidden part files of this form only, and none that a
// running program still writes, this one's own included; an end that does
// not wait for the writers removes those.
void TestNewFile::OnlyAbandonedPartFilesAreRemoved() {
    // Other programs' hidden files, some of a form much like ours.
    const std::set<std::string> others = {".song.mid.abc.part",
                                          ".notes",
                                          "song.mid",
                                          ".temp_midi.mid.ABCDEF.part",
                                          ".temp_midi.mid.k3x9q2.part",
                                          ".song.mid.vorlane-ABCDEF.part",
                                          ".vorlane-k3x9q2.part"};
    for (const std::string& name : others) {
        QVERIFY(WriteFile(Folder() / name, "someone's"));
    }
    QVERIFY(WriteFile(Folder() / ".temp_midi.mid.vorlane-k3x9q2.part", "left by a killed program"));
    CNewFile live = Make(Folder(), "song_01.mid");

    RemoveAbandonedPartFiles(Folder());

    std::set<std::string> expected = others;
    if (kHiddenNames) {
        expected.insert(live.WritablePath().filename().native());
    }
    QCOMPARE(NamesIn(Folder()), expected);
    RemoveLivePartFiles();
    QCOMPARE(NamesIn(Folder()), others);
    QCOMPARE(bool(live.TakeName()), kHiddenNames);  // a hidden file removed cannot take its name
}

void TestNewFile::AnotherFileUnderItsHiddenNameIsLeft_data() {
    QTest::addColumn<bool>("endWithoutWaiting");  // else the new file goes when dropped
    QTest::newRow("dropped unnamed") << false;
    QTest::newRow("an end that does not wait for its writer") << true;
}

// A program that puts its own file under the hidden name (a rename over it)
// keeps it: only the file this program made is ever removed by name.
void TestNewFile::AnotherFileUnderItsHiddenNameIsLeft() {
    QFETCH(bool, endWithoutWaiting);
    if (!kHiddenNames) {
        QSKIP("a file without a name has no name to take");
    }
    const fs::path others = Folder() / "others.mid";
    fs::path hidden;
    {
        CNewFile file = Make(Folder(), "song_01.mid");
        QVERIFY(!file.Write(Span("unfinished")));
        hidden = file.WritablePath();
        QVERIFY(WriteFile(others, "someone's"));
        fs::rename(others, hidden);
        if (endWithoutWaiting) {
            RemoveLivePartFiles();
        }
        QVERIFY(file.TakeName());  // its hidden name is gone: it never takes one
    }
    QCOMPARE(ReadFile(hidden), QByteArray("someone's"));
    QCOMPARE(NamesIn(Folder()), std::set<std::string>{hidden.filename().native()});
}

QTEST_GUILESS_MAIN(TestNewFile)
#include "tst_files_newfile.moc"
