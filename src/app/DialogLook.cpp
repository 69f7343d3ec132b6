/*
 * Colours controls by changing one role in a copy of each widget's own palette and setting it
 * back, so the other roles keep their colours.
 */
#include "app/DialogLook.h"

#include <QColor>
#include <QPalette>
#include <QProgressBar>
#include <QWidget>

namespace {

const QColor kStaticTextColour(255, 255, 0);  // yellow on the blue tiles
const QColor kProgressBarColour(0, 225, 200);

}  // namespace

void ColourStaticTexts(std::initializer_list<QWidget*> texts) {
    for (QWidget* text : texts) {
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, kStaticTextColour);
        text->setPalette(palette);
        text->setAutoFillBackground(false);  // the tiles show through
    }
}

void ColourProgressBar(QProgressBar* bar) {
    QPalette palette = bar->palette();
    // Highlight is the role that Qt's styles commonly fill a bar with.
    palette.setColor(QPalette::Highlight, kProgressBarColour);
    bar->setPalette(palette);
}
