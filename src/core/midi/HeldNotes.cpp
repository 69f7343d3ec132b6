/*
 * Answers for a single tick through a CJumpIndex without checkpoints, so each call walks from the
 * start; a stopped walk gives an empty list.
 */
#include "core/midi/HeldNotes.h"

#include <optional>

#include "core/midi/JumpIndex.h"

namespace vorlane {

std::vector<SHeldNote> HeldNotesAt(std::span<const std::uint8_t> file, std::uint64_t tick,
                                   const std::function<bool()>& stop) {
    std::optional<SJumpLanding> landing = CJumpIndex().LandAt(file, tick, stop);
    return landing ? std::move(landing->held) : std::vector<SHeldNote>{};
}

}  // namespace vorlane
