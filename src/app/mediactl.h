#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/midi/ChannelRip.h"
#include "player/MediaPlayer.h"

// The dialog's one door to the hidden MIDI player: one typed call per
// operation, and the player's two events as signals.
class Cmci : public QObject {
    Q_OBJECT

  public:
    // What SetCommand asks of the player.
    enum class ECommand { Open, Close, Play, Stop, Seek };

    explicit Cmci(std::unique_ptr<vorlane::CMediaPlayer> player, QObject* parent = nullptr);
    ~Cmci() override;
    Cmci(const Cmci&) = delete;
    Cmci& operator=(const Cmci&) = delete;

    // Start-up properties. Commands always complete before they return and
    // the player shares nothing with other programs, so wait and shareable
    // are accepted and change nothing.
    void SetNotify(bool raiseEvents);
    void SetWait(bool commandsComplete);
    void SetShareable(bool shareable);
    void SetDeviceType(const QString& type);

    // The file's path as bytes, as the system names it.
    void SetFileName(const std::filesystem::path& name);
    // Where ECommand::Seek goes, in milliseconds.
    void SetTo(std::int32_t ms);
    // A piece read off the dialog's thread: the next Open of `name` takes it
    // instead of reading the file, if the file is still the one of `stamp`.
    void OfferPiece(const std::filesystem::path& name, const vorlane::SWorkingCopyStamp& stamp,
                    std::shared_ptr<const vorlane::CPlayableMidi> piece);
    // The channels silenced in playback (bit n - 1 for channel n).
    void SetMutedChannels(vorlane::CChannelSet channels);
    // Throws vorlane::CPlayerError on failure.
    void SetCommand(ECommand command);

    std::int32_t GetLength() const;
    std::int32_t GetPosition() const;

    // A handler of one of the events failed: the failure goes back to the
    // player, which has no one to show it to and writes it in its log.
    void EventFailed(const QString& what) const;

  signals:
    // The player's events, emitted on its own thread: connect to them with
    // Qt::QueuedConnection to have them on the GUI thread.
    // Event 30: the sound stopped by itself, and why.
    void ControlEvent30(const QString& reason);
    // Event 38: the piece has played to its end.
    void ControlEvent38();

  private:
    std::unique_ptr<vorlane::CMediaPlayer> m_player;
    std::int32_t m_to = 0;
};
