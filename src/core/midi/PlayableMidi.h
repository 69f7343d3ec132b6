#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/midi/JumpIndex.h"
#include "core/midi/TempoMap.h"

namespace vorlane {

// A Standard MIDI File checked and made ready for the synthesizer.
struct CPlayableMidi {
    // What the synthesizer gets: the file's own events in the form FluidSynth
    // 2.3.1 plays, mended where the format, common practice or a damaged file
    // trips it (see PreparePlayableMidi).
    std::vector<std::uint8_t> bytes;
    // Tick of the last event of the longest track.
    std::uint64_t totalTicks = 0;
    CTempoMap tempoMap;
    // Length of the piece in milliseconds, clamped to the 32-bit range.
    std::int32_t lengthMs = 0;
    // For playing from any place of `bytes` at once.
    CJumpIndex jumps;
};

// Whether the piece is made ready to be played from any place (a player's), or
// from its start only (a render's, which then needs no index).
enum class EJumps { Anywhere, FromTheStart };

// Checks the bytes of a MIDI file and prepares them for playing, forgiving what
// a good player forgives: every "MTrk" chunk the file holds plays, however many
// the header announces (past 127, FluidSynth's limit, the last ones are merged
// into one); chunks of other kinds and bytes that are no chunk are passed over;
// each track plays up to where it breaks, without the events FluidSynth would
// trip on (see PreparePlayableTrack); SMPTE timing becomes ticks per quarter
// note at one fixed tempo. Refuses, with a CMidiFileError that says why, only
// what holds nothing to play or no way to time it: not a MIDI file, empty, a
// header cut off or too short, a format that does not exist, no ticks per
// quarter note or frame, no track chunk at all.
CPlayableMidi PreparePlayableMidi(std::span<const std::uint8_t> fileBytes,
                                  EJumps jumps = EJumps::Anywhere);

}  // namespace vorlane
