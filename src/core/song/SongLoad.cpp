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

}  // namespace

SReadSong ReadSong(const std::filesystem::path& file) {
    SReadSong song;
    const SWholeFile whole = ReadWholeFile(file, {kLargestPiece, false});
    if (whole.error) {
        return song;
    }
    try {
        song.piece = std::make_shared<const CPlayableMidi>(PreparePlayableMidi(whole.bytes));
    } catch (const CMidiFileError&) {
        // Not playable: the player's Open reads it again and says why.
    }
    try {
        song.channels =
            std::make_shared<const SSongChannels>(ReadSongChannels(whole.bytes, song.piece.get()));
    } catch (const CMidiFileError&) {
        // No MIDI file at all: the chooser offers the channels' numbers alone.
    }
    return song;
}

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
    } catch (const std::exception& error) {
        // Whatever stopped it (the memory for its buffer), the old working copy
        // stays as it was, and the person hears it as any failed copy.
        loaded.result = ECopyResult::CannotCreateTarget;
        loaded.reason = error.what();
    }
    if (loaded.IsCopied()) {
        loaded.song = ReadSong(workingCopy);
    }
    return loaded;
}

}  // namespace vorlane
