#include "app/ChannelChooser.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/ChannelModel.h"

void CChannelChooser::SetChannels(const vorlane::SSongChannels* channels, int chosen) {
    QStringList lines;
    for (int channel = 1; channel <= 16; ++channel) {
        lines << (channels != nullptr
                      ? QString::fromStdString(vorlane::DescribeChannel(
                            channels->summaries[static_cast<std::size_t>(channel - 1)])) +
                            MelodyMark(channels->melody, channel)
                      : QString::number(channel));
    }
    clear();
    addItems(lines);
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
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, text.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
