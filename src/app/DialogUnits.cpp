/*
 * Turns rectangles kept in dialog units into pixels for the font in use. LayOutInDialogUnits sets
 * the font, measures it with BaseUnitsOf, then sizes the dialog and places its controls;
 * LayOutFixedDialog runs that first and freezes the resulting size.
 */
#include "app/DialogUnits.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

namespace {

// value * numerator / denominator, rounded half away from zero.
int ScaleRounded(int value, int numerator, int denominator) {
    // The product is taken in 64 bits so that it cannot overflow an int. With 7 * 6 / 4, (42 + 2)
    // / 4 gives 11 for 10.5, and -42 gives -11.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

SDialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Halves the width per letter pair, rounding up: 338 pixels give 13, then (13 + 1) / 2 = 7.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const QRect& dialogUnits, const SDialogBaseUnits& units) {
    return {ScaleRounded(dialogUnits.x(), units.averageCharWidth, 4),
            ScaleRounded(dialogUnits.y(), units.charHeight, 8),
            ScaleRounded(dialogUnits.width(), units.averageCharWidth, 4),
            ScaleRounded(dialogUnits.height(), units.charHeight, 8)};
}

QFont DialogFont() {
    QFont font = QGuiApplication::font();
    font.setPointSize(8);
    return font;
}

void LayOutInDialogUnits(QWidget* dialog) {
    dialog->setFont(DialogFont());
    const SDialogBaseUnits units = BaseUnitsOf(dialog->font());
    dialog->resize(DialogUnitsToPixels(dialog->property("dialogUnits").toRect(), units).size());
    const auto controls = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        // Controls without the property keep the geometry they have.
        const QVariant rect = control->property("dialogUnits");
        if (rect.isValid()) {
            control->setGeometry(DialogUnitsToPixels(rect.toRect(), units));
        }
    }
}

void LayOutFixedDialog(QWidget* dialog) {
    LayOutInDialogUnits(dialog);
    // Changing the flags hides a window already shown, so this belongs before show().
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(dialog->size());
}
