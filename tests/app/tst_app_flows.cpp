// Load File, Rip Melody and Save File through the real handlers and the real
// file work, with a recording player and scripted prompts.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "TestDoubles.h"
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

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

struct CFlowRig {
    QTemporaryDir folder;
    CPlayerScript script;
    CScriptedPrompts* prompts = nullptr;
    std::unique_ptr<CVorlaneDlg> dialog;

    CFlowRig() {
        auto ownedPrompts = std::make_unique<CScriptedPrompts>();
        prompts = ownedPrompts.get();
        dialog = std::make_unique<CVorlaneDlg>(std::make_unique<CRecordingPlayer>(script),
                                               std::move(ownedPrompts));
        script.log.clear();
    }
    QString Path(const QString& name) const { return folder.filePath(name); }
    QString WorkingCopy() const { return Path(QStringLiteral("temp_midi.mid")); }
    void Click(int id) { qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id))->click(); }
    bool Enabled(int id) const { return dialog->GetDlgItem(id)->isEnabled(); }
    QString ShownName() const {
        return qobject_cast<QLabel*>(dialog->GetDlgItem(IDC_FILENAME))->text();
    }
    QProgressBar* Bar() const {
        return qobject_cast<QProgressBar*>(dialog->GetDlgItem(IDC_PROGRESS1));
    }
    QString LastMessage() const {
        return prompts->messages.empty() ? QString() : prompts->messages.back().text;
    }
    void Load(const QString& name) {
        prompts->chosenFiles.push_back(Path(name));
        Click(IDC_LOAD);
    }
};

}  // namespace

class TestFlows : public QObject {
    Q_OBJECT

  private slots:
    void loadRipSave();
    void cancelAfterALoadOnlyDisablesPlay();
    void copyFailureKeepsTheButtons();
    void playerRefusingTheFileEndsTheLoad();
    void ripRefusals_data();
    void ripRefusals();
    void saveTwiceAndOverAnExistingResult();
    void namesThatLookLikeOptionsOrFormats();
};

void TestFlows::loadRipSave() {
    CFlowRig rig;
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

    rig.script.log.clear();
    rig.script.length = 4000;
    rig.Click(IDC_RIPMELODY);
    QCOMPARE(ReadFile(rig.WorkingCopy()), kRippedSong);
    QCOMPARE(rig.script.log,
             QStringList({QStringLiteral("Close"), QStringLiteral("fileName=") + rig.WorkingCopy(),
                          QStringLiteral("Open")}));
    QCOMPARE(rig.Bar()->maximum(), 4000);
    QVERIFY(rig.Enabled(IDC_SAVE));
    QCOMPARE(rig.prompts->messages.back().text, QStringLiteral("This midi file is now ripped!"));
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
    CFlowRig rig;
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

void TestFlows::copyFailureKeepsTheButtons() {
    CFlowRig rig;
    WriteFile(rig.WorkingCopy(), kSong);

    rig.Load(QStringLiteral("temp_midi.mid"));  // the working copy itself

    QCOMPARE(rig.LastMessage(), QStringLiteral("Can't create Temp file"));
    QCOMPARE(rig.prompts->messages.back().icon, QMessageBox::NoIcon);
    QCOMPARE(ReadFile(rig.WorkingCopy()), kSong);
    QCOMPARE(rig.ShownName(), QStringLiteral("temp_midi.mid"));
    QVERIFY(!rig.Enabled(IDC_PLAY));
    QVERIFY(!rig.Enabled(IDC_RIPMELODY));
    QCOMPARE(rig.script.log, QStringList({QStringLiteral("Stop"), QStringLiteral("Close")}));

    // a file gone between the dialog and the copy
    rig.Load(QStringLiteral("vanished.mid"));
    QCOMPARE(rig.LastMessage(), QStringLiteral("Can't create Temp file"));
}

void TestFlows::playerRefusingTheFileEndsTheLoad() {
    CFlowRig rig;
    WriteFile(rig.Path(QStringLiteral("notes.txt")), "not music");
    rig.script.failingCommands.insert("Open");

    rig.Load(QStringLiteral("notes.txt"));

    QCOMPARE(rig.prompts->messages.size(), std::size_t{1});
    QCOMPARE(rig.prompts->messages.back().icon, QMessageBox::Critical);
    QVERIFY(rig.LastMessage().contains(QStringLiteral("Open")));
    QVERIFY(!rig.Enabled(IDC_PLAY));
    QVERIFY(!rig.Enabled(IDC_RIPMELODY));
}

void TestFlows::ripRefusals_data() {
    QTest::addColumn<QByteArray>("workingCopy");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::newRow("too big") << QByteArray(100001, '\x98') << true
                             << QStringLiteral("This file is too big to rip!")
                             << QStringLiteral("Error");
    QTest::newRow("not MIDI") << QByteArray(50, '\x98') << true
                              << QStringLiteral("This file is not a midi file!")
                              << QStringLiteral("Error");
    QTest::newRow("working copy gone")
        << QByteArray() << false << QStringLiteral("Can't open temp file")
        << QStringLiteral("tst_app_flows");
}

void TestFlows::ripRefusals() {
    QFETCH(QByteArray, workingCopy);
    QFETCH(bool, present);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    CFlowRig rig;
    WriteFile(rig.Path(QStringLiteral("song.mid")), kSong);
    rig.Load(QStringLiteral("song.mid"));
    QFile::remove(rig.WorkingCopy());
    if (present) {
        WriteFile(rig.WorkingCopy(), workingCopy);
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
    CFlowRig rig;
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
    CFlowRig rig;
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

QTEST_MAIN(TestFlows)
#include "tst_app_flows.moc"
