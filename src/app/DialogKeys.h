#pragma once

#include <QObject>

class QDialog;

// The keys of a dialog window: a key does nothing in it unless Alt is held,
// so that only the controls' Alt mnemonics work, and a mnemonic acts as its
// key goes down. Windows of their own (the file dialog, the message boxes)
// keep their keys.
class CDialogKeys : public QObject {
    Q_OBJECT

  public:
    // Watches every event of the application for the keys of `dialog`'s
    // window. Keys reach the widgets in `keysThrough` as usual: a view that
    // keys move about in.
    explicit CDialogKeys(QDialog* dialog, QWidget* keysThrough = nullptr);
    ~CDialogKeys() override;
    CDialogKeys(const CDialogKeys&) = delete;
    CDialogKeys& operator=(const CDialogKeys&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ActOnMnemonic(QObject* watched, QEvent* event);

    QDialog* m_dialog;
    QWidget* m_keysThrough;
};
