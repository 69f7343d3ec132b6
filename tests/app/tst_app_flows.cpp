// Load File, Rip Melody and Save File through the real handlers and the real
// file work, with a recording player and scripted prompts.
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "DialogRig.h"
#include "FailingWrites.h"
#include "app/resource.h"
#include "app/vorlaneDlg.h"

namespace {

// One track: a channel-9 note-on, a second one under running status, a note
// on channel 10 (0x99) that stays, and the end of the track.
const QByteArray kSong = QByteArray::fromHex(
    "4d546864 00000006 0000 0001 0060"
    "4d54726b 00000013"
    "00 98 3c 40"
    "60 3e 40"
    "00 99 24 40"
    "60 88 3c 00"
    "00 ff 2f 00");
// The same bytes with the one channel-9 note-on status byte silenced.
const QByteArray kRippedSong = QByteArray(kSong).replace(22 + 1, 1, QByteArray(1, '\x88'));

}  // namespace

class TestFlows : public QObject {
    Q_OBJECT

  private slots:
    void loadRipSave();
    void cancelAfterALoadOnlyDisablesPlay();
    void failedLoadLeavesNothingToPlayRipOrSave_data();
    void failedLoadLeavesNothingToPlayRipOrSave();
    void loadOnAFullDiskLeavesTheOldWorkingCopy();
    void anotherNameOfTheWorkingCopyIsNeverWritten();
    void ripRefusals_data();
    void ripRefusals();
    void saveTwiceAndOverAnExistingResult();
    void namesThatLookLikeOptionsOrFormats();
    void twoDialogsOnOneFolder_data();
    void twoDialogsOnOneFolder();
    void aSongInALatin1Folder_data();
    void aSongInALatin1Folder();
    void thePlayersRefusalNamesTheChosenFile();
};

void TestFlows::loadRipSave() {
    CDialogRig rig;
    WriteFile(rig.Path(QStringLiteral("song.mid")), kSong);
    rig.script.length = 100000;  // more than 16 bits

    rig.Load(QStringLiteral("song.mid"));
    QCOMPARE(rig.ShownName(), QStringLiteral("song.mid"));
    QCOMPARE(rig.dialog->WorkingFolder(), rig.folder.path());
    QCOMPARE(ReadFile(rig.WorkingCopy()), kSong);
    QCOMPARE(rig.script.log, QStringList({QStringLiteral("Stop"), QStringLiteral("Close"),
                                          QStringLiteral("fileName=") + rig.WorkingCopy(),
                                          QStringLiteral("Open")}));
    QVERIFY(rig.Enabled(IDC_PLAY));
    QVERIFY(rig.Enabled(IDC_RIPMELODY));
    QVERIFY(!rig.Enabled(IDC_SAVE));
    QCOMPARE(rig.Bar()->maximum(), 100000);
    QCOMPARE(rig.Bar()->value(), 0);
    QVERIFY(rig.prompts->messages.empty());
    // Read once, off the dialog's thread: the player is given what was read.
    QCOMPARE(rig.script.offered, rig.WorkingCopy().toStdString());

    rig.script.log.clear();
    rig.script.length = 4000;
    rig.Click(IDC_RIPMELODY);
    QCOMPARE(ReadFile(rig.WorkingCopy()), kRippedSong);
    QCOMPARE(rig.script.log,
             QStringList({QStringLiteral("Close"), QStringLiteral("fileName=") + rig.WorkingCopy(),
                          QStringLiteral("Open")}));
    QCOMPARE(rig.Bar()->maximum(), 4000);
    QVERIFY(rig.Enabled(IDC_SAVE));
    QCOMPARE(rig.prompts->messages.back().text,
             QStringLiteral("This midi file is now ripped!\n2 notes of channel 9 silenced."));
    QCOMPARE(rig.prompts->messages.back().caption, QStringLiteral("tst_app_flows"));
    QCOMPARE(rig.prompts->messages.back().icon, QMessageBox::NoIcon);

    rig.script.log.clear();
    rig.Click(IDC_SAVE);
    QCOMPARE(rig.LastMessage(), QStringLiteral("The rip file is save as song_01.mid"));
    QCOMPARE(ReadFile(rig.Path(QStringLiteral("song_01.mid"))), kRippedSong);
    QVERIFY(!QFile::exists(rig.WorkingCopy()));
    QCOMPARE(ReadFile(rig.Path(QStringLiteral("song.mid"))), kSong);
    QVERIFY(rig.script.log.isEmpty());  // the player keeps what it opened
    QVERIFY(rig.Enabled(IDC_SAVE));
    QVERIFY(rig.Enabled(IDC_RIPMELODY));
}

void TestFlows::cancelAfterALoadOnlyDisablesPlay() {
    CDialogRig rig;
    WriteFile(rig.Path(QStringLiteral("song.mid")), kSong);
    rig.script.length = 1234;
    rig.Load(QStringLiteral("song.mid"));
    rig.Click(IDC_RIPMELODY);
    rig.prompts->messages.clear();
    rig.script.log.clear();

    rig.Click(IDC_LOAD);  // no answer queued: the person cancels

    QCOMPARE(rig.script.log, QStringList({QStringLiteral("Stop"), QStringLiteral("Close")}));
    QVERIFY(!rig.Enabled(IDC_PLAY));
    QVERIFY(rig.Enabled(IDC_RIPMELODY));
    QVERIFY(rig.Enabled(IDC_SAVE));
    QCOMPARE(rig.ShownName(), QStringLiteral("song.mid"));
    QCOMPARE(rig.Bar()->maximum(), 1234);
    QVERIFY(rig.prompts->messages.empty());
}

namespace {

// How a second load, after a file has been loaded and ripped, ends without a
// working copy open in the player.
enum class EFailedLoad {
    PlayerRefusesTheFile,  // copied, but not MIDI to the player
    TheWorkingCopyItself,
    ATempMidiElsewhere,  // a file of the person's that has the working copy's name
    AFileThatIsGone,     // beside another song's ripped working copy
};

}  // namespace

void TestFlows::failedLoadLeavesNothingToPlayRipOrSave_data() {
    QTest::addColumn<EFailedLoad>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("a file the player refuses")
        << EFailedLoad::PlayerRefusesTheFile << QStringLiteral("the player refused \"Open\"");
    // "Can't create Temp file", then which file and why.
    QTest::newRow("the working copy itself")
        << EFailedLoad::TheWorkingCopyItself
        << QStringLiteral(
               "Can't create Temp file\n\"temp_midi.mid\": it is the working copy itself.");
    QTest::newRow("a temp_midi.mid of the person's elsewhere")
        << EFailedLoad::ATempMidiElsewhere
        << QStringLiteral(
               "Can't create Temp file\n\"temp_midi.mid\": it is the working copy itself.");
    QTest::newRow("a file that is gone")
        << EFailedLoad::AFileThatIsGone
        << QStringLiteral("Can't create Temp file\n\"gone.mid\": No such file or directory.");
}

void TestFlows::failedLoadLeavesNothingToPlayRipOrSave() {
    QFETCH(EFailedLoad, how);
    QFETCH(QString, message);
    CDialogRig rig;
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kSong));
    QVERIFY(WriteFile(rig.Path(QStringLiteral("notes.txt")), "not music"));
    QVERIFY(QDir(rig.folder.path()).mkdir(QStringLiteral("other")));
    const QString othersCopy = rig.Path(QStringLiteral("other/temp_midi.mid"));
    QVERIFY(WriteFile(othersCopy, "someone's own file"));
    rig.Load(QStringLiteral("song.mid"));
    rig.Click(IDC_RIPMELODY);
    QVERIFY(rig.Enabled(IDC_SAVE));
    rig.prompts->messages.clear();

    QString chosen;
    QByteArray workingCopyAfter = kRippedSong;
    switch (how) {
        case EFailedLoad::PlayerRefusesTheFile:
            rig.script.failingCommands.insert("Open");
            chosen = QStringLiteral("notes.txt");
            workingCopyAfter = "not music";
            break;
        case EFailedLoad::TheWorkingCopyItself:
            chosen = QStringLiteral("temp_midi.mid");
            break;
        case EFailedLoad::ATempMidiElsewhere:
            chosen = QStringLiteral("other/temp_midi.mid");
            break;
        case EFailedLoad::AFileThatIsGone:
            chosen = QStringLiteral("other/gone.mid");
            break;
    }
    rig.Load(chosen);

    QCOMPARE(rig.prompts->messages.size(), std::size_t{1});
    QCOMPARE(rig.LastMessage(), message);
    QCOMPARE(rig.ShownName(), QFileInfo(chosen).fileName());
    QCOMPARE(rig.EnabledButtons(), QStringList({"Close", "Load File", "Stop"}));
    QCOMPARE(ReadFile(rig.WorkingCopy()), workingCopyAfter);
    QCOMPARE(ReadFile(othersCopy), QByteArray("someone's own file"));
    QCOMPARE(ReadFile(rig.Path(QStringLiteral("song.mid"))), kSong);
    QCOMPARE(rig.Names(), QStringList({"notes.txt", "other", "song.mid", "temp_midi.mid"}));
}

void TestFlows::loadOnAFullDiskLeavesTheOldWorkingCopy() {
    CDialogRig rig;
    // 64 KB of disk where the test may mount one, else a 16 KB limit on the
    // size of any file written: either way the copy of 40 KB fails part-way.
    vorlane::test::CSmallDisk disk(rig.folder.path().toStdString(), vorlane::test::kSmallDiskBytes);
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kSong));
    QVERIFY(WriteFile(rig.Path(QStringLiteral("big.mid")),
                      kSong + QByteArray(vorlane::test::kFitsOnceBytes, 'x')));
    rig.Load(QStringLiteral("song.mid"));
    rig.Click(IDC_RIPMELODY);
    rig.prompts->messages.clear();
    {
        std::unique_ptr<vorlane::test::CFileSizeLimit> limit;
        if (!disk.IsMounted()) {
            limit =
                std::make_unique<vorlane::test::CFileSizeLimit>(vorlane::test::kFileSizeLimitBytes);
        }
        rig.Load(QStringLiteral("big.mid"));
    }

    // The box of every failed load: "Can't create Temp file", then which file
    // and why.
    QCOMPARE(rig.prompts->messages.size(), std::size_t{1});
    QVERIFY2(rig.LastMessage().startsWith("Can't create Temp file\n\"big.mid\": "),
             qPrintable(rig.LastMessage()));
    const QString reason = disk.IsMounted() ? "No space left on device" : "File too large";
    QVERIFY2(rig.LastMessage().contains("temp_midi.mid") && rig.LastMessage().contains(reason),
             qPrintable(rig.LastMessage()));
    QCOMPARE(rig.EnabledButtons(), QStringList({"Close", "Load File", "Stop"}));
    QCOMPARE(ReadFile(rig.WorkingCopy()), kRippedSong);
    QCOMPARE(rig.Names(), QStringList({"big.mid", "song.mid", "temp_midi.mid"}));
}

void TestFlows::anotherNameOfTheWorkingCopyIsNeverWritten() {
    CDialogRig rig;
    QVERIFY(QDir(rig.folder.path()).mkdir(QStringLiteral("elsewhere")));
    const QString victim = rig.Path(QStringLiteral("elsewhere/victim.mid"));
    QVERIFY(WriteFile(victim, kSong));
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kSong));
    // a hard link under the working copy's name
    QCOMPARE(::link(qPrintable(victim), qPrintable(rig.WorkingCopy())), 0);

    rig.Load(QStringLiteral("song.mid"));
    rig.Click(IDC_RIPMELODY);
    QCOMPARE(ReadFile(rig.WorkingCopy()), kRippedSong);
    QCOMPARE(ReadFile(victim), kSong);

    // a name given to the working copy after the load: the rip refuses it
    rig.Load(QStringLiteral("song.mid"));
    const QString linked = rig.Path(QStringLiteral("elsewhere/linked.mid"));
    QCOMPARE(::link(qPrintable(rig.WorkingCopy()), qPrintable(linked)), 0);
    rig.prompts->messages.clear();
    rig.Click(IDC_RIPMELODY);
    QCOMPARE(rig.LastMessage(),
             QStringLiteral("Can't open temp file\n\"temp_midi.mid\": it has another name too (a "
                            "hard link), a file that the rip would change."));
    QCOMPARE(ReadFile(linked), kSong);
    QVERIFY(!rig.Enabled(IDC_SAVE));
}

void TestFlows::ripRefusals_data() {
    QTest::addColumn<QByteArray>("workingCopy");  // the file loaded into it
    QTest::addColumn<bool>("present");            // else removed after the load
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::newRow("too big") << QByteArray(100001, '\x98') << true
                             << QStringLiteral(
                                    "This file is too big to rip!\nThe working copy holds 100001 "
                                    "bytes, more than the 100000 that Rip Melody takes; "
                                    "vorlane-rip rips songs of any size.")
                             << QStringLiteral("Error");
    QTest::newRow("not MIDI") << QByteArray(50, '\x98') << true
                              << QStringLiteral("This file is not a midi file!")
                              << QStringLiteral("Error");
    QTest::newRow("working copy gone")
        << QByteArray() << false
        << QStringLiteral(
               "Can't open temp file\n\"temp_midi.mid\": it is gone (saved, or removed "
               "by another program).")
        << QStringLiteral("tst_app_flows");
}

void TestFlows::ripRefusals() {
    QFETCH(QByteArray, workingCopy);
    QFETCH(bool, present);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    CDialogRig rig;
    WriteFile(rig.Path(QStringLiteral("song.mid")), present ? workingCopy : kSong);
    rig.Load(QStringLiteral("song.mid"));
    if (!present) {
        QFile::remove(rig.WorkingCopy());
    }
    rig.script.log.clear();

    rig.Click(IDC_RIPMELODY);

    QCOMPARE(rig.LastMessage(), message);
    QCOMPARE(rig.prompts->messages.back().caption, caption);
    QCOMPARE(rig.prompts->messages.back().icon,
             caption == QLatin1String("Error") ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(ReadFile(rig.WorkingCopy()), workingCopy);
    QCOMPARE(QFile::exists(rig.WorkingCopy()), present);  // never created by a rip
    QVERIFY(rig.script.log.isEmpty());
    QVERIFY(!rig.Enabled(IDC_SAVE));
}

void TestFlows::saveTwiceAndOverAnExistingResult() {
    CDialogRig rig;
    WriteFile(rig.Path(QStringLiteral("song.mid")), kSong);
    rig.Load(QStringLiteral("song.mid"));
    rig.Click(IDC_RIPMELODY);
    rig.Click(IDC_SAVE);
    const std::size_t shown = rig.prompts->messages.size();

    // the working copy was moved by the first save
    rig.Click(IDC_SAVE);
    QCOMPARE(rig.prompts->messages.size(), shown + 1);
    QCOMPARE(rig.prompts->messages.back().icon, QMessageBox::Critical);
    QVERIFY2(rig.LastMessage().contains(QStringLiteral("temp_midi.mid")),
             qPrintable(rig.LastMessage()));

    // load and rip again: the first result stays as it is, and so does the copy
    WriteFile(rig.Path(QStringLiteral("song_01.mid")), "first result");
    rig.Load(QStringLiteral("song.mid"));
    rig.Click(IDC_RIPMELODY);
    rig.Click(IDC_SAVE);
    QCOMPARE(rig.prompts->messages.back().icon, QMessageBox::Critical);
    QVERIFY2(rig.LastMessage().contains(QStringLiteral("song_01.mid")),
             qPrintable(rig.LastMessage()));
    QCOMPARE(ReadFile(rig.Path(QStringLiteral("song_01.mid"))), QByteArray("first result"));
    QCOMPARE(ReadFile(rig.WorkingCopy()), kRippedSong);
}

void TestFlows::namesThatLookLikeOptionsOrFormats() {
    CDialogRig rig;
    const QString name = QStringLiteral("-100% Größe %s.mid");
    WriteFile(rig.Path(name), kSong);

    rig.Load(name);
    rig.Click(IDC_RIPMELODY);
    rig.Click(IDC_SAVE);

    QCOMPARE(rig.ShownName(), name);
    QCOMPARE(rig.LastMessage(), QStringLiteral("The rip file is save as -100% Größe %s_01.mid"));
    QCOMPARE(ReadFile(rig.Path(QStringLiteral("-100% Größe %s_01.mid"))), kRippedSong);
    QCOMPARE(ReadFile(rig.Path(name)), kSong);
}

void TestFlows::twoDialogsOnOneFolder_data() {
    QTest::addColumn<bool>("ripFirst");  // in the first window, before the second loads
    QTest::newRow("Rip Melody after the other's Load") << false;
    QTest::newRow("Save File after the other's Load") << true;
}

// Two windows on songs of one folder share its temp_midi.mid: the one that
// loaded last has it. The other neither rips nor saves the other's song as its
// own result, says why, and has nothing to rip or save until it loads again.
void TestFlows::twoDialogsOnOneFolder() {
    QFETCH(bool, ripFirst);
    CDialogRig first;
    CDialogRig second;
    const QByteArray otherSong = QByteArray(kSong).replace(24, 1, QByteArray(1, '\x3d'));
    QVERIFY(WriteFile(first.Path(QStringLiteral("a.mid")), kSong));
    QVERIFY(WriteFile(first.Path(QStringLiteral("b.mid")), otherSong));
    first.Load(QStringLiteral("a.mid"));
    if (ripFirst) {
        first.Click(IDC_RIPMELODY);
    }
    second.Load(first.Path(QStringLiteral("b.mid")));
    first.prompts->messages.clear();

    first.Click(ripFirst ? IDC_SAVE : IDC_RIPMELODY);

    QCOMPARE(first.prompts->messages.size(), std::size_t{1});
    QCOMPARE(first.LastMessage(),
             QStringLiteral("Can't open temp file\nAnother program has replaced the working copy "
                            "\"temp_midi.mid\" since this window last wrote it: load the song "
                            "again."));
    QCOMPARE(first.EnabledButtons(), QStringList({"Close", "Load File", "Play", "Stop"}));
    QCOMPARE(ReadFile(first.WorkingCopy()), otherSong);
    QVERIFY(!QFile::exists(first.Path(QStringLiteral("a_01.mid"))));

    // The second window's song is still its own to rip and save.
    second.Click(IDC_RIPMELODY);
    second.Click(IDC_SAVE);
    QCOMPARE(second.LastMessage(), QStringLiteral("The rip file is save as b_01.mid"));
    QCOMPARE(ReadFile(first.Path(QStringLiteral("b_01.mid"))),
             QByteArray(otherSong).replace(22 + 1, 1, QByteArray(1, '\x88')));
    QCOMPARE(first.Names(), QStringList({"a.mid", "b.mid", "b_01.mid"}));
}

namespace {

enum class EOpenedBy { CommandLine, FileDialog, FileDialogBesideATwin };

}  // namespace

void TestFlows::aSongInALatin1Folder_data() {
    QTest::addColumn<EOpenedBy>("openedBy");
    QTest::newRow("vorlane FILE") << EOpenedBy::CommandLine;
    QTest::newRow("the file dialog") << EOpenedBy::FileDialog;
    QTest::newRow("the file dialog, a folder shown alike beside it")
        << EOpenedBy::FileDialogBesideATwin;
}

// An old archive's folder named in Latin-1: its bytes are the name, kept
// through the working copy, the player and the result. A folder whose name
// Qt shows alike (with U+FFFD) is never written in its place.
void TestFlows::aSongInALatin1Folder() {
    QFETCH(EOpenedBy, openedBy);
    CDialogRig rig;
    const std::filesystem::path root = rig.folder.path().toStdString();
    const std::filesystem::path folder = root / "caf\xe9";
    const std::filesystem::path twin = root / "caf\xef\xbf\xbd";
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(twin);
    const auto cleanUp = qScopeGuard([&root] { std::filesystem::remove_all(root); });
    if (openedBy != EOpenedBy::FileDialogBesideATwin) {
        std::filesystem::remove(twin);
    }
    QVERIFY(WriteFile(folder / "song.mid", kSong));
    const QString shown =
        QFile::decodeName(QByteArray::fromStdString((folder / "song.mid").native()));

    if (openedBy == EOpenedBy::CommandLine) {
        rig.LoadFile(folder / "song.mid");
    } else {
        rig.Load(shown);
    }
    rig.Click(IDC_RIPMELODY);
    rig.Click(IDC_SAVE);

    if (openedBy == EOpenedBy::FileDialogBesideATwin) {
        QVERIFY2(rig.LastMessage().startsWith("Can't create Temp file\n") &&
                     rig.LastMessage().contains("more than one file is shown by that name"),
                 qPrintable(rig.LastMessage()));
        QCOMPARE(rig.EnabledButtons(), QStringList({"Close", "Load File", "Stop"}));
        QVERIFY(std::filesystem::is_empty(twin));
        QCOMPARE(ReadFile(folder / "song.mid"), kSong);
        return;
    }
    QCOMPARE(rig.LastMessage(), QStringLiteral("The rip file is save as song_01.mid"));
    QCOMPARE(ReadFile(folder / "song_01.mid"), kRippedSong);
    QCOMPARE(rig.script.fileName, (folder / "temp_midi.mid").native());
    QCOMPARE(rig.dialog->WorkingFolder(),
             QFile::decodeName(QByteArray::fromStdString(folder.native())));
}

// The player reads the working copy and names it; the person chose another
// file, and the box names that one.
void TestFlows::thePlayersRefusalNamesTheChosenFile() {
    CDialogRig rig;
    QVERIFY(WriteFile(rig.Path(QStringLiteral("notes.txt")), "not music"));
    rig.script.failingCommands.insert("Open");
    rig.script.failureTexts["Open"] =
        "\"" + rig.WorkingCopy().toStdString() + "\" cannot be played: not a MIDI file (no MThd)";

    rig.Load(QStringLiteral("notes.txt"));

    QCOMPARE(rig.LastMessage(), "\"" + rig.Path(QStringLiteral("notes.txt")) +
                                    "\" cannot be played: not a MIDI file (no MThd)");
    QCOMPARE(rig.EnabledButtons(), QStringList({"Close", "Load File", "Stop"}));
}

QTEST_MAIN(TestFlows)
#include "tst_app_flows.moc"
