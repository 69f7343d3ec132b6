// The main dialog with a recording player and scripted prompts: its start
// state, keys, painting, closing and the error guard of its buttons.
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "DialogRig.h"
#include "app/BackgroundTiles.h"
#include "app/DialogUnits.h"
#include "app/resource.h"
#include "app/vorlaneDlg.h"

class TestDialog : public QObject {
    Q_OBJECT

  private slots:
    void startState();
    void coloursAsPainted();
    void templateControls();
    void channelControlsSitInTheBottomRowsFreeSpace();
    void keysDoNothingWithoutAlt_data();
    void keysDoNothingWithoutAlt();
    void altMnemonicPressesItsButton_data();
    void altMnemonicPressesItsButton();
    void altMnemonicOfADisabledButtonDoesNothing();
    void tilesCoverTheClientArea();
    void paintedTilesStartAtTheTopLeft();
    void closeStopsAndClosesThePlayer_data();
    void closeStopsAndClosesThePlayer();
    void errorInAButtonHandlerShowsAStopBox();
};

void TestDialog::startState() {
    CDialogRig rig;
    CVorlaneDlg& dialog = *rig.dialog;

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Quillmere"));
    QVERIFY(dialog.windowIcon().availableSizes().contains(QSize(32, 32)));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    QCOMPARE(qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_FILENAME))->text(), QString());
    QCOMPARE(rig.EnabledButtons(), QStringList({"Close", "Load File", "Stop"}));
    QVERIFY(!dialog.IsProgressTimerRunning());

    // The start-up turned the player's events on: the end of a piece gives
    // Play back.
    rig.script.Raise(vorlane::kEventPlaybackEnded);
    QTRY_VERIFY(rig.Enabled(IDC_PLAY));
}

namespace {

// Whether some pixel of `area` in `image` is near `colour`.
bool Shows(const QImage& image, const QRect& area, const QColor& colour) {
    constexpr int kNear = 48;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                kNear) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// As painted, not as set: the labels' texts in yellow on the tiles, the
// progress bar's filled part in its own colour, the buttons' texts not yellow.
void TestDialog::coloursAsPainted() {
    CDialogRig rig;
    auto* bar = qobject_cast<QProgressBar*>(rig.dialog->GetDlgItem(IDC_PROGRESS1));
    bar->setRange(0, 100);
    bar->setValue(100);
    qobject_cast<QLabel*>(rig.dialog->GetDlgItem(IDC_FILENAME))->setText(QStringLiteral("WWWW"));
    const QImage painted = rig.dialog->grab().toImage();
    const QColor yellow(255, 255, 0);

    for (int id : {IDC_STATIC, IDC_FILENAME}) {
        QVERIFY2(Shows(painted, rig.dialog->GetDlgItem(id)->geometry(), yellow),
                 qPrintable(QString::number(id)));
    }
    QVERIFY(!Shows(painted, rig.dialog->GetDlgItem(IDC_LOAD)->geometry(), yellow));
    const QRect barArea = bar->geometry().adjusted(3, 3, -3, -3);
    QVERIFY(Shows(painted, barArea, QColor(0, 225, 200)));
}

void TestDialog::templateControls() {
    // Every control the message table binds is there with its mnemonic, in
    // the template's tab order.
    CDialogRig rig;
    const QList<QPair<int, QString>> buttonsInTabOrder = {
        {IDCANCEL, QStringLiteral("&Close")},
        {IDC_LOAD, QStringLiteral("&Load File")},
        {IDC_PLAY, QStringLiteral("&Play")},
        {IDC_STOP, QStringLiteral("&Stop")},
        {IDC_RIPMELODY, QStringLiteral("&Rip Melody")},
        {IDC_SAVE, QStringLiteral("S&ave File")},
    };
    QWidget* previous = nullptr;
    for (const auto& [id, text] : buttonsInTabOrder) {
        QAbstractButton* button = rig.Button(id);
        QVERIFY2(button != nullptr, qPrintable(text));
        QCOMPARE(button->text(), text);
        if (previous != nullptr) {
            // the next focusable button after the previous one, skipping the
            // bar and the labels, which take no focus
            QWidget* next = previous->nextInFocusChain();
            while (qobject_cast<QAbstractButton*>(next) == nullptr) {
                next = next->nextInFocusChain();
            }
            QCOMPARE(next, button);
        }
        previous = button;
    }
    // In pixels the layout follows the dialog's font: with the base units of
    // an 8-point font of 6 x 13 it is the familiar 440 x 119 dialog.
    const SDialogBaseUnits units = BaseUnitsOf(rig.dialog->font());
    QCOMPARE(rig.dialog->size(), DialogUnitsToPixels(QRect(0, 0, 293, 73), units).size());
    QCOMPARE(rig.dialog->GetDlgItem(IDC_SAVE)->geometry(),
             DialogUnitsToPixels(QRect(235, 50, 50, 14), units));
    QCOMPARE(DialogUnitsToPixels(QRect(0, 0, 293, 73), {6, 13}), QRect(0, 0, 440, 119));
    QCOMPARE(DialogUnitsToPixels(QRect(235, 50, 50, 14), {6, 13}), QRect(353, 81, 75, 23));
    // Whatever font the desktop has, every text fits its control.
    for (QWidget* control : rig.dialog->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control); label != nullptr) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(control); button != nullptr) {
            text = button->text().remove(QLatin1Char('&'));
        }
        QVERIFY2(control->fontMetrics().horizontalAdvance(text) <= control->width(),
                 qPrintable(text));
    }
}

void TestDialog::channelControlsSitInTheBottomRowsFreeSpace() {
    // The channel chooser, its label and Mute sit in the free space of the
    // bottom row, between Rip Melody and Save File, over no other control.
    CDialogRig rig;
    const QRect rip = rig.dialog->GetDlgItem(IDC_RIPMELODY)->geometry();
    const QRect save = rig.dialog->GetDlgItem(IDC_SAVE)->geometry();
    const QList<QWidget*> controls =
        rig.dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* added : {rig.dialog->findChild<QWidget*>(QStringLiteral("IDC_STATIC_CHANNEL")),
                           rig.dialog->GetDlgItem(IDC_CHANNEL), rig.dialog->GetDlgItem(IDC_MUTE)}) {
        QVERIFY(added->geometry().left() > rip.right());
        QVERIFY(added->geometry().right() < save.left());
        for (QWidget* other : controls) {
            QVERIFY2(other == added || !other->geometry().intersects(added->geometry()),
                     qPrintable(added->objectName() + " covers " + other->objectName()));
        }
    }
}

void TestDialog::keysDoNothingWithoutAlt_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Right") << int(Qt::Key_Right);
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("L") << int(Qt::Key_L);
}

void TestDialog::keysDoNothingWithoutAlt() {
    QFETCH(int, key);
    CDialogRig rig;
    rig.dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.dialog.get()));
    QAbstractButton* load = rig.Button(IDC_LOAD);
    load->setFocus();
    QSignalSpy clicks(load, &QAbstractButton::clicked);

    QTest::keyClick(load, Qt::Key(key));

    QCOMPARE(clicks.count(), 0);
    QCOMPARE(rig.prompts->fileDialogsShown, 0);
    QVERIFY(rig.dialog->isVisible());
    QCOMPARE(QApplication::focusWidget(), load);
}

void TestDialog::altMnemonicPressesItsButton_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("key");
    QTest::newRow("Load File") << int(IDC_LOAD) << int(Qt::Key_L);
    QTest::newRow("Play") << int(IDC_PLAY) << int(Qt::Key_P);
    QTest::newRow("Stop") << int(IDC_STOP) << int(Qt::Key_S);
    QTest::newRow("Rip Melody") << int(IDC_RIPMELODY) << int(Qt::Key_R);
    QTest::newRow("Save File") << int(IDC_SAVE) << int(Qt::Key_A);
    QTest::newRow("Close") << int(IDCANCEL) << int(Qt::Key_C);
}

// The button acts while its key is handled, not 100 ms later as Qt's animated
// click of a mnemonic would: no event loop runs between the key and the check.
void TestDialog::altMnemonicPressesItsButton() {
    QFETCH(int, id);
    QFETCH(int, key);
    CDialogRig rig;
    rig.dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.dialog.get()));
    QAbstractButton* button = rig.Button(id);
    button->setEnabled(true);
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    QTest::keyClick(rig.dialog.get(), Qt::Key(key), Qt::AltModifier);

    QCOMPARE(clicks.count(), 1);
    QVERIFY(!button->isDown());
}

void TestDialog::altMnemonicOfADisabledButtonDoesNothing() {
    CDialogRig rig;
    rig.dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(rig.dialog.get()));
    QSignalSpy clicks(rig.Button(IDC_PLAY), &QAbstractButton::clicked);

    QTest::keyClick(rig.dialog.get(), Qt::Key_P, Qt::AltModifier);
    QTest::qWait(150);

    QCOMPARE(clicks.count(), 0);
    QVERIFY(rig.script.log.isEmpty());
}

void TestDialog::tilesCoverTheClientArea() {
    const QList<QPoint> expected = {QPoint(0, 0), QPoint(65, 0), QPoint(0, 65), QPoint(65, 65)};
    QCOMPARE(TilePositions(QRect(0, 0, 100, 73), 65, 65), expected);
    QCOMPARE(TilePositions(QRect(0, 0, 65, 65), 65, 65), QList<QPoint>{QPoint(0, 0)});
    QCOMPARE(TilePositions(QRect(0, 0, 66, 1), 65, 65).size(), 2);
}

void TestDialog::paintedTilesStartAtTheTopLeft() {
    CDialogRig rig;
    const QImage tile =
        QImage(QString::fromLatin1(kTileResource)).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(tile.size(), QSize(65, 65));
    const QImage painted = rig.dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // (0, 100) and (260, 112) are clear of every control.
    for (const QPoint at : {QPoint(0, 100), QPoint(260, 112), QPoint(439, 118), QPoint(3, 3)}) {
        QCOMPARE(painted.pixel(at), tile.pixel(at.x() % 65, at.y() % 65));
    }
}

void TestDialog::closeStopsAndClosesThePlayer_data() {
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Close button") << true;
    QTest::newRow("window manager") << false;
}

void TestDialog::closeStopsAndClosesThePlayer() {
    QFETCH(bool, byButton);
    CDialogRig rig;
    rig.dialog->show();
    rig.Button(IDC_PLAY)->setEnabled(true);
    rig.Button(IDC_PLAY)->click();
    QVERIFY(rig.dialog->IsProgressTimerRunning());
    rig.script.log.clear();

    if (byButton) {
        rig.Button(IDCANCEL)->click();
    } else {
        rig.dialog->close();
    }

    QCOMPARE(rig.script.log, QStringList({QStringLiteral("Stop"), QStringLiteral("Close")}));
    QVERIFY(!rig.dialog->IsProgressTimerRunning());
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
}

void TestDialog::errorInAButtonHandlerShowsAStopBox() {
    CDialogRig rig;
    rig.dialog->show();
    rig.script.failingCommands.insert("Stop");

    rig.Button(IDC_STOP)->click();

    QCOMPARE(rig.prompts->messages.size(), std::size_t{1});
    const CShownMessage& box = rig.prompts->messages.front();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("tst_app_dialog"));  // the program file's name
    QVERIFY2(box.text.contains(QStringLiteral("Stop")), qPrintable(box.text));
    QVERIFY(rig.dialog->isVisible());
    QVERIFY(!rig.Enabled(IDC_PLAY));  // the handler ended before it enabled Play
}

QTEST_MAIN(TestDialog)
#include "tst_app_dialog.moc"
