#pragma once

#include <QLabel>
#include <cstdint>

class CSeekBar;

// The time of the play position and the piece's length, "0:42 / 3:15"
// ("1:02:05" past an hour), following the progress bar, whose units are
// milliseconds: its value as the position, its length as the length.
class CPlayClock : public QLabel {
    Q_OBJECT

  public:
    explicit CPlayClock(QWidget* parent = nullptr);

    // From now on it shows what `bar` shows.
    void Follow(const CSeekBar* bar);
    // Shows `positionMs` until the bar moves again: the place Play starts
    // from, which the bar, keeping what it showed last, does not show.
    void ShowPosition(std::int32_t positionMs);

    // "m:ss", or "h:mm:ss" from an hour on; whole seconds, rounded down.
    static QString Format(std::int64_t ms);

  private:
    void Show();

    std::int32_t m_positionMs = 0;
    std::int32_t m_lengthMs = 0;
};
