/*
 * Fills a combo box with one line per channel and paints the closed box so that a line's ending
 * survives shortening. SetChannels stores the mark's length as each item's data, and paintEvent
 * hands that length to ElidedKeepingEnd.
 */
#include "app/ChannelChooser.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/ChannelModel.h"

void CChannelChooser::SetChannels(const vorlane::SSongChannels* channels, int chosen) {
    // Refilling moves the current index by itself, so currentIndexChanged can fire before `chosen`
    // is set below.
    clear();
    for (int channel = 1; channel <= 16; ++channel) {
        if (channels == nullptr) {
            addItem(QString::number(channel));
            continue;
        }
        const QString mark = MelodyMark(channels->melody, channel);
        addItem(QString::fromStdString(vorlane::DescribeChannel(
                    channels->summaries[static_cast<std::size_t>(channel - 1)])) +
                    mark,
                mark.size());
    }
    setCurrentIndex(chosen - 1);
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth());
}

void CChannelChooser::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect text =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Lines of bare numbers carry no data, which reads as 0 here and gives plain shortening at the
    // right.
    option.currentText = ElidedKeepingEnd(option.currentText, currentData().value<qsizetype>(),
                                          fontMetrics(), text.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QString ElidedKeepingEnd(const QString& line, qsizetype kept, const QFontMetrics& metrics,
                         int width) {
    if (metrics.horizontalAdvance(line) <= width || kept <= 0 || kept >= line.size()) {
        return metrics.elidedText(line, Qt::ElideRight, width);
    }
    // With " · melody", `kept` is 9: a 30-character line has its first 21 shortened into the width
    // the mark leaves.
    const QString end = line.right(kept);
    return metrics.elidedText(line.left(line.size() - kept), Qt::ElideRight,
                              width - metrics.horizontalAdvance(end)) +
           end;
}
