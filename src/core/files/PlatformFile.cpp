#include "core/files/PlatformFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace vorlane::platform {
namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

SFileStatus ToStatus(const struct stat& st) {
    SFileStatus status;
    status.identity.device = static_cast<std::uint64_t>(st.st_dev);
    status.identity.inode = static_cast<std::uint64_t>(st.st_ino);
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.linkCount = static_cast<std::uint64_t>(st.st_nlink);
    status.isRegular = S_ISREG(st.st_mode);
    return status;
}

// O_NONBLOCK keeps a pipe or a device named like our file from hanging the
// open; such files are then refused, and regular files go back to blocking.
SOpened OpenRegular(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    SOpened opened;
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        opened.error = LastError();
        return opened;
    }
    CFile file(fd);
    SFileStatus status;
    if (auto error = file.Status(status)) {
        opened.error = error;
        return opened;
    }
    if (!status.isRegular) {
        opened.error = std::make_error_code(std::errc::invalid_argument);
        return opened;
    }
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags < 0 || ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) < 0) {
        opened.error = LastError();
        return opened;
    }
    opened.file = std::move(file);
    return opened;
}

bool RenameUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// For file systems without an atomic no-replace rename: link() refuses an
// existing name just the same. If the old name cannot be removed, the new one is
// taken back so that nothing is left half done.
std::error_code LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        return LastError();
    }
    if (::unlink(from.c_str()) != 0) {
        const std::error_code error = LastError();
        ::unlink(to.c_str());
        return error;
    }
    return {};
}

}  // namespace

// A close that fails here has no one to tell: callers that care call Close() first.
CFile::~CFile() {
    static_cast<void>(Close());
}

CFile::CFile(CFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        static_cast<void>(Close());
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

std::error_code CFile::Status(SFileStatus& status) const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        return LastError();
    }
    status = ToStatus(st);
    return {};
}

std::error_code CFile::ReadSome(std::span<std::byte> buffer, std::size_t& got) const {
    ssize_t n = -1;
    do {
        n = ::read(m_fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        got = 0;
        return LastError();
    }
    got = static_cast<std::size_t>(n);
    return {};
}

std::error_code CFile::CopyTo(const CFile& target, std::size_t most, std::size_t& copied) const {
    ssize_t n = -1;
    do {
        n = ::copy_file_range(m_fd, nullptr, target.m_fd, nullptr, most, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        copied = 0;
        const int error = errno;
        // Older kernels, and some file systems, across mounts or not at all.
        if (error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP) {
            return std::make_error_code(std::errc::not_supported);
        }
        return {error, std::generic_category()};
    }
    copied = static_cast<std::size_t>(n);
    return {};
}

std::error_code CFile::WriteAll(std::span<const std::byte> bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code CFile::WriteAllAt(std::uint64_t offset, std::span<const std::byte> bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

std::error_code CFile::Close() {
    if (m_fd < 0) {
        return {};
    }
    // On Linux the descriptor is gone even when close() fails, so it is never retried.
    const int result = ::close(std::exchange(m_fd, -1));
    return result == 0 || errno == EINTR ? std::error_code{} : LastError();
}

SOpened OpenForReading(const std::filesystem::path& path) {
    return OpenRegular(path, O_RDONLY);
}

SOpened OpenExistingForUpdate(const std::filesystem::path& path) {
    return OpenRegular(path, O_RDWR | O_NOFOLLOW);
}

SNewFile CreateNewFileIn(const std::filesystem::path& folder, std::string_view stem) {
    constexpr int kAttempts = 100;
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    SNewFile created;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string suffix(6, '0');
        for (char& digit : suffix) {
            digit = kDigits[random() % (sizeof kDigits - 1)];
        }
        created.path = folder / ("." + std::string(stem) + "." + suffix + ".part");
        SOpened opened = OpenRegular(created.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        created.error = opened.error;
        if (!opened.error) {
            created.file = std::move(opened.file);
            return created;
        }
        if (opened.error != std::errc::file_exists) {
            break;
        }
    }
    created.path.clear();
    return created;
}

std::optional<SFileStatus> StatNoFollow(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = LastError();
        }
        return std::nullopt;
    }
    return ToStatus(st);
}

std::error_code RenameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (RenameUnsupported(errno)) {
        return LinkThenUnlink(from, to);
    }
    return LastError();
}

std::error_code RemoveName(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) == 0 ? std::error_code{} : LastError();
}

}  // namespace vorlane::platform
