#include "app/SeekBar.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

int CSeekBar::ValueAt(int x) const {
    const int span = std::max(width() - 1, 1);
    const double fraction = std::clamp(static_cast<double>(x) / span, 0.0, 1.0);
    // Wide ranges (milliseconds of a long piece) stay exact in a double.
    const double value = minimum() + fraction * (static_cast<double>(maximum()) - minimum());
    return static_cast<int>(std::lround(value));
}

void CSeekBar::SetLength(int length) {
    m_length = std::max(length, 0);
    setRange(0, m_length > 0 ? m_length : 1);
    setValue(0);
    emit LengthChanged(m_length);
}

void CSeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QProgressBar::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    SeekTo(event->position().x(), false);
}

void CSeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QProgressBar::mouseMoveEvent(event);
        return;
    }
    SeekTo(event->position().x(), true);
}

void CSeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QProgressBar::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    SeekTo(event->position().x(), true);
}

// The bar shows the new place at once; the position read back later agrees.
void CSeekBar::SeekTo(double x, bool onlyWhenMoved) {
    const int value = ValueAt(static_cast<int>(std::lround(x)));
    if (onlyWhenMoved && value == this->value()) {
        return;  // the same place: no new seek for the player
    }
    setValue(value);
    emit SeekRequested(value);
}
