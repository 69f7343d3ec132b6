// Reading a file whole, the one way the dialog, the player and vorlane-rip
// read one: every byte however it grows, a size policy of the reader's, and
// a clear reason for what is no file.

#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "core/files/FileError.h"
#include "core/files/WholeFile.h"
#include "tst_files_support.h"

using namespace vorlane;
using namespace vorlane::test;

// Checks what ReadWholeFile hands back: an error code beside the bytes, not an exception. Two of
// the tests run once for each row of their _data slot, and every run makes a temporary folder of
// its own, so no row sees another's file. The pipe test needs a second thread, since the pipe must
// be written while it is read.
class TestWholeFile : public QObject {
    Q_OBJECT

  private slots:
    void ReadsEveryByteUpToItsLimit_data();
    void ReadsEveryByteUpToItsLimit();
    void WhatIsNoFileSaysWhat_data();
    void WhatIsNoFileSaysWhat();
    void ANamedPipeIsReadToItsEndWhenAsked();
};

void TestWholeFile::ReadsEveryByteUpToItsLimit_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("largest");  // 0: no limit
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("empty") << qsizetype{0} << qsizetype{0} << false;
    QTest::newRow("past one read step") << qsizetype{200003} << qsizetype{0} << false;
    QTest::newRow("exactly the limit") << qsizetype{100000} << qsizetype{100000} << false;
    // With the row above this pins the limit as inclusive: 100000 bytes pass a limit of 100000,
    // and 100001 do not.
    QTest::newRow("one byte over") << qsizetype{100001} << qsizetype{100000} << true;
}

void TestWholeFile::ReadsEveryByteUpToItsLimit() {
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, largest);
    QFETCH(bool, tooLarge);
    QTemporaryDir dir;
    const fs::path file = PathOf(dir.path()) / "song.mid";
    QVERIFY(WriteFile(file, Pattern(size)));
    SReadLimits limits;
    // The 0 of the rows is not handed to the reader: the limits then keep their default, and so
    // the default is tested too.
    if (largest > 0) {
        limits.largest = std::size_t(largest);
    }

    const SWholeFile whole = ReadWholeFile(file, limits);

    if (tooLarge) {
        QCOMPARE(whole.error, std::error_code(EFileProblem::TooLarge));
        // A file over its limit gives no bytes at all, not its first 100000.
        QVERIFY(whole.bytes.empty());
    } else {
        QVERIFY2(!whole.error, whole.error.message().c_str());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(whole.bytes.data()),
                            qsizetype(whole.bytes.size())),
                 Pattern(size));
    }
}

void TestWholeFile::WhatIsNoFileSaysWhat_data() {
    AddRowsOfWhatIsNoFile();
    QTest::newRow("a device") << "/dev/null"
                              << "it is a device, not a file";
}

void TestWholeFile::WhatIsNoFileSaysWhat() {
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // A row named by an absolute path is read where it lies; the other rows name what is to stand
    // at song.mid.
    const fs::path path = what.startsWith('/') ? PathOf(what) : PathOf(dir.path()) / "song.mid";
    PutWhatIsNoFile(path, what);

    const SWholeFile whole = ReadWholeFile(path);

    QCOMPARE(QString::fromStdString(whole.error.message()), reason);
}

// vorlane-rip reads a song from a pipe (with --output-dir): to its end, when
// the writer closes it.
void TestWholeFile::ANamedPipeIsReadToItsEndWhenAsked() {
    QTemporaryDir dir;
    const fs::path pipe = PathOf(dir.path()) / "song.mid";
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    // 300000 bytes are more than a Linux pipe holds by default (65536), so writing them in this
    // thread would wait for a reader that had not begun.
    std::thread writer([&pipe] { WriteFile(pipe, Pattern(300000)); });

    const SWholeFile whole = ReadWholeFile(pipe, {.namedPipesToo = true});

    // Joined before the checks: a failing check returns from the test, and destroying a thread
    // that is still joinable ends the program.
    writer.join();
    QVERIFY2(!whole.error, whole.error.message().c_str());
    QCOMPARE(qsizetype(whole.bytes.size()), qsizetype{300000});
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_files_wholefile.moc"
