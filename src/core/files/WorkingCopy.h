#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/FileError.h"
#include "core/files/PlatformFile.h"
#include "core/midi/ChannelRip.h"

namespace vorlane {

// The working copy lives beside the chosen file under this fixed name.
inline constexpr std::string_view kWorkingCopyName = "temp_midi.mid";
// The largest working copy that Rip Melody accepts, in bytes.
inline constexpr std::size_t kRipSizeLimit = 100000;

// The working copy as a window's own Load or Rip left it: the same file, of
// the same size, unchanged since. Another window's Load, or any program that
// writes temp_midi.mid, gives another stamp.
struct SWorkingCopyStamp {
    platform::SFileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const SWorkingCopyStamp&) const = default;
};

// The stamp of what is at `path` now (not through a symbolic link); nothing
// when there is nothing.
std::optional<SWorkingCopyStamp> StampOf(const std::filesystem::path& path);

enum class ECopyResult {
    Copied,
    CannotOpenSource,    // missing, unreadable, a folder, a pipe, a name too long, a read error
    CannotCreateTarget,  // folder not writable, a full disk, a name that cannot be given; a
                         // symbolic link, folder or device in the way
    SameFile,            // the source is the working copy itself (name, hard or symbolic link)
};

struct SCopyOutcome {
    ECopyResult result = ECopyResult::Copied;
    // Why not, in words for a person that follow the chosen file's name, which
    // they leave out: the system's ("No such file or directory"), "it is the
    // working copy itself", or the step that failed and the system's reason
    // ("the working copy "temp_midi.mid" cannot be written beside it: No space
    // left on device").
    std::string reason;
    SWorkingCopyStamp stamp;  // of the new working copy
};

// Copies `source` byte for byte into a new file beside `workingCopy` and, once
// it is complete and on the disk, gives it the name `workingCopy`: an old
// working copy is replaced by name, so no other name of it (a hard link) ever
// changes. The new file has no name until then, or, on a file system that
// cannot make one without a name (FAT), a hidden part-file name that
// RemoveAbandonedPartFiles clears away if the copy is cut short. When the source is the working
// copy itself, or something other than a regular file holds that name, nothing is touched. Whatever
// step fails, the outcome says which and why, and the old working copy stays as it was. Never
// throws for a file's sake (only for want of memory).
SCopyOutcome CopyFileToWorkingCopy(const std::filesystem::path& source,
                                   const std::filesystem::path& workingCopy);

enum class ERipResult {
    Ripped,
    CannotOpen,  // missing, a symbolic link, a pipe, with another name, not permitted, its
                 // folder gone: never created here
    TooBig,      // more than kRipSizeLimit bytes; left unchanged
    NotMidi,     // no "MThd" chunk at the start (an empty file too); left unchanged
    NotOurs,     // not the working copy of `expected`: another program replaced it; left unchanged
};

struct SRipOutcome {
    ERipResult result = ERipResult::Ripped;
    // Why it could not be opened, in words for a person: the system's ("Permission
    // denied") or what is in the way ("it is a symbolic link", "its folder ... is
    // gone"). Empty for the other results.
    std::string reason;
    SWorkingCopyStamp stamp;  // of the ripped working copy
    // Ripped: the channel's notes that no longer sound; 0 when it plays none,
    // and then the working copy was left as it was, not written at all.
    std::size_t silencedNotes = 0;
    std::uint64_t size = 0;  // of the working copy as found; TooBig: over kRipSizeLimit
};

// Silences `channel` (1 to 16; channel 9 unless the person chose another) in
// the working copy in place, if it is still the file of `expected` (nothing:
// the window has no working copy any more, so any file there is another's).
// Only the bytes that change are written, so the file keeps its length and
// its inode; when the channel plays no note, nothing is written. A read or
// write error throws CFileError.
SRipOutcome RipWorkingCopy(const std::filesystem::path& workingCopy,
                           const std::optional<SWorkingCopyStamp>& expected,
                           int channel = kMelodyChannel);

// The name the ripped copy is saved under: "_01" before the last "." of the
// chosen file's bare name, or at its end when it has none. Bytes, not text.
std::string ResultName(std::string_view chosenName);

enum class ESaveResult {
    Saved,
    NotOurs,  // not the working copy of `expected`; nothing was renamed
};

// Moves the working copy `from` to `to` in the same folder without ever
// replacing a file at `to`, if it is still the file of `expected`: a link to
// the very file checked, then the working copy's name removed while it is
// still that file; where the file system has no links, a rename as
// platform::RenameNoReplace() renames. Throws
// CFileError naming the file when `to` exists, when `from` is missing or is
// no regular file (a symbolic link is never moved), or for any other reason
// the system gives.
ESaveResult SaveWorkingCopy(const std::filesystem::path& from, const std::filesystem::path& to,
                            const std::optional<SWorkingCopyStamp>& expected);

}  // namespace vorlane
