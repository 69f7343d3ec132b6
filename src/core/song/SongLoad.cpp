#include "core/song/SongLoad.h"

#include <exception>

#include "core/files/NewFile.h"
#include "core/files/WholeFile.h"
#include "core/midi/MidiFileError.h"

namespace vorlane {

namespace {

// What a player takes at most: a larger file is surely no MIDI file, and the
// player refuses it with its own words as it opens it.
constexpr std::size_t kLargestPiece = std::size_t{64} * 1024 * 1024;

// The song read from the working copy just made: what the player plays and
// what the chooser lists. A copy that is no MIDI file, or too large to be one,
// is still a working copy; the player says what is wrong with it.
void ReadSong(SLoadedSong& loaded, const std::filesystem::path& workingCopy) {
    const SWholeFile whole = ReadWholeFile(workingCopy, {kLargestPiece, false});
    if (whole.error) {
        return;
    }
    try {
        loaded.channels = SummarizeChannels(whole.bytes);
        loaded.piece = std::make_shared<const CPlayableMidi>(PreparePlayableMidi(whole.bytes));
    } catch (const CMidiFileError&) {
        // Not playable: the player's Open reads it again and says why.
    }
}

}  // namespace

SLoadedSong LoadSong(const std::filesystem::path& chosen) {
    SLoadedSong loaded;
    loaded.chosen = chosen;
    const std::filesystem::path folder = chosen.parent_path();
    const std::filesystem::path workingCopy = folder / std::string(kWorkingCopyName);
    // Left by a program killed while it wrote, where unnamed files cannot be made.
    RemoveAbandonedPartFiles(folder);
    try {
        const SCopyOutcome copy = CopyFileToWorkingCopy(chosen, workingCopy);
        loaded.result = copy.result;
        loaded.reason = copy.reason;
        loaded.stamp = copy.stamp;
    } catch (...) {
        loaded.error = std::current_exception();
    }
    if (loaded.IsCopied()) {
        ReadSong(loaded, workingCopy);
    }
    return loaded;
}

}  // namespace vorlane
