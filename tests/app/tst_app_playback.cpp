// Play, Stop, the progress timer and the player's events through the real
// handlers, with a recording player.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <thread>

#include "BlackMidi.h"
#include "DialogRig.h"
#include "MidiBytes.h"
#include "SoundFontSkip.h"
#include "TestAudio.h"
#include "app/DialogTexts.h"
#include "app/resource.h"
#include "app/vorlaneDlg.h"
#include "player/FluidPlayer.h"

namespace {

// A piece with nothing in it but its header: the player is a double here.
const QByteArray kShortSong = QByteArray::fromHex("4d546864 00000006 0000 0000 0060");

}  // namespace

// The dialog with the real player, on a test sound device that paces itself
// as a sound card would, and scripted prompts.
struct CRealPlayerDialog {
    vorlane::test::CPacedAudio audio;
    CScriptedPrompts* prompts = nullptr;
    std::unique_ptr<CVorlaneDlg> dialog;

    CRealPlayerDialog() {
        vorlane::CFluidPlayerOptions options;
        options.audioDevice = audio.Factory();
        auto ownedPrompts = std::make_unique<CScriptedPrompts>();
        prompts = ownedPrompts.get();
        dialog = std::make_unique<CVorlaneDlg>(std::make_unique<vorlane::CFluidPlayer>(options),
                                               std::move(ownedPrompts));
    }
};

class TestPlayback : public QObject {
    Q_OBJECT

  private slots:
    void playThenTimerTicksMoveTheBar();
    void stopGivesTheButtonsBackAndKeepsTheBar();
    void playbackEndGivesTheButtonsBack_data();
    void playbackEndGivesTheButtonsBack();
    void theStopBoxSaysWhyTheSoundStopped_data();
    void theStopBoxSaysWhyTheSoundStopped();
    void playWithNothingOpenSaysSoAndChangesNothing();
    void ripDuringPlaybackEndsThePlaying_data();
    void ripDuringPlaybackEndsThePlaying();
    void ripDuringPlaybackEndsTheRealPlayersSound();
    void aLongPieceGetsAFull32BitRange();
    void mediaControlDeliversEachEventWithItsReason();
    void stopAndCloseAnswerAtOnceOnADenseFile();
};

void TestPlayback::playThenTimerTicksMoveTheBar() {
    CDialogRig rig;
    rig.script.length = 10000;
    rig.dialog->OnControlEvent38();  // the bar's range over the piece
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
    CDialogRig rig;
    rig.script.length = 10000;
    rig.dialog->OnControlEvent38();
    rig.Play();
    rig.script.position = 700;
    rig.dialog->OnTimer(kProgressTimerId);
    rig.script.log.clear();

    rig.Click(IDC_STOP);

    QCOMPARE(rig.script.log, QStringList{QStringLiteral("Stop")});
    QVERIFY(rig.Enabled(IDC_PLAY));
    QVERIFY(rig.Enabled(IDC_LOAD));
    QVERIFY(!rig.dialog->IsProgressTimerRunning());
    QCOMPARE(rig.Bar()->value(), 700);
}

void TestPlayback::playbackEndGivesTheButtonsBack_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("savedBeforePlaying");  // the working copy is gone: no reopening
    QTest::newRow("end of the piece") << int(vorlane::kEventPlaybackEnded) << false;
    QTest::newRow("the sound stopped") << int(vorlane::kEventAudioFailed) << false;
    QTest::newRow("end of the piece, saved meanwhile") << int(vorlane::kEventPlaybackEnded) << true;
    QTest::newRow("the sound stopped, saved meanwhile") << int(vorlane::kEventAudioFailed) << true;
}

namespace {

const std::string kServerGone =
    "the sound server closed the connection (PulseAudio: Connection terminated).";

}  // namespace

void TestPlayback::playbackEndGivesTheButtonsBack() {
    QFETCH(int, event);
    QFETCH(bool, savedBeforePlaying);
    CDialogRig rig;
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kShortSong));
    rig.script.length = 2000;
    rig.Load(QStringLiteral("song.mid"));
    QStringList enabledAfter = {"Close", "Load File", "Play", "Stop", "Rip Melody"};
    if (savedBeforePlaying) {
        rig.Click(IDC_RIPMELODY);
        rig.Click(IDC_SAVE);
        QVERIFY(!QFile::exists(rig.WorkingCopy()));
        enabledAfter << "Save File";
    }
    rig.Click(IDC_PLAY);
    rig.script.position = 1500;
    rig.dialog->OnTimer(kProgressTimerId);
    rig.script.log.clear();
    rig.script.length = 3000;
    const std::size_t messagesBefore = rig.prompts->messages.size();
    QStringList enabledAtTheBox;
    rig.prompts->onMessage = [&](const CShownMessage&) { enabledAtTheBox = rig.EnabledButtons(); };
    const bool soundStopped = event == vorlane::kEventAudioFailed;

    // From a thread of its own, as the real player raises it; the handler
    // runs on the GUI thread, once its event loop turns.
    std::thread([&] {
        rig.script.poster(static_cast<vorlane::EPlayerEvent>(event),
                          soundStopped ? kServerGone : std::string());
    }).join();
    QVERIFY(rig.script.log.isEmpty());
    QTRY_VERIFY(rig.Enabled(IDC_PLAY));

    QCOMPARE(rig.script.log, QStringList({QStringLiteral("Close"), QStringLiteral("Open")}));
    QCOMPARE(rig.EnabledButtons(), enabledAfter);
    // A failed reopening is not shown, and leaves the bar as it was. When the
    // sound stopped by itself, the stop box says why, once the buttons are back.
    QCOMPARE(rig.prompts->messages.size(), messagesBefore + (soundStopped ? 1 : 0));
    if (soundStopped) {
        const CShownMessage& box = rig.prompts->messages.back();
        QCOMPARE(box.text, "Playback stopped: " + QString::fromStdString(kServerGone));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.caption, DefaultCaption());
        QCOMPARE(enabledAtTheBox, enabledAfter);
    }
    QCOMPARE(rig.Bar()->maximum(), savedBeforePlaying ? 2000 : 3000);
    QCOMPARE(rig.Bar()->value(), savedBeforePlaying ? 1500 : 0);
    // The progress timer goes on after the end: the bar follows the reopened piece.
    rig.script.position = 800;
    QTRY_COMPARE_WITH_TIMEOUT(rig.Bar()->value(), 800, 2000);

    // Play again: still one timer
    rig.Click(IDC_PLAY);
    QVERIFY(rig.dialog->IsProgressTimerRunning());
    QVERIFY(!rig.Enabled(IDC_PLAY));
}

// Each reason the player gives with event 30 reaches the stop box word for
// word; the end of the piece shows nothing.
void TestPlayback::theStopBoxSaysWhyTheSoundStopped_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shown");  // "" for no box

    const QString gone = QString::fromStdString(kServerGone);
    QTest::newRow("the sound server went away")
        << int(vorlane::kEventAudioFailed) << gone << "Playback stopped: " + gone;
    const QString noDevice =
        "no sound device could be opened (PulseAudio: Connection refused; ALSA: cannot find "
        "card '0': No such file or directory).";
    QTest::newRow("no sound device")
        << int(vorlane::kEventAudioFailed) << noDevice << "Playback stopped: " + noDevice;
    const QString stalled =
        "the sound server has taken no sound for 4.0 s: it has stopped or hangs.";
    QTest::newRow("the sound server hangs")
        << int(vorlane::kEventAudioFailed) << stalled << "Playback stopped: " + stalled;
    const QString percent = "the sound device stopped working (ALSA: 100% %1 busy).";
    QTest::newRow("a reason with percent signs")
        << int(vorlane::kEventAudioFailed) << percent << "Playback stopped: " + percent;
    QTest::newRow("the end of the piece")
        << int(vorlane::kEventPlaybackEnded) << QString() << QString();
}

void TestPlayback::theStopBoxSaysWhyTheSoundStopped() {
    QFETCH(int, event);
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    CDialogRig rig;
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kShortSong));
    rig.Load(QStringLiteral("song.mid"));
    rig.Click(IDC_PLAY);
    const std::size_t messagesBefore = rig.prompts->messages.size();

    std::thread([&] {
        rig.script.poster(static_cast<vorlane::EPlayerEvent>(event), reason.toStdString());
    }).join();
    QTRY_VERIFY(rig.Enabled(IDC_PLAY));

    if (shown.isEmpty()) {
        QCOMPARE(rig.prompts->messages.size(), messagesBefore);
    } else {
        QCOMPARE(rig.prompts->messages.size(), messagesBefore + 1);
        QCOMPARE(rig.LastMessage(), shown);
        QCOMPARE(rig.prompts->messages.back().icon, QMessageBox::Critical);
    }
}

void TestPlayback::playWithNothingOpenSaysSoAndChangesNothing() {
    CDialogRig rig;
    const std::string nothingLoaded = "Nothing is loaded to play: choose a file with Load File.";
    rig.script.failingCommands.insert("Play");
    rig.script.failureTexts["Play"] = nothingLoaded;

    rig.Play();  // Stop before any load gives Play back

    QCOMPARE(rig.prompts->messages.size(), std::size_t{1});
    QCOMPARE(rig.LastMessage(), QString::fromStdString(nothingLoaded));
    QCOMPARE(rig.prompts->messages.front().icon, QMessageBox::Critical);
    QCOMPARE(rig.EnabledButtons(), QStringList({"Close", "Load File", "Play", "Stop"}));
    QVERIFY(!rig.dialog->IsProgressTimerRunning());
}

void TestPlayback::ripDuringPlaybackEndsThePlaying_data() {
    QTest::addColumn<bool>("copyGone");
    QTest::addColumn<QString>("message");
    QTest::newRow("ripped") << false
                            << QStringLiteral(
                                   "This midi file is now ripped!\nChannel 9 plays no "
                                   "notes in this song: nothing was changed.");
    QTest::newRow("refused") << true
                             << QStringLiteral(
                                    "Can't open temp file\n\"temp_midi.mid\": it is "
                                    "gone (saved, or removed by another program).");
}

// Rip Melody while playing does what Stop does, then rips: the next Play
// plays the ripped copy, and a rip that fails leaves the same stopped state.
void TestPlayback::ripDuringPlaybackEndsThePlaying() {
    QFETCH(bool, copyGone);
    QFETCH(QString, message);
    CDialogRig rig;
    QVERIFY(WriteFile(rig.Path(QStringLiteral("song.mid")), kShortSong));
    rig.Load(QStringLiteral("song.mid"));
    rig.Click(IDC_PLAY);
    rig.script.log.clear();
    if (copyGone) {
        QVERIFY(QFile::remove(rig.WorkingCopy()));
    }

    rig.Click(IDC_RIPMELODY);

    QCOMPARE(rig.LastMessage(), message);
    QCOMPARE(rig.script.log.first(), QStringLiteral("Stop"));
    QCOMPARE(rig.script.log.contains(QStringLiteral("Open")), !copyGone);
    QVERIFY(!rig.dialog->IsProgressTimerRunning());
    QVERIFY(rig.Enabled(IDC_PLAY));
    QVERIFY(rig.Enabled(IDC_LOAD));
}

void TestPlayback::aLongPieceGetsAFull32BitRange() {
    CDialogRig rig;
    rig.script.length = 100000;  // 100 s in milliseconds
    rig.dialog->OnControlEvent30({});
    QCOMPARE(rig.Bar()->maximum(), 100000);
    rig.script.length = 2000000000;
    rig.dialog->OnControlEvent30({});
    QCOMPARE(rig.Bar()->maximum(), 2000000000);
}

// The player's events, posted from its own thread, reach the dialog's
// thread each as its own signal, event 30 with its reason; an event raised
// while events are off (before the dialog's start-up turns them on) is never
// seen.
void TestPlayback::mediaControlDeliversEachEventWithItsReason() {
    CPlayerScript script;
    Cmci mci(std::make_unique<CRecordingPlayer>(script));
    QStringList seen;
    QObject::connect(
        &mci, &Cmci::ControlEvent30, &mci,
        [&](const QString& reason) {
            QCOMPARE(QThread::currentThread(), mci.thread());
            seen << "30: " + reason;
        },
        Qt::QueuedConnection);
    QObject::connect(
        &mci, &Cmci::ControlEvent38, &mci, [&] { seen << QStringLiteral("38"); },
        Qt::QueuedConnection);

    std::thread([&] {
        script.poster(vorlane::kEventAudioFailed, kServerGone);
        script.poster(vorlane::kEventPlaybackEnded, {});
    }).join();
    QVERIFY(seen.isEmpty());  // not before the event loop turns

    QTRY_COMPARE(seen, QStringList({"30: " + QString::fromStdString(kServerGone), "38"}));
}

namespace {

// Plays until the device has its output and the bar has moved.
void PlayUntilTheBarMoves(QAbstractButton* play, vorlane::test::CPacedAudio& audio,
                          QProgressBar* bar) {
    play->click();
    QTRY_COMPARE(audio.Existing(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 5000);
}

}  // namespace

// The same against the real player: the sound device goes (its output lives
// only while something plays), and the next Play plays the ripped copy from
// its start.
void TestPlayback::ripDuringPlaybackEndsTheRealPlayersSound() {
    SKIP_WITHOUT_SOUNDFONT();
    QTemporaryDir folder;
    const QString song = folder.filePath(QStringLiteral("melody.mid"));
    vorlane::test::midi::CMidiBuilder melody;
    melody.Program(0, 8, 73).Note(0, 8, 72, 100, 480 * 40);  // 20 s on channel 9
    QVERIFY(WriteFile(song, vorlane::test::midi::FromVector(melody.Bytes())));
    CRealPlayerDialog real;
    CVorlaneDlg& dialog = *real.dialog;
    CScriptedPrompts* prompts = real.prompts;
    vorlane::test::CPacedAudio& audio = real.audio;
    dialog.LoadFile(song);
    WaitForLoad(dialog);
    const auto button = [&](int id) {
        return qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    };
    auto* bar = qobject_cast<QProgressBar*>(dialog.GetDlgItem(IDC_PROGRESS1));
    PlayUntilTheBarMoves(button(IDC_PLAY), audio, bar);
    if (QTest::currentTestFailed()) {
        return;
    }

    button(IDC_RIPMELODY)->click();

    QCOMPARE(prompts->messages.back().text,
             QStringLiteral("This midi file is now ripped!\n1 note of channel 9 silenced."));
    QVERIFY(button(IDC_PLAY)->isEnabled());
    QVERIFY(button(IDC_LOAD)->isEnabled());
    QVERIFY(!dialog.IsProgressTimerRunning());
    QTRY_COMPARE(audio.Existing(), 0);
    QCOMPARE(bar->value(), 0);
    QTest::qWait(600);  // a timer still running would move the bar by now
    QCOMPARE(bar->value(), 0);

    PlayUntilTheBarMoves(button(IDC_PLAY), audio, bar);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(bar->value() < 5000);  // from the start, not from where the rip stopped it
    button(IDC_STOP)->click();
}

// "Black MIDI" through the dialog's own handlers and the real player: 2.5
// million note-ons and note-offs at one tick, which FluidSynth dispatches in
// one render call for many seconds. Stop and Close answer at once, the
// progress timer keeps running, and no stop box takes the long render for a
// stalled sound server. (Generous limits: a slow machine passes them; a
// render waited for takes a minute.)
void TestPlayback::stopAndCloseAnswerAtOnceOnADenseFile() {
    SKIP_WITHOUT_SOUNDFONT();
    QTemporaryDir folder;
    const QString song = folder.filePath(QStringLiteral("dense.mid"));
    QVERIFY(WriteFile(song,
                      vorlane::test::midi::FromVector(vorlane::test::midi::BurstPiece(2'500'000))));
    CRealPlayerDialog real;
    CVorlaneDlg& dialog = *real.dialog;
    CScriptedPrompts* prompts = real.prompts;
    dialog.LoadFile(song);
    WaitForLoad(dialog);
    QCOMPARE(prompts->messages.size(), std::size_t{0});
    const auto click = [&](int id) {
        qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))->click();
    };
    const auto seconds = [](const std::function<void()>& work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return static_cast<double>(timer.elapsed()) / 1000.0;
    };
    constexpr double kLimit = 2.0;
    constexpr int kIntoTheBurstMs = 1500;

    for (const int command : {IDC_STOP, IDCANCEL}) {
        click(IDC_PLAY);
        // The progress timer reads the position meanwhile: were it to wait
        // for the render, this would take far longer.
        const double waited = seconds([] { QTest::qWait(kIntoTheBurstMs); });
        QVERIFY2(waited < kIntoTheBurstMs / 1000.0 + kLimit, qPrintable(QString::number(waited)));
        const double took = seconds([&] { click(command); });
        QVERIFY2(took < kLimit, qPrintable(QString("%1 s").arg(took)));
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(prompts->messages.size(), std::size_t{0});
}

QTEST_MAIN(TestPlayback)
#include "tst_app_playback.moc"
