#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "player/FluidHandles.h"

namespace vorlane {

// A MIDI event as FluidSynth's player hands it to the synthesizer.
struct CMidiEventInfo {
    int type = 0;     // status without channel: 0x80 note-off, 0x90 note-on, 0xB0, 0xC0, ...
    int channel = 0;  // 0..15
    int param1 = 0;   // key, controller, program, or the 14-bit pitch bend
    int param2 = 0;   // velocity or controller value
};
using MidiEventObserver = std::function<void(const CMidiEventInfo&)>;

// The FluidSynth player of the piece being played and the rendering of the
// synthesizer's sound, shared by the audio thread and the commands. One mutex
// keeps them apart: a block renders whole, and a player is made or deleted
// only between blocks (FluidSynth crashes otherwise).
//
// Each Start() makes a fresh player on a freshly reset synthesizer, and a
// player that starts at a later tick first replays the programs and
// controllers up to that tick. Halt() cuts every voice, renders the effects
// tails away and deletes the player.
class CPlaybackCore {
  public:
    // `onEnd` is called on the rendering thread, outside the core's lock, by
    // the block that reaches the end of the piece.
    explicit CPlaybackCore(std::function<void()> onEnd);
    ~CPlaybackCore();
    CPlaybackCore(const CPlaybackCore&) = delete;
    CPlaybackCore& operator=(const CPlaybackCore&) = delete;

    // The synthesizer to render; rendering gives silence until there is one.
    void Attach(fluid_synth_t* synth);

    // Plays the MIDI bytes from `fromTick`; the end is reached at `totalTicks`.
    // Needs an attached synthesizer. Throws CPlayerError.
    void Start(std::span<const std::uint8_t> midi, std::uint64_t fromTick,
               std::uint64_t totalTicks);
    // Silences at once and deletes the player. Returns the tick reached. Quiet
    // when nothing plays.
    std::uint64_t Halt();

    // The tick reached by the last rendered block.
    std::uint64_t CurrentTick() const { return m_currentTick; }
    // True once after a block has reached the end of the piece (or FluidSynth
    // stopped by itself); the player is then stopped but not yet deleted.
    bool TakeEnd() { return m_endReached.exchange(false); }

    // Called on the audio thread for every event the player sends to the
    // synthesizer, before the synthesizer gets it. Empty: none.
    void SetObserver(MidiEventObserver observer);

    // Renders `frames` frames, mixing into zeroed buffers as FluidSynth's
    // audio drivers hand them over. nfx == 0: the effects go into `out`.
    void Render(int frames, int nfx, float* fx[], int nout, float* out[]);

  private:
    std::uint64_t HaltLocked();
    // True when this block reached the end.
    bool FollowTickLocked();
    static int OnPlayerEvent(void* core, fluid_midi_event_t* event);

    const std::function<void()> m_onEnd;
    std::mutex m_mutex;
    fluid_synth_t* m_synth = nullptr;
    CPlayerPtr m_player;
    std::uint64_t m_startTick = 0;
    std::uint64_t m_totalTicks = 0;
    bool m_watchingForEnd = false;
    MidiEventObserver m_observer;

    std::atomic<std::uint64_t> m_currentTick{0};
    std::atomic<bool> m_endReached{false};
};

}  // namespace vorlane
