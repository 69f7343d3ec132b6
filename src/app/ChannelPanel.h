#pragma once

#include <QObject>
#include <QSize>
#include <cstdint>
#include <memory>

#include "core/midi/ChannelRip.h"
#include "core/song/SongChannels.h"

class CChannelChooser;
class CChannelModel;
class CChannelView;
class QAbstractButton;
class QCheckBox;
class QDialog;
class QLabel;
class CSeekBar;

// The dialog's controls that choose and silence channels.
struct SChannelControls {
    QLabel* label = nullptr;             // "Channel :", the chooser's
    CChannelChooser* chooser = nullptr;  // the channel Rip Melody silences
    QCheckBox* mute = nullptr;           // the chosen channel's Mute
    QAbstractButton* toggle = nullptr;   // opens and closes the view
    CChannelView* view = nullptr;        // every channel at once, below the rest
    QWidget* ripMelody = nullptr;        // the chooser and Mute follow its state
};

// The chooser of the channel that Rip Melody silences, Mute beside it, and
// the view of every channel with a Mute and a Solo each. The chooser and the
// view's current row are one choice; Mute beside the chooser is the chosen
// channel's Mute in the view. The chooser and Mute act on what Rip Melody
// would rip, so they are enabled exactly when it is. The view opens below the
// dialog's other controls, which grows to hold it, and is remembered open or
// closed for the next start.
class CChannelPanel : public QObject {
    Q_OBJECT

  public:
    CChannelPanel(QDialog* dialog, const SChannelControls& controls);

    // A new song's channels (none: the channels' numbers alone), keeping the
    // chosen channel, the mutes and the solos.
    void Show(std::shared_ptr<const vorlane::SSongChannels> channels);
    // Channels 1 to 16, as musicians number them.
    int Chosen() const { return m_chosen; }
    void Choose(int channel);
    // The view's play line follows what `bar` shows (milliseconds).
    void Follow(const CSeekBar* bar);

  signals:
    // The person chose another channel, in the chooser or in the view.
    void ChannelChosen(int channel);
    // What playback is to leave out now: after every Mute and Solo.
    void MutedChanged(vorlane::CChannelSet silenced);
    // A click on a strip asked for playback to move there.
    void SeekRequested(int positionMs);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnChosen(int channel);
    void OpenView(bool open);

    QDialog* m_dialog;
    SChannelControls m_controls;
    CChannelModel* m_model;
    QSize m_closedSize;
    int m_chosen = vorlane::kMelodyChannel;
};
