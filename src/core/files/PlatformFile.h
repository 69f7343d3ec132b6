#pragma once

// The few file operations that differ between operating systems. Only this
// module (PlatformFile.cpp, POSIX) would be replaced for another system; the
// rest of the file code speaks in these terms and std::error_code.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace vorlane::platform {

// Two open files or paths are the same file when these match.
struct SFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const SFileIdentity&) const = default;
};

struct SFileStatus {
    SFileIdentity identity;
    std::uint64_t size = 0;
    std::uint64_t linkCount = 0;  // how many names the file has
    bool isRegular = false;
};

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

// Regular files only, for reading; follows symbolic links.
[[nodiscard]] SOpened OpenForReading(const std::filesystem::path& path);
// An existing regular file for reading and writing; never creates it and never
// follows a symbolic link at `path`.
[[nodiscard]] SOpened OpenExistingForUpdate(const std::filesystem::path& path);

// A new, empty regular file in `folder` under a hidden name that no file had
// (".STEM.XXXXXX.part"), open for writing with the user's default permissions.
// The caller gives it its real name with a rename once it is complete, or
// removes it.
struct SNewFile {
    CFile file;
    std::filesystem::path path;
    std::error_code error;
};
[[nodiscard]] SNewFile CreateNewFileIn(const std::filesystem::path& folder, std::string_view stem);

// Status of `path` itself, not of what a symbolic link points to; nothing when
// there is nothing at `path`. Any other failure sets `error`.
[[nodiscard]] std::optional<SFileStatus> StatNoFollow(const std::filesystem::path& path,
                                                      std::error_code& error);

// Gives `from` the name `to` in one step, failing with errc::file_exists when
// `to` exists: an existing file is never replaced.
[[nodiscard]] std::error_code RenameNoReplace(const std::filesystem::path& from,
                                              const std::filesystem::path& to);

// Removes the name `path` (not a folder); the file goes once it has no name left.
[[nodiscard]] std::error_code RemoveName(const std::filesystem::path& path);

}  // namespace vorlane::platform
