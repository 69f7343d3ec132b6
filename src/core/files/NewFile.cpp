#include "core/files/NewFile.h"

#include <mutex>
#include <set>
#include <utility>

namespace vorlane {

namespace fs = std::filesystem;
using platform::CFile;
using platform::SFileStatus;

namespace {

// The hidden part files this process is writing now.
class CLiveParts {
  public:
    void Add(const fs::path& path) {
        const std::lock_guard lock(m_mutex);
        m_paths.insert(path);
    }
    void Remove(const fs::path& path) {
        const std::lock_guard lock(m_mutex);
        m_paths.erase(path);
    }
    void RemoveAllFiles() {
        const std::lock_guard lock(m_mutex);
        for (const fs::path& path : m_paths) {
            static_cast<void>(platform::RemoveName(path));
        }
        m_paths.clear();
    }

  private:
    std::mutex m_mutex;
    std::set<fs::path> m_paths;
};

CLiveParts& LiveParts() {
    static CLiveParts parts;
    return parts;
}

bool SameFile(const fs::path& path, const CFile& file) {
    std::error_code error;
    const std::optional<SFileStatus> named = platform::StatNoFollow(path, error);
    SFileStatus open;
    return named && !file.Status(open) && named->identity == open.identity;
}

// A hidden part file, locked. Another program's cleaning may remove a new part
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
        if (auto lockError = part.file.TryLock()) {
            static_cast<void>(platform::RemoveName(part.path));
            error = lockError;
            return std::nullopt;
        }
        if (SameFile(part.path, part.file)) {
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
    LiveParts().Add(part->path);
    return CNewFile(folder, name, std::move(part->file), std::move(part->path));
}

CNewFile::CNewFile(fs::path folder, std::string name, CFile file, fs::path partPath)
    : m_folder(std::move(folder)),
      m_name(std::move(name)),
      m_file(std::move(file)),
      m_partPath(std::move(partPath)) {}

CNewFile::CNewFile(CNewFile&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_name(std::move(other.m_name)),
      m_file(std::move(other.m_file)),
      m_partPath(std::exchange(other.m_partPath, {})),
      m_named(other.m_named) {}

CNewFile::~CNewFile() {
    if (!m_named && !m_partPath.empty()) {
        // The name goes before the lock, so that no one takes it for abandoned.
        // Nothing is there to tell: a hidden file that could not be removed is at
        // worst left for the next cleaning, never taken for a result.
        static_cast<void>(platform::RemoveName(m_partPath));
        LiveParts().Remove(m_partPath);
    }
}

fs::path CNewFile::WritablePath() const {
    return m_partPath.empty() ? m_file.DescriptorPath() : m_partPath;
}

std::error_code CNewFile::Write(std::span<const std::uint8_t> bytes) const {
    return m_file.WriteAll(std::as_bytes(bytes));
}

std::error_code CNewFile::TakeName(SFileStatus* status) {
    const fs::path target = FinalPath();
    const std::error_code error = m_partPath.empty()
                                      ? platform::LinkOpenFile(m_file, target)
                                      : platform::RenameNoReplace(m_partPath, target);
    if (error) {
        return error;
    }
    m_named = true;
    if (!m_partPath.empty()) {
        LiveParts().Remove(m_partPath);
    }
    std::error_code statusError;
    if (status != nullptr) {
        statusError = m_file.Status(*status);
    }
    // A write error that only the close reports takes the name back: a name
    // is only ever given to a complete file.
    if (auto closeError = m_file.Close(); closeError || statusError) {
        static_cast<void>(platform::RemoveName(target));
        return closeError ? closeError : statusError;
    }
    return {};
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
        // Locked: a running program writes it. Still its name: not replaced since.
        if (!opened.file.TryLock() && SameFile(path, opened.file)) {
            static_cast<void>(platform::RemoveName(path));
        }
    }
}

void RemoveLivePartFiles() {
    LiveParts().RemoveAllFiles();
}

}  // namespace vorlane
