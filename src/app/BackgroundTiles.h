#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QPainter;
class QPixmap;

// Where the background tile is drawn to cover `area`: a grid of tile-sized
// steps from the area's top-left corner, rows outer and columns inner; the last
// row and column run past the edges and are clipped when painted.
QList<QPoint> TilePositions(const QRect& area, int tileWidth, int tileHeight);

// Covers `area` with `tile` on that grid.
void PaintTiles(QPainter& painter, const QRect& area, const QPixmap& tile);
