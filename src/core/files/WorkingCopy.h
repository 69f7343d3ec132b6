#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vorlane {

// The working copy lives beside the chosen file under this fixed name.
inline constexpr std::string_view kWorkingCopyName = "temp_midi.mid";
// The largest working copy that Rip Melody accepts, in bytes.
inline constexpr std::size_t kRipSizeLimit = 100000;

// A file operation that failed: the message names the file and the operating
// system's reason.
class CFileError : public std::runtime_error {
  public:
    explicit CFileError(const std::string& what) : std::runtime_error(what) {}
};

enum class ECopyResult {
    Copied,
    CannotOpenSource,    // missing, unreadable, a folder
    CannotCreateTarget,  // folder not writable; a symbolic link, folder or device in the way
    SameFile,            // the source is the working copy itself (name, hard or symbolic link)
};

// Copies `source` byte for byte into a new file beside `workingCopy` and, once
// it is complete, gives it the name `workingCopy` in one rename: an old working
// copy is replaced by name, so no other name of it (a hard link) ever changes.
// When the source is the working copy itself, or something other than a
// regular file holds that name, nothing is touched. A read or write error
// part-way throws CFileError; the new file is removed and the old working copy
// stays as it was.
ECopyResult CopyFileToWorkingCopy(const std::filesystem::path& source,
                                  const std::filesystem::path& workingCopy);

enum class ERipResult {
    Ripped,
    CannotOpen,  // missing, a symbolic link, with another name, not permitted: never created here
    TooBig,      // more than kRipSizeLimit bytes; left unchanged
    NotMidi,     // no "MThd" chunk at the start (an empty file too); left unchanged
};

// Silences channel 9 in the working copy in place: only the bytes that change
// are written, so the file keeps its length and its inode. A read or write
// error throws CFileError.
ERipResult RipWorkingCopy(const std::filesystem::path& workingCopy);

// The name the ripped copy is saved under: "_01" before the last "." of the
// chosen file's bare name, or at its end when it has none.
std::string ResultName(std::string_view chosenName);

// Moves the working copy `from` to `to` in the same folder without ever
// replacing a file at `to`. Throws CFileError naming the file when `to`
// exists, when `from` is missing or is no regular file (a symbolic link is
// never moved), or for any other reason the system gives.
void RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vorlane
