#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/files/WorkingCopy.h"
#include "core/midi/PlayableMidi.h"
#include "core/song/SongChannels.h"

namespace vorlane {

// A song read from a file, once: what the player plays and what the window
// shows of its channels.
struct SReadSong {
    // Ready to play; none when the bytes are no playable MIDI, and the player
    // then says why as it opens the file.
    std::shared_ptr<const CPlayableMidi> piece;
    // What each channel plays, and where; none when the file is no MIDI file.
    std::shared_ptr<const SSongChannels> channels;
};

// Reads the song from `file`: a file that is no MIDI file, or too large to be
// one, gives none of either, and one that cannot be read neither.
SReadSong ReadSong(const std::filesystem::path& file);

// What Load's copy brings back: the working copy made beside the chosen file,
// and the song as it was read from it, once.
struct SLoadedSong {
    std::filesystem::path chosen;  // as given, its path's bytes
    ECopyResult result = ECopyResult::Copied;
    // Why the copy was not made, in words for a person, without the chosen
    // file's name: the system's ("No such file or directory") or ours.
    std::string reason;
    SWorkingCopyStamp stamp;  // of the new working copy
    SReadSong song;           // as read from the new working copy

    bool IsCopied() const { return result == ECopyResult::Copied; }
};

// The heavy part of a Load, for a thread other than the window's: clears what
// killed writers left in the chosen file's folder, copies the chosen file into
// the working copy beside it, then reads the song from the copy. Never throws:
// what went wrong comes back with the song. Touches nothing but the two files
// and their folder.
SLoadedSong LoadSong(const std::filesystem::path& chosen);

}  // namespace vorlane
