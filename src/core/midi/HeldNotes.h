#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vorlane {

// A note that sounds at a place in a piece: struck before it, not yet released.
struct SHeldNote {
    std::uint8_t channel = 0;  // 0 to 15, as the status byte has it
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;  // of its note-on

    bool operator==(const SHeldNote&) const = default;
};

// The notes held at `tick` of a Standard MIDI File as its tracks play together:
// each note-on (velocity above 0) before the tick whose key is not released on
// its channel (by a note-off, or a note-on of velocity 0) after it and up to
// the tick, the tick itself included. A note released right at the tick is
// over there; one struck at the tick is struck by playing on from it. They
// come in the order they were struck: by tick, at the same tick in the order
// of the track chunks, in one track in its own order. A key struck again
// before its release is one note, with the later velocity.
// A damaged track is read as far as the walk reads it. `stop`, asked now and
// then, ends the walk early: then none is returned.
std::vector<SHeldNote> HeldNotesAt(std::span<const std::uint8_t> file, std::uint64_t tick,
                                   const std::function<bool()>& stop = {});

}  // namespace vorlane
