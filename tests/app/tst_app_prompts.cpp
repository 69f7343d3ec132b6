// The real file dialog and message box as the program configures them.
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/DialogPrompts.h"

namespace {

// The names the dialog's file list shows, once the folder has been read.
QStringList ListedNames(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (view == nullptr || view->model() == nullptr) {
        return names;
    }
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        names << view->model()->index(row, 0, root).data().toString();
    }
    names.sort();
    return names;
}

}  // namespace

class TestPrompts : public QObject {
    Q_OBJECT

  private slots:
    void openDialogFilters();
    void messageBoxShowsTheTextAlone();
};

void TestPrompts::openDialogFilters() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char* name : {"song.mid", "SONG2.MID", "notes.txt", "noextension"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    auto dialog = CreateOpenMidiDialog(nullptr);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(filters != nullptr);
    QCOMPARE(filters->count(), 2);
    QCOMPARE(filters->itemText(0), QStringLiteral("Midi file (*.mid)"));
    QCOMPARE(filters->itemText(1), QStringLiteral("All file (*.*)"));
    QCOMPARE(filters->currentIndex(), 0);

    dialog->setDirectory(folder.path());
    dialog->show();
    // .mid in any case
    QTRY_COMPARE(ListedNames(*dialog),
                 QStringList({QStringLiteral("SONG2.MID"), QStringLiteral("song.mid")}));
    // every file, with or without an extension (as when the person picks it)
    filters->setCurrentIndex(1);
    emit filters->activated(1);
    QTRY_COMPARE(ListedNames(*dialog).size(), 4);
}

void TestPrompts::messageBoxShowsTheTextAlone() {
    const QString text = QStringLiteral("The rip file is save as 100%_01.mid");
    auto box = CreateMessageBox(nullptr, text, QStringLiteral("vorlane"), QMessageBox::Critical);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowTitle(), QStringLiteral("vorlane"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QVERIFY(box->informativeText().isEmpty());
    QVERIFY(box->detailedText().isEmpty());
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
}

QTEST_MAIN(TestPrompts)
#include "tst_app_prompts.moc"
