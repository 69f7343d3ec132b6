/*
 * Keeps a label in step with a seek bar through two signal connections, redrawing the whole text
 * whenever the position or length changes.
 */
#include "app/PlayClock.h"

#include <algorithm>
#include "app/SeekBar.h"

CPlayClock::CPlayClock(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    Show();
}

void CPlayClock::Follow(const CSeekBar* bar) {
    connect(bar, &QProgressBar::valueChanged, this, [this](int value) { ShowPosition(value); });
    connect(bar, &CSeekBar::LengthChanged, this, [this](int length) {
        // The length is stored first because ShowPosition clamps to it.
        m_lengthMs = length;
        ShowPosition(0);
    });
}

void CPlayClock::ShowPosition(std::int32_t positionMs) {
    // With no length yet, every position shows as 0:00.
    m_positionMs = std::clamp(positionMs, 0, std::max(m_lengthMs, 0));
    Show();
}

QString CPlayClock::Format(std::int64_t ms) {
    const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
    const std::int64_t hours = seconds / 3600;
    const QChar zero(u'0');
    if (hours > 0) {
        // 3725000 ms is 3725 seconds: 1 hour, 3725 / 60 % 60 = 2 minutes and 5 seconds, "1:02:05".
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(seconds / 60 % 60, 2, 10, zero)
            .arg(seconds % 60, 2, 10, zero);
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
}

void CPlayClock::Show() {
    setText(Format(m_positionMs) + QStringLiteral(" / ") + Format(m_lengthMs));
}
