/*
 * Turns a MIDI file on disk into a piece ready to play, first reading it and then preparing it,
 * and rewords a failure of either stage as a CPlayerError that names the file.
 */
#include "player/PieceFile.h"

#include <string>
#include <system_error>

#include "core/files/FileError.h"
#include "core/files/FileNames.h"
#include "core/files/WholeFile.h"
#include "core/midi/MidiFileError.h"
#include "player/PlayerError.h"

namespace vorlane {

namespace {

// Far beyond any real MIDI file: a larger file is surely something else.
constexpr std::size_t kLargestFile = std::size_t{64} * 1024 * 1024;

[[noreturn]] void ThrowReadError(const std::filesystem::path& file, std::error_code error) {
    if (error == std::errc::is_a_directory) {
        throw CPlayerError(Quoted(file) + " is a folder, not a MIDI file.");
    }
    // Each file-layer problem other than TooLarge gets this wording, so a new kind of problem
    // would be reported as a pipe or device unless it is told apart before this test.
    if (error.category() == FileProblemCategory() && error != EFileProblem::TooLarge) {
        throw CPlayerError(Quoted(file) +
                           " is not a regular file (a pipe or a device), so it cannot be a "
                           "MIDI file.");
    }
    if (error == EFileProblem::TooLarge) {
        // The limit is shown in whole megabytes: 67108864 / 1048576 gives 64.
        throw CPlayerError(Quoted(file) + " is larger than " +
                           std::to_string(kLargestFile / (std::size_t{1024} * 1024)) +
                           " MB: too large to be a MIDI file.");
    }
    throw CPlayerError("Cannot open " + Quoted(file) + ": " + error.message() + ".");
}

}  // namespace

CPlayableMidi LoadPiece(const std::filesystem::path& file) {
    const SWholeFile whole = ReadWholeFile(file, {kLargestFile, false});
    if (whole.error) {
        ThrowReadError(file, whole.error);
    }
    try {
        // Only CMidiFileError is reworded; another exception, such as std::bad_alloc, reaches the
        // caller unchanged.
        return PreparePlayableMidi(whole.bytes);
    } catch (const CMidiFileError& error) {
        throw CPlayerError(Quoted(file) + " cannot be played: " + error.what());
    }
}

}  // namespace vorlane
