#pragma once

#include <filesystem>

#include "core/midi/PlayableMidi.h"

namespace vorlane {

// Reads a MIDI file whole through the platform's file layer, closes it at once
// (so that it stays free to be rewritten or renamed while its contents play),
// and prepares it for the synthesizer, to be played from any place. Throws CPlayerError naming the
// file and why: the system's reason (missing, unreadable), not a plain file (a folder, a pipe, a
// device, refused without waiting on it), or not playable.
CPlayableMidi LoadPiece(const std::filesystem::path& file);

}  // namespace vorlane
