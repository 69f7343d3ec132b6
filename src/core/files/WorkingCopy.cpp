#include "core/files/WorkingCopy.h"

#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include "core/files/FileNames.h"
#include "core/files/NewFile.h"
#include "core/files/WholeFile.h"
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

std::string FolderOf(const fs::path& path) {
    return QuotedFolder(path.parent_path());
}

fs::path FolderPath(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

[[noreturn]] void Fail(const std::string& what, const std::error_code& error) {
    throw CFileError(what + ": " + error.message() + ".");
}

SWorkingCopyStamp StampFrom(const SFileStatus& status) {
    return {status.identity, status.size, status.modifiedNs};
}

// "a folder", "a symbolic link": what holds a name instead of a file.
std::string KindOf(platform::EFileType type) {
    switch (type) {
        case platform::EFileType::Folder:
            return "a folder";
        case platform::EFileType::SymbolicLink:
            return "a symbolic link";
        case platform::EFileType::NamedPipe:
            return "a named pipe";
        case platform::EFileType::Socket:
            return "a socket";
        case platform::EFileType::Device:
        case platform::EFileType::Regular:
        case platform::EFileType::Other:
            break;
    }
    return "a device";
}

// Why the working copy's name may not take a new copy of `source`; nothing when
// it is free or names a regular file other than the source. The chosen file
// itself (by name, hard link or the source being a symbolic link to it) is
// never replaced, and neither is a symbolic link, a folder or a device put
// under that name.
std::optional<SCopyOutcome> RefusalAt(const fs::path& workingCopy, const SFileStatus& source) {
    std::error_code error;
    const std::optional<SFileStatus> existing = platform::StatNoFollow(workingCopy, error);
    if (error) {
        Fail("Cannot look at the working copy " + Quoted(workingCopy), error);
    }
    if (!existing) {
        return std::nullopt;
    }
    if (existing->identity == source.identity) {
        return SCopyOutcome{
            ECopyResult::SameFile, make_error_code(EFileProblem::WorkingCopyItself).message(), {}};
    }
    if (!existing->isRegular) {
        return SCopyOutcome{ECopyResult::CannotCreateTarget,
                            Quoted(workingCopy.filename()) + " beside it is " +
                                KindOf(existing->type) + ", not a working copy",
                            {}};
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

// Gives the complete new copy the working copy's name. The old working copy's
// name is removed first and the new file then takes the free name, which a
// file put there meanwhile would keep. A rename over the old name would do it
// in one step, but ext4 then writes the whole new file out before the rename
// returns (its guard for programs that replace a file without fsync), some
// 150 ms for 200 MB; a working copy is made again from the chosen file by the
// next load, so it needs no such guard.
SWorkingCopyStamp PutInPlace(CNewFile& fresh, const fs::path& workingCopy) {
    std::error_code error = platform::RemoveName(workingCopy);
    if (error == std::errc::no_such_file_or_directory) {
        error.clear();
    }
    SFileStatus status;
    if (!error) {
        error = fresh.TakeName(&status);
    }
    if (error) {
        Fail("Cannot put the new working copy in place of " + Quoted(workingCopy), error);
    }
    return StampFrom(status);
}

// What the rip reads and rewrites, once it is known to be this window's.
ERipResult RipOpenCopy(const CFile& file, const fs::path& workingCopy, int channel,
                       std::size_t& silencedNotes) {
    SWholeFile whole = ReadRest(file, {kRipSizeLimit, false});
    if (whole.error == EFileProblem::TooLarge) {
        return ERipResult::TooBig;  // grown since it was looked at
    }
    if (whole.error) {
        Fail("Cannot read the working copy " + Quoted(workingCopy), whole.error);
    }
    if (!smf::HasMidiHeaderMark(whole.bytes)) {
        return ERipResult::NotMidi;
    }
    // The header was checked above, so the rip cannot refuse the bytes.
    std::vector<std::uint8_t> ripped = whole.bytes;
    CChannelSet silenced;
    silenced.set(static_cast<std::size_t>(channel - 1));
    silencedNotes =
        RipChannels(ripped, silenced).silencedNotes[static_cast<std::size_t>(channel - 1)];
    // A channel that plays nothing leaves the file as it was, even where it
    // holds note-ons of velocity 0 that the rip would turn into note-offs.
    if (silencedNotes > 0) {
        WriteChangedRuns(file, workingCopy, whole.bytes, ripped);
    }
    return ERipResult::Ripped;
}

}  // namespace

std::optional<SWorkingCopyStamp> StampOf(const fs::path& path) {
    std::error_code error;
    const std::optional<SFileStatus> status = platform::StatNoFollow(path, error);
    return status ? std::optional(StampFrom(*status)) : std::nullopt;
}

SCopyOutcome CopyFileToWorkingCopy(const fs::path& source, const fs::path& workingCopy) {
    platform::SOpened from = platform::OpenForReading(source);
    if (from.error) {
        return {ECopyResult::CannotOpenSource, from.error.message(), {}};
    }
    SFileStatus sourceStatus;
    if (auto error = from.file.Status(sourceStatus)) {
        Fail("Cannot read " + Quoted(source), error);
    }
    if (auto refusal = RefusalAt(workingCopy, sourceStatus)) {
        return *refusal;
    }
    std::error_code error;
    std::optional<CNewFile> fresh =
        CNewFile::Make(FolderPath(workingCopy), workingCopy.filename().native(), error);
    if (!fresh) {
        return {ECopyResult::CannotCreateTarget,
                "the working copy cannot be made beside it: " + error.message(),
                {}};
    }
    CopyBytes(from.file, source, fresh->File(), workingCopy);
    // Looked at again: the name may have changed hands during the copy.
    if (auto refusal = RefusalAt(workingCopy, sourceStatus)) {
        return *refusal;  // the new copy goes with `fresh`
    }
    return {ECopyResult::Copied, {}, PutInPlace(*fresh, workingCopy)};
}

SRipOutcome RipWorkingCopy(const fs::path& workingCopy,
                           const std::optional<SWorkingCopyStamp>& expected, int channel) {
    platform::SOpened opened = platform::OpenExistingForUpdate(workingCopy);
    // Whatever the reason (gone after a save, a symbolic link, no permission),
    // the person hears the one fixed message for it.
    if (opened.error) {
        return {ERipResult::CannotOpen, {}};
    }
    SFileStatus status;
    if (auto error = opened.file.Status(status)) {
        Fail("Cannot read the working copy " + Quoted(workingCopy), error);
    }
    if (!expected || StampFrom(status) != *expected) {
        return {ERipResult::NotOurs, {}};
    }
    // A working copy with another name is someone's file too (a hard link put
    // under the fixed name): rewriting it in place would change that file.
    if (status.linkCount > 1) {
        return {ERipResult::CannotOpen, {}};
    }
    if (status.size > kRipSizeLimit) {
        return {ERipResult::TooBig, {}, 0, status.size};
    }
    const std::uint64_t size = status.size;
    std::size_t silencedNotes = 0;
    const ERipResult result = RipOpenCopy(opened.file, workingCopy, channel, silencedNotes);
    if (auto error = opened.file.Status(status)) {
        Fail("Cannot read the working copy " + Quoted(workingCopy), error);
    }
    if (auto error = opened.file.Close()) {
        Fail("Cannot write the working copy " + Quoted(workingCopy), error);
    }
    return {result, StampFrom(status), silencedNotes, size};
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

ESaveResult SaveWorkingCopy(const fs::path& from, const fs::path& to,
                            const std::optional<SWorkingCopyStamp>& expected) {
    const std::string working = Quoted(from.filename());
    platform::SOpened opened = platform::OpenExistingForUpdate(from);
    if (opened.error == std::errc::no_such_file_or_directory) {
        throw CFileError("Cannot save: the working copy " + working + " is missing from " +
                         FolderOf(from) + " (was it saved already?).");
    }
    // Only a working copy of ours is saved: a symbolic link or a special file
    // under its name would otherwise be presented as the ripped result.
    if (opened.error == std::errc::too_many_symbolic_link_levels ||
        opened.error.category() == FileProblemCategory() ||
        opened.error == std::errc::is_a_directory) {
        throw CFileError("Cannot save: " + working + " in " + FolderOf(from) +
                         " is a symbolic link or a special file, not a working copy; "
                         "nothing was renamed.");
    }
    if (opened.error) {
        Fail("Cannot save the working copy " + working + " in " + FolderOf(from), opened.error);
    }
    SFileStatus status;
    if (auto error = opened.file.Status(status)) {
        Fail("Cannot save the working copy " + working + " in " + FolderOf(from), error);
    }
    if (!expected || StampFrom(status) != *expected) {
        return ESaveResult::NotOurs;
    }
    // The result is the very file checked, whatever happens to the name meanwhile.
    const std::error_code error = platform::LinkOpenFile(opened.file, to);
    if (error == std::errc::file_exists) {
        throw CFileError("Cannot save as " + Quoted(to.filename()) +
                         ": a file of that name already exists in " + FolderOf(to) +
                         "; it has been left as it is.");
    }
    if (error) {
        Fail("Cannot save the working copy " + working + " as " + Quoted(to.filename()) + " in " +
                 FolderOf(to),
             error);
    }
    if (auto removeError = platform::RemoveName(from)) {
        static_cast<void>(platform::RemoveName(to));
        Fail("Cannot save the working copy " + working + " in " + FolderOf(from), removeError);
    }
    return ESaveResult::Saved;
}

}  // namespace vorlane
