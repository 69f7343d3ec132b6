#pragma once

#include <initializer_list>

class QProgressBar;
class QWidget;

// The dialog's own colours: its static texts in yellow, standing on the
// background tiles with nothing painted behind them, and the progress bar's
// filled part in turquoise. Buttons keep the desktop's colours.
void ColourStaticTexts(std::initializer_list<QWidget*> texts);
void ColourProgressBar(QProgressBar* bar);
