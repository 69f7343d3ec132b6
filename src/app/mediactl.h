#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/midi/ChannelRip.h"
#include "player/MediaPlayer.h"

Q_DECLARE_METATYPE(vorlane::EPlayerEvent)

// The dialog's thin wrapper around the hidden MIDI player: one call per
// operation, and the player's events as a signal.
class Cmci : public QObject {
    Q_OBJECT

  public:
    explicit Cmci(std::unique_ptr<vorlane::CMediaPlayer> player, QObject* parent = nullptr);
    ~Cmci() override;

    // Start-up properties. Commands always complete before they return and
    // the player shares nothing with other programs, so wait and shareable
    // are accepted and change nothing.
    void SetNotify(bool raiseEvents);
    void SetWait(bool commandsComplete);
    void SetShareable(bool shareable);
    void SetDeviceType(const QString& type);

    // The file's path as bytes, as the system names it.
    void SetFileName(const std::filesystem::path& name);
    // Where "Seek" goes, in milliseconds.
    void SetTo(std::int32_t ms);
    // The channels silenced in playback (bit n - 1 for channel n).
    void SetMutedChannels(vorlane::CChannelSet channels);
    // "Open", "Close", "Play", "Stop" or "Seek" (to the To position); throws
    // vorlane::CPlayerError on failure.
    void SetCommand(const QString& command);

    std::int32_t GetLength() const;
    std::int32_t GetPosition() const;

  signals:
    // A player event, emitted on the player's own thread: connect to it with
    // Qt::QueuedConnection to have it on the GUI thread. `reason` says why the
    // sound stopped (kEventAudioFailed); empty for the end of the piece.
    void ControlEvent(vorlane::EPlayerEvent event, QString reason);

  private:
    std::unique_ptr<vorlane::CMediaPlayer> m_player;
    std::int32_t m_to = 0;
};
