// Opening a file without Load File's dialog: named on the command line, or
// dropped on the window. Through the dialog's own code with the real working
// copy, and the program's answers to --help, --version and a wrong option.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "DialogRig.h"
#include "app/CommandLine.h"
#include "app/resource.h"

namespace {

const QByteArray kSong = QByteArray::fromHex(
    "4d546864 00000006 0000 0001 0060"
    "4d54726b 00000008"
    "00 98 3c 40"
    "00 ff 2f 00");

// The buttons after a load that left nothing to play, rip or save.
const QStringList kNothingLoaded = {"Close", "Load File", "Stop"};
const QStringList kLoaded = {"Close", "Load File", "Play", "Stop", "Rip Melody"};

}  // namespace

class TestOpening : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void readCommandLine_data();
    void readCommandLine();
    void programAnswersInATerminal_data();
    void programAnswersInATerminal();
    void fileAtStartLoadsAsLoadFileWould_data();
    void fileAtStartLoadsAsLoadFileWould();
    void dropOfOneFileLoadsIt_data();
    void dropOfOneFileLoadsIt();
};

void TestOpening::initTestCase() {
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
}

void TestOpening::readCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<SCommandLine::EAnswer>("answer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");  // a part of what is printed
    using EAnswer = SCommandLine::EAnswer;
    QTest::newRow("nothing") << QStringList{"vorlane"} << EAnswer::Run << QString() << QString();
    QTest::newRow("a file") << QStringList{"vorlane", "song.mid"} << EAnswer::Run << "song.mid"
                            << QString();
    QTest::newRow("several files: the first") << QStringList{"vorlane", "a.mid", "b.mid", "c.mid"}
                                              << EAnswer::Run << "a.mid" << QString();
    QTest::newRow("a file named like an option, after --")
        << QStringList{"vorlane", "--", "-odd.mid"} << EAnswer::Run << "-odd.mid" << QString();
    QTest::newRow("--help") << QStringList{"/usr/bin/vorlane", "--help"} << EAnswer::Help
                            << QString() << "Usage: vorlane [options] [file]";
    QTest::newRow("-h") << QStringList{"vorlane", "-h", "song.mid"} << EAnswer::Help << QString()
                        << "--version";
    QTest::newRow("--help beside a wrong option")
        << QStringList{"vorlane", "--loud", "--help"} << EAnswer::Help << QString() << "Usage:";
    QTest::newRow("--version") << QStringList{"vorlane", "--version"} << EAnswer::Version
                               << QString() << "vorlane 9.8.7\n";
    QTest::newRow("-v") << QStringList{"vorlane", "-v"} << EAnswer::Version << QString()
                        << "vorlane 9.8.7\n";
    QTest::newRow("a wrong option")
        << QStringList{"vorlane", "--loud", "song.mid"} << EAnswer::Wrong << QString()
        << "vorlane: Unknown option 'loud'.\nTry 'vorlane --help'";
}

void TestOpening::readCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(SCommandLine::EAnswer, answer);
    QFETCH(QString, file);
    QFETCH(QString, text);

    const SCommandLine commandLine = ReadCommandLine(arguments);

    QCOMPARE(commandLine.answer, answer);
    QCOMPARE(commandLine.file.value_or(QString()), file);
    QVERIFY2(commandLine.text.contains(text), qPrintable(commandLine.text));
}

void TestOpening::programAnswersInATerminal_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << "--help" << 0 << "Usage: vorlane [options] [file]" << QString();
    QTest::newRow("--version") << "--version" << 0 << "vorlane " VORLANE_VERSION "\n" << QString();
    QTest::newRow("a wrong option") << "--loud" << 2 << QString() << "Unknown option 'loud'";
}

void TestOpening::programAnswersInATerminal() {
    QFETCH(QString, argument);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Help and the version need no display; a wrong option is found once Qt
    // has taken its own options, and it needs one (an offscreen one here).
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       exitCode == 0 ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);

    program.start(QStringLiteral(VORLANE_PROGRAM), {argument});
    QVERIFY(program.waitForFinished(30000));

    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString complained = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
    QVERIFY2(err.isEmpty() ? complained.isEmpty() : complained.contains(err),
             qPrintable(complained));
}

void TestOpening::fileAtStartLoadsAsLoadFileWould_data() {
    QTest::addColumn<QString>("name");  // in the rig's folder
    QTest::addColumn<bool>("loads");
    QTest::newRow("a MIDI file") << "song.mid" << true;
    QTest::newRow("a relative path") << "relative" << true;
    QTest::newRow("a missing file") << "gone.mid" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("an unreadable file") << "locked.mid" << false;
    QTest::newRow("a named pipe") << "pipe.mid" << false;
}

void TestOpening::fileAtStartLoadsAsLoadFileWould() {
    QFETCH(QString, name);
    QFETCH(bool, loads);
    CDialogRig rig;
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kSong));
    QVERIFY(QDir(rig.folder.path()).mkdir(QStringLiteral("folder")));
    QString path = rig.Path(name);
    QString shownName = name;
    const QString before = QDir::currentPath();
    if (name == "relative") {
        QDir::setCurrent(rig.folder.path());
        path = QStringLiteral("./song.mid");
        shownName = QStringLiteral("song.mid");
    } else if (name == "locked.mid") {
        if (::geteuid() == 0) {
            QSKIP("running as root: permissions do not stop root from reading");
        }
        QVERIFY(WriteFile(path, kSong));
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    } else if (name == "pipe.mid") {
        QCOMPARE(::mkfifo(qPrintable(path), 0600), 0);  // never opened: nothing would write
    }
    rig.script.length = 4000;

    rig.dialog->LoadFile(path);
    QDir::setCurrent(before);

    QCOMPARE(rig.ShownName(), shownName);
    QCOMPARE(rig.prompts->fileDialogsShown, 0);
    if (loads) {
        QCOMPARE(rig.dialog->WorkingFolder(), rig.folder.path());
        QCOMPARE(ReadFile(rig.WorkingCopy()), kSong);
        QCOMPARE(rig.script.log,
                 QStringList({"Stop", "Close", "fileName=" + rig.WorkingCopy(), "Open"}));
        QCOMPARE(rig.EnabledButtons(), kLoaded);
        QCOMPARE(rig.Bar()->maximum(), 4000);
        QVERIFY(rig.prompts->messages.empty());
    } else {
        QCOMPARE(rig.LastMessage(), QStringLiteral("Can't create Temp file"));
        QCOMPARE(rig.prompts->messages.back().icon, QMessageBox::NoIcon);
        QVERIFY(!QFile::exists(rig.WorkingCopy()));
        QCOMPARE(rig.EnabledButtons(), kNothingLoaded);
    }
}

namespace {

enum class EDragged { OneFile, TwoFiles, AFolder, Text, AWebAddress };

}  // namespace

void TestOpening::dropOfOneFileLoadsIt_data() {
    QTest::addColumn<EDragged>("dragged");
    QTest::addColumn<bool>("whilePlaying");
    QTest::addColumn<bool>("taken");
    QTest::newRow("one file") << EDragged::OneFile << false << true;
    QTest::newRow("one file while playing") << EDragged::OneFile << true << false;
    QTest::newRow("two files") << EDragged::TwoFiles << false << false;
    QTest::newRow("a folder") << EDragged::AFolder << false << false;
    QTest::newRow("text") << EDragged::Text << false << false;
    QTest::newRow("a web address") << EDragged::AWebAddress << false << false;
}

namespace {

// What is dragged onto the window, made of the rig's song.mid and other.mid.
void FillDragged(QMimeData& data, EDragged dragged, const CDialogRig& rig) {
    const QString song = rig.Path(QStringLiteral("song.mid"));
    switch (dragged) {
        case EDragged::OneFile:
            data.setUrls({QUrl::fromLocalFile(song)});
            break;
        case EDragged::TwoFiles:
            data.setUrls({QUrl::fromLocalFile(song), QUrl::fromLocalFile(rig.Path("other.mid"))});
            break;
        case EDragged::AFolder:
            data.setUrls({QUrl::fromLocalFile(rig.folder.path())});
            break;
        case EDragged::Text:
            data.setText(song);
            break;
        case EDragged::AWebAddress:
            data.setUrls({QUrl(QStringLiteral("https://example.org/song.mid"))});
            break;
    }
}

}  // namespace

void TestOpening::dropOfOneFileLoadsIt() {
    QFETCH(EDragged, dragged);
    QFETCH(bool, whilePlaying);
    QFETCH(bool, taken);
    CDialogRig rig;
    QVERIFY(rig.dialog->acceptDrops());
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kSong));
    QVERIFY(WriteFile(rig.Path(QStringLiteral("other.mid")), kSong));
    QMimeData data;
    FillDragged(data, dragged, rig);
    if (whilePlaying) {
        rig.Play();
    }
    rig.script.log.clear();
    const QStringList buttonsBefore = rig.EnabledButtons();
    const QPoint middle = rig.dialog->rect().center();

    // What the cursor shows while dragging: the entering event starts out with
    // the opposite answer, so the dialog must give its own. Qt sends the moves
    // and the drop only to a window that took the drag in.
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(!taken);
    QCoreApplication::sendEvent(rig.dialog.get(), &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDragMoveEvent move(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QCoreApplication::sendEvent(rig.dialog.get(), &move);
    QCOMPARE(move.isAccepted(), taken);
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(rig.dialog.get(), &drop);
    QCOMPARE(drop.isAccepted(), taken);
    if (taken) {
        QTRY_COMPARE(rig.ShownName(), QStringLiteral("song.mid"));  // once the drop is over
    }
    QCoreApplication::processEvents();

    QVERIFY(rig.prompts->messages.empty());
    QCOMPARE(rig.prompts->fileDialogsShown, 0);
    if (taken) {
        QCOMPARE(ReadFile(rig.WorkingCopy()), kSong);
        QCOMPARE(rig.script.log.back(), QStringLiteral("Open"));
        QCOMPARE(rig.EnabledButtons(), kLoaded);
    } else {
        QCOMPARE(rig.ShownName(), QString());
        QVERIFY(!QFile::exists(rig.WorkingCopy()));
        QVERIFY(rig.script.log.isEmpty());
        QCOMPARE(rig.EnabledButtons(), buttonsBefore);
    }
}

QTEST_MAIN(TestOpening)
#include "tst_app_opening.moc"
