#include "app/ChannelPanel.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>

#include "app/ChannelChooser.h"

CChannelPanel::CChannelPanel(QLabel* label, CChannelChooser* chooser, QCheckBox* mute,
                             QWidget* ripMelody)
    : QObject(ripMelody), m_label(label), m_chooser(chooser), m_mute(mute), m_ripMelody(ripMelody) {
    connect(m_chooser, &QComboBox::activated, this, &CChannelPanel::OnActivated);
    connect(m_mute, &QCheckBox::clicked, this, &CChannelPanel::SayMuted);
    m_ripMelody->installEventFilter(this);
}

void CChannelPanel::Show(const std::optional<vorlane::CChannelSummaries>& channels) {
    m_channels = channels;
    m_chooser->SetChannels(m_channels, m_chosen);
}

void CChannelPanel::Choose(int channel) {
    m_chosen = channel;
    m_chooser->setCurrentIndex(channel - 1);
}

void CChannelPanel::OnActivated(int index) {
    m_chosen = index + 1;
    emit ChannelChosen(m_chosen);
    SayMuted();  // the silence moves with the choice
}

void CChannelPanel::SayMuted() {
    vorlane::CChannelSet muted;
    muted.set(static_cast<std::size_t>(m_chosen - 1), m_mute->isChecked());
    emit MutedChanged(muted);
}

bool CChannelPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ripMelody && event->type() == QEvent::EnabledChange) {
        const bool enabled = m_ripMelody->isEnabled();
        m_label->setEnabled(enabled);
        m_chooser->setEnabled(enabled);
        m_mute->setEnabled(enabled);
    }
    return QObject::eventFilter(watched, event);
}
