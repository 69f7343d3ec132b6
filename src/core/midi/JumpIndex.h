#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/midi/ChaseLog.h"
#include "core/midi/HeldNotes.h"
#include "core/midi/SmfReader.h"

namespace vorlane {

// What playing from a place of a piece needs: where each track goes on, what
// the synthesizer must get again to stand as it would there, and the notes
// that sound there.
struct SJumpLanding {
    // Each track chunk, before its first event at or after the place.
    std::vector<smf::CTrackReader::SPosition> tracks;
    // The events before the place that set the synthesizer up (CChaseLog).
    std::vector<SChaseEvent> chase;
    // The notes held at the place, as HeldNotesAt has them.
    std::vector<SHeldNote> held;
};

// Where the tracks of a piece stand, every so many events, so that a jump
// walks from the nearest of these to its place instead of from the start: a
// jump costs about the same anywhere in any piece. Made once for a piece's
// bytes, which it refers to by offset; its memory is a small part of theirs.
class CJumpIndex {
  public:
    // None: every landing walks from the start.
    CJumpIndex() = default;
    explicit CJumpIndex(std::span<const std::uint8_t> piece);

    // Where playing stands at `tick` of `piece` (the bytes the index was made
    // from). `stop`, asked now and then, ends the walk early: then nothing.
    std::optional<SJumpLanding> LandAt(std::span<const std::uint8_t> piece, std::uint64_t tick,
                                       const std::function<bool()>& stop = {}) const;

    // The places it keeps, each by the tick of the last event before it.
    std::vector<std::uint64_t> Places() const;

  private:
    // A note held at a checkpoint: its channel and key, and when it was struck.
    struct SHeldKey {
        std::uint64_t struck = 0;  // events walked before it
        std::uint8_t channel = 0;
        std::uint8_t key = 0;
        std::uint8_t velocity = 0;
    };
    struct SCheckpoint {
        std::uint64_t lastTick = 0;  // of the last event walked
        std::uint64_t walked = 0;    // events walked
        std::vector<smf::CTrackReader::SPosition> tracks;
        std::vector<SChaseEvent> chase;
        std::vector<SHeldKey> held;
    };
    class CWalk;

    std::vector<SCheckpoint> m_checkpoints;  // by lastTick
};

}  // namespace vorlane
