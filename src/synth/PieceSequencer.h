#pragma once

#include <fluidsynth.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "core/midi/ChaseLog.h"
#include "core/midi/PlayableMidi.h"
#include "core/midi/SmfReader.h"
#include "synth/FluidHandles.h"

namespace vorlane {

// What becomes of the notes held across the place a piece starts playing from.
enum class EHeldNotes {
    Leave,   // silent until their next note: Play goes on where Stop left it
    Strike,  // struck again at once: a jump lands with the sound of its new place
};

// Sends a prepared piece's events to a synthesizer as FluidSynth's own player
// does, for the desktop player and for renders that come out as the fluidsynth
// command's: the same events at the same blocks, timed by the same arithmetic,
// handed over as FluidSynth's player hands them (fluid_synth_handle_midi_event).
// It reads the piece's bytes track by track as it goes, so it needs no memory
// beyond the piece (FluidSynth's player holds every event of a piece in lists of
// its own, some 20 bytes for each byte of a dense piece); its clock counts ticks
// in 64 bits, where FluidSynth's overflows after seconds at a tempo of 1
// microsecond a quarter and then never ends.
//
// FluidSynth's player runs at the start of each 64-frame block, inside its
// render, so what it sends there sounds from the next block on. Here Step()
// runs after each block, to the same effect.
class CPieceSequencer {
  public:
    // Asked before each event sent: true cuts the sending short at once, so
    // that a burst of millions of events at one tick holds up no one.
    using CutShort = std::function<bool()>;
    static constexpr int kBlockFrames = 64;

    // From the piece's start. `piece` and `synth` outlive the sequencer. Throws
    // CSynthError when FluidSynth cannot make the event that carries the piece's.
    CPieceSequencer(const CPlayableMidi& piece, fluid_synth_t* synth, double sampleRate);

    // Goes on from `tick` with the synthesizer as the events before it leave it
    // (CJumpIndex): what still counts of them is sent again now and, with
    // EHeldNotes::Strike, the notes held there are struck but on muted
    // channels. The clock starts again there. False when cut short.
    bool JumpTo(std::uint64_t tick, EHeldNotes held, const CutShort& cutShort);
    // What FluidSynth's player does at the start of the next block, once it is
    // rendered: every event up to the tick its clock reaches, the first track's
    // first; a tempo event moves the clock on. False when cut short.
    bool Step(const CutShort& cutShort);
    // The note-ons of these channels are passed over from now on, all else of
    // theirs still sent. A channel heard again has the notes that the piece
    // holds on it now struck at once, a long note as much as a short one.
    void SetMuted(CChannelSet channels);

    // Whether every event has been sent.
    bool Done() const;
    // The tick the clock has reached, and its time since it started.
    std::uint64_t Tick() const { return static_cast<std::uint64_t>(m_tick); }
    std::int64_t Msec() const { return m_msec; }

  private:
    struct STrack {
        smf::CTrackReader reader;
        std::optional<smf::CEvent> next;
    };

    bool SendUntil(std::int64_t msec, const CutShort& cutShort);
    void Send(const smf::CEvent& event);
    void Send(const SChaseEvent& event);
    void SetTempo(std::uint32_t microsecondsPerQuarter);
    void Strike(const std::vector<SHeldNote>& notes);
    void Hold(const SChaseEvent& event);

    const CPlayableMidi& m_piece;
    fluid_synth_t* m_synth;
    CMidiEventPtr m_event;  // what carries each event to the synthesizer
    double m_sampleRate;
    std::vector<STrack> m_tracks;
    CChannelSet m_muted;
    // The velocity of each key that the piece holds now on each channel (0:
    // none), muted or not: what a channel heard again strikes.
    std::array<std::array<std::uint8_t, 128>, 16> m_held{};
    // FluidSynth's player clock: the blocks since it started, milliseconds a
    // tick in single precision, and the time and tick of the last tempo change.
    std::uint64_t m_block = 0;
    float m_msPerTick = 0;
    std::int64_t m_startMsec = 0;
    std::int64_t m_startTick = 0;
    std::int64_t m_msec = 0;
    std::int64_t m_tick = 0;
};

}  // namespace vorlane
