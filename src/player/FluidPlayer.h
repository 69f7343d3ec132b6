#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/midi/PlayableMidi.h"
#include "player/AudioDevice.h"
#include "player/MediaPlayer.h"
#include "player/PieceShelf.h"
#include "player/PlayerWatcher.h"

namespace vorlane {

class CPlaybackCore;
class CSynthLoad;

struct CFluidPlayerOptions {
    // Where the sound goes: a device of its own for each Play.
    PlayOnDevice audioDevice = PlayThroughDesktop;
    // Empty: the desktop's General MIDI SoundFont, found without any setting.
    std::filesystem::path soundFont;
    // The most voices sounding at once; 0: FluidSynth's own default. Fewer
    // voices cost less to render when only the events matter.
    int polyphony = 0;
    // A device that holds on to its thread this long while playing counts as
    // failed (a sound server stopped). Longer than the ~2 s a PulseAudio sink
    // may hold a new stream's first block; a long render is no stall.
    std::chrono::milliseconds audioStallLimit{4000};
    // How long the player's end gives the devices still closing: a block when
    // their sound server answers. The tests' devices that play only when the
    // test asks never close on their own.
    std::chrono::milliseconds closingGrace{300};
};

// The MIDI player on FluidSynth. Length and position are in milliseconds; the
// position is that of the sound being heard, behind what has been rendered by
// what the device still holds, and Play after Stop goes on from there.
//
// The synthesizer and SoundFont start loading on a background thread at
// construction; only Play waits for them. Open reads and checks the file (no
// SoundFont needed), or takes the piece offered or kept for it. The sound
// device is open only while a piece plays: each Play has a device and a thread
// of its own, which Stop, Close, Open, the end of the piece (which lets the
// device play what it holds) and a failure end without waiting for the sound
// server or for a render. The device type is "" (decided by the file) or
// "Sequencer"; anything else is refused.
//
// Events (from the player's own thread, only while notify is on):
// kEventPlaybackEnded when playback reaches the piece's last event by itself
// (the player then stops); kEventAudioFailed, with the reason, when the device
// could not be opened, failed (a sound server gone) or held on to its thread
// for audioStallLimit (a sound server stopped), or the piece could not be
// started: playback stops, the reason also goes to the standard error output,
// and the next Play opens a new device.
class CFluidPlayer final : public CMediaPlayer {
  public:
    // Throws CPlayerError when FluidSynth cannot be set up at all.
    explicit CFluidPlayer(CFluidPlayerOptions options = {});
    ~CFluidPlayer() override;
    CFluidPlayer(const CFluidPlayer&) = delete;
    CFluidPlayer& operator=(const CFluidPlayer&) = delete;

    void SetEventPoster(EventPoster poster) override;
    void SetNotify(bool raiseEvents) override;
    void SetDeviceType(const std::string& type) override;
    void SetFileName(const std::string& name) override;

    void Open() override;
    void OfferPiece(const std::string& name, const SWorkingCopyStamp& stamp,
                    std::shared_ptr<const CPlayableMidi> piece) override;
    void Close() override;
    void Play() override;
    void Stop() override;
    void Seek(std::int32_t ms) override;
    void SetMutedChannels(CChannelSet channels) override;

    std::int32_t GetLength() const override;
    std::int32_t GetPosition() const override;

  private:
    void TearDown();
    std::filesystem::path FileToOpen() const;
    void StartPlayLocked();
    void EndPlayLocked();
    std::optional<CPlayerWatcher::Clock::time_point> WatchOnce();
    std::optional<EPlayerEvent> CheckPlayLocked(std::string& reason);
    void Post(EPlayerEvent event, const std::string& reason);

    const CFluidPlayerOptions m_options;
    std::shared_ptr<CSynthLoad> m_synth;
    std::shared_ptr<CPlaybackCore> m_core;  // shared with the devices that render it
    CPieceShelf m_pieces;

    mutable std::mutex m_stateMutex;  // the state below; never held while waiting
    std::string m_fileName;
    std::shared_ptr<const CPlayableMidi> m_piece;  // the open file
    std::uint64_t m_play = 0;                      // the number of the last Play
    bool m_playing = false;
    std::uint64_t m_resumeTick = 0;  // where Play starts when not playing
    bool m_resumeJumped = false;     // a jump, not a Stop, put it there
    std::uint64_t m_playedFrom = 0;  // where the playing started (or jumped to)

    std::atomic<bool> m_notify{false};
    std::mutex m_posterMutex;
    EventPoster m_poster;

    CPlayerWatcher m_watcher;  // last: its thread starts once all else exists
};

}  // namespace vorlane
