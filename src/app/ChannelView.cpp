/*
 * Shows the channel table and turns input on it into signals or model changes. ShowPosition scales
 * milliseconds to a fraction for the delegate to draw, and a press on a strip does the reverse
 * with the length kept from that call. Changes of the current row are reported as choices unless
 * ShowChosen is making them.
 */
#include "app/ChannelView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "app/ChannelModel.h"
#include "app/StripDelegate.h"

namespace {

// The view's own colours, readable on the window's blue tiles.
constexpr char kStyle[] =
    "QTableView { background: #0b1e3c; color: #e8eefc; gridline-color: #23406e;"
    " selection-background-color: #2a4f8a; selection-color: #ffffff; }"
    "QTableView::indicator { width: 11px; height: 11px; border: 1px solid #9db8e8;"
    " background: #0b1e3c; }"
    "QTableView::indicator:checked { background: #ffff00; border-color: #ffff00; }"
    "QHeaderView::section { background: #142d57; color: #ffff00; border: none;"
    " padding: 1px 4px; }"
    "QScrollBar:vertical { background: #0b1e3c; width: 12px; }"
    "QScrollBar::handle:vertical { background: #2a4f8a; min-height: 20px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }";

}  // namespace

CChannelView::CChannelView(QWidget* parent)
    : QTableView(parent), m_delegate(new CStripDelegate(this)) {
    // setItemDelegate takes no ownership; the delegate is freed as this view's child.
    setItemDelegate(m_delegate);
    setStyleSheet(QString::fromLatin1(kStyle));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    setAccessibleName(tr("Channels of the song"));
}

void CChannelView::SetChannelModel(CChannelModel* model) {
    m_model = model;
    setModel(model);
    // Connected after setModel, so the table's own reset handling runs first and the row heights
    // are measured on the new rows.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_delegate->Forget();
        resizeRowsToContents();
    });
    // The header has sections to set modes on only once the model is in place.
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(CChannelModel::kChannelColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(CChannelModel::kStripColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(CChannelModel::kMuteColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(CChannelModel::kSoloColumn, QHeaderView::ResizeToContents);
}

void CChannelView::ShowPosition(std::int32_t positionMs, std::int32_t lengthMs) {
    m_lengthMs = lengthMs;
    // The cast keeps the division from truncating: 30000 of 120000 ms gives 0.25, not 0. A
    // position past the end stays at 1, and an empty length gives 0.
    m_delegate->SetPlayFraction(
        lengthMs > 0 ? std::clamp(static_cast<double>(positionMs) / lengthMs, 0.0, 1.0) : 0.0);
    const int left = columnViewportPosition(CChannelModel::kStripColumn);
    viewport()->update(left, 0, columnWidth(CChannelModel::kStripColumn), viewport()->height());
}

void CChannelView::ShowChosen(int channel) {
    // setCurrentIndex calls currentChanged before it returns, so the flag must span the whole
    // update or a choice made in code would be announced as the person's.
    m_showingChosen = true;
    const int row = m_model != nullptr ? m_model->RowOf(channel) : -1;
    if (row >= 0) {
        // Keeps the current column, so someone moving along the Mute cells stays in that column
        // when the row changes.
        setCurrentIndex(m_model->index(row, currentIndex().isValid()
                                                ? currentIndex().column()
                                                : CChannelModel::kChannelColumn));
        scrollTo(currentIndex());
    } else {
        clearSelection();
        setCurrentIndex({});
    }
    m_showingChosen = false;
}

void CChannelView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moving between cells of one row changes the index but not the channel, so it is not
    // reported.
    if (!m_showingChosen && current.isValid() && current.row() != previous.row()) {
        emit ChannelChosen(m_model->ChannelAt(current.row()));
    }
}

// A press on a strip jumps to the place under the pointer, as on the bar.
void CChannelView::mousePressEvent(QMouseEvent* event) {
    // The base class first makes the pressed row current, so ChannelChosen can go out before
    // SeekRequested.
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // A press outside the cells gives an invalid index, whose column is -1, and ends here too.
    if (event->button() != Qt::LeftButton || index.column() != CChannelModel::kStripColumn ||
        m_lengthMs <= 0) {
        return;
    }
    // Dividing by the width less one lets the last pixel reach 1. A cell at x 100, 202 wide,
    // leaves an area from 101 to 300: x 200.5 gives 99.5 / 199 = 0.5, or 60000 ms of 120000. The
    // lower bound of 1 prevents division by zero in a very narrow column.
    const QRect area = visualRect(index).adjusted(1, 0, -1, 0);
    const double fraction =
        std::clamp((event->position().x() - area.left()) / std::max(area.width() - 1, 1), 0.0, 1.0);
    emit SeekRequested(static_cast<std::int32_t>(std::lround(fraction * m_lengthMs)));
}

void CChannelView::keyPressEvent(QKeyEvent* event) {
    // With Ctrl, Shift or Alt held, the key goes to the table as usual.
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_M) {
        Toggle(CChannelModel::kMuteColumn);
    } else if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_S) {
        Toggle(CChannelModel::kSoloColumn);
    } else {
        QTableView::keyPressEvent(event);
    }
}

// With no current row the sibling is invalid and nothing happens. The new state is written through
// the model, as the opposite of the one it reports.
void CChannelView::Toggle(int column) {
    const QModelIndex cell = currentIndex().siblingAtColumn(column);
    if (cell.isValid()) {
        const bool checked = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model()->setData(cell, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
}
