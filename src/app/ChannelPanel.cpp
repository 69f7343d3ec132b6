/*
 * Keeps one chosen channel in step across the chooser, the Mute box beside it and the view's
 * current row. A pick in the chooser or the view goes through OnChosen to Choose, which updates
 * the other controls. Mute clicks go to the model, whose SilenceChanged then refreshes the box and
 * passes the silenced set on. The panel also resizes the dialog around the view.
 */
#include "app/ChannelPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include "app/SeekBar.h"

#include "app/ChannelChooser.h"
#include "app/ChannelModel.h"
#include "app/ChannelSetting.h"
#include "app/ChannelView.h"

CChannelPanel::CChannelPanel(QDialog* dialog, const SChannelControls& controls)
    : QObject(dialog),
      m_dialog(dialog),
      m_controls(controls),
      m_model(new CChannelModel(this)),
      m_closedSize(dialog->size()) {
    m_controls.view->SetChannelModel(m_model);
    // The chooser's rows count from 0 and channels from 1, so row 8 is channel 9. QComboBox emits
    // activated for the person's picks alone, so setCurrentIndex in Choose does not come back
    // here.
    connect(m_controls.chooser, &QComboBox::activated, this,
            [this](int index) { OnChosen(index + 1); });
    connect(m_controls.view, &CChannelView::ChannelChosen, this, &CChannelPanel::OnChosen);
    connect(m_controls.view, &CChannelView::SeekRequested, this, &CChannelPanel::SeekRequested);
    // clicked, unlike toggled, stays silent on setChecked, so refreshing the box never writes back
    // to the model.
    connect(m_controls.mute, &QCheckBox::clicked, this,
            [this](bool checked) { m_model->SetMuted(m_chosen, checked); });
    connect(m_model, &CChannelModel::SilenceChanged, this, [this] {
        m_controls.mute->setChecked(m_model->IsMuted(m_chosen));
        emit MutedChanged(m_model->Silenced());
    });
    connect(m_controls.toggle, &QAbstractButton::toggled, this, &CChannelPanel::OpenView);
    m_controls.ripMelody->installEventFilter(this);
    m_dialog->installEventFilter(this);
    m_controls.toggle->setCheckable(true);
    m_controls.toggle->setChecked(RememberedChannelsOpen());
    // Setting an unchecked button to unchecked emits no toggled, so the closed state needs this
    // direct call to fix the dialog's size.
    OpenView(m_controls.toggle->isChecked());
}

void CChannelPanel::Show(std::shared_ptr<const vorlane::SSongChannels> channels) {
    // The raw pointer must be taken before the next line moves `channels` away.
    m_controls.chooser->SetChannels(channels.get(), m_chosen);
    m_model->SetSong(std::move(channels));
    m_controls.view->ShowChosen(m_chosen);
}

// Emits no ChannelChosen itself, so a caller can set the channel without hearing its own choice
// back; OnChosen adds the signal.
void CChannelPanel::Choose(int channel) {
    m_chosen = channel;
    m_controls.chooser->setCurrentIndex(channel - 1);
    m_controls.mute->setChecked(m_model->IsMuted(channel));
    m_controls.view->ShowChosen(channel);
}

void CChannelPanel::Follow(const CSeekBar* bar) {
    const auto show = [this, bar] { m_controls.view->ShowPosition(bar->value(), bar->Length()); };
    connect(bar, &QProgressBar::valueChanged, this, show);
    connect(bar, &CSeekBar::LengthChanged, this, show);
}

void CChannelPanel::OnChosen(int channel) {
    if (channel == m_chosen) {
        return;
    }
    Choose(channel);
    emit ChannelChosen(channel);
}

// Open, the dialog grows below its other controls to hold the view; closed,
// it is as it was. Either way its size is fixed.
void CChannelPanel::OpenView(bool open) {
    m_controls.view->setVisible(open);
    // bottom() is the last row inside the view, hence the 1. A view at left 10, top 200 and 150
    // high has its bottom at 349, so the dialog becomes 349 + 1 + 10 = 360 high.
    const QRect view = m_controls.view->geometry();
    const int margin = view.left();
    m_dialog->setFixedSize(open ? QSize(m_closedSize.width(), view.bottom() + 1 + margin)
                                : m_closedSize);
    if (open) {
        m_controls.view->setFocus(Qt::OtherFocusReason);  // keys move about in it at once
    }
    RememberChannelsOpen(open);
}

bool CChannelPanel::eventFilter(QObject* watched, QEvent* event) {
    // A window that opens with the view open has the keys in the view.
    if (watched == m_dialog && event->type() == QEvent::Show && m_controls.toggle->isChecked()) {
        m_controls.view->setFocus(Qt::OtherFocusReason);
    }
    // The event arrives after the button's state has changed, so isEnabled() already gives the new
    // one.
    if (watched == m_controls.ripMelody && event->type() == QEvent::EnabledChange) {
        const bool enabled = m_controls.ripMelody->isEnabled();
        m_controls.label->setEnabled(enabled);
        m_controls.chooser->setEnabled(enabled);
        m_controls.mute->setEnabled(enabled);
    }
    return QObject::eventFilter(watched, event);
}
