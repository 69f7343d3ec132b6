#include "core/files/NewFile.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "core/files/FileError.h"

namespace vorlane {

namespace fs = std::filesystem;
using platform::CFile;
using platform::SFileIdentity;
using platform::SFileStatus;

namespace {

// Written a block at a time, so that a stop is seen between two blocks.
constexpr std::size_t kWriteBlock = std::size_t{1} << 20;
// Flushed every so many bytes: at 20 MB/s, a slow USB stick's pace, the
// flush before the name then takes well under a second.
constexpr std::uint64_t kFlushStep = std::uint64_t{8} << 20;

// The hidden part files this process is writing now.
class CLiveParts {
  public:
    void Add(const fs::path& path, const SFileIdentity& identity) {
        const std::lock_guard lock(m_mutex);
        m_parts[path] = identity;
    }
    void Remove(const fs::path& path) {
        const std::lock_guard lock(m_mutex);
        m_parts.erase(path);
    }
    // Whatever cannot be removed is left to the next cleaning of its folder.
    void RemoveAllFiles() {
        const std::lock_guard lock(m_mutex);
        for (const auto& [path, identity] : m_parts) {
            static_cast<void>(platform::RemoveNameOf(path, identity));
        }
        m_parts.clear();
    }

  private:
    std::mutex m_mutex;
    std::map<fs::path, SFileIdentity> m_parts;
};

CLiveParts& LiveParts() {
    static CLiveParts parts;
    return parts;
}

std::optional<SFileIdentity> IdentityOf(const CFile& file) {
    SFileStatus status;
    return file.Status(status) ? std::nullopt : std::optional(status.identity);
}

bool SameFile(const fs::path& path, const CFile& file) {
    std::error_code error;
    const std::optional<SFileIdentity> named = platform::IdentityAt(path, error);
    return named && named == IdentityOf(file);
}

// A hidden part file, locked. Another program's cleaning may take a new part
// file between its creation and its lock: then it is made again.
std::optional<platform::SNewFile> MakeLockedPartFile(const fs::path& folder,
                                                     const std::string& name,
                                                     std::error_code& error) {
    constexpr int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        platform::SNewFile part = platform::CreatePartFileIn(folder, name);
        if (part.error) {
            error = part.error;
            return std::nullopt;
        }
        const std::error_code lockError = part.file.TryLock();
        if (lockError && lockError != std::errc::resource_unavailable_try_again) {
            if (const auto identity = IdentityOf(part.file)) {
                static_cast<void>(platform::RemoveNameOf(part.path, *identity));
            }
            error = lockError;
            return std::nullopt;
        }
        if (!lockError && SameFile(part.path, part.file)) {
            return part;
        }
    }
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
    return std::nullopt;
}

}  // namespace

std::optional<CNewFile> CNewFile::Make(const fs::path& folder, const std::string& name,
                                       std::error_code& error) {
    error.clear();
    platform::SOpened unnamed = platform::OpenUnnamedIn(folder);
    if (!unnamed.error) {
        return CNewFile(folder, name, std::move(unnamed.file), {});
    }
    if (unnamed.error != std::errc::not_supported) {
        error = unnamed.error;
        return std::nullopt;
    }
    std::optional<platform::SNewFile> part = MakeLockedPartFile(folder, name, error);
    if (!part) {
        return std::nullopt;
    }
    CNewFile file(folder, name, std::move(part->file), std::move(part->path));
    LiveParts().Add(file.m_partPath, file.m_identity);
    return file;
}

CNewFile::CNewFile(fs::path folder, std::string name, CFile file, fs::path partPath)
    : m_folder(std::move(folder)),
      m_name(std::move(name)),
      m_file(std::move(file)),
      m_identity(IdentityOf(m_file).value_or(SFileIdentity{})),
      m_partPath(std::move(partPath)) {}

CNewFile::CNewFile(CNewFile&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_name(std::move(other.m_name)),
      m_file(std::move(other.m_file)),
      m_identity(other.m_identity),
      m_partPath(std::exchange(other.m_partPath, {})),
      m_flushedUpTo(other.m_flushedUpTo),
      m_flushedWhole(other.m_flushedWhole),
      m_named(other.m_named) {}

CNewFile::~CNewFile() {
    if (!m_named && !m_partPath.empty()) {
        // The name goes before the lock, so that no one takes it for abandoned.
        // Nothing is there to tell: a hidden file that could not be removed is at
        // worst left for the next cleaning, never taken for a result.
        static_cast<void>(platform::RemoveNameOf(m_partPath, m_identity));
        LiveParts().Remove(m_partPath);
    }
}

fs::path CNewFile::WritablePath() const {
    return m_partPath.empty() ? m_file.DescriptorPath() : m_partPath;
}

std::error_code CNewFile::Write(std::span<const std::uint8_t> bytes,
                                const std::function<bool()>& stop) {
    while (!bytes.empty()) {
        if (stop && stop()) {
            return std::make_error_code(std::errc::operation_canceled);
        }
        const std::size_t block = std::min(bytes.size(), kWriteBlock);
        m_flushedWhole = false;
        if (auto error = m_file.WriteAll(std::as_bytes(bytes.first(block)))) {
            return error;
        }
        bytes = bytes.subspan(block);
        if (auto error = FlushAsItGrows()) {
            return error;
        }
    }
    return {};
}

std::error_code CNewFile::FlushAsItGrows() {
    SFileStatus status;
    if (auto error = m_file.Status(status)) {
        return error;
    }
    if (status.size < m_flushedUpTo + kFlushStep) {
        return {};
    }
    if (auto error = m_file.Flush()) {
        return error;
    }
    m_flushedUpTo = status.size;
    return {};
}

std::error_code CNewFile::Flush() {
    const std::error_code error = m_file.Flush();
    m_flushedWhole = !error;
    return error;
}

// The name, in the way the file system has. A hidden name is renamed only
// while it is still this file: a file another program put under it in the
// microseconds between that look and the rename would take the name instead.
std::error_code CNewFile::Name() {
    const fs::path target = FinalPath();
    if (m_partPath.empty()) {
        return platform::LinkOpenFile(m_file, target);
    }
    if (!SameFile(m_partPath, m_file)) {
        return make_error_code(EFileProblem::NotOurs);
    }
    return platform::RenameNoReplace(m_partPath, target);
}

std::error_code CNewFile::TakeName(SFileStatus* status) {
    // On the disk before it has a name: a power cut then leaves no named empty
    // or partial file, whatever the file system writes first.
    if (auto error = m_flushedWhole ? std::error_code{} : m_file.Flush()) {
        return error;
    }
    if (auto error = Name()) {
        return error;
    }
    m_named = true;
    if (!m_partPath.empty()) {
        LiveParts().Remove(m_partPath);
    }
    std::error_code error = platform::FlushFolder(m_folder);
    if (!error && status != nullptr) {
        error = m_file.Status(*status);
    }
    if (!error) {
        error = m_file.Close();
    }
    // A failure now takes the name back: a name is only ever given to a
    // complete file that is on the disk.
    if (error) {
        static_cast<void>(platform::RemoveNameOf(FinalPath(), m_identity));
    }
    return error;
}

void RemoveAbandonedPartFiles(const fs::path& folder) {
    std::error_code error;
    for (const std::string& name : platform::NamesIn(folder, error)) {
        if (!platform::IsPartFileName(name)) {
            continue;
        }
        const fs::path path = (folder.empty() ? fs::path(".") : folder) / name;
        platform::SOpened opened = platform::OpenExistingForUpdate(path);
        SFileStatus status;
        if (opened.error || opened.file.Status(status) || !status.ownedByThisUser) {
            continue;
        }
        // Locked: a running program writes it. Removed only while the name is
        // still the file looked at, and the lock held over the removal.
        if (!opened.file.TryLock()) {
            static_cast<void>(platform::RemoveNameOf(path, status.identity));
        }
    }
}

void RemoveLivePartFiles() {
    LiveParts().RemoveAllFiles();
}

}  // namespace vorlane
