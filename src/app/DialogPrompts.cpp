#include "app/DialogPrompts.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>

namespace {

// The filters' texts as the person sees them. Each carries its real patterns in
// a last pair of brackets that the dialog hides: on Linux "*.*" would list only
// names with a dot, and every file should be listed there.
const QStringList kOpenFilters = {
    QStringLiteral("Midi file (*.mid) (*.mid)"),
    QStringLiteral("All file (*.*) (*)"),
};

// Shows the kept open dialog again as a new one would start: "Midi file (*.mid)"
// selected and no name typed; the folder is the one last shown.
void StartAfresh(QFileDialog& dialog) {
    dialog.selectNameFilter(kOpenFilters.front());
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->clear();
    }
}

void PutAway(QFileDialog& dialog) {
    // The completion list of a typed name is a window of its own that takes
    // every key while it shows; a dialog that closed with it open (Enter
    // typed in the name) would leave it taking the main window's keys.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name != nullptr && name->completer() != nullptr) {
        name->completer()->popup()->hide();
    }
}

}  // namespace

std::unique_ptr<QFileDialog> CreateOpenMidiDialog(QWidget* owner) {
    auto dialog = std::make_unique<QFileDialog>(owner);
    // Qt's own dialog everywhere, so the filters behave the same on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(kOpenFilters);
    dialog->selectNameFilter(kOpenFilters.front());
    return dialog;
}

std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const QString& text,
                                              const QString& caption, QMessageBox::Icon icon) {
    auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

CQtDialogPrompts::~CQtDialogPrompts() {
    delete m_openDialog.data();
}

std::optional<QString> CQtDialogPrompts::GetOpenFileName(QWidget* owner) {
    if (m_openDialog == nullptr || m_openDialog->parentWidget() != owner) {
        delete m_openDialog.data();
        m_openDialog = CreateOpenMidiDialog(owner).release();
    } else {
        StartAfresh(*m_openDialog);
    }
    const int answer = m_openDialog->exec();
    PutAway(*m_openDialog);
    if (answer != QDialog::Accepted || m_openDialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return m_openDialog->selectedFiles().front();
}

void CQtDialogPrompts::ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                                   QMessageBox::Icon icon) {
    CreateMessageBox(owner, text, caption, icon)->exec();
}
