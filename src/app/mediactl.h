#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "player/MediaPlayer.h"

// The dialog's thin wrapper around the hidden MIDI player: one call per
// operation, and the player's events delivered on the GUI thread as queued
// calls through ControlEvent.
class Cmci : public QObject {
    Q_OBJECT

  public:
    explicit Cmci(std::unique_ptr<vorlane::CMediaPlayer> player, QObject* parent = nullptr);
    ~Cmci() override;

    // Start-up properties.
    void SetNotify(bool raiseEvents);
    void SetWait(bool commandsComplete);
    void SetShareable(bool shareable);
    void SetDeviceType(const QString& type);

    void SetFileName(const QString& name);
    // "Open", "Close", "Play" or "Stop"; throws vorlane::CPlayerError on failure.
    void SetCommand(const QString& command);

    std::int32_t GetLength() const;
    std::int32_t GetPosition() const;

  signals:
    // A player event (vorlane::EPlayerEvent), always on the GUI thread.
    void ControlEvent(int eventId);

  private:
    std::unique_ptr<vorlane::CMediaPlayer> m_player;
};
