#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "core/midi/ChannelRip.h"
#include "core/midi/PlayableMidi.h"
#include "player/AudioDevice.h"
#include "player/SynthLoad.h"
#include "synth/PieceSequencer.h"

namespace vorlane {

// The synthesizer and the piece being played, rendered block by block for the
// Play that owns the sound: each Play has a number, greater than the last
// one's, and everything asked of the core names the Play it is for. A device
// rendering for a Play that is over gets silence and is told to close, so it
// can never carry out what a newer Play asked for; the core is rendered for one
// Play at a time.
//
// Commands never wait for a render: they leave what they ask for, which the
// next block carries out before it renders, and which cuts short the block
// under way: the sequencer asks before each event whether to go on, so a burst
// of millions of events at one tick ends within milliseconds. The core lives
// as long as anything renders it: the player and each Play's device hold a
// share.
class CPlaybackCore : public std::enable_shared_from_this<CPlaybackCore> {
  public:
    using Clock = std::chrono::steady_clock;

    // Where the Play asked about stands.
    struct SPlayState {
        bool ended = false;                  // the piece has reached its last event
        std::optional<std::string> failure;  // why the Play cannot go on
        std::uint64_t tick = 0;              // reached by the last block rendered
        double queuedSeconds = 0;            // what its device holds
        // Since when the device has held on to its thread (opening it counts);
        // none while it renders.
        std::optional<Clock::time_point> deviceSince;
    };

    // `changed` is called, from a device's thread, when a Play ends or fails;
    // it must return at once.
    CPlaybackCore(std::shared_ptr<CSynthLoad> synth, std::function<void()> changed);
    ~CPlaybackCore();
    CPlaybackCore(const CPlaybackCore&) = delete;
    CPlaybackCore& operator=(const CPlaybackCore&) = delete;

    // Play `play` plays `piece` from `tick` on a synthesizer in its initial
    // state, each channel's program, controllers and pitch bend as they stand
    // there: with EHeldNotes::Strike the notes held there are struck too, but on
    // muted channels. Any older Play is over. The synthesizer has loaded.
    void Begin(std::uint64_t play, std::shared_ptr<const CPlayableMidi> piece, std::uint64_t tick,
               EHeldNotes held);
    // Play `play` goes on from `tick`, as Begin has it with the notes struck.
    void JumpTo(std::uint64_t play, std::uint64_t tick);
    // Play `play` is over, unless it has ended by itself: its device drops
    // what it holds and closes. Returns where it stood.
    SPlayState End(std::uint64_t play);
    SPlayState State(std::uint64_t play) const;
    // The channels' new notes are passed over and their sounding notes cut
    // (sustain pedal or not); all else of theirs still reaches the synthesizer.
    void SetMuted(CChannelSet channels);

    // What Play `play`'s device plays. The core counts the sources that live.
    std::shared_ptr<CAudioSource> SourceFor(std::uint64_t play);
    // Waits up to `limit` for every source to go; true once none lives.
    bool WaitForNoSource(std::chrono::milliseconds limit);
    // `changed` is called no more, once a call under way has returned.
    void Detach();

  private:
    class CSource;
    struct SRequest {
        std::shared_ptr<const CPlayableMidi> piece;  // none: a jump in the piece playing
        std::uint64_t tick = 0;
        EHeldNotes held = EHeldNotes::Strike;
    };

    EAfterBlock Render(std::uint64_t play, std::span<float> interleaved, double queuedSeconds);
    void Fail(std::uint64_t play, const std::string& reason);
    void LetGoOf(std::uint64_t play);
    std::optional<SRequest> TakeRequest(std::uint64_t play, double queuedSeconds, bool& over);
    bool CarryOut(std::uint64_t play, const SRequest& request);
    bool RenderBlock(std::span<float> interleaved);
    bool StepSequencer();
    bool ApplyMuted();
    void Rendered(std::uint64_t play, bool ended);
    void Changed();

    const std::shared_ptr<CSynthLoad> m_synthLoad;
    fluid_synth_t* m_synth = nullptr;     // once loaded
    std::atomic<bool> m_cutShort{false};  // a request waits: the burst under way is passed over
    std::atomic<unsigned long> m_muted{0};

    // The rendering: one block at a time, and the fields below on its thread.
    std::mutex m_renderMutex;
    std::shared_ptr<const CPlayableMidi> m_piece;
    std::unique_ptr<CPieceSequencer> m_sequencer;
    std::uint64_t m_sequencerPlay = 0;   // the Play the sequencer is for
    int m_framesIntoBlock = 0;           // of the sequencer's block
    CChannelSet m_appliedMuted;          // the channels whose notes have been cut
    bool m_mutedWhileRendering = false;  // what the device holds is to be dropped

    // The Plays: never held for long.
    mutable std::mutex m_stateMutex;
    std::uint64_t m_play = 0;  // the Play the sound is for; older ones are over
    std::optional<SRequest> m_request;
    SPlayState m_state;
    std::function<void()> m_changed;
    std::condition_variable m_sourceGone;
    int m_sources = 0;
};

}  // namespace vorlane
