// The channel chooser, Mute and the bar that moves playback: what the chooser
// shows of the working copy, how it is reached from the keyboard, what it
// remembers, and when it can be used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "DialogRig.h"
#include "MidiBytes.h"
#include "app/SeekBar.h"
#include "app/resource.h"
#include "app/vorlaneDlg.h"
#include "core/files/WorkingCopy.h"

using vorlane::test::midi::CMidiBuilder;

namespace {

QByteArray ToQBytes(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

std::vector<std::uint8_t> TrackName(const std::string& name) {
    std::vector<std::uint8_t> event = {0xFF, 0x03, static_cast<std::uint8_t>(name.size())};
    event.insert(event.end(), name.begin(), name.end());
    return event;
}

// A song whose melody is a flute on channel 4, in a track named "Melody", with
// drums on channel 10 and a piano on channel 9 that never changes program.
QByteArray FluteOnChannel4() {
    CMidiBuilder song;
    song.Track().Raw(0, TrackName("Melody")).Program(0, 3, 73);
    for (std::uint32_t beat = 0; beat < 3; ++beat) {
        song.Note(beat * 480, 3, 72, 100, 240);
    }
    song.Track().Note(0, 9, 36, 100, 60).Note(480, 9, 38, 100, 60).Note(0, 8, 48, 90, 960);
    return ToQBytes(song.Bytes());
}

// The dialog shown, with the flute song loaded.
bool ShowWithFluteSong(CDialogRig& rig) {
    if (!WriteFile(rig.Path("song.mid"), FluteOnChannel4())) {
        return false;
    }
    rig.Load(QStringLiteral("song.mid"));
    rig.dialog->show();
    return QTest::qWaitForWindowActive(rig.dialog.get());
}

}  // namespace

class TestChannels : public QObject {
    Q_OBJECT

  private slots:
    void chooserShowsWhatEachChannelPlays();
    void chooserBeforeALoadOffersTheNumbers();
    void mnemonicOpensTheListWhichTakesArrowsAndEnter();
    void aSettingsFileThatIsNoFileIsLeftAlone_data();
    void aSettingsFileThatIsNoFileIsLeftAlone();
    void choiceIsRememberedForTheNextStart();
    void chooserAndMuteAreEnabledExactlyWhenRipMelodyIs();
    void ripSilencesTheChosenChannelAlone();
    void ripOfAChannelThatPlaysNothingChangesNothingAndSaysSo();
    void barClickOrDragAsksForThePlaceUnderThePointer();
    void muteIsTheChosenChannelsOwn();
    void clickOnTheBarMovesPlayback();
};

void TestChannels::chooserShowsWhatEachChannelPlays() {
    CDialogRig rig;
    QVERIFY(WriteFile(rig.Path("song.mid"), FluteOnChannel4()));
    rig.Load(QStringLiteral("song.mid"));
    auto* chooser = qobject_cast<QComboBox*>(rig.dialog->GetDlgItem(IDC_CHANNEL));

    QCOMPARE(chooser->count(), 16);
    // The track's name isolated (FSI ... PDI), so it cannot turn the line around.
    QCOMPARE(chooser->itemText(3), QStringLiteral("4: Flute, 3 notes, \u2068Melody\u2069"));
    QCOMPARE(chooser->itemText(8), QStringLiteral("9: Acoustic Grand Piano, 1 note"));
    QCOMPARE(chooser->itemText(9), QStringLiteral("10: Drums, 2 notes"));
    QCOMPARE(chooser->itemText(4), QStringLiteral("5: empty"));
    QCOMPARE(chooser->currentIndex(), 8);  // channel 9 until another is chosen
    QCOMPARE(rig.dialog->RipChannel(), 9);
}

void TestChannels::chooserBeforeALoadOffersTheNumbers() {
    CDialogRig rig(12);
    auto* chooser = qobject_cast<QComboBox*>(rig.dialog->GetDlgItem(IDC_CHANNEL));
    QCOMPARE(chooser->count(), 16);
    QCOMPARE(chooser->itemText(0), QStringLiteral("1"));
    QCOMPARE(chooser->itemText(15), QStringLiteral("16"));
    QCOMPARE(chooser->currentText(), QStringLiteral("12"));
    QCOMPARE(rig.dialog->RipChannel(), 12);
}

// Keys without Alt do nothing in the dialog; the chooser's Alt key opens its
// list, a window of its own that takes the arrows and Enter.
void TestChannels::mnemonicOpensTheListWhichTakesArrowsAndEnter() {
    CDialogRig rig;
    QVERIFY(ShowWithFluteSong(rig));
    auto* chooser = qobject_cast<QComboBox*>(rig.dialog->GetDlgItem(IDC_CHANNEL));
    auto* label = rig.dialog->findChild<QLabel*>(QStringLiteral("IDC_STATIC_CHANNEL"));
    QCOMPARE(label->text(), QStringLiteral("C&hannel :"));
    QCOMPARE(label->buddy(), chooser);
    QCOMPARE(chooser->accessibleName(), QStringLiteral("Channel"));

    QTest::keyClick(rig.dialog.get(), Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(chooser->view()->isVisible());
    QWidget* list = chooser->view();
    for (int step = 0; step < 5; ++step) {  // from channel 9 up to channel 4
        QTest::keyClick(list, Qt::Key_Up);
    }
    QTest::keyClick(list, Qt::Key_Return);

    QTRY_VERIFY(!chooser->view()->isVisible());
    QCOMPARE(rig.dialog->RipChannel(), 4);
    QCOMPARE(chooser->currentIndex(), 3);
    // Closed again, the chooser takes no key without Alt.
    QTest::keyClick(chooser, Qt::Key_Down);
    QCOMPARE(rig.dialog->RipChannel(), 4);
}

void TestChannels::aSettingsFileThatIsNoFileIsLeftAlone_data() {
    QTest::addColumn<bool>("pipe");  // else a folder
    QTest::newRow("a named pipe, which would hold the start forever") << true;
    QTest::newRow("a folder") << false;
}

// The program starts with its defaults, and the thing stays as it is.
void TestChannels::aSettingsFileThatIsNoFileIsLeftAlone() {
    QFETCH(bool, pipe);
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/io.github.vorlane.Vorlane");
    const QString file = folder + QStringLiteral("/vorlane.conf");
    QFile::remove(file);
    QVERIFY(QDir().mkpath(pipe ? folder : file));
    const auto removeIt =
        qScopeGuard([&] { pipe ? QFile::remove(file) : QDir(file).removeRecursively(); });
    if (pipe) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    }
    // Should the pipe be opened after all, a writer lets the reader go, and the
    // test fails rather than hangs.
    std::atomic<bool> done{false};
    std::thread rescue([&] {
        for (int waited = 0; waited < 100 && !done; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!done && pipe) {
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    });

    RememberRipChannel(4);
    const int remembered = RememberedRipChannel();
    done = true;
    rescue.join();

    QCOMPARE(remembered, 9);
    QCOMPARE(QFileInfo(file).isDir(), !pipe);
    QCOMPARE(QFileInfo(file).isFile(), false);
}

void TestChannels::choiceIsRememberedForTheNextStart() {
    {
        CDialogRig rig;
        QVERIFY(WriteFile(rig.Path("song.mid"), FluteOnChannel4()));
        rig.Load(QStringLiteral("song.mid"));
        auto* chooser = qobject_cast<QComboBox*>(rig.dialog->GetDlgItem(IDC_CHANNEL));
        chooser->setCurrentIndex(3);
        emit chooser->activated(3);
        QCOMPARE(RememberedRipChannel(), 4);
        // The next file keeps the choice.
        QVERIFY(WriteFile(rig.Path("other.mid"), FluteOnChannel4()));
        rig.Load(QStringLiteral("other.mid"));
        QCOMPARE(chooser->currentIndex(), 3);
    }
    // A new dialog, as at the next start, reads the setting back: the rig
    // leaves it as it is when told the channel it holds.
    CDialogRig next(RememberedRipChannel());
    QCOMPARE(next.dialog->RipChannel(), 4);
}

void TestChannels::chooserAndMuteAreEnabledExactlyWhenRipMelodyIs() {
    CDialogRig rig;
    QWidget* chooser = rig.dialog->GetDlgItem(IDC_CHANNEL);
    QWidget* mute = rig.dialog->GetDlgItem(IDC_MUTE);
    const auto followsRipMelody = [&] {
        return chooser->isEnabled() == rig.Enabled(IDC_RIPMELODY) &&
               mute->isEnabled() == rig.Enabled(IDC_RIPMELODY);
    };
    QVERIFY(!chooser->isEnabled());
    QVERIFY(followsRipMelody());

    QVERIFY(WriteFile(rig.Path("song.mid"), FluteOnChannel4()));
    rig.Load(QStringLiteral("song.mid"));
    QVERIFY(chooser->isEnabled());
    QVERIFY(followsRipMelody());

    rig.Load(QStringLiteral("missing.mid"));  // a failed load leaves nothing to rip
    QVERIFY(!rig.Enabled(IDC_RIPMELODY));
    QVERIFY(followsRipMelody());
}

// Only the chosen channel's note-on statuses change, each to the note-off of
// that channel, and the chooser then shows the channel empty.
void TestChannels::ripSilencesTheChosenChannelAlone() {
    CDialogRig rig;
    const QByteArray song = FluteOnChannel4();
    QVERIFY(WriteFile(rig.Path("song.mid"), song));
    rig.Load(QStringLiteral("song.mid"));
    auto* chooser = qobject_cast<QComboBox*>(rig.dialog->GetDlgItem(IDC_CHANNEL));
    chooser->setCurrentIndex(3);
    emit chooser->activated(3);

    rig.Click(IDC_RIPMELODY);

    QCOMPARE(rig.LastMessage(),
             QStringLiteral("This midi file is now ripped!\n3 notes of channel 4 silenced."));
    const QByteArray ripped = ReadFile(rig.WorkingCopy());
    QCOMPARE(ripped.size(), song.size());
    int changed = 0;
    for (qsizetype at = 0; at < song.size(); ++at) {
        if (ripped[at] != song[at]) {
            QCOMPARE(quint8(song[at]), quint8(0x93));
            QCOMPARE(quint8(ripped[at]), quint8(0x83));
            ++changed;
        }
    }
    QVERIFY(changed > 0);
    QCOMPARE(chooser->itemText(3), QStringLiteral("4: empty"));
    QCOMPARE(chooser->itemText(9), QStringLiteral("10: Drums, 2 notes"));
    QCOMPARE(chooser->currentIndex(), 3);
}

// The bar keeps its look and role, and a press, a drag and the release each
// move it to the place under the pointer at once and ask the player for it.
// A channel that plays nothing in this song (the choice kept from another
// song) is ripped as Rip Melody rips, and says so: the working copy stays as
// it was, not written at all, and Save File is enabled.
void TestChannels::ripOfAChannelThatPlaysNothingChangesNothingAndSaysSo() {
    CDialogRig rig(13);
    QVERIFY(WriteFile(rig.Path("song.mid"), FluteOnChannel4()));
    rig.Load(QStringLiteral("song.mid"));
    const std::optional<vorlane::SWorkingCopyStamp> before =
        vorlane::StampOf(rig.WorkingCopy().toStdString());
    QVERIFY(before.has_value());

    rig.Click(IDC_RIPMELODY);

    QCOMPARE(rig.LastMessage(), QStringLiteral("This midi file is now ripped!\nChannel 13 plays "
                                               "no notes in this song: nothing was changed."));
    QCOMPARE(ReadFile(rig.WorkingCopy()), FluteOnChannel4());
    QCOMPARE(vorlane::StampOf(rig.WorkingCopy().toStdString()), before);
    QVERIFY(rig.Enabled(IDC_SAVE));
}

void TestChannels::barClickOrDragAsksForThePlaceUnderThePointer() {
    CSeekBar bar;
    bar.resize(201, 15);
    bar.setRange(0, 100000);  // milliseconds of a long piece
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&bar);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::ProgressBar);
    QCOMPARE(bar.ValueAt(0), 0);
    QCOMPARE(bar.ValueAt(100), 50000);
    QCOMPARE(bar.ValueAt(200), 100000);
    QCOMPARE(bar.ValueAt(-30), 0);
    QCOMPARE(bar.ValueAt(500), 100000);

    QSignalSpy asked(&bar, &CSeekBar::SeekRequested);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(150, 7));
    QCOMPARE(bar.value(), 75000);
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.last().front().toInt(), 75000);

    asked.clear();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(20, 7));
    QTest::mouseMove(&bar, QPoint(40, 7));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(60, 7));
    QCOMPARE(bar.value(), 30000);
    QList<int> places;
    for (const QList<QVariant>& signal : asked) {
        places << signal.front().toInt();
    }
    QCOMPARE(places, QList<int>({10000, 20000, 30000}));

    asked.clear();
    QTest::mouseMove(&bar, QPoint(180, 7));  // no button held: nothing
    QTest::mouseClick(&bar, Qt::RightButton, {}, QPoint(180, 7));
    QVERIFY(asked.isEmpty());
    QCOMPARE(bar.value(), 30000);
}

// Mute silences the chosen channel in playback, and is that channel's own:
// another channel chosen shows its own Mute, the first one staying silent,
// and choosing the first again shows it ticked. The working copy is never
// touched.
void TestChannels::muteIsTheChosenChannelsOwn() {
    CDialogRig rig;
    QVERIFY(ShowWithFluteSong(rig));
    auto* chooser = qobject_cast<QComboBox*>(rig.dialog->GetDlgItem(IDC_CHANNEL));
    auto* mute = qobject_cast<QCheckBox*>(rig.dialog->GetDlgItem(IDC_MUTE));
    QCOMPARE(mute->text(), QStringLiteral("&Mute"));
    rig.script.log.clear();
    const auto choose = [&](int channel) {
        chooser->setCurrentIndex(channel - 1);
        emit chooser->activated(channel - 1);
    };

    QTest::keyClick(rig.dialog.get(), Qt::Key_M, Qt::AltModifier);
    QVERIFY(mute->isChecked());
    choose(4);
    QVERIFY(!mute->isChecked());
    QTest::keyClick(rig.dialog.get(), Qt::Key_M, Qt::AltModifier);
    choose(9);
    QVERIFY(mute->isChecked());
    QTest::keyClick(rig.dialog.get(), Qt::Key_M, Qt::AltModifier);

    QCOMPARE(rig.script.log, QStringList({"muted=0000000100000000", "muted=0000000100001000",
                                          "muted=0000000000001000"}));
    QCOMPARE(ReadFile(rig.WorkingCopy()), FluteOnChannel4());
}

// A click on the bar asks the player for that place, through the media
// control's To and Seek; the timer then reads the player's position as ever.
void TestChannels::clickOnTheBarMovesPlayback() {
    CDialogRig rig;
    rig.script.length = 10000;
    QVERIFY(ShowWithFluteSong(rig));
    CSeekBar* bar = rig.dialog->findChild<CSeekBar*>();
    rig.script.log.clear();

    const int x = bar->width() * 3 / 4;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));

    QCOMPARE(rig.script.log.first(), QStringLiteral("Seek %1").arg(bar->ValueAt(x)));
    QVERIFY(std::abs(bar->value() - 7500) <= 10000 / bar->width() + 1);
}

QTEST_MAIN(TestChannels)
#include "tst_app_channels.moc"
