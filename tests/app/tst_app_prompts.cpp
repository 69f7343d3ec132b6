// The real file dialog and message box as the program configures them.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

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
    void openDialogIsKeptAndStartsAfresh();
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

namespace {

// Runs `answer` on the file dialog once it shows, from inside its exec().
void WhenTheFileDialogShows(const std::function<void(QFileDialog&)>& answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible()) {
            poll->deleteLater();
            poll->stop();
            answer(*dialog);
        }
    });
    poll->start(10);
}

}  // namespace

void TestPrompts::openDialogIsKeptAndStartsAfresh() {
    QTemporaryDir folder;
    const QString song = folder.filePath(QStringLiteral("song.mid"));
    QFile(song).open(QIODevice::WriteOnly);
    QWidget owner;
    CQtDialogPrompts prompts;

    // The person picks "All file (*.*)", goes to the folder, types the name
    // with its completion list showing, and opens it.
    QFileDialog* first = nullptr;
    bool completionShown = false;
    WhenTheFileDialogShows([&](QFileDialog& dialog) {
        first = &dialog;
        dialog.selectNameFilter(dialog.nameFilters().back());
        dialog.setDirectory(folder.path());
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("song.mid"));
        name->completer()->complete();
        completionShown = name->completer()->popup()->isVisible();
        static_cast<QDialog&>(dialog).accept();
    });
    QCOMPARE(prompts.GetOpenFileName(&owner), std::optional<QString>(song));
    QVERIFY(completionShown);
    // Left showing, it would take every key meant for the main window.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    // The next Load shows the same dialog as if new: the .mid filter and no
    // name, in the folder last shown; cancelled, it answers nothing.
    QString filter;
    QString name;
    QString shownFolder;
    QFileDialog* second = nullptr;
    WhenTheFileDialogShows([&](QFileDialog& dialog) {
        second = &dialog;
        filter = dialog.selectedNameFilter();
        name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        shownFolder = dialog.directory().path();
        static_cast<QDialog&>(dialog).reject();
    });
    QCOMPARE(prompts.GetOpenFileName(&owner), std::nullopt);
    QCOMPARE(second, first);
    QCOMPARE(filter, QStringLiteral("Midi file (*.mid)"));
    QCOMPARE(name, QString());
    QCOMPARE(shownFolder, folder.path());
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
