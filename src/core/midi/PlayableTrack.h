#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/midi/SmfReader.h"
#include "core/midi/TempoMap.h"

namespace vorlane {

// One track as the synthesizer gets it: where its events lie in the copy.
struct CPlayableTrack {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t lastTick = 0;  // of the last event FluidSynth keeps
};

// How the file counts time, as far as a track's events are concerned.
struct CTrackTiming {
    // False in SMPTE time, where tempo changes mean nothing: they are left out.
    bool tempoEventsApply = true;
    // A tempo written at the start of the track (the fixed one of SMPTE time).
    std::optional<std::uint32_t> tempoAtStart;
};

// Appends one track chunk's events to `copy` for FluidSynth 2.3.1, forgiving what a good
// player forgives: a track that breaks (cut off, an overlong number, a data byte
// with no status) plays up to its last whole event; the events that would make
// FluidSynth refuse the whole file, or that mean nothing to it, are left out
// (system messages, a sysex escape, a channel message missing a byte, a tempo,
// time signature, key signature or SMPTE offset of the wrong length, a tempo of
// 0); a status byte is written where running status follows a meta or sysex
// event. Adds the track's tempo changes to `tempoMap`. Never refuses.
CPlayableTrack AppendPlayableTrack(std::span<const std::uint8_t> file, const smf::CChunk& chunk,
                                   const CTrackTiming& timing, CTempoMap& tempoMap,
                                   std::vector<std::uint8_t>& copy);

}  // namespace vorlane
