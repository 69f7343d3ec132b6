#include "app/DialogPrompts.h"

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

void StartAfresh(QFileDialog& dialog) {
    dialog.selectNameFilter(kOpenFilters.front());
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->clear();
    }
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
    if (m_openDialog->exec() != QDialog::Accepted || m_openDialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return m_openDialog->selectedFiles().front();
}

void CQtDialogPrompts::ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                                   QMessageBox::Icon icon) {
    CreateMessageBox(owner, text, caption, icon)->exec();
}
