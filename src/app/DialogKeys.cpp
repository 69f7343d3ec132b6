#include "app/DialogKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcutEvent>

CDialogKeys::CDialogKeys(QDialog* dialog, QWidget* keysThrough)
    : QObject(dialog), m_dialog(dialog), m_keysThrough(keysThrough) {
    qApp->installEventFilter(this);
}

CDialogKeys::~CDialogKeys() {
    qApp->removeEventFilter(this);
}

bool CDialogKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        return ActOnMnemonic(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        return widget != nullptr && widget->window() == m_dialog &&
               !key->modifiers().testFlag(Qt::AltModifier) &&
               (m_keysThrough == nullptr ||
                (widget != m_keysThrough && !m_keysThrough->isAncestorOf(widget)));
    }
    return false;
}

// Qt answers a button's mnemonic with an animated click: the button shows
// pressed for 100 ms and only then acts. A button of this dialog acts as its
// key goes down, as it does for the mouse; the pressed look is left out, and
// the keys stay where they were (in the view of the channels, say): on a
// button they would do nothing. A label's mnemonic opens the list of the
// chooser it names, which takes the arrow keys and Enter as a window of its own.
bool CDialogKeys::ActOnMnemonic(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (control == nullptr || control->window() != m_dialog ||
        static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        return false;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        return true;
    }
    const auto* label = qobject_cast<QLabel*>(control);
    if (auto* chooser = label != nullptr ? qobject_cast<QComboBox*>(label->buddy()) : nullptr) {
        if (chooser->isEnabled()) {
            chooser->setFocus(Qt::ShortcutFocusReason);
            chooser->showPopup();
        }
        return true;
    }
    return false;
}
