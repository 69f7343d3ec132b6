#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/files/WorkingCopy.h"
#include "core/midi/ChannelRip.h"
#include "core/midi/PlayableMidi.h"
#include "player/PlayerError.h"

namespace vorlane {

// The events a player raises (their numbers are the dialog's event ids).
enum EPlayerEvent : int {
    kEventAudioFailed = 30,    // playback stopped because the sound device failed
    kEventPlaybackEnded = 38,  // playback reached the end of the piece by itself
};

// The MIDI player that stands hidden behind the dialog. Every command runs on
// the caller's thread, is complete when it returns and never waits for the
// sound server, the sound card or a render in progress; events are handed to
// the poster from another thread and never from inside a command.
class CMediaPlayer {
  public:
    // Called from a player thread; it must be thread-safe. With
    // kEventAudioFailed, `reason` says why the sound stopped in words a person
    // can act on: a clause that ends with a full stop ("the sound server
    // closed the connection (...)."). Empty with kEventPlaybackEnded.
    using EventPoster = std::function<void(EPlayerEvent event, const std::string& reason)>;

    virtual ~CMediaPlayer() = default;

    virtual void SetEventPoster(EventPoster poster) = 0;

    // Start-up properties.
    virtual void SetNotify(bool raiseEvents) = 0;             // events raised only while true
    virtual void SetDeviceType(const std::string& type) = 0;  // "" = decided by the file

    // A full path, or a bare name resolved against the current folder.
    virtual void SetFileName(const std::string& name) = 0;

    // Reads the named file whole, checks it, keeps no handle. The same file
    // unchanged since it was last opened is not read again.
    virtual void Open() = 0;
    // A piece read and prepared off the dialog's thread (by Load): the next Open of `name` takes it
    // instead of reading the file, as long as the file there is still the one of `stamp`.
    virtual void OfferPiece(const std::string& name, const SWorkingCopyStamp& stamp,
                            std::shared_ptr<const CPlayableMidi> piece) = 0;
    virtual void Close() = 0;  // keeps the name; quiet when nothing is open
    // Returns at once; resumes after Stop (a note held across the stop is
    // not struck again); restarts after the end. Throws CPlayerError when
    // nothing is open.
    virtual void Play() = 0;
    virtual void Stop() = 0;  // silences at once; quiet when nothing plays

    // Moves playback to `ms` (clamped to the piece): while playing, the sound
    // of that place follows at once, each channel's program, controllers and
    // pitch bend as they stand there, the notes held across it struck again
    // (but on muted channels) and no note of the old place left hanging;
    // while stopped, the next Play starts there, alike. Quiet when nothing is
    // open.
    virtual void Seek(std::int32_t ms) = 0;
    // Silences these channels (bit n - 1 for channel n) until changed: their
    // sounding notes stop and their new notes are dropped, while their other
    // events still reach the synthesizer. Holds across Stop, Play and Open.
    virtual void SetMutedChannels(CChannelSet channels) = 0;

    // Milliseconds; position clamped to 0 .. length; 0 when nothing is open.
    virtual std::int32_t GetLength() const = 0;
    virtual std::int32_t GetPosition() const = 0;
};

// The player for the dialog: sound through the desktop, the sound device open
// only while a piece plays. Throws CPlayerError when the player cannot be made.
std::unique_ptr<CMediaPlayer> CreateDesktopPlayer();

}  // namespace vorlane
