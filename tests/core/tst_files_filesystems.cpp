// The file layer on the file systems desktops mount through FUSE: FAT
// (fusefat: no files without a name, no hard links, no rename that refuses to
// replace), NTFS (ntfs-3g) and a bindfs view. Load's copy into the working
// copy, the rip and the save, new files that never replace one, and a kill in
// the middle of each write followed by the next run's cleaning. Exits 77
// (skipped) saying why where FUSE cannot be used.

#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <set>

#include "core/files/NewFile.h"
#include "core/files/WorkingCopy.h"
#include "core/midi/ChannelRip.h"
#include "tst_files_support.h"

using namespace vorlane;
using namespace vorlane::test;

namespace {

const QString kFuseFolder = QStringLiteral(VORLANE_FUSE_FOLDER_SCRIPT);

// A FUSE file system of a kind mounted on a folder of its own while it lives.
class CFuseFolder {
  public:
    explicit CFuseFolder(const QString& kind) {
        const QString work = m_dir.filePath(QStringLiteral("work"));
        m_point = m_dir.filePath(QStringLiteral("mounted"));
        QProcess mount;
        mount.start(QStringLiteral("bash"),
                    {kFuseFolder, QStringLiteral("mount"), kind, work, m_point});
        mount.waitForFinished(30000);
        m_mounted = mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        m_said = QString::fromLocal8Bit(mount.readAllStandardError());
    }
    ~CFuseFolder() {
        QProcess::execute(QStringLiteral("bash"),
                          {kFuseFolder, QStringLiteral("unmount"), m_point});
    }
    CFuseFolder(const CFuseFolder&) = delete;
    CFuseFolder& operator=(const CFuseFolder&) = delete;

    bool IsMounted() const { return m_mounted; }
    const QString& Said() const { return m_said; }
    fs::path Path() const { return PathOf(m_point); }

  private:
    QTemporaryDir m_dir;
    QString m_point;
    QString m_said;
    bool m_mounted = false;
};

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().native());
    }
    return names;
}

std::span<const std::uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
}

QByteArray Ripped(QByteArray bytes) {
    bytes[kChannel9StatusAt] = char(0x88);
    return bytes;
}

// Large enough that a copy takes a while, small enough for two copies and a
// part file on the 64 MB images.
constexpr qsizetype kLargeFileBytes = qsizetype{16} * 1024 * 1024;

}  // namespace

class TestFileSystems : public QObject {
    Q_OBJECT

  private slots:
    void LoadRipAndSave_data() { AddKinds(); }
    void LoadRipAndSave();
    void NewFilesNeverReplaceAndHaveNoNameUntilComplete_data() { AddKinds(); }
    void NewFilesNeverReplaceAndHaveNoNameUntilComplete();
    void AKilledLoadLeavesNothingOnceCleaned_data() { AddKinds(); }
    void AKilledLoadLeavesNothingOnceCleaned();
    void AKilledWriterIsClearedByTheNextRun_data() { AddKinds(); }
    void AKilledWriterIsClearedByTheNextRun();

  private:
    static void AddKinds() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FAT (fusefat)") << "fat";
        QTest::newRow("NTFS (ntfs-3g)") << "ntfs";
        QTest::newRow("a bindfs view") << "bindfs";
    }
};

#define MOUNTED_FOLDER(fuse)      \
    QFETCH(QString, kind);        \
    const CFuseFolder fuse(kind); \
    QVERIFY2((fuse).IsMounted(), qPrintable(kind + " not mounted: " + (fuse).Said()))

void TestFileSystems::LoadRipAndSave() {
    MOUNTED_FOLDER(fuse);
    const fs::path folder = fuse.Path();
    const fs::path chosen = folder / "song.mid";
    const fs::path workingCopy = folder / kWorkingCopyName;
    const fs::path result = folder / "song_01.mid";
    QVERIFY(WriteFile(chosen, NoteOnChannel9Midi()));
    QVERIFY(WriteFile(workingCopy, "an old working copy, longer than the song"));

    const SCopyOutcome loaded = CopyFileToWorkingCopy(chosen, workingCopy);
    QVERIFY2(loaded.result == ECopyResult::Copied, loaded.reason.c_str());
    QCOMPARE(ReadFile(workingCopy), NoteOnChannel9Midi());
    QCOMPARE(NamesIn(folder), (std::set<std::string>{"song.mid", "temp_midi.mid"}));
    // Past FUSE's attribute cache: the stamp holds as the file system tells it.
    QTest::qSleep(1100);

    const SRipOutcome rip = RipWorkingCopy(workingCopy, loaded.stamp);
    QVERIFY2(rip.result == ERipResult::Ripped, rip.reason.c_str());
    QCOMPARE(ReadFile(workingCopy), Ripped(NoteOnChannel9Midi()));
    QCOMPARE(SaveWorkingCopy(workingCopy, result, rip.stamp), ESaveResult::Saved);
    QCOMPARE(ReadFile(result), Ripped(NoteOnChannel9Midi()));
    QCOMPARE(NamesIn(folder), (std::set<std::string>{"song.mid", "song_01.mid"}));

    // Once more: the result there is never replaced.
    const SCopyOutcome again = CopyFileToWorkingCopy(chosen, workingCopy);
    QVERIFY2(again.result == ECopyResult::Copied, again.reason.c_str());
    QVERIFY_THROWS_EXCEPTION(CFileError, SaveWorkingCopy(workingCopy, result, again.stamp));
    QCOMPARE(ReadFile(result), Ripped(NoteOnChannel9Midi()));
    QCOMPARE(ReadFile(workingCopy), NoteOnChannel9Midi());
    QCOMPARE(NamesIn(folder), (std::set<std::string>{"song.mid", "song_01.mid", "temp_midi.mid"}));
}

void TestFileSystems::NewFilesNeverReplaceAndHaveNoNameUntilComplete() {
    MOUNTED_FOLDER(fuse);
    const fs::path folder = fuse.Path();
    QVERIFY(WriteFile(folder / "song_01.mid", "an earlier result"));
    std::error_code error;
    {
        std::optional<CNewFile> file = CNewFile::Make(folder, "song_01.mid", error);
        QVERIFY2(file, error.message().c_str());
        QVERIFY(!file->Write(Span(Pattern(3 << 20))));
        QCOMPARE(file->TakeName(), std::make_error_code(std::errc::file_exists));
    }
    QCOMPARE(ReadFile(folder / "song_01.mid"), QByteArray("an earlier result"));
    QCOMPARE(NamesIn(folder), std::set<std::string>{"song_01.mid"});

    std::optional<CNewFile> file = CNewFile::Make(folder, "other_01.mid", error);
    QVERIFY2(file, error.message().c_str());
    QVERIFY(!file->Write(Span(Pattern(3 << 20))));
    for (const std::string& name : NamesIn(folder)) {
        QVERIFY2(name == "song_01.mid" || platform::IsPartFileName(name), name.c_str());
    }
    QVERIFY(!file->TakeName());
    QCOMPARE(ReadFile(folder / "other_01.mid"), Pattern(3 << 20));
    QCOMPARE(NamesIn(folder), (std::set<std::string>{"other_01.mid", "song_01.mid"}));
}

// Killed at moments that differ, most of them in the middle of a copy; the
// next Load's cleaning takes what the kill left under a hidden name.
void TestFileSystems::AKilledLoadLeavesNothingOnceCleaned() {
    MOUNTED_FOLDER(fuse);
    const fs::path folder = fuse.Path();
    const fs::path chosen = folder / "song.mid";
    const fs::path workingCopy = folder / kWorkingCopyName;
    QVERIFY(WriteFile(chosen, Pattern(kLargeFileBytes)));
    for (const int waitMs : {60, 200, 450}) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            for (;;) {
                static_cast<void>(CopyFileToWorkingCopy(chosen, workingCopy));
            }
        }
        QTest::qSleep(waitMs);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        RemoveAbandonedPartFiles(folder);
        std::set<std::string> names = NamesIn(folder);
        names.erase("temp_midi.mid");
        QCOMPARE(names, std::set<std::string>{"song.mid"});
        if (fs::exists(workingCopy)) {
            // Complete, or on FAT the empty claim of the name in the microseconds
            // before the complete copy is renamed over it; never partial.
            const std::uintmax_t size = fs::file_size(workingCopy);
            QVERIFY2(size == std::uintmax_t(kLargeFileBytes) || (kind == "fat" && size == 0),
                     qPrintable(QString::number(size)));
        }
    }
}

// A writer killed in the middle of its file leaves it under a hidden name; the
// next run's cleaning takes it, and neither a live writer's file nor another
// program's hidden file.
void TestFileSystems::AKilledWriterIsClearedByTheNextRun() {
    MOUNTED_FOLDER(fuse);
    const fs::path folder = fuse.Path();
    QVERIFY(WriteFile(folder / ".notes.abcdef.part", "another program's"));
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::error_code error;
        std::optional<CNewFile> file = CNewFile::Make(folder, "song_01.mid", error);
        if (file) {
            static_cast<void>(file->Write(Span(Pattern(1 << 20))));
        }
        static_cast<void>(::write(ready[1], "w", 1));
        ::pause();  // killed here, in the middle of its work
    }
    char byte = 0;
    QCOMPARE(::read(ready[0], &byte, 1), ssize_t{1});
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    std::size_t parts = 0;
    for (const std::string& name : NamesIn(folder)) {
        parts += platform::IsPartFileName(name) ? 1 : 0;
    }
    QCOMPARE(parts, std::size_t{1});  // FUSE makes no files without a name

    std::error_code error;
    std::optional<CNewFile> live = CNewFile::Make(folder, "other_01.mid", error);
    QVERIFY2(live, error.message().c_str());
    RemoveAbandonedPartFiles(folder);

    QCOMPARE(NamesIn(folder), (std::set<std::string>{".notes.abcdef.part",
                                                     live->WritablePath().filename().native()}));
    QVERIFY(!live->TakeName());
    QCOMPARE(NamesIn(folder), (std::set<std::string>{".notes.abcdef.part", "other_01.mid"}));
}

// Skipped as a whole, with the reason, where FUSE cannot be used.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QProcess usable;
    usable.start(QStringLiteral("bash"), {kFuseFolder, QStringLiteral("usable")});
    usable.waitForFinished(60000);
    if (usable.exitStatus() != QProcess::NormalExit || usable.exitCode() != 0) {
        std::fputs(usable.readAllStandardOutput().constData(), stdout);
        std::fputs(usable.readAllStandardError().constData(), stderr);
        return usable.exitCode() == 77 ? 77 : 1;
    }
    TestFileSystems test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_files_filesystems.moc"
