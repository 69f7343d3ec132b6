#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

// The windows of their own that the dialog opens: the file-open dialog and the
// message boxes. Tests put a double in their place.
class CDialogPrompts {
  public:
    virtual ~CDialogPrompts() = default;

    // The full path of the chosen file, or nothing when the person cancels.
    virtual std::optional<QString> GetOpenFileName(QWidget* owner) = 0;

    virtual void ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                             QMessageBox::Icon icon) = 0;
};

// The real thing: Qt's own file dialog and message boxes, modal over the owner.
class CQtDialogPrompts : public CDialogPrompts {
  public:
    CQtDialogPrompts() = default;
    ~CQtDialogPrompts() override;
    CQtDialogPrompts(const CQtDialogPrompts&) = delete;
    CQtDialogPrompts& operator=(const CQtDialogPrompts&) = delete;

    std::optional<QString> GetOpenFileName(QWidget* owner) override;
    void ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                     QMessageBox::Icon icon) override;

  private:
    // One file dialog for the program's life, shown afresh for each Load: Qt
    // caches the drawn icons of every new file dialog apart, so a dialog made
    // for each Load grew the program by some 20 KB a Load, up to the 10 MB of
    // Qt's pixmap cache. Its owner may delete it first.
    QPointer<QFileDialog> m_openDialog;
};

// The open dialog as Load File shows it: an existing file, "Midi file (*.mid)"
// (any case) selected, or "All file (*.*)", which lists every file.
std::unique_ptr<QFileDialog> CreateOpenMidiDialog(QWidget* owner);

// A message box as the program shows every message: the text alone, OK the
// default button.
std::unique_ptr<QMessageBox> CreateMessageBox(QWidget* owner, const QString& text,
                                              const QString& caption, QMessageBox::Icon icon);
