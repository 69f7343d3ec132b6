#include "core/files/WorkingCopy.h"

#include <cstdint>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "core/files/PlatformFile.h"
#include "core/midi/ChannelRip.h"
#include "core/midi/SmfReader.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using platform::CFile;
using platform::SFileStatus;

// Large blocks keep a copy quick; MIDI files rarely fill even one.
constexpr std::size_t kCopyBlockSize = std::size_t{1} << 20;
constexpr std::size_t kKernelCopyStep = std::size_t{1} << 30;

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

std::string FolderOf(const fs::path& path) {
    const fs::path folder = path.parent_path();
    return folder.empty() ? std::string("the current folder") : Quoted(folder);
}

[[noreturn]] void Fail(const std::string& what, const std::error_code& error) {
    throw CFileError(what + ": " + error.message() + ".");
}

// Why the working copy's name may not take a new copy of `source`; nothing when
// it is free or names a regular file other than the source. The chosen file itself (by name, hard
// link or the source being a symbolic link to it) is never replaced, and
// neither is a symbolic link, a folder or a device put under that name.
std::optional<ECopyResult> RefusalAt(const fs::path& workingCopy, const SFileStatus& source) {
    std::error_code error;
    const std::optional<SFileStatus> existing = platform::StatNoFollow(workingCopy, error);
    if (error) {
        Fail("Cannot look at the working copy " + Quoted(workingCopy), error);
    }
    if (!existing) {
        return std::nullopt;
    }
    if (existing->identity == source.identity) {
        return ECopyResult::SameFile;
    }
    if (!existing->isRegular) {
        return ECopyResult::CannotCreateTarget;
    }
    return std::nullopt;
}

// In the kernel where it can (as cp does), else in large blocks.
void CopyBytes(const CFile& from, const fs::path& source, const CFile& to,
               const fs::path& workingCopy) {
    for (bool first = true;; first = false) {
        std::size_t copied = 0;
        const std::error_code error = from.CopyTo(to, kKernelCopyStep, copied);
        if (error == std::errc::not_supported && first) {
            break;
        }
        if (error) {
            Fail("Cannot copy " + Quoted(source) + " into the working copy " + Quoted(workingCopy),
                 error);
        }
        if (copied == 0) {
            return;
        }
    }
    std::vector<std::byte> buffer(kCopyBlockSize);
    for (;;) {
        std::size_t got = 0;
        if (auto error = from.ReadSome(buffer, got)) {
            Fail("Cannot read " + Quoted(source) + " while copying it to " + Quoted(workingCopy),
                 error);
        }
        if (got == 0) {
            return;
        }
        if (auto error = to.WriteAll(std::span(buffer).first(got))) {
            Fail("Cannot write the working copy " + Quoted(workingCopy), error);
        }
    }
}

// Reads up to `size` bytes; a file cut short meanwhile gives what is there.
std::vector<std::uint8_t> ReadWhole(const CFile& file, std::size_t size, const fs::path& path) {
    std::vector<std::uint8_t> bytes(size);
    std::size_t filled = 0;
    while (filled < size) {
        std::size_t got = 0;
        auto rest = std::as_writable_bytes(std::span(bytes).subspan(filled));
        if (auto error = file.ReadSome(rest, got)) {
            Fail("Cannot read the working copy " + Quoted(path), error);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

// Writes back only the runs of bytes that differ, so the rest of the file is
// never rewritten.
void WriteChangedRuns(const CFile& file, const fs::path& path,
                      const std::vector<std::uint8_t>& before,
                      const std::vector<std::uint8_t>& after) {
    std::size_t begin = 0;
    while (begin < after.size()) {
        if (before[begin] == after[begin]) {
            ++begin;
            continue;
        }
        std::size_t end = begin;
        while (end < after.size() && before[end] != after[end]) {
            ++end;
        }
        const auto run = std::as_bytes(std::span(after).subspan(begin, end - begin));
        if (auto error = file.WriteAllAt(begin, run)) {
            Fail("Cannot write the working copy " + Quoted(path), error);
        }
        begin = end;
    }
}

// The new file of a copy that did not complete goes again; what stops that is
// added to the message of the failure.
std::string Discard(const fs::path& fresh) {
    if (auto error = platform::RemoveName(fresh)) {
        return " The unfinished copy " + Quoted(fresh) +
               " could not be removed: " + error.message() + ".";
    }
    return {};
}

void DiscardOrFail(const fs::path& fresh, const fs::path& workingCopy) {
    const std::string left = Discard(fresh);
    if (!left.empty()) {
        throw CFileError("The working copy " + Quoted(workingCopy) + " was left as it was." + left);
    }
}

// Copies the source into a new hidden file beside the working copy and closes
// it: nothing when that file cannot be made. A copy that fails part-way
// removes its new file, so the old working copy and every other name of it
// stay as they were.
std::optional<fs::path> WriteNewCopy(const CFile& from, const fs::path& source,
                                     const fs::path& workingCopy) {
    const fs::path folder = workingCopy.has_parent_path() ? workingCopy.parent_path() : ".";
    platform::SNewFile fresh = platform::CreateNewFileIn(folder, workingCopy.filename().string());
    if (!fresh.file.IsOpen()) {
        return std::nullopt;
    }
    try {
        CopyBytes(from, source, fresh.file, workingCopy);
        if (auto error = fresh.file.Close()) {
            Fail("Cannot write the working copy " + Quoted(workingCopy), error);
        }
    } catch (const CFileError& error) {
        throw CFileError(error.what() + Discard(fresh.path));
    } catch (...) {
        // Out of memory: that is the error to report, the new file goes all the same.
        static_cast<void>(platform::RemoveName(fresh.path));
        throw;
    }
    return fresh.path;
}

// Gives the complete new copy the working copy's name. The old working copy's
// name is removed first and the new file then takes the free name, which a
// file put there meanwhile would keep. A rename over the old name would do it
// in one step, but ext4 then writes the whole new file out before the rename
// returns (its guard for programs that replace a file without fsync), some
// 150 ms for 200 MB; a working copy is made again from the chosen file by the
// next load, so it needs no such guard.
void PutInPlace(const fs::path& fresh, const fs::path& workingCopy) {
    std::error_code error = platform::RemoveName(workingCopy);
    if (error == std::errc::no_such_file_or_directory) {
        error.clear();
    }
    if (!error) {
        error = platform::RenameNoReplace(fresh, workingCopy);
    }
    if (error) {
        throw CFileError("Cannot put the new working copy in place of " + Quoted(workingCopy) +
                         ": " + error.message() + "." + Discard(fresh));
    }
}

}  // namespace

ECopyResult CopyFileToWorkingCopy(const fs::path& source, const fs::path& workingCopy) {
    platform::SOpened from = platform::OpenForReading(source);
    if (!from.file.IsOpen()) {
        return ECopyResult::CannotOpenSource;
    }
    SFileStatus sourceStatus;
    if (auto error = from.file.Status(sourceStatus)) {
        Fail("Cannot read " + Quoted(source), error);
    }
    if (const auto refusal = RefusalAt(workingCopy, sourceStatus)) {
        return *refusal;
    }
    const std::optional<fs::path> fresh = WriteNewCopy(from.file, source, workingCopy);
    if (!fresh) {
        return ECopyResult::CannotCreateTarget;
    }
    // Looked at again: the name may have changed hands during the copy.
    if (const auto refusal = RefusalAt(workingCopy, sourceStatus)) {
        DiscardOrFail(*fresh, workingCopy);
        return *refusal;
    }
    PutInPlace(*fresh, workingCopy);
    return ECopyResult::Copied;
}

ERipResult RipWorkingCopy(const fs::path& workingCopy) {
    platform::SOpened opened = platform::OpenExistingForUpdate(workingCopy);
    // Whatever the reason (gone after a save, a symbolic link, no permission),
    // the person hears the one fixed message for it.
    if (!opened.file.IsOpen()) {
        return ERipResult::CannotOpen;
    }
    SFileStatus status;
    if (auto error = opened.file.Status(status)) {
        Fail("Cannot read the working copy " + Quoted(workingCopy), error);
    }
    // A working copy with another name is someone's file too (a hard link put
    // under the fixed name): rewriting it in place would change that file.
    if (status.linkCount > 1) {
        return ERipResult::CannotOpen;
    }
    if (status.size > kRipSizeLimit) {
        return ERipResult::TooBig;
    }
    const std::vector<std::uint8_t> original =
        ReadWhole(opened.file, static_cast<std::size_t>(status.size), workingCopy);
    if (!smf::HasMidiHeaderMark(original)) {
        return ERipResult::NotMidi;
    }
    // The header was checked above, so the rip cannot refuse the bytes.
    std::vector<std::uint8_t> ripped = original;
    RipChannel9(ripped);
    WriteChangedRuns(opened.file, workingCopy, original, ripped);
    if (auto error = opened.file.Close()) {
        Fail("Cannot write the working copy " + Quoted(workingCopy), error);
    }
    return ERipResult::Ripped;
}

std::string ResultName(std::string_view chosenName) {
    // Bytes, not characters: "." is ASCII, so UTF-8 names split correctly.
    const std::size_t dot = chosenName.rfind('.');
    const std::size_t at = dot == std::string_view::npos ? chosenName.size() : dot;
    std::string name(chosenName.substr(0, at));
    name += "_01";
    name += chosenName.substr(at);
    return name;
}

void RenameNoReplace(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const std::optional<SFileStatus> status = platform::StatNoFollow(from, error);
    if (error) {
        Fail("Cannot save the working copy " + Quoted(from.filename()) + " in " + FolderOf(from),
             error);
    }
    if (!status) {
        throw CFileError("Cannot save: the working copy " + Quoted(from.filename()) +
                         " is missing from " + FolderOf(from) + " (was it saved already?).");
    }
    // Only a working copy of ours is saved: a symbolic link or a special file
    // under its name would otherwise be presented as the ripped result.
    if (!status->isRegular) {
        throw CFileError("Cannot save: " + Quoted(from.filename()) + " in " + FolderOf(from) +
                         " is a symbolic link or a special file, not a working copy; "
                         "nothing was renamed.");
    }
    error = platform::RenameNoReplace(from, to);
    if (!error) {
        return;
    }
    if (error == std::errc::file_exists) {
        throw CFileError("Cannot save as " + Quoted(to.filename()) +
                         ": a file of that name already exists in " + FolderOf(to) +
                         "; it has been left as it is.");
    }
    Fail("Cannot save the working copy " + Quoted(from.filename()) + " as " +
             Quoted(to.filename()) + " in " + FolderOf(to),
         error);
}

}  // namespace vorlane
