// The view of the song's channels: its rows and what they say, where the
// strips' notes fall, a click on a strip, Mute and Solo, the keys inside it,
// the time, and the window that grows to hold it and remembers it open.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include "DialogRig.h"
#include "MidiBytes.h"
#include "app/ChannelChooser.h"
#include "app/ChannelModel.h"
#include "app/ChannelSetting.h"
#include "app/ChannelView.h"
#include "app/PlayClock.h"
#include "app/SeekBar.h"
#include "app/resource.h"
#include "core/midi/ChannelStrips.h"

using vorlane::test::midi::CMidiBuilder;

namespace {

QByteArray ToQBytes(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

// 8 beats of 500 ms: a tune on channel 4 that climbs by step from C5 to G5,
// doubled an octave below on channel 6, with chords on channel 1 and drums;
// channel 2 plays C4 through the first half and C5 through the second.
QByteArray Arrangement() {
    CMidiBuilder song;
    song.Track().Program(0, 3, 73);
    const int tune[] = {72, 74, 76, 77, 79, 77, 76, 74};
    for (std::uint32_t beat = 0; beat < 8; ++beat) {
        song.Note(beat * 480, 3, tune[beat], 100, 400);
        song.Note(beat * 480, 5, tune[beat] - 12, 80, 400);
        song.Note(beat * 480, 9, 36, 100, 60);
    }
    song.Track().Program(0, 0, 48);
    for (std::uint32_t bar = 0; bar < 2; ++bar) {
        for (const int key : {48, 52, 55}) {
            song.Note(bar * 1920, 0, key, 60, 1920);
        }
    }
    song.Track().Note(0, 1, 60, 90, 1920).Note(1920, 1, 72, 90, 1920);
    return ToQBytes(song.Bytes());
}

struct CViewRig : CDialogRig {
    CChannelView* view = nullptr;
    CChannelModel* model = nullptr;

    explicit CViewRig(int channel = 9) : CDialogRig(channel) {
        view = qobject_cast<CChannelView*>(dialog->GetDlgItem(IDC_CHANNELVIEW));
        model = qobject_cast<CChannelModel*>(view->model());
        script.length = 4000;
    }
    bool LoadArrangement() {
        if (!WriteFile(Path("song.mid"), Arrangement())) {
            return false;
        }
        Load(QStringLiteral("song.mid"));
        return true;
    }
    QAbstractButton* Toggle() const { return Button(IDC_CHANNELS); }
    QModelIndex Cell(int channel, int column) const {
        return model->index(model->RowOf(channel), column);
    }
};

void ForgetTheViewWasOpen() {
    UseSettingsOfItsOwn();
    RememberChannelsOpen(false);
}

}  // namespace

class TestChannelView : public QObject {
    Q_OBJECT

  private slots:
    void init() { ForgetTheViewWasOpen(); }
    void rowsSayWhatEachChannelPlays();
    void stripsShowWhereEachChannelPlays();
    void closedTheWindowIsAsItWasAndOpenItGrows();
    void openOrClosedIsRememberedForTheNextStart();
    void clickOnAStripJumpsThere();
    void chooserAndRowsAreOneChoice();
    void muteAndSoloSilenceChannels();
    void keysMoveAndTickInsideTheView();
    void timeFollowsThePlayPosition_data();
    void timeFollowsThePlayPosition();
    void timeAfterStopIsWherePlayGoesOn();
};

void TestChannelView::rowsSayWhatEachChannelPlays() {
    CViewRig rig;
    QVERIFY(rig.LoadArrangement());

    QList<int> channels;
    for (int row = 0; row < rig.model->rowCount(); ++row) {
        channels << rig.model->ChannelAt(row);
    }
    QCOMPARE(channels, QList<int>({1, 2, 4, 6, 10}));  // those that play, in order
    const auto text = [&](int channel) {
        return rig.Cell(channel, CChannelModel::kChannelColumn).data().toString();
    };
    QCOMPARE(text(4), QStringLiteral("4  Flute · melody\n8 notes · C5–G5"));
    QCOMPARE(text(6), QStringLiteral("6  Acoustic Grand Piano · doubling\n8 notes · C4–G4"));
    QCOMPARE(text(1), QStringLiteral("1  String Ensemble 1\n6 notes · C3–G3"));
    QCOMPARE(text(10), QStringLiteral("10  Drums\n8 notes · C2–C2"));
    // The chooser marks the same lines.
    auto* chooser = qobject_cast<QComboBox*>(rig.dialog->GetDlgItem(IDC_CHANNEL));
    QCOMPARE(chooser->itemText(3), QStringLiteral("4: Flute, 8 notes · melody"));
    QCOMPARE(chooser->itemText(5), QStringLiteral("6: Acoustic Grand Piano, 8 notes · doubling"));
    QCOMPARE(chooser->itemText(0), QStringLiteral("1: String Ensemble 1, 6 notes"));
    // Closed, the chooser cuts a long line short before its mark, which shows
    // whole; a line without a mark is cut at its end.
    const QFontMetrics metrics = chooser->fontMetrics();
    const int narrow = metrics.horizontalAdvance(QStringLiteral("4: Flute · melody"));
    for (const auto& [index, end] :
         {std::pair{3, QStringLiteral("… · melody")}, std::pair{5, QStringLiteral("… · doubling")},
          std::pair{0, QStringLiteral("…")}}) {
        chooser->setCurrentIndex(index);
        const QString shown = ElidedKeepingEnd(
            chooser->currentText(), chooser->currentData().value<qsizetype>(), metrics, narrow);
        QVERIFY2(shown.endsWith(end) && metrics.horizontalAdvance(shown) <= narrow,
                 qPrintable(shown));
    }
    // Each Mute and Solo says whose it is, to a screen reader too.
    QCOMPARE(rig.Cell(6, CChannelModel::kMuteColumn).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Mute channel 6"));
    QCOMPARE(rig.Cell(6, CChannelModel::kSoloColumn).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Solo channel 6"));
}

// Channel 2 holds C4 for the first half of the song and C5 for the second: its
// strip's first columns hold C4 alone, its last ones C5 alone.
void TestChannelView::stripsShowWhereEachChannelPlays() {
    CViewRig rig;
    QVERIFY(rig.LoadArrangement());
    const auto* strip = rig.Cell(2, CChannelModel::kStripColumn)
                            .data(CChannelModel::StripRole)
                            .value<const vorlane::SChannelStrip*>();
    QVERIFY(strip != nullptr);
    QCOMPARE(strip->columns.size(), vorlane::kStripColumns);
    QCOMPARE(int(strip->lowestKey), 60);
    QCOMPARE(int(strip->highestKey), 72);
    const std::size_t half = vorlane::kStripColumns / 2;
    for (const std::size_t column : {std::size_t{0}, half / 2, half - 2}) {
        QVERIFY2(strip->columns[column].test(60) && strip->columns[column].count() == 1,
                 qPrintable(QString::number(column)));
    }
    for (const std::size_t column : {half + 2, half + half / 2, vorlane::kStripColumns - 1}) {
        QVERIFY2(strip->columns[column].test(72) && strip->columns[column].count() == 1,
                 qPrintable(QString::number(column)));
    }
    // The drums strike on every beat and rest between: every eighth of the song
    // starts with a stroke, and some columns between hold none.
    const auto* drums = rig.Cell(10, CChannelModel::kStripColumn)
                            .data(CChannelModel::StripRole)
                            .value<const vorlane::SChannelStrip*>();
    std::size_t silent = 0;
    for (std::size_t column = 0; column < vorlane::kStripColumns; ++column) {
        silent += drums->columns[column].none() ? 1 : 0;
        if (column % (vorlane::kStripColumns / 8) == 0) {
            QVERIFY2(drums->columns[column].test(36), qPrintable(QString::number(column)));
        }
    }
    QVERIFY(silent > vorlane::kStripColumns / 2);
}

// Closed, every control keeps its place and the window its size; the time and
// the toggle sit between the rows, over no other control. Open, the window
// grows downwards only, to hold the view, and keeps that size.
void TestChannelView::closedTheWindowIsAsItWasAndOpenItGrows() {
    CViewRig rig;
    const QSize closed = rig.dialog->size();
    QCOMPARE(rig.dialog->minimumSize(), rig.dialog->maximumSize());
    QVERIFY(!rig.view->isVisibleTo(rig.dialog.get()));
    QCOMPARE(rig.Toggle()->accessibleName(), QStringLiteral("Channels"));
    QCOMPARE(rig.Toggle()->text(), QStringLiteral("Cha&nnels"));
    const QList<QWidget*> controls =
        rig.dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* added :
         {rig.dialog->GetDlgItem(IDC_CHANNELS), rig.dialog->GetDlgItem(IDC_TIME)}) {
        QVERIFY(rig.dialog->rect().contains(added->geometry()));
        for (QWidget* other : controls) {
            QVERIFY2(other == added || other == rig.view ||
                         !other->geometry().intersects(added->geometry()),
                     qPrintable(added->objectName() + " covers " + other->objectName()));
        }
    }

    rig.Toggle()->click();
    QVERIFY(rig.view->isVisibleTo(rig.dialog.get()));
    QCOMPARE(rig.dialog->width(), closed.width());
    QVERIFY(rig.dialog->height() > closed.height() + rig.view->height());
    QCOMPARE(rig.dialog->minimumSize(), rig.dialog->maximumSize());
    for (QWidget* other : controls) {
        QVERIFY2(other == rig.view || other->geometry().bottom() < rig.view->geometry().top(),
                 qPrintable(other->objectName()));
    }

    rig.Toggle()->click();
    QCOMPARE(rig.dialog->size(), closed);
}

void TestChannelView::openOrClosedIsRememberedForTheNextStart() {
    QSize open;
    {
        CViewRig rig;
        rig.Toggle()->click();
        open = rig.dialog->size();
    }
    CViewRig next;
    QVERIFY(next.Toggle()->isChecked());
    QCOMPARE(next.dialog->size(), open);
    next.Toggle()->click();
    CViewRig last;
    QVERIFY(!last.Toggle()->isChecked());
}

// A click on a strip asks the player for that place, as a click on the bar
// does, and the bar goes there.
void TestChannelView::clickOnAStripJumpsThere() {
    CViewRig rig;
    QVERIFY(rig.LoadArrangement());
    rig.Toggle()->click();
    rig.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
    rig.script.log.clear();

    const QRect strip = rig.view->visualRect(rig.Cell(4, CChannelModel::kStripColumn));
    QTest::mouseClick(rig.view->viewport(), Qt::LeftButton, {},
                      QPoint(strip.left() + 1 + (strip.width() - 3) * 3 / 4, strip.center().y()));

    QCOMPARE(rig.script.log.size(), 1);
    const int asked = rig.script.log.first().section(' ', 1).toInt();
    QVERIFY2(std::abs(asked - 3000) <= 4000 / strip.width() + 1,
             qPrintable(rig.script.log.first()));
    QCOMPARE(rig.Bar()->value(), asked);
}

// The chooser and the view's current row are one choice, whichever moves.
void TestChannelView::chooserAndRowsAreOneChoice() {
    CViewRig rig(4);
    QVERIFY(rig.LoadArrangement());
    auto* chooser = qobject_cast<QComboBox*>(rig.dialog->GetDlgItem(IDC_CHANNEL));
    QCOMPARE(rig.model->ChannelAt(rig.view->currentIndex().row()), 4);

    chooser->setCurrentIndex(5);
    emit chooser->activated(5);
    QCOMPARE(rig.model->ChannelAt(rig.view->currentIndex().row()), 6);

    rig.view->setCurrentIndex(rig.Cell(2, CChannelModel::kChannelColumn));
    QCOMPARE(chooser->currentIndex(), 1);
    QCOMPARE(rig.dialog->RipChannel(), 2);
    QCOMPARE(RememberedRipChannel(), 2);

    // A channel without notes has no row: none is current.
    chooser->setCurrentIndex(12);
    emit chooser->activated(12);
    QVERIFY(!rig.view->currentIndex().isValid());
    QCOMPARE(rig.dialog->RipChannel(), 13);
}

// Any number muted and soloed at once: soloed channels play with one another
// only, a muted one is silent, and Mute beside the chooser is the chosen
// channel's own.
void TestChannelView::muteAndSoloSilenceChannels() {
    CViewRig rig(4);
    QVERIFY(rig.LoadArrangement());
    auto* mute = qobject_cast<QCheckBox*>(rig.dialog->GetDlgItem(IDC_MUTE));
    rig.script.log.clear();
    const auto tick = [&](int channel, int column, bool on) {
        rig.model->setData(rig.Cell(channel, column), on ? Qt::Checked : Qt::Unchecked,
                           Qt::CheckStateRole);
    };

    tick(4, CChannelModel::kSoloColumn, true);   // 4 alone
    tick(6, CChannelModel::kSoloColumn, true);   // 4 and 6
    tick(6, CChannelModel::kMuteColumn, true);   // 4
    tick(4, CChannelModel::kMuteColumn, true);   // nothing
    QVERIFY(mute->isChecked());                  // the chosen channel's
    mute->click();                               // 4 again
    tick(4, CChannelModel::kSoloColumn, false);  // 6's solo alone: 6 is muted
    tick(6, CChannelModel::kSoloColumn, false);  // all but 6

    QCOMPARE(rig.script.log, QStringList({"muted=1111111111110111", "muted=1111111111010111",
                                          "muted=1111111111110111", "muted=1111111111111111",
                                          "muted=1111111111110111", "muted=1111111111111111",
                                          "muted=0000000000100000"}));
    QCOMPARE(rig.Cell(4, CChannelModel::kMuteColumn).data(Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));
    QCOMPARE(rig.Cell(6, CChannelModel::kMuteColumn).data(Qt::CheckStateRole).toInt(),
             int(Qt::Checked));
}

// Alt+N opens the view with the keys in it: the arrows move between rows (the
// chooser follows), Space ticks the cell at hand, M and S the row's Mute and
// Solo. Keys without Alt still do nothing on the other controls.
void TestChannelView::keysMoveAndTickInsideTheView() {
    CViewRig rig(4);
    QVERIFY(rig.LoadArrangement());
    rig.dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.dialog.get()));
    rig.script.log.clear();

    QTest::keyClick(rig.dialog.get(), Qt::Key_N, Qt::AltModifier);
    QVERIFY(rig.view->isVisible());
    QTRY_VERIFY(rig.view->hasFocus());
    QTest::keyClick(rig.view, Qt::Key_Down);  // channel 6
    QCOMPARE(rig.dialog->RipChannel(), 6);
    QTest::keyClick(rig.view, Qt::Key_M);
    QTest::keyClick(rig.view, Qt::Key_Up);  // channel 4
    QTest::keyClick(rig.view, Qt::Key_S);
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(rig.view, Qt::Key_Right);  // to its Solo
    }
    QCOMPARE(rig.view->currentIndex().column(), int(CChannelModel::kSoloColumn));
    QTest::keyClick(rig.view, Qt::Key_Space);

    QCOMPARE(rig.script.log, QStringList({"muted=0000000000100000", "muted=1111111111110111",
                                          "muted=0000000000100000"}));
    QCOMPARE(rig.dialog->RipChannel(), 4);

    QAbstractButton* load = rig.Button(IDC_LOAD);
    load->setFocus();
    QTest::keyClick(load, Qt::Key_Space);
    QCOMPARE(rig.prompts->fileDialogsShown, 1);  // the one Load before
}

void TestChannelView::timeFollowsThePlayPosition_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start") << 0 << "0:00";
    QTest::newRow("within a second") << 999 << "0:00";
    QTest::newRow("42 s") << 42000 << "0:42";
    QTest::newRow("3:15") << 195000 << "3:15";
    QTest::newRow("an hour and more") << 3725000 << "1:02:05";
}

void TestChannelView::timeFollowsThePlayPosition() {
    QFETCH(int, ms);
    QFETCH(QString, shown);
    QCOMPARE(CPlayClock::Format(ms), shown);

    CViewRig rig;
    rig.script.length = 3725000;
    QVERIFY(rig.LoadArrangement());
    auto* clock = qobject_cast<QLabel*>(rig.dialog->GetDlgItem(IDC_TIME));
    QCOMPARE(clock->text(), QStringLiteral("0:00 / 1:02:05"));
    rig.Play();
    rig.script.position = ms;
    rig.dialog->OnTimer(kProgressTimerId);
    QCOMPARE(clock->text(), shown + QStringLiteral(" / 1:02:05"));
}

// The bar keeps what it showed last at Stop; the time says where Play goes
// on from.
void TestChannelView::timeAfterStopIsWherePlayGoesOn() {
    CViewRig rig;
    QVERIFY(rig.LoadArrangement());
    rig.Play();
    rig.script.position = 1000;
    rig.dialog->OnTimer(kProgressTimerId);
    rig.script.position = 1400;  // heard until Stop, after the last tick

    rig.Click(IDC_STOP);

    QCOMPARE(rig.Bar()->value(), 1000);
    QCOMPARE(qobject_cast<QLabel*>(rig.dialog->GetDlgItem(IDC_TIME))->text(),
             QStringLiteral("0:01 / 0:04"));
}

QTEST_MAIN(TestChannelView)
#include "tst_app_channelview.moc"
