#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/midi/PlayableMidi.h"
#include "player/AudioOutput.h"
#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"
#include "player/PlaybackCore.h"
#include "player/PlayerWatcher.h"
#include "player/SynthEngine.h"

namespace vorlane {

struct CFluidPlayerOptions {
    EAudioOutput audio = EAudioOutput::Desktop;
    // Empty: the desktop's General MIDI SoundFont, found without any setting.
    std::filesystem::path soundFont;
    // The most voices sounding at once; 0: FluidSynth's own default. Fewer
    // voices cost less to render when only the events matter.
    int polyphony = 0;
    // Playing with no block asked for by the audio output for this long counts
    // as a failed output (a sound server stopped). Longer than the ~2 s a
    // PulseAudio sink may hold a new stream's first block.
    std::chrono::milliseconds audioStallLimit{4000};
};

// The MIDI player on FluidSynth. Length and position are in milliseconds; the
// position is that of the sound being heard, behind what has been rendered by
// what the sound server holds, and Play after Stop goes on from there.
//
// The synthesizer and SoundFont start loading on a background thread at
// construction; only Play and RenderOffline wait for them. Open reads and
// checks the file (no SoundFont needed). The audio output is open only while a
// piece plays: Play opens it and Stop, Close, Open, the end of the piece (which
// lets the server play what it holds) and a failure close it, all without
// waiting for the sound server. The device type
// is "" (decided by the file) or "Sequencer"; anything else is refused.
//
// Events (from the player's own thread, only while notify is on):
// kEventPlaybackEnded when playback reaches the piece's last event by itself
// (the player then stops); kEventAudioFailed when the audio output could not
// be opened, ended by itself (a sound server gone) or asked for no sound for
// audioStallLimit (a sound server stopped): playback stops, the reason goes to
// the standard error output, and the next Play opens a new output.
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
    void Close() override;
    void Play() override;
    void Stop() override;

    std::int32_t GetLength() const override;
    std::int32_t GetPosition() const override;

    // Renders `frames` frames of the synthesizer's sound into memory, left and
    // right interleaved, moving playback on exactly as an audio device would
    // (the end of the piece included). Meant for EAudioOutput::None; waits for
    // the SoundFont and throws CPlayerError like Play.
    std::vector<float> RenderOffline(std::size_t frames);
    double SampleRate() const { return m_engine.SampleRate(); }
    // Sees every MIDI event the player sends to the synthesizer, on the
    // rendering thread. Empty: none.
    void SetMidiEventObserver(MidiEventObserver observer);
    // Returns once the player's thread has dealt with everything that happened
    // before the call: an end reached in RenderOffline has then been posted.
    void SettleEvents();
    // Makes the EAudioOutput::Discard output vanish, as a device can.
    void InterruptAudioOutput();
    // Why the audio output last failed; empty when it never has.
    std::string LastAudioFailure() const;

  private:
    std::filesystem::path FileToOpen() const;
    // Where the sound stands that is being heard now: the rendered sound is
    // ahead of it by what the sound server holds.
    double HeardMsLocked() const;
    void HaltLocked();
    std::optional<CPlayerWatcher::Clock::time_point> WatchOnce();
    std::optional<EPlayerEvent> CheckPlaybackLocked();
    void Post(EPlayerEvent event);

    CMessageCapture m_capture;  // first: FluidSynth's messages are caught from the start
    const CFluidPlayerOptions m_options;
    CSynthEngine m_engine;
    CPlaybackCore m_core;

    mutable std::mutex m_stateMutex;  // the state below; taken before the core's own
    CAudioOutput m_output;
    std::string m_fileName;
    std::optional<CPlayableMidi> m_piece;  // the open file
    std::uint64_t m_resumeTick = 0;        // where Play starts when not playing
    std::uint64_t m_playedFrom = 0;        // where the playing started
    bool m_playing = false;
    std::string m_audioFailure;

    std::atomic<bool> m_notify{false};
    std::mutex m_posterMutex;
    EventPoster m_poster;

    CPlayerWatcher m_watcher;  // last: its thread starts once all else exists
};

}  // namespace vorlane
