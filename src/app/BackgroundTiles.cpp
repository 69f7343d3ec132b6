/*
 * Computes a grid of tile origins and paints one pixmap at each, clipped to the area.
 */
#include "app/BackgroundTiles.h"

#include <QPainter>
#include <QPixmap>

QList<QPoint> TilePositions(const QRect& area, int tileWidth, int tileHeight) {
    QList<QPoint> positions;
    // A step of zero would keep the loops below from ending; a null pixmap, whose size is 0 by 0,
    // so paints nothing.
    if (tileWidth <= 0 || tileHeight <= 0) {
        return positions;
    }
    for (int y = area.top(); y <= area.bottom(); y += tileHeight) {
        for (int x = area.left(); x <= area.right(); x += tileWidth) {
            positions.append(QPoint(x, y));
        }
    }
    return positions;
}

void PaintTiles(QPainter& painter, const QRect& area, const QPixmap& tile) {
    painter.save();
    painter.setClipRect(area);
    for (const QPoint& at : TilePositions(area, tile.width(), tile.height())) {
        painter.drawPixmap(at, tile);
    }
    painter.restore();
}
