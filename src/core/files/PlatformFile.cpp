#include "core/files/PlatformFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "core/files/FileError.h"

namespace vorlane::platform {
namespace {

// /proc's file system: its descriptor folders hold the files of a process.
constexpr long kProcFileSystem = 0x9fa0;
// A symbolic link chain longer than the system follows is a loop.
constexpr int kLongestLinkChain = 40;
// Enough to need a new block of any file system, little enough to cost nothing.
constexpr std::size_t kProbeBytes = std::size_t{64} * 1024;
// Hidden part names: "." + name + ".vorlane-" + six characters + ".part". The
// program's name in it keeps the cleaning off other programs' hidden files.
constexpr std::size_t kPartSuffixLength = 6;
constexpr std::string_view kPartMark = ".vorlane-";
constexpr std::string_view kPartEnd = ".part";
constexpr char kPartDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::error_code LastError() {
    return {errno, std::generic_category()};
}

EFileType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return EFileType::Regular;
    }
    if (S_ISDIR(mode)) {
        return EFileType::Folder;
    }
    if (S_ISFIFO(mode)) {
        return EFileType::NamedPipe;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return EFileType::Device;
    }
    if (S_ISSOCK(mode)) {
        return EFileType::Socket;
    }
    return S_ISLNK(mode) ? EFileType::SymbolicLink : EFileType::Other;
}

SFileStatus ToStatus(const struct stat& st) {
    SFileStatus status;
    status.identity.device = static_cast<std::uint64_t>(st.st_dev);
    status.identity.inode = static_cast<std::uint64_t>(st.st_ino);
    status.size = static_cast<std::uint64_t>(st.st_size);
    status.linkCount = static_cast<std::uint64_t>(st.st_nlink);
    status.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    status.type = TypeOf(st.st_mode);
    status.isRegular = status.type == EFileType::Regular;
    status.ownedByThisUser = st.st_uid == ::geteuid();
    return status;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd = -1;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// O_NONBLOCK keeps a pipe or a device named like our file from hanging the
// open; such files are then refused (unless `accepted`), and the rest go back
// to blocking.
SOpened OpenOfType(const std::filesystem::path& path, int flags, mode_t mode,
                   bool (*accepted)(EFileType)) {
    SOpened opened;
    const int fd = OpenRetrying(path.c_str(), flags | O_NONBLOCK, mode);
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
    if (!accepted(status.type)) {
        opened.error = NotAFile(status.type);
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

bool OnlyRegular(EFileType type) {
    return type == EFileType::Regular;
}

bool RegularOrPipe(EFileType type) {
    return type == EFileType::Regular || type == EFileType::NamedPipe || type == EFileType::Socket;
}

bool RenameUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// What a file system without hard links answers a link: EPERM on FAT (the
// kernel's and FUSE's), the others elsewhere.
bool LinkUnsupported(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

std::error_code LinkUnsupportedOr(int error) {
    return LinkUnsupported(error) ? std::make_error_code(std::errc::not_supported)
                                  : std::error_code(error, std::generic_category());
}

std::optional<SFileIdentity> IdentityOf(const CFile& file) {
    SFileStatus status;
    return file.Status(status) ? std::nullopt : std::optional(status.identity);
}

// The second way: link() refuses an existing name just as the rename would.
// If the old name cannot be removed, the new one is taken back so that nothing
// is left half done.
std::error_code LinkThenUnlink(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        return LinkUnsupportedOr(errno);
    }
    std::error_code error;
    const std::optional<SFileIdentity> linked = IdentityAt(to, error);
    if (!linked) {
        return error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (auto removeError = RemoveNameOf(from, *linked)) {
        static_cast<void>(RemoveNameOf(to, *linked));
        return removeError;
    }
    return {};
}

// The last way, where neither links nor a rename that refuses to replace
// exist: the name is claimed by an exclusive create, which no other program's
// exclusive create can then take, and the complete file is renamed over the
// claim. A kill between the two leaves the claim, an empty file, under the
// name: never a partial one. The claim is looked at once more just before the
// rename: a program that wrote over it meanwhile without an exclusive create
// keeps its file, but one that does it in the microseconds between that look
// and the rename would lose it.
std::error_code ClaimThenRename(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    const int fd =
        OpenRetrying(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        return LastError();
    }
    CFile claim(fd);
    const std::optional<SFileIdentity> claimed = IdentityOf(claim);
    static_cast<void>(claim.Close());
    std::error_code error;
    if (!claimed || IdentityAt(to, error) != claimed) {
        return std::make_error_code(std::errc::file_exists);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = LastError();
        static_cast<void>(RemoveNameOf(to, *claimed));
        return error;
    }
    return {};
}

bool OnProcFileSystem(const std::filesystem::path& folder) {
    struct statfs info {};
    return ::statfs(folder.empty() ? "." : folder.c_str(), &info) == 0 &&
           static_cast<long>(info.f_type) == kProcFileSystem;
}

}  // namespace

std::error_code NotAFile(EFileType type) {
    switch (type) {
        case EFileType::Folder:
            return std::make_error_code(std::errc::is_a_directory);
        case EFileType::NamedPipe:
            return EFileProblem::NamedPipe;
        case EFileType::Socket:
            return EFileProblem::Socket;
        case EFileType::SymbolicLink:
            return EFileProblem::SymbolicLink;
        case EFileType::Device:
        case EFileType::Other:
        case EFileType::Regular:
            break;
    }
    return EFileProblem::Device;
}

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

std::filesystem::path CFile::DescriptorPath() const {
    return "/proc/self/fd/" + std::to_string(m_fd);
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

std::error_code CFile::WhyWritesFail() const {
    SFileStatus status;
    if (auto error = Status(status)) {
        return error;
    }
    const std::vector<std::byte> zeros(kProbeBytes);
    const std::error_code error = WriteAllAt(status.size, zeros);
    // Cut back to what it was, whatever the write managed.
    if (::ftruncate(m_fd, static_cast<off_t>(status.size)) != 0 && !error) {
        return LastError();
    }
    return error;
}

std::error_code CFile::Flush() const {
    int result = -1;
    do {
        result = ::fdatasync(m_fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? std::error_code{} : LastError();
}

std::error_code CFile::TryLock() const {
    int result = -1;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? std::error_code{} : LastError();
}

std::error_code CFile::Close() {
    if (m_fd < 0) {
        return {};
    }
    // On Linux the descriptor is gone even when close() fails, so it is never retried.
    const int result = ::close(std::exchange(m_fd, -1));
    return result == 0 || errno == EINTR ? std::error_code{} : LastError();
}

SOpened OpenForReading(const std::filesystem::path& path, bool namedPipesToo) {
    if (!namedPipesToo) {
        return OpenOfType(path, O_RDONLY, 0, OnlyRegular);
    }
    // A named pipe is opened as a reader waits for it: until something writes.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        SOpened opened;
        const int fd = OpenRetrying(path.c_str(), O_RDONLY, 0);
        if (fd < 0) {
            opened.error = LastError();
        } else {
            opened.file = CFile(fd);
        }
        return opened;
    }
    return OpenOfType(path, O_RDONLY, 0, RegularOrPipe);
}

SOpened OpenExistingForUpdate(const std::filesystem::path& path) {
    return OpenOfType(path, O_RDWR | O_NOFOLLOW, 0, OnlyRegular);
}

SOpened OpenUnnamedIn(const std::filesystem::path& folder) {
    SOpened opened;
    const int fd = OpenRetrying(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR, 0666);
    if (fd < 0) {
        // Older kernels say EISDIR; file systems without it EOPNOTSUPP.
        const int error = errno;
        opened.error = error == EOPNOTSUPP || error == EISDIR || error == EINVAL
                           ? std::make_error_code(std::errc::not_supported)
                           : std::error_code(error, std::generic_category());
        return opened;
    }
    opened.file = CFile(fd);
    return opened;
}

std::error_code LinkOpenFile(const CFile& file, const std::filesystem::path& to) {
    // The descriptor's name in /proc leads to the file itself; linking through
    // it needs no privilege, which AT_EMPTY_PATH would.
    if (::linkat(AT_FDCWD, file.DescriptorPath().c_str(), AT_FDCWD, to.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
        return {};
    }
    return LinkUnsupportedOr(errno);
}

SNewFile CreatePartFileIn(const std::filesystem::path& folder, std::string_view name) {
    constexpr int kAttempts = 100;
    constexpr std::size_t kLongestName = NAME_MAX;
    const std::size_t room =
        kLongestName - (1 + kPartMark.size() + kPartSuffixLength + kPartEnd.size());
    const std::string stem(name.substr(0, room));
    std::random_device random;
    SNewFile created;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string suffix(kPartSuffixLength, '0');
        for (char& digit : suffix) {
            digit = kPartDigits[random() % (sizeof kPartDigits - 1)];
        }
        std::string hidden = ".";
        hidden += stem;
        hidden += kPartMark;
        hidden += suffix;
        hidden += kPartEnd;
        created.path = (folder.empty() ? std::filesystem::path(".") : folder) / hidden;
        SOpened opened =
            OpenOfType(created.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666, OnlyRegular);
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

bool IsPartFileName(std::string_view name) {
    const std::size_t tail = kPartMark.size() + kPartSuffixLength + kPartEnd.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(kPartEnd)) {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - tail);
    if (!suffix.starts_with(kPartMark)) {
        return false;
    }
    const std::string_view digits = suffix.substr(kPartMark.size(), kPartSuffixLength);
    return digits.find_first_not_of(std::string_view(kPartDigits, sizeof kPartDigits - 1)) ==
           std::string_view::npos;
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

bool ReachedThroughDescriptor(const std::filesystem::path& path) {
    std::filesystem::path step = path;
    for (int link = 0; link < kLongestLinkChain; ++link) {
        if (OnProcFileSystem(step.parent_path())) {
            return true;
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(step, error);
        if (error) {
            return false;  // no link: a file in a folder, or nothing at all
        }
        step = target.is_absolute() ? target : step.parent_path() / target;
    }
    return false;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::string> names;
    std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        names.push_back(entry->path().filename().native());
    }
    return names;
}

std::optional<SFileIdentity> IdentityAt(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    const int fd = OpenRetrying(path.c_str(), O_PATH | O_NOFOLLOW, 0);
    if (fd < 0) {
        if (errno != ENOENT) {
            error = LastError();
        }
        return std::nullopt;
    }
    const CFile handle(fd);
    SFileStatus status;
    if ((error = handle.Status(status))) {
        return std::nullopt;
    }
    return status.identity;
}

std::error_code RenameNoReplace(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (!RenameUnsupported(errno)) {
        return LastError();
    }
    const std::error_code error = LinkThenUnlink(from, to);
    return error == std::errc::not_supported ? ClaimThenRename(from, to) : error;
}

std::error_code FlushFolder(const std::filesystem::path& folder) {
    const int fd = OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) {
        return LastError();
    }
    const CFile handle(fd);
    int result = -1;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    // Some file systems (network ones, some FUSE ones) flush no folders.
    return result == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP ? std::error_code{}
                                                                                : LastError();
}

std::error_code RemoveNameOf(const std::filesystem::path& path, const SFileIdentity& identity) {
    std::error_code error;
    const std::optional<SFileIdentity> there = IdentityAt(path, error);
    if (!there) {
        return error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (*there != identity) {
        return EFileProblem::NotOurs;
    }
    return ::unlink(path.c_str()) == 0 ? std::error_code{} : LastError();
}

}  // namespace vorlane::platform
