#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/midi/PlayableMidi.h"
#include "core/midi/SmfReader.h"

namespace vorlane {

// Sends a prepared piece's events to a synthesizer as FluidSynth's own player
// does, for a render that comes out as the fluidsynth command's: the same
// events at the same blocks, timed by the same arithmetic. It reads the
// piece's bytes track by track as it goes, so it needs no memory beyond the
// piece (FluidSynth's player holds every event of a piece in lists of its own,
// some 20 bytes for each byte of a dense piece); its clock counts ticks in 64
// bits, where FluidSynth's overflows after seconds at a tempo of 1
// microsecond a quarter and then never ends.
class CPieceSequencer {
  public:
    // `piece` and `synth` outlive the sequencer.
    CPieceSequencer(const CPlayableMidi& piece, fluid_synth_t* synth);

    // What FluidSynth's player sends when its clock reads `msec`: every event
    // up to the tick reached, the first track's first; a tempo event moves the
    // clock on. `stop` is asked before each event, so that a burst of millions
    // of events at one tick ends at once; false when it said to stop.
    bool SendUntil(std::int64_t msec, const std::function<bool()>& stop);
    // Whether every event has been sent.
    bool Done() const;

  private:
    struct STrack {
        smf::CTrackReader reader;
        std::optional<smf::CEvent> next;
    };

    void Send(const smf::CEvent& event);
    void SetTempo(std::uint32_t microsecondsPerQuarter);

    const CPlayableMidi& m_piece;
    fluid_synth_t* m_synth;
    std::vector<STrack> m_tracks;
    // FluidSynth's player clock: milliseconds a tick in single precision, and
    // the time and tick of the last tempo change.
    std::uint16_t m_division = 0;
    float m_msPerTick = 0;
    std::int64_t m_startMsec = 0;
    std::int64_t m_startTick = 0;
    std::int64_t m_msec = 0;
    std::int64_t m_tick = 0;
};

}  // namespace vorlane
