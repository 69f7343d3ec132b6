#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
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
    // as a failed output. Longer than the ~2 s a PulseAudio sink may take to
    // wake up.
    std::chrono::milliseconds audioStallLimit{4000};
};

// The MIDI player on FluidSynth. Length and position are in milliseconds.
//
// The synthesizer and SoundFont start loading on a background thread at
// construction; only Play and RenderOffline wait for them. Open reads and
// checks the file (no SoundFont needed); the audio output starts at the first
// Play. The device type is "" (decided by the file) or "Sequencer"; anything
// else is refused.
//
// Events (from the player's own thread, only while notify is on):
// kEventPlaybackEnded when playback reaches the piece's last event by itself
// (the player then stops); kEventAudioFailed when the audio output stopped
// asking for sound for audioStallLimit while playing (a sound server that went
// away, a card unplugged): playback stops and the next Play starts a new output.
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
    // Makes the EAudioOutput::Discard output stop asking for sound, as a
    // vanished device would.
    void InterruptAudioOutput();

  private:
    std::filesystem::path FileToOpen() const;
    void StartOutputLocked();
    void HaltLocked();
    bool WatchOnce();
    std::optional<EPlayerEvent> CheckPlaybackLocked();
    bool AudioStalledLocked() const;
    void Post(EPlayerEvent event);

    CMessageCapture m_capture;  // first: FluidSynth's messages are caught from the start
    const CFluidPlayerOptions m_options;
    CSynthEngine m_engine;
    CPlaybackCore m_core;
    CAudioOutput m_output;

    mutable std::mutex m_stateMutex;  // the state below; taken before the core's own
    std::string m_fileName;
    std::optional<CPlayableMidi> m_piece;  // the open file
    std::uint64_t m_resumeTick = 0;        // where Play starts when not playing
    bool m_playing = false;
    std::chrono::steady_clock::time_point m_playStarted;

    std::atomic<bool> m_notify{false};
    std::mutex m_posterMutex;
    EventPoster m_poster;

    CPlayerWatcher m_watcher;  // last: its thread starts once all else exists
};

}  // namespace vorlane
