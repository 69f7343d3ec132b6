#pragma once

#include <QComboBox>

class QPaintEvent;

// The chooser of the channel Rip Melody silences. Its lines ("4: Flute, 312
// notes, Melody") are longer than the room the dialog has for it: closed, it
// shows the chosen line cut short with an ellipsis, and its list is as wide as
// its longest line.
class CChannelChooser : public QComboBox {
    Q_OBJECT

  public:
    using QComboBox::QComboBox;

    // Replaces the lines, keeping the chosen one at `current`.
    void SetLines(const QStringList& lines, int current);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
