// File names are bytes: shown safely, escaped as `ls --quoting-style=c` does,
// and turned back into their bytes from the text a desktop shows them as.

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/files/FileError.h"
#include "core/files/FileNames.h"
#include "core/files/PathBytes.h"
#include "tst_files_support.h"

using namespace vorlane;
using namespace vorlane::test;

namespace {

// As Qt shows a name: bytes that are no UTF-8 become U+FFFD.
std::string AsQtShowsIt(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size()))).toStdString();
}

}  // namespace

class TestFileNames : public QObject {
    Q_OBJECT

  private slots:
    void NamesAreShownSafely_data();
    void NamesAreShownSafely();
    void ShownTextGivesBackTheBytes_data();
    void ShownTextGivesBackTheBytes();
};

void TestFileNames::NamesAreShownSafely_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<bool>("shownAsItIs");
    QTest::newRow("plain") << QByteArray("song.mid") << R"("song.mid")" << true;
    QTest::newRow("UTF-8 letters and spaces")
        << QByteArray("chanson é 100%.mid") << R"("chanson é 100%.mid")" << true;
    QTest::newRow("a newline that would forge a line")
        << QByteArray("a\nsong.mid -> x.mid: 0 notes") << R"("a\nsong.mid -> x.mid: 0 notes")"
        << false;
    QTest::newRow("an escape sequence that would colour the terminal")
        << QByteArray("\x1b[31mred.mid") << R"("\033[31mred.mid")" << false;
    QTest::newRow("a tab, a carriage return, a bell")
        << QByteArray("a\tb\rc\a.mid") << R"("a\tb\rc\a.mid")" << false;
    QTest::newRow("Latin-1, no UTF-8") << QByteArray("caf\xe9.mid") << R"("caf\351.mid")" << false;
    QTest::newRow("DEL and a C1 control")
        << QByteArray("a\x7f\xc2\x9b.mid") << R"("a\177\302\233.mid")" << false;
    QTest::newRow("an overlong slash")
        << QByteArray("a\xc0\xaf.mid") << R"("a\300\257.mid")" << false;
    QTest::newRow("quotes and backslashes")
        << QByteArray(R"(say "hi"\.mid)") << R"("say \"hi\"\\.mid")" << false;
    // These would turn the rest of a terminal's line around.
    QTest::newRow("a right-to-left override") << QByteArray(
                                                     "evil\xe2\x80\xae"
                                                     "dim.exe")
                                              << R"("evil\342\200\256dim.exe")" << false;
    QTest::newRow("a left-to-right embedding and a right-to-left isolate")
        << QByteArray(
               "\xe2\x80\xaa"
               "a\xe2\x81\xa7"
               "b.mid")
        << R"("\342\200\252a\342\201\247b.mid")" << false;
    QTest::newRow("right-to-left letters and the marks around the controls stay")
        << QByteArray("\xd7\xa9\xd7\x99\xd7\xa8\xe2\x80\x8f\xe2\x80\xaf.mid")
        << "\"\u05e9\u05d9\u05e8\u200f\u202f.mid\"" << true;
}

void TestFileNames::NamesAreShownSafely() {
    QFETCH(QByteArray, name);
    QFETCH(QString, quoted);
    QFETCH(bool, shownAsItIs);
    const std::string bytes = name.toStdString();

    QCOMPARE(QString::fromStdString(Quoted(bytes)), quoted);
    QCOMPARE(QString::fromStdString(ShownName(bytes)),
             shownAsItIs ? QString::fromStdString(bytes) : quoted);
    for (const char byte : Quoted(bytes)) {
        QVERIFY2(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7f, "a control byte shown");
    }
}

void TestFileNames::ShownTextGivesBackTheBytes_data() {
    QTest::addColumn<bool>("twin");  // a folder of the name with U+FFFD in it, beside it
    QTest::newRow("a Latin-1 folder") << false;
    QTest::newRow("beside its twin shown alike") << true;
}

// A song in a Latin-1 folder: Qt shows "caf\uFFFD"; the folder's own bytes
// are found again, unless another folder shows as the same text.
void TestFileNames::ShownTextGivesBackTheBytes() {
    QFETCH(bool, twin);
    QTemporaryDir dir;
    const fs::path latin1 = PathOf(dir.path()) / "caf\xe9";
    QCOMPARE(::mkdir(latin1.c_str(), 0700), 0);
    QVERIFY(WriteFile(latin1 / "song.mid", "MThd"));
    if (twin) {
        fs::create_directory(PathOf(dir.path()) / "caf\xef\xbf\xbd");
    }
    const std::string shown = AsQtShowsIt((latin1 / "song.mid").native());
    QVERIFY(shown.find("\xef\xbf\xbd") != std::string::npos);
    std::error_code error;

    const auto bytes = PathFromShownText(shown, AsQtShowsIt, error);

    if (twin) {
        QVERIFY(!bytes);
        QCOMPARE(error, std::error_code(EFileProblem::AmbiguousName));
    } else {
        QVERIFY2(bytes, error.message().c_str());
        QCOMPARE(*bytes, latin1 / "song.mid");
    }
    // Text with no U+FFFD is its own bytes.
    QCOMPARE(PathFromShownText("/a/b é.mid", AsQtShowsIt, error), fs::path("/a/b é.mid"));
}

QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_files_names.moc"
