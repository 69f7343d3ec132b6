#pragma once

#include <QProgressBar>

class QMouseEvent;

// The progress bar that shows where the piece is playing, and moves playback
// when it is clicked or dragged: a press, every move while the button is held
// and the release each ask for the place under the pointer. It looks and
// reads (to a screen reader) like any progress bar.
class CSeekBar : public QProgressBar {
    Q_OBJECT

  public:
    using QProgressBar::QProgressBar;

    // The value at `x` pixels from the bar's left edge, clamped to the range.
    int ValueAt(int x) const;
    // The range 0 .. `length`, at 0; a length of 0 spans 0 .. 1, as a range
    // of 0 .. 0 would turn the bar into a busy indicator.
    void SetLength(int length);
    // 0 when no piece is there to span.
    int Length() const { return m_length; }

  signals:
    // SetLength gave the bar a new length.
    void LengthChanged(int length);
    // The person asked for playback to move to `value`, in the bar's units.
    void SeekRequested(int value);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void SeekTo(double x, bool onlyWhenMoved);

    bool m_dragging = false;
    int m_length = 0;
};
