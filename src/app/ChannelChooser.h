#pragma once

#include <QComboBox>

#include "core/song/SongChannels.h"

class QPaintEvent;

// The chooser of the channel Rip Melody silences. Its lines ("4: Flute, 312
// notes, Melody · melody") are longer than the room the dialog has for it:
// closed, it shows the chosen line cut short with an ellipsis before its
// melody mark, which always shows, and its list is as wide as its longest line.
class CChannelChooser : public QComboBox {
    Q_OBJECT

  public:
    using QComboBox::QComboBox;

    // Lists channels 1 to 16, each with what it plays and its melody mark, or
    // the numbers alone before a song is loaded or when its copy cannot be
    // read; `chosen` (1 to 16) is the chosen one.
    void SetChannels(const vorlane::SSongChannels* channels, int chosen);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// `line` made to fit `width` pixels: cut short with an ellipsis before its
// last `kept` characters (the melody mark), which stay whole.
QString ElidedKeepingEnd(const QString& line, qsizetype kept, const QFontMetrics& metrics,
                         int width);
