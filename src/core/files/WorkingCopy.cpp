#include "core/files/WorkingCopy.h"

#include <cstdint>
#include <span>
#include <stdexcept>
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

// A step of Load's copy that failed: the outcome it gives, with its reason.
class CCopyRefused : public std::runtime_error {
  public:
    CCopyRefused(ECopyResult result, const std::string& reason)
        : std::runtime_error(reason), m_result(result) {}
    ECopyResult Result() const { return m_result; }

  private:
    ECopyResult m_result;
};

// The working copy's side of the copy failed: "the working copy "temp_midi.mid"
// cannot be written beside it: No space left on device".
[[noreturn]] void RefuseTarget(const fs::path& workingCopy, const std::string& what,
                               const std::error_code& error) {
    throw CCopyRefused(
        ECopyResult::CannotCreateTarget,
        "the working copy " + Quoted(workingCopy.filename()) + " " + what + ": " + error.message());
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

// What holds the working copy's name now, when it may take a new copy of
// `source`: nothing, or a regular file other than the source. The chosen file
// itself (by name, hard link or the source being a symbolic link to it) is
// never replaced, and neither is a symbolic link, a folder or a device put
// under that name.
std::optional<SFileStatus> OldWorkingCopy(const fs::path& workingCopy, const SFileStatus& source) {
    std::error_code error;
    std::optional<SFileStatus> existing = platform::StatNoFollow(workingCopy, error);
    if (error) {
        RefuseTarget(workingCopy, "beside it cannot be looked at", error);
    }
    if (!existing) {
        return std::nullopt;
    }
    if (existing->identity == source.identity) {
        throw CCopyRefused(ECopyResult::SameFile,
                           make_error_code(EFileProblem::WorkingCopyItself).message());
    }
    if (!existing->isRegular) {
        throw CCopyRefused(ECopyResult::CannotCreateTarget,
                           Quoted(workingCopy.filename()) + " beside it is " +
                               KindOf(existing->type) + ", not a working copy");
    }
    return existing;
}

// In the kernel where it can (as cp does), else in large blocks.
void CopyBytes(const CFile& from, const CFile& to, const fs::path& workingCopy) {
    for (bool first = true;; first = false) {
        std::size_t copied = 0;
        const std::error_code error = from.CopyTo(to, kKernelCopyStep, copied);
        if (error == std::errc::not_supported && first) {
            break;
        }
        if (error) {
            RefuseTarget(workingCopy, "cannot be copied into beside it", error);
        }
        if (copied == 0) {
            return;
        }
    }
    std::vector<std::byte> buffer(kCopyBlockSize);
    for (;;) {
        std::size_t got = 0;
        if (auto error = from.ReadSome(buffer, got)) {
            throw CCopyRefused(ECopyResult::CannotOpenSource,
                               "it cannot be read to its end: " + error.message());
        }
        if (got == 0) {
            return;
        }
        if (auto error = to.WriteAll(std::span(buffer).first(got))) {
            RefuseTarget(workingCopy, "cannot be written beside it", error);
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

// Gives the complete new copy the working copy's name. The old working
// copy's name is removed first, while it is still the file looked at, and the
// new file then takes the free name, which a file put there meanwhile would
// keep. A rename over the old name would do it in one step, but ext4 then
// writes the whole new file out before the rename returns (its guard for
// programs that replace a file without fsync), some 150 ms for 200 MB; the new
// copy is flushed before it takes its name all the same.
SWorkingCopyStamp PutInPlace(CNewFile& fresh, const fs::path& workingCopy,
                             const std::optional<SFileStatus>& old) {
    // On the disk before the old copy goes: its freed blocks then add nothing
    // to the flush.
    std::error_code error = fresh.Flush();
    if (old && !error) {
        error = platform::RemoveNameOf(workingCopy, old->identity);
        if (error == std::errc::no_such_file_or_directory) {
            error.clear();
        }
    }
    SFileStatus status;
    if (!error) {
        error = fresh.TakeName(&status);
    }
    if (error) {
        RefuseTarget(workingCopy, "cannot take its name beside it", error);
    }
    return StampFrom(status);
}

SWorkingCopyStamp CopyIntoWorkingCopy(const CFile& from, const SFileStatus& source,
                                      const fs::path& workingCopy) {
    static_cast<void>(OldWorkingCopy(workingCopy, source));
    std::error_code error;
    std::optional<CNewFile> fresh =
        CNewFile::Make(FolderPath(workingCopy), workingCopy.filename().native(), error);
    if (!fresh) {
        throw CCopyRefused(ECopyResult::CannotCreateTarget,
                           "the working copy cannot be made beside it: " + error.message());
    }
    CopyBytes(from, fresh->File(), workingCopy);
    // Looked at again: the name may have changed hands during the copy.
    const std::optional<SFileStatus> old = OldWorkingCopy(workingCopy, source);
    return PutInPlace(*fresh, workingCopy, old);  // on a failure, the new copy goes with `fresh`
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
    if (silencedNotes == 0) {
        return ERipResult::Ripped;
    }
    // Written through an open of its own: fusefat (FAT through FUSE) puts a
    // write that follows a read on the same open at the wrong place. It is
    // the very file read, or nothing is written.
    platform::SOpened writer = platform::OpenExistingForUpdate(workingCopy);
    SFileStatus read;
    SFileStatus written;
    if (writer.error || file.Status(read) || writer.file.Status(written) ||
        read.identity != written.identity) {
        return ERipResult::NotOurs;
    }
    WriteChangedRuns(writer.file, workingCopy, whole.bytes, ripped);
    if (auto error = writer.file.Close()) {
        Fail("Cannot write the working copy " + Quoted(workingCopy), error);
    }
    return ERipResult::Ripped;
}

// Why the working copy could not be opened for the rip, in a person's words:
// what is in the way, a folder that is gone, or the system's reason.
std::string WhyNotOpened(const fs::path& workingCopy, const std::error_code& error) {
    if (error == std::errc::too_many_symbolic_link_levels) {
        return make_error_code(EFileProblem::SymbolicLink).message();
    }
    if (error == std::errc::no_such_file_or_directory) {
        std::error_code statError;
        const std::optional<SFileStatus> folder =
            platform::StatNoFollow(FolderPath(workingCopy), statError);
        if (!folder || folder->type != platform::EFileType::Folder) {
            return "its folder " + FolderOf(workingCopy) + " is gone";
        }
        return "it is gone (saved, or removed by another program)";
    }
    return error.message();
}

// The working copy's name moves to the result name, where the file system has
// no links, as long as it still names the file checked: a file put under it in
// the microseconds between that look and the rename would be moved instead.
std::error_code MoveWithoutLinks(const fs::path& from, const fs::path& to,
                                 const SFileStatus& status) {
    std::error_code error;
    if (platform::IdentityAt(from, error) != status.identity) {
        return error ? error : make_error_code(EFileProblem::NotOurs);
    }
    return platform::RenameNoReplace(from, to);
}

// Gives the checked working copy the result name and takes the working copy's
// name away, never replacing a file at `to`.
std::error_code MoveToResult(const CFile& file, const SFileStatus& status, const fs::path& from,
                             const fs::path& to) {
    // The result is the very file checked, whatever happens to the name meanwhile.
    const std::error_code error = platform::LinkOpenFile(file, to);
    if (error == std::errc::not_supported) {
        return MoveWithoutLinks(from, to, status);
    }
    if (error) {
        return error;
    }
    std::error_code removeError = platform::RemoveNameOf(from, status.identity);
    // Another program's file under the working copy's name keeps it.
    if (removeError == EFileProblem::NotOurs) {
        removeError.clear();
    }
    if (removeError) {
        static_cast<void>(platform::RemoveNameOf(to, status.identity));
        return removeError;
    }
    return {};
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
        return {ECopyResult::CannotOpenSource, error.message(), {}};
    }
    try {
        return {ECopyResult::Copied, {}, CopyIntoWorkingCopy(from.file, sourceStatus, workingCopy)};
    } catch (const CCopyRefused& refused) {
        return {refused.Result(), refused.what(), {}};
    }
}

SRipOutcome RipWorkingCopy(const fs::path& workingCopy,
                           const std::optional<SWorkingCopyStamp>& expected, int channel) {
    platform::SOpened opened = platform::OpenExistingForUpdate(workingCopy);
    if (opened.error) {
        return {ERipResult::CannotOpen, WhyNotOpened(workingCopy, opened.error), {}};
    }
    SFileStatus status;
    if (auto error = opened.file.Status(status)) {
        Fail("Cannot read the working copy " + Quoted(workingCopy), error);
    }
    if (!expected || StampFrom(status) != *expected) {
        return {ERipResult::NotOurs, {}, {}};
    }
    // A working copy with another name is someone's file too (a hard link put
    // under the fixed name): rewriting it in place would change that file.
    if (status.linkCount > 1) {
        return {ERipResult::CannotOpen,
                "it has another name too (a hard link), a file that the rip would change",
                {}};
    }
    if (status.size > kRipSizeLimit) {
        return {ERipResult::TooBig, {}, {}, 0, status.size};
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
    return {result, {}, StampFrom(status), silencedNotes, size};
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
    // The rip's bytes reach the disk before the result has its name, and the
    // names after.
    std::error_code error = opened.file.Flush();
    if (!error) {
        error = MoveToResult(opened.file, status, from, to);
    }
    if (!error) {
        error = platform::FlushFolder(FolderPath(to));
    }
    if (error == EFileProblem::NotOurs) {
        return ESaveResult::NotOurs;
    }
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
    return ESaveResult::Saved;
}

}  // namespace vorlane
