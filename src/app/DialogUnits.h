#pragma once

#include <QFont>
#include <QRect>

class QWidget;

// Dialog units tie a layout to the dialog's font: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of
// its height, so the controls grow with the text they hold.
struct SDialogBaseUnits {
    int averageCharWidth = 0;
    int charHeight = 0;
};

// The base units of `font`: the average width of the 52 Latin letters, and the
// font's height.
SDialogBaseUnits BaseUnitsOf(const QFont& font);

// A rectangle in dialog units, in pixels, rounded to the nearest pixel.
QRect DialogUnitsToPixels(const QRect& dialogUnits, const SDialogBaseUnits& units);

// Gives `dialog` and each of its controls the rectangle in dialog units that
// the form holds for it (its "dialogUnits" property), in pixels for the font
// the dialog is shown in, so the texts fit whatever font the desktop has.
void LayOutInDialogUnits(QWidget* dialog);
// The same, and the dialog's size then fixed: a title and a close button,
// nothing to minimise, maximise or resize.
void LayOutFixedDialog(QWidget* dialog);

// The font the dialog is laid out in: the desktop's own family at 8 points.
QFont DialogFont();
