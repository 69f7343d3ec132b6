#pragma once

#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

// Paints a channel's strip, its notes by key over the song's time like a
// small piano roll, with the play position as a line across it; the other
// cells as any item view does. The strips are drawn once for their size and
// kept.
class CStripDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the play position stands, 0 (the start) to 1 (the end).
    void SetPlayFraction(double fraction) { m_playFraction = fraction; }
    // The strips drawn so far belong to the song before.
    void Forget() { m_drawn.clear(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    const QImage& Drawn(const QModelIndex& index, QSize size, qreal scale) const;

    double m_playFraction = 0.0;
    mutable QHash<int, QImage> m_drawn;  // by channel, for the size last painted
};
