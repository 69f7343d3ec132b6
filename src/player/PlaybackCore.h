#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "core/midi/HeldNotes.h"
#include "core/midi/PlayableMidi.h"
#include "player/SynthEngine.h"
#include "synth/FluidHandles.h"

namespace vorlane {

// What becomes of the notes held across the place a piece starts playing from.
enum class EHeldNotes {
    Leave,   // silent until their next note: Play goes on where Stop left it
    Strike,  // struck again at once: a jump lands with the sound of its new place
};

// What a block of rendering brought about.
struct SRenderedBlock {
    bool ended = false;   // the piece reached its end: TakeEnd() tells it once
    bool jumped = false;  // the sound changed at once (a jump, a channel muted): what a
                          // device still holds of the sound before is to be dropped
    std::string failure;  // why the piece could not be started; empty when it could
};

// The synthesizer, FluidSynth's player of the piece being played, and the
// rendering of their sound.
//
// Commands never wait for a render: they leave requests that the rendering
// thread carries out before its next block, between two blocks, where
// FluidSynth lets a player be made and deleted. A request also cuts a render
// in progress short: FluidSynth's player hands each event to OnPlayerEvent,
// which then passes it over, so a burst of millions of events at one tick ends
// within milliseconds and holds up no one. The core lives as long as anything
// renders it: the player and each audio session hold a share.
class CPlaybackCore {
  public:
    // Starts loading the synthesizer and its SoundFont on a thread of their own.
    // `soundFont` empty: the desktop's. `polyphony` 0: FluidSynth's default.
    // Throws CPlayerError when FluidSynth cannot even make its settings.
    CPlaybackCore(std::filesystem::path soundFont, int polyphony);
    ~CPlaybackCore();
    CPlaybackCore(const CPlaybackCore&) = delete;
    CPlaybackCore& operator=(const CPlaybackCore&) = delete;

    double SampleRate() const { return m_engine.SampleRate(); }
    // Waits for the synthesizer and its SoundFont. Throws CPlayerError, again
    // on every call, when they could not be loaded.
    void WaitUntilReady();

    // Plays `piece` from `fromTick` on a synthesizer in its initial state, each
    // channel's program, controllers and pitch bend as they stand at that tick;
    // what played before stops. The end is reached at the piece's last event.
    // With EHeldNotes::Strike the notes held at that tick are struck in the
    // first block, after the programs and controllers, except on muted
    // channels; their own note-offs end them later.
    void Start(std::shared_ptr<const CPlayableMidi> piece, std::uint64_t fromTick,
               EHeldNotes held = EHeldNotes::Leave);
    // Stops playing and silences every voice. Returns the tick reached.
    std::uint64_t Halt();
    // The channels' new notes are passed over and their sounding notes cut
    // (sustain pedal or not); all else of theirs still reaches the synthesizer.
    void SetMuted(CChannelSet channels);
    // Carries out a Halt now, when nothing renders any more: the player is
    // deleted on the calling thread. A Start is left for the next render.
    void Settle();

    // The tick reached by the last rendered block, or where a Start starts.
    std::uint64_t CurrentTick() const { return m_currentTick; }
    // True once after a block reached the end of the piece; FluidSynth's player
    // is then stopped, and the voices ring out.
    bool TakeEnd();

    // Renders the next frames, left and right interleaved. On a device's thread.
    SRenderedBlock Render(std::span<float> interleaved);

  private:
    struct SStart {
        std::shared_ptr<const CPlayableMidi> piece;
        std::uint64_t tick = 0;
        EHeldNotes held = EHeldNotes::Leave;
    };
    struct SRequests {
        std::optional<SStart> start;
        bool halt = false;
    };

    SRenderedBlock CarryOutRequestsLocked();
    void StopPlayerLocked();
    std::string StartPlayerLocked(const SStart& start);
    bool ApplyMutedLocked();
    void StrikeHeldNotesLocked();
    bool FollowTickLocked();
    static int OnPlayerEvent(void* core, fluid_midi_event_t* event);
    static int OnPlayerTick(void* core, int tick);

    CSynthEngine m_engine;  // first: it outlives the player below
    std::atomic<fluid_synth_t*> m_synth{nullptr};
    std::atomic<bool> m_cutShort{false};  // a request waits: the burst under way is passed over
    std::atomic<unsigned long> m_muted{0};

    std::mutex m_renderMutex;  // a block, and the player and fields below, on one thread at a time
    CPlayerPtr m_player;
    std::uint64_t m_startTick = 0;
    std::uint64_t m_totalTicks = 0;
    bool m_watchingForEnd = false;
    CChannelSet m_appliedMuted;          // the channels whose notes have been cut
    bool m_mutedWhileRendering = false;  // a mute came in the middle of a block
    std::vector<SHeldNote> m_toStrike;   // once FluidSynth's player has sent what comes before
    CMidiEventPtr m_strike;              // what carries each of them to the synthesizer

    std::mutex m_requestMutex;  // the requests and the tick reached; never held for long
    SRequests m_requests;
    std::atomic<std::uint64_t> m_currentTick{0};
    bool m_endReached = false;
};

}  // namespace vorlane
