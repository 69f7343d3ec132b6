#pragma once

#include <QObject>
#include <optional>

#include "core/midi/ChannelRip.h"
#include "core/midi/ChannelSummary.h"

class CChannelChooser;
class QCheckBox;
class QLabel;

// The controls that choose and silence channels: the chooser of the channel
// that Rip Melody silences, with its label, and Mute beside it, which silences
// the chosen channel in playback. They act on what Rip Melody would rip, so
// they are enabled exactly when it is.
class CChannelPanel : public QObject {
    Q_OBJECT

  public:
    // The controls are the dialog's; `ripMelody` is the button they follow.
    CChannelPanel(QLabel* label, CChannelChooser* chooser, QCheckBox* mute, QWidget* ripMelody);

    // Lists what each channel plays (the numbers alone when there is no
    // song), keeping the chosen channel.
    void Show(const std::optional<vorlane::CChannelSummaries>& channels);
    // Channels 1 to 16, as musicians number them.
    int Chosen() const { return m_chosen; }
    void Choose(int channel);

  signals:
    // The person chose another channel.
    void ChannelChosen(int channel);
    // The channels to silence in playback: after each choice and each tick.
    void MutedChanged(vorlane::CChannelSet muted);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnActivated(int index);
    void SayMuted();

    QLabel* m_label;
    CChannelChooser* m_chooser;
    QCheckBox* m_mute;
    QWidget* m_ripMelody;
    std::optional<vorlane::CChannelSummaries> m_channels;
    int m_chosen = vorlane::kMelodyChannel;
};
