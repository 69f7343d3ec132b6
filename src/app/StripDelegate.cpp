/*
 * Paints the strip column of a channel list as a cached image of notes with the play line drawn
 * over it. On each paint Drawn looks up the channel's image and calls DrawStrip only when there is
 * none or its pixel size differs. The line is not part of the image, so moving the position does
 * not redraw the notes.
 */
#include "app/StripDelegate.h"

#include <QPainter>
#include <algorithm>

#include "app/ChannelModel.h"
#include "core/midi/ChannelStrips.h"

namespace {

const QColor kStripBackground(8, 24, 56);
const QColor kNoteColour(0, 225, 200);  // the progress bar's
const QColor kPlayLineColour(255, 255, 0);

// The notes of `strip` in an image of `size` pixels: time left to right over
// the song, keys bottom to top over the channel's register.
QImage DrawStrip(const vorlane::SChannelStrip& strip, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kStripBackground);
    // A painter cannot work on an image without pixels, and a strip without notes needs only the
    // background.
    if (strip.IsEmpty() || size.isEmpty()) {
        return image;
    }
    QPainter painter(&image);
    const int keys = strip.highestKey - strip.lowestKey + 1;
    // Each key at least a pixel high, and at most a fifth of the strip.
    const double keyHeight = std::min(static_cast<double>(size.height()) / keys,
                                      static_cast<double>(size.height()) / 5.0);
    // Centres the keys when the height limit leaves room: 3 keys in 40 pixels get min(13.3, 8) = 8
    // each, so 24 are used and top is 8.
    const double top = (size.height() - keyHeight * keys) / 2.0;
    const double columnWidth =
        static_cast<double>(size.width()) / static_cast<double>(vorlane::kStripColumns);
    for (std::size_t column = 0; column < strip.columns.size(); ++column) {
        const auto& sounding = strip.columns[column];
        if (sounding.none()) {
            continue;
        }
        const double left = static_cast<double>(column) * columnWidth;
        for (int key = strip.lowestKey; key <= strip.highestKey; ++key) {
            if (sounding.test(static_cast<std::size_t>(key))) {
                // The highest key has offset 0 and so lies at the top, as y grows downwards.
                const double y = top + (strip.highestKey - key) * keyHeight;
                painter.fillRect(
                    QRectF(left, y, std::max(columnWidth, 1.0), std::max(keyHeight, 1.0)),
                    kNoteColour);
            }
        }
    }
    return image;
}

}  // namespace

void CStripDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (index.column() != CChannelModel::kStripColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect area = option.rect.adjusted(1, 2, -1, -2);
    const qreal scale = painter->device()->devicePixelRatioF();
    painter->drawImage(area, Drawn(index, area.size(), scale));
    // Width less one keeps the line inside the area: fraction 1 falls on its last pixel column,
    // and 0.5 of a 201 pixel width on left + 100.
    const int x = area.left() + static_cast<int>(std::lround(m_playFraction * (area.width() - 1)));
    painter->setPen(kPlayLineColour);
    painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
}

const QImage& CStripDelegate::Drawn(const QModelIndex& index, QSize size, qreal scale) const {
    // The cache is kept in device pixels, so strips stay sharp on scaled screens: 200 by 20 at a
    // scale of 1.5 is drawn as 300 by 30.
    const QSize pixels = (QSizeF(size) * scale).toSize();
    const int channel = index.data(CChannelModel::ChannelRole).toInt();
    auto found = m_drawn.find(channel);
    // Only the size is compared, not the notes, so a new song shows its strips only after
    // Forget().
    if (found == m_drawn.end() || found->size() != pixels) {
        const auto* strip =
            index.data(CChannelModel::StripRole).value<const vorlane::SChannelStrip*>();
        QImage image = strip != nullptr ? DrawStrip(*strip, pixels)
                                        : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        found = m_drawn.insert(channel, image);
    }
    // The reference points into m_drawn and holds only until the next insertion or Forget(); paint
    // uses it at once.
    return *found;
}
