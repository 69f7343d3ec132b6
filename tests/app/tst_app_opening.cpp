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
#include <filesystem>
#include <memory>

#include "DialogRig.h"
#include "FailingWrites.h"
#include "app/CommandLine.h"
#include "app/FileDrop.h"
#include "app/resource.h"

namespace {

// A 14-byte header, then one track whose stated length, 8, covers the 4-byte note-on (status 0x98,
// channel 9) and the 4-byte end of track. fromHex skips the spaces, so they merely group the
// bytes. An event added here must raise that length too.
const QByteArray kSong = QByteArray::fromHex(
    "4d546864 00000006 0000 0001 0060"
    "4d54726b 00000008"
    "00 98 3c 40"
    "00 ff 2f 00");

// The buttons after a load that left nothing to play, rip or save.
const QStringList kNothingLoaded = {"Close", "Load File", "Stop"};
// Save File is absent because a load alone gives no ripped result to save. Tests compare the whole
// list, so one button too many, one too few or a different order fails.
const QStringList kLoaded = {"Close", "Load File", "Play", "Stop", "Rip Melody"};

}  // namespace

// Qt Test runs the private slots in the order they are declared and pairs each test with the slot
// of the same name plus _data, running the test once per row. Each dialog test builds its own
// CDialogRig, so no row inherits another's folder, prompts or player log.
class TestOpening : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void readCommandLine_data();
    void readCommandLine();
    void namesKeepTheirBytes();
    void fileAtStartLoadsAsLoadFileWould_data();
    void fileAtStartLoadsAsLoadFileWould();
    void dropOfOneFileLoadsIt_data();
    void dropOfOneFileLoadsIt();
    // Last: it starts the program as a process of its own, and under
    // ThreadSanitizer a process that has started another may start no thread
    // after it (a Load starts one).
    void programAnswersInATerminal_data();
    void programAnswersInATerminal();
};

// Qt Test calls this once before the first test. The version set here is what the --version and -v
// rows of readCommandLine expect back; it does not reach the separate process started by
// programAnswersInATerminal, which is checked against VORLANE_VERSION instead.
void TestOpening::initTestCase() {
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
}

// An empty file column means that no file is expected. An empty text column checks nothing, since
// every string contains the empty one, so the Run rows say nothing about what would be printed.
void TestOpening::readCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<SAppCommandLine::EAnswer>("answer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");  // a part of what is printed
    using EAnswer = SAppCommandLine::EAnswer;
    QTest::newRow("nothing") << QStringList{"vorlane"} << EAnswer::Run << QString() << QString();
    QTest::newRow("a file") << QStringList{"vorlane", "song.mid"} << EAnswer::Run << "song.mid"
                            << QString();
    QTest::newRow("several files: the first") << QStringList{"vorlane", "a.mid", "b.mid", "c.mid"}
                                              << EAnswer::Run << "a.mid" << QString();
    QTest::newRow("a file named like an option, after --")
        << QStringList{"vorlane", "--", "-odd.mid"} << EAnswer::Run << "-odd.mid" << QString();
    QTest::newRow("--help") << QStringList{"/usr/bin/vorlane", "--help"} << EAnswer::Help
                            << QString() << "Usage: vorlane [options] [file]";
    // Help wins over the file beside it: song.mid is not reported. The text looked for is another
    // option's name, which shows that the help lists the options.
    QTest::newRow("-h") << QStringList{"vorlane", "-h", "song.mid"} << EAnswer::Help << QString()
                        << "--version";
    // The wrong option comes first, yet the answer is still Help, so reading must not stop at the
    // first unknown option.
    QTest::newRow("--help beside a wrong option")
        << QStringList{"vorlane", "--loud", "--help"} << EAnswer::Help << QString() << "Usage:";
    QTest::newRow("--version") << QStringList{"vorlane", "--version"} << EAnswer::Version
                               << QString() << "vorlane 9.8.7\n";
    QTest::newRow("-v") << QStringList{"vorlane", "-v"} << EAnswer::Version << QString()
                        << "vorlane 9.8.7\n";
    QTest::newRow("a wrong option")
        << QStringList{"vorlane", "--loud", "song.mid"} << EAnswer::Wrong << QString()
        << "vorlane: Unknown option 'loud'.\nTry 'vorlane --help'";
    // Qt's own options, with their values, are QApplication's: none is taken
    // for a file, a wrong option or a row of letters holding h or v.
    QTest::newRow("-stylesheet and its file")
        << QStringList{"vorlane", "-stylesheet", "x.qss", "song.mid"} << EAnswer::Run << "song.mid"
        << QString();
    // The three forms differ in what they use up: -style= carries its value, -reverse has none,
    // and --platform takes the next argument. If offscreen were not skipped, it would be the first
    // file instead of a.mid.
    QTest::newRow("-style=, -reverse, --platform and its value")
        << QStringList{"vorlane", "-style=fusion", "-reverse", "--platform", "offscreen", "a.mid"}
        << EAnswer::Run << "a.mid" << QString();
    // T and s are the values of the options before them, while -widgetcount has none. Skipping one
    // argument too few would give T as the file; skipping one after -widgetcount would swallow
    // -session and leave s.
    QTest::newRow("-qwindowtitle, -widgetcount, -session")
        << QStringList{"vorlane", "-qwindowtitle", "T", "-widgetcount", "-session", "s", "b.mid"}
        << EAnswer::Run << "b.mid" << QString();
    // Read letter by letter, -shiver would hold both h and v and could pass for a request for help
    // or the version. The row demands Wrong, with the word unsplit in the message.
    QTest::newRow("a wrong single-dash word is named whole")
        << QStringList{"vorlane", "-shiver", "song.mid"} << EAnswer::Wrong << QString()
        << "vorlane: Unknown option 'shiver'.";
    // After -- nothing is an option any more, so -style neither disappears as Qt's own nor waits
    // for a value.
    QTest::newRow("a file after --, named like Qt's option")
        << QStringList{"vorlane", "--", "-style"} << EAnswer::Run << "-style" << QString();
}

void TestOpening::readCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(SAppCommandLine::EAnswer, answer);
    QFETCH(QString, file);
    QFETCH(QString, text);

    const SAppCommandLine commandLine = ReadCommandLine(arguments);

    QCOMPARE(commandLine.answer, answer);
    // A missing file and an empty path both become an empty string here. The conversion reads
    // UTF-8, which suits the ASCII names of the table; names that are not UTF-8 are compared as
    // paths in namesKeepTheirBytes.
    QCOMPARE(QString::fromStdString(commandLine.file.value_or("").native()), file);
    QVERIFY2(commandLine.text.contains(text), qPrintable(commandLine.text));
}

// A file named on the command line or dropped is its bytes, UTF-8 or not.
void TestOpening::namesKeepTheirBytes() {
    // The byte 0xE9 followed by a slash is not valid UTF-8, so a detour through a QString decoded
    // as UTF-8 would replace it and the path would no longer name the file.
    const std::string latin1 = "/archive/caf\xe9/song.mid";
    QCOMPARE(ReadCommandLine(std::vector<std::string>{"vorlane", latin1}).file,
             std::optional<std::filesystem::path>(latin1));
    // Two rules at once: the name after -- keeps its leading dash and its 0xFF byte, and the first
    // of two files is the one taken.
    QCOMPARE(ReadCommandLine(std::vector<std::string>{"vorlane", "--", "-\xff.mid", "b.mid"}).file,
             std::optional<std::filesystem::path>("-\xff.mid"));

    QMimeData dropped;
    // %E9 is the percent-encoded form of that same single byte, so the dropped URL must give
    // exactly the path that the command line gave above.
    dropped.setUrls({QUrl(QStringLiteral("file:///archive/caf%E9/song.mid"))});
    QCOMPARE(DroppedFile(&dropped), std::optional<std::filesystem::path>(latin1));
}

// Here an empty out or err means that the stream must stay silent, unlike the empty text of
// readCommandLine. Answers go to standard output with exit code 0, the complaint to standard error
// with 2.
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
    // Under xcb with no display, constructing the application would abort, so exit code 0 proves
    // that the answer came before that. The wrong option needs a platform that starts without a
    // display, hence offscreen.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       exitCode == 0 ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);

    program.start(QStringLiteral(VORLANE_PROGRAM), {argument});
    // This is false both when the program cannot be started and when it runs past 30 seconds, so a
    // hang fails the test instead of blocking the run.
    QVERIFY(program.waitForFinished(30000));

    const QString printed = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString complained = QString::fromLocal8Bit(program.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out), qPrintable(printed));
    QVERIFY2(err.isEmpty() ? complained.isEmpty() : complained.contains(err),
             qPrintable(complained));
}

// The name is more than a path: PutWhatTheLoadMeets and the test body branch on it to prepare the
// row. Changing a name here without changing those branches drops the preparation.
void TestOpening::fileAtStartLoadsAsLoadFileWould_data() {
    QTest::addColumn<QString>("name");    // in the rig's folder
    QTest::addColumn<QString>("reason");  // the second line of the refusal; empty: it loads
    QTest::newRow("a MIDI file") << "song.mid" << QString();
    // No file has this name. The test body swaps it for ./song.mid and makes the rig's folder the
    // current one.
    QTest::newRow("a relative path") << "relative" << QString();
    QTest::newRow("a missing file") << "gone.mid"
                                    << "\"gone.mid\": No such file or directory.";
    QTest::newRow("a folder") << "folder"
                              << "\"folder\": Is a directory.";
    QTest::newRow("an unreadable file") << "locked.mid"
                                        << "\"locked.mid\": Permission denied.";
    // Opening a pipe for reading normally waits for a writer, and there is none here, so the load
    // has to recognise the pipe without such an open or it would hang.
    QTest::newRow("a named pipe") << "pipe.mid"
                                  << "\"pipe.mid\": it is a named pipe, not a file.";
    // 300 characters exceed the 255 bytes that common file systems allow for one name, so the
    // system itself refuses it.
    QTest::newRow("a name too long")
        << QString(300, 'x') << "\"" + QString(300, 'x') + "\": File name too long.";
    QTest::newRow("the working copy itself") << "temp_midi.mid"
                                             << "\"temp_midi.mid\": it is the working copy itself.";
    QTest::newRow("temp_midi.mid is a folder")
        << "with folder/song.mid"
        << "\"song.mid\": \"temp_midi.mid\" beside it is a folder, not a working copy.";
    QTest::newRow("temp_midi.mid is a link")
        << "with link/song.mid"
        << "\"song.mid\": \"temp_midi.mid\" beside it is a symbolic link, not a working copy.";
    QTest::newRow("a read-only folder")
        << "read-only/song.mid"
        << "\"song.mid\": the working copy cannot be made beside it: Read-only file system.";
}

namespace {

// The folders and files the refusals of a load need, in the rig's folder;
// why not, when this machine cannot make them.
QString PutWhatTheLoadMeets(const CDialogRig& rig, const QString& name,
                            std::unique_ptr<vorlane::test::CSmallDisk>& disk) {
    // The branches go by the row's name. Names without one, such as gone.mid or folder, need
    // nothing beyond what the caller has already made.
    QDir folder(rig.folder.path());
    if (name == "locked.mid") {
        if (::geteuid() == 0) {
            return QStringLiteral("running as root: permissions do not stop root from reading");
        }
        WriteFile(rig.Path(name), kSong);
        // An empty permission set takes away even the owner's right to read. It must follow the
        // write, which would otherwise be refused as well.
        QFile::setPermissions(rig.Path(name), QFileDevice::Permissions());
    } else if (name == "pipe.mid") {
        ::mkfifo(qPrintable(rig.Path(name)), 0600);  // never opened to wait: nothing writes
    } else if (name == "temp_midi.mid") {
        WriteFile(rig.Path(name), kSong);
    } else if (name.startsWith("with ")) {
        // The part before the first slash: "with folder/song.mid" gives "with folder", the folder
        // to make before the song can be written into it.
        const QString sub = name.section('/', 0, 0);
        folder.mkdir(sub);
        WriteFile(rig.Path(name), kSong);
        if (name.startsWith("with folder")) {
            folder.mkdir(sub + "/temp_midi.mid");
        } else {
            // The first argument is the target and the second the new link. The target song.mid
            // already exists, because the caller writes it before calling this function.
            QFile::link(rig.Path("song.mid"), rig.Path(sub + "/temp_midi.mid"));
        }
    } else if (name.startsWith("read-only")) {
        folder.mkdir("read-only");
        // The folder must exist before a disk can be mounted on it. The disk goes to the caller
        // through the reference, so it outlives this function and is still in place during the
        // load.
        disk = std::make_unique<vorlane::test::CSmallDisk>(rig.Path("read-only").toStdString(),
                                                           vorlane::test::kSmallDiskBytes);
        if (!disk->IsMounted()) {
            return QString::fromStdString("needs a tmpfs of its own: " + disk->Why());
        }
        // Written after the mount, which would hide an earlier file, and before the disk turns
        // read-only, which would refuse it.
        WriteFile(rig.Path(name), kSong);
        disk->MakeReadOnly();
    }
    return {};
}

}  // namespace

// A file named on the command line loads as the file dialog's choice would,
// and a load that fails says which file and why under "Can't create Temp file".
void TestOpening::fileAtStartLoadsAsLoadFileWould() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    CDialogRig rig;
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kSong));
    QVERIFY(QDir(rig.folder.path()).mkdir(QStringLiteral("folder")));
    // Declared after rig and so destroyed before it, while the rig's folder, in which the disk is
    // mounted, still exists.
    std::unique_ptr<vorlane::test::CSmallDisk> disk;
    // An empty string means that everything was made. Otherwise the row is skipped with the
    // reason, so a machine that cannot set up the case does not count as a failure.
    if (const QString cannot = PutWhatTheLoadMeets(rig, name, disk); !cannot.isEmpty()) {
        QSKIP(qPrintable(cannot));
    }
    QString path = rig.Path(name);
    QString shownName = QFileInfo(name).fileName();
    // The current folder belongs to the whole process. It is put back straight after the load and
    // ahead of the comparisons, because a failing one returns at once and would leave later tests
    // in this rig's folder.
    const QString before = QDir::currentPath();
    if (name == "relative") {
        QDir::setCurrent(rig.folder.path());
        path = QStringLiteral("./song.mid");
        shownName = QStringLiteral("song.mid");
    }
    rig.script.length = 4000;

    rig.LoadFile(std::filesystem::path(path.toStdString()));
    QDir::setCurrent(before);

    QCOMPARE(rig.ShownName(), shownName);
    QCOMPARE(rig.prompts->fileDialogsShown, 0);
    if (reason.isEmpty()) {
        // For the relative row this also shows that ./song.mid was resolved: the working folder
        // and the name given to the player are full paths.
        QCOMPARE(rig.dialog->WorkingFolder(), rig.folder.path());
        QCOMPARE(ReadFile(rig.WorkingCopy()), kSong);
        // The order matters: the player is stopped and its old file closed before the new name is
        // set and opened.
        QCOMPARE(rig.script.log,
                 QStringList({"Stop", "Close", "fileName=" + rig.WorkingCopy(), "Open"}));
        QCOMPARE(rig.EnabledButtons(), kLoaded);
        QCOMPARE(rig.Bar()->maximum(), 4000);
        QVERIFY(rig.prompts->messages.empty());
    } else {
        QCOMPARE(rig.LastMessage(), QStringLiteral("Can't create Temp file\n") + reason);
        QCOMPARE(rig.prompts->messages.back().icon, QMessageBox::NoIcon);
        QCOMPARE(rig.EnabledButtons(), kNothingLoaded);
        // In that row the setup itself put a file under the working copy's name, so its presence
        // says nothing about the load.
        if (name != "temp_midi.mid") {
            QVERIFY(!QFile::exists(rig.WorkingCopy()));
        }
    }
}

namespace {

// The table holds a kind instead of the data itself, since QMimeData cannot be copied into a row
// and the paths are known only once the test has made its rig.
enum class EDragged { OneFile, TwoFiles, AFolder, Text, AWebAddress };

}  // namespace

void TestOpening::dropOfOneFileLoadsIt_data() {
    QTest::addColumn<EDragged>("dragged");
    QTest::addColumn<bool>("whilePlaying");
    QTest::addColumn<bool>("taken");
    QTest::newRow("one file") << EDragged::OneFile << false << true;
    // The same data as the row above, refused solely because the player is playing.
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
            // Also a single local URL, so counting the URLs and checking that they are local is
            // not enough to refuse it.
            data.setUrls({QUrl::fromLocalFile(rig.folder.path())});
            break;
        case EDragged::Text:
            // The text is the path of a real song, but it is no URL, so it must not be taken for a
            // file.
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
    // Qt passes drag events only to widgets that accept drops, so without this the dialog's
    // handlers would not run below.
    QVERIFY(rig.dialog->acceptDrops());
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kSong));
    // Both songs exist in each row, so a refusal cannot come from a missing file.
    QVERIFY(WriteFile(rig.Path(QStringLiteral("other.mid")), kSong));
    QMimeData data;
    FillDragged(data, dragged, rig);
    if (whilePlaying) {
        rig.Play();
    }
    // Cleared after Play, so that the log holds only what the drop causes. The buttons are noted
    // after it too, as playing may change them.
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
    // Starting from refused suits both cases: a drag that was taken in must be accepted here by
    // the dialog, and one that was turned away leaves the event untouched.
    move.setAccepted(false);
    QCoreApplication::sendEvent(rig.dialog.get(), &move);
    QCOMPARE(move.isAccepted(), taken);
    QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(rig.dialog.get(), &drop);
    QCOMPARE(drop.isAccepted(), taken);
    if (taken) {
        // The load starts from the event loop after the drop handler has returned, so the loop is
        // run until the name appears. WaitForLoad then waits for the end, and the checks below see
        // the final state.
        QTRY_COMPARE(rig.ShownName(), QStringLiteral("song.mid"));  // once the drop is over
        WaitForLoad(*rig.dialog);
    }
    // Also run for a refused drop: a load queued by mistake would get its turn here and be caught
    // by the checks below.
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
        // A refused drop leaves the window as it was, including the buttons of a song that is
        // playing.
        QCOMPARE(rig.EnabledButtons(), buttonsBefore);
    }
}

// Supplies main, with the application object that the dialogs need. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestOpening)
#include "tst_app_opening.moc"
