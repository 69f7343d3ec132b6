#pragma once

// The few file operations that differ between operating systems. Only this
// module (PlatformFile.cpp, POSIX and Linux) would be replaced for another
// system; the rest of the file code speaks in these terms and std::error_code.
// Paths are bytes, as the system keeps them: nothing here decodes a name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vorlane::platform {

// Two open files or paths are the same file when these match.
struct SFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const SFileIdentity&) const = default;
    bool operator<(const SFileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

enum class EFileType { Regular, Folder, NamedPipe, Device, Socket, SymbolicLink, Other };

struct SFileStatus {
    SFileIdentity identity;
    std::uint64_t size = 0;
    std::uint64_t linkCount = 0;  // how many names the file has
    std::int64_t modifiedNs = 0;  // last change of the contents, in ns since 1970
    EFileType type = EFileType::Other;
    bool isRegular = false;
    bool ownedByThisUser = false;
};

// The reason to give for a file of `type` where a regular file was wanted:
// errc::is_a_directory for a folder, an EFileProblem for the others.
std::error_code NotAFile(EFileType type);

// An open file, closed when it goes out of scope. Every call retries when
// interrupted by a signal.
class CFile {
  public:
    CFile() = default;
    explicit CFile(int fd) : m_fd(fd) {}
    ~CFile();
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // A name of this open file that any program of this process can open,
    // even when the file has no name of its own: "/proc/self/fd/N".
    std::filesystem::path DescriptorPath() const;
    [[nodiscard]] std::error_code Status(SFileStatus& status) const;
    // Reads at the current position; `got` is 0 at the end of the file.
    [[nodiscard]] std::error_code ReadSome(std::span<std::byte> buffer, std::size_t& got) const;
    // Copies up to `most` bytes from this file's current position to
    // `target`'s inside the kernel, without passing them through the program;
    // `copied` is 0 at the end of this file. Fails with errc::not_supported
    // where the kernel or the file systems cannot: then copy by reading and
    // writing.
    [[nodiscard]] std::error_code CopyTo(const CFile& target, std::size_t most,
                                         std::size_t& copied) const;
    // Writes all bytes at the current position, however many calls it takes.
    [[nodiscard]] std::error_code WriteAll(std::span<const std::byte> bytes) const;
    // Writes all bytes at `offset` without moving the current position.
    [[nodiscard]] std::error_code WriteAllAt(std::uint64_t offset,
                                             std::span<const std::byte> bytes) const;
    // Why writing more to the file fails now, found by writing a block of
    // zeros past its end and cutting it off again: "No space left on device"
    // on a full disk. Nothing when such a write succeeds.
    [[nodiscard]] std::error_code WhyWritesFail() const;
    // Writes the file's bytes and size out to the disk (fdatasync), so that a
    // power cut after it keeps them; a name given after it never leads to an
    // empty or partial file.
    [[nodiscard]] std::error_code Flush() const;
    // Takes an exclusive lock on the file without waiting; fails with
    // errc::resource_unavailable_try_again while another open of it holds one.
    // The lock goes with the last descriptor of this open, or with the process.
    [[nodiscard]] std::error_code TryLock() const;
    // Closes now so that a late write error is not lost; closing twice is harmless.
    [[nodiscard]] std::error_code Close();

  private:
    int m_fd = -1;
};

// An open file, or the system's reason why the open failed.
struct SOpened {
    CFile file;
    std::error_code error;
};

// For reading, following symbolic links. Only regular files, unless
// `namedPipesToo`, which lets a named pipe or a socket through as well; a
// folder, a device or what `namedPipesToo` does not let through fails with
// NotAFile(its type). Opening never waits on a pipe that no one writes to.
[[nodiscard]] SOpened OpenForReading(const std::filesystem::path& path, bool namedPipesToo = false);
// An existing regular file for reading and writing; never creates it and never
// follows a symbolic link at `path`.
[[nodiscard]] SOpened OpenExistingForUpdate(const std::filesystem::path& path);

// A new, empty regular file in `folder` without any name, for reading and
// writing, with the user's default permissions: it vanishes with its last
// descriptor unless LinkOpenFile() gives it a name. Fails with
// errc::not_supported where the file system cannot make such files.
[[nodiscard]] SOpened OpenUnnamedIn(const std::filesystem::path& folder);
// Gives the open file `file` (unnamed or not) the name `to`, so the name goes
// to the very file that is open, whatever has happened to its other names
// meanwhile; fails with errc::file_exists when `to` exists: an existing file
// is never replaced. Fails with errc::not_supported where the file system has
// no hard links (FAT, many FUSE and network file systems).
[[nodiscard]] std::error_code LinkOpenFile(const CFile& file, const std::filesystem::path& to);

// A new, empty regular file in `folder` under a hidden name that no file had
// (".NAME.vorlane-XXXXXX.part", NAME cut short where the whole would pass the
// longest name a folder takes), open for writing with the user's default
// permissions.
struct SNewFile {
    CFile file;
    std::filesystem::path path;
    std::error_code error;
};
[[nodiscard]] SNewFile CreatePartFileIn(const std::filesystem::path& folder, std::string_view name);
// Whether `name` has the exact form CreatePartFileIn gives, and so is one of
// this program's part files rather than another program's hidden file.
bool IsPartFileName(std::string_view name);

// Status of `path` itself, not of what a symbolic link points to; nothing when
// there is nothing at `path`. Any other failure sets `error`.
[[nodiscard]] std::optional<SFileStatus> StatNoFollow(const std::filesystem::path& path,
                                                      std::error_code& error);

// Whether `path` reaches its file through a descriptor of a process rather
// than through a folder: /dev/stdin, /dev/fd/N, /proc/self/fd/N. Such a path
// has no folder to put anything beside it.
bool ReachedThroughDescriptor(const std::filesystem::path& path);

// The names in `folder` (not "." and ".."), as bytes.
[[nodiscard]] std::vector<std::string> NamesIn(const std::filesystem::path& folder,
                                               std::error_code& error);

// The identity of what `path` names now, read on a handle opened on the name
// itself (a symbolic link is not followed); nothing when nothing is there.
// Any other failure sets `error`.
[[nodiscard]] std::optional<SFileIdentity> IdentityAt(const std::filesystem::path& path,
                                                      std::error_code& error);

// Gives `from` the name `to`, failing with errc::file_exists when `to` exists:
// an existing file is never replaced. Each file system is asked for the best
// way it has, by trying:
//  1. a rename that refuses to replace (renameat2 with RENAME_NOREPLACE);
//  2. else a hard link, which refuses an existing name too, then the old name
//     removed;
//  3. else (no hard links either: FAT, many FUSE and network file systems) the
//     name `to` claimed by an exclusive create, and `from` renamed over that
//     claim. A kill between the two leaves an empty file under `to`, never a
//     partial one, and `from` as it was.
[[nodiscard]] std::error_code RenameNoReplace(const std::filesystem::path& from,
                                              const std::filesystem::path& to);

// Writes the folder's names out to the disk (fsync of the folder), so that a
// name just given or removed survives a power cut. Nothing to do, and no
// error, where the file system has no such flush.
[[nodiscard]] std::error_code FlushFolder(const std::filesystem::path& folder);

// Removes the name `path` only while it names the file `identity`, checked on a
// handle opened on the name: another program's file that took the name is
// left, with EFileProblem::NotOurs. The system cannot remove a name on a
// condition, so a narrow race remains: a file put under that name between the
// check and the removal (microseconds) would lose the name.
[[nodiscard]] std::error_code RemoveNameOf(const std::filesystem::path& path,
                                           const SFileIdentity& identity);

}  // namespace vorlane::platform
