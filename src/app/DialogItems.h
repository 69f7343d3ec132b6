#pragma once

#include <QWidget>

namespace Ui {
class CVorlaneDlg;
}

// The dialog's control with the identifier `id` (resource.h), as its form
// made it; nullptr for an identifier the form has not.
QWidget* DialogItem(const Ui::CVorlaneDlg& ui, int id);
