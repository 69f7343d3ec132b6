// Play, Stop, the progress timer and the player's events through the real
// handlers, with a recording player.
#include <QAbstractButton>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <thread>

#include "TestDoubles.h"
#include "app/resource.h"
#include "app/vorlaneDlg.h"

namespace {

struct CPlaybackRig {
    CPlayerScript script;
    CScriptedPrompts* prompts = nullptr;
    std::unique_ptr<CVorlaneDlg> dialog;

    CPlaybackRig() {
        auto ownedPrompts = std::make_unique<CScriptedPrompts>();
        prompts = ownedPrompts.get();
        dialog = std::make_unique<CVorlaneDlg>(std::make_unique<CRecordingPlayer>(script),
                                               std::move(ownedPrompts));
        script.log.clear();
    }
    QAbstractButton* Button(int id) const {
        return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
    }
    bool Enabled(int id) const { return dialog->GetDlgItem(id)->isEnabled(); }
    QProgressBar* Bar() const {
        return qobject_cast<QProgressBar*>(dialog->GetDlgItem(IDC_PROGRESS1));
    }
    // Stop gives Play back with nothing loaded, which is all these tests need.
    void Play() {
        Button(IDC_STOP)->click();
        script.log.clear();
        Button(IDC_PLAY)->click();
    }
};

}  // namespace

class TestPlayback : public QObject {
    Q_OBJECT

  private slots:
    void playThenTimerTicksMoveTheBar();
    void stopGivesTheButtonsBackAndKeepsTheBar();
    void endOfPieceReopensAndKeepsTheTimer();
    void audioFailureReopensWithoutTouchingTheButtons();
    void failingPlayLeavesTheButtonsAndNoTimer();
    void ripDuringPlaybackLeavesPlaybackAlone();
    void aLongPieceGetsAFull32BitRange();
};

void TestPlayback::playThenTimerTicksMoveTheBar() {
    CPlaybackRig rig;
    rig.script.length = 10000;
    rig.dialog->OnControlEvent38(nullptr);  // the bar's range over the piece
    rig.Play();

    QCOMPARE(rig.script.log, QStringList{QStringLiteral("Play")});
    QVERIFY(!rig.Enabled(IDC_PLAY));
    QVERIFY(!rig.Enabled(IDC_LOAD));
    QVERIFY(rig.dialog->IsProgressTimerRunning());

    rig.script.position = 1500;
    QTRY_COMPARE_WITH_TIMEOUT(rig.Bar()->value(), 1500, 2000);
    rig.script.position = 2000;
    QTRY_COMPARE_WITH_TIMEOUT(rig.Bar()->value(), 2000, 2000);
}

void TestPlayback::stopGivesTheButtonsBackAndKeepsTheBar() {
    CPlaybackRig rig;
    rig.script.length = 10000;
    rig.dialog->OnControlEvent38(nullptr);
    rig.Play();
    rig.script.position = 700;
    rig.dialog->OnTimer(kProgressTimerId);
    rig.script.log.clear();

    rig.Button(IDC_STOP)->click();

    QCOMPARE(rig.script.log, QStringList{QStringLiteral("Stop")});
    QVERIFY(rig.Enabled(IDC_PLAY));
    QVERIFY(rig.Enabled(IDC_LOAD));
    QVERIFY(!rig.dialog->IsProgressTimerRunning());
    QCOMPARE(rig.Bar()->value(), 700);
}

void TestPlayback::endOfPieceReopensAndKeepsTheTimer() {
    CPlaybackRig rig;
    rig.Play();
    rig.script.log.clear();
    rig.script.length = 3000;

    // From a thread of its own, as the real player raises it; the handler
    // runs on the GUI thread, once its event loop turns.
    std::thread([&] { rig.script.poster(vorlane::kEventPlaybackEnded); }).join();
    QVERIFY(rig.script.log.isEmpty());
    QTRY_VERIFY(rig.Enabled(IDC_PLAY));

    QCOMPARE(rig.script.log, QStringList({QStringLiteral("Close"), QStringLiteral("Open")}));
    QVERIFY(rig.Enabled(IDC_LOAD));
    QCOMPARE(rig.Bar()->maximum(), 3000);
    QCOMPARE(rig.Bar()->value(), 0);
    QVERIFY(rig.dialog->IsProgressTimerRunning());

    // Play again: still one timer
    rig.Button(IDC_PLAY)->click();
    QVERIFY(rig.dialog->IsProgressTimerRunning());
}

void TestPlayback::audioFailureReopensWithoutTouchingTheButtons() {
    CPlaybackRig rig;
    rig.Play();
    rig.script.log.clear();
    rig.script.length = 4000;

    std::thread([&] { rig.script.poster(vorlane::kEventAudioFailed); }).join();
    QVERIFY(rig.script.log.isEmpty());
    QTRY_COMPARE(rig.script.log, QStringList({QStringLiteral("Close"), QStringLiteral("Open")}));

    QCOMPARE(rig.Bar()->maximum(), 4000);
    QVERIFY(!rig.Enabled(IDC_PLAY));
    QVERIFY(!rig.Enabled(IDC_LOAD));
    QVERIFY(rig.dialog->IsProgressTimerRunning());
}

void TestPlayback::failingPlayLeavesTheButtonsAndNoTimer() {
    CPlaybackRig rig;
    rig.script.failingCommands.insert("Play");

    rig.Play();

    QVERIFY(rig.Enabled(IDC_PLAY));
    QVERIFY(rig.Enabled(IDC_LOAD));
    QVERIFY(!rig.dialog->IsProgressTimerRunning());
    QCOMPARE(rig.prompts->messages.size(), std::size_t{1});
    QCOMPARE(rig.prompts->messages.front().icon, QMessageBox::Critical);
}

void TestPlayback::ripDuringPlaybackLeavesPlaybackAlone() {
    QTemporaryDir folder;
    QFile song(folder.filePath(QStringLiteral("song.mid")));
    QVERIFY(song.open(QIODevice::WriteOnly));
    song.write(QByteArray::fromHex("4d546864 00000006 0000 0000 0060"));
    song.close();
    CPlaybackRig rig;
    rig.prompts->chosenFiles.push_back(song.fileName());
    rig.Button(IDC_LOAD)->click();
    rig.Button(IDC_PLAY)->click();
    rig.script.log.clear();

    rig.Button(IDC_RIPMELODY)->click();

    QCOMPARE(rig.prompts->messages.back().text, QStringLiteral("This midi file is now ripped!"));
    QCOMPARE(rig.script.log.first(), QStringLiteral("Close"));
    QVERIFY(!rig.script.log.contains(QStringLiteral("Stop")));
    QVERIFY(rig.dialog->IsProgressTimerRunning());
    QVERIFY(!rig.Enabled(IDC_PLAY));
    QVERIFY(!rig.Enabled(IDC_LOAD));
}

void TestPlayback::aLongPieceGetsAFull32BitRange() {
    CPlaybackRig rig;
    rig.script.length = 100000;  // 100 s in milliseconds
    rig.dialog->OnControlEvent30(nullptr);
    QCOMPARE(rig.Bar()->maximum(), 100000);
    rig.script.length = 2000000000;
    rig.dialog->OnControlEvent30(nullptr);
    QCOMPARE(rig.Bar()->maximum(), 2000000000);
}

QTEST_MAIN(TestPlayback)
#include "tst_app_playback.moc"
