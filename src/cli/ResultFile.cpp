#include "cli/ResultFile.h"

#include <optional>
#include <utility>

#include "core/files/WorkingCopy.h"

namespace vorlane::cli {

namespace fs = std::filesystem;

namespace {

std::string FolderText(const fs::path& folder) {
    return folder.empty() ? std::string("the current folder") : "\"" + folder.string() + "\"";
}

[[noreturn]] void ThrowExists(const fs::path& folder, const std::string& name) {
    throw CFileError(name + " already exists in " + FolderText(folder) + " and was left as it is");
}

}  // namespace

CResultFile::CResultFile(fs::path folder, std::string name)
    : m_folder(std::move(folder)), m_name(std::move(name)) {
    m_part = platform::CreateNewFileIn(m_folder.empty() ? fs::path(".") : m_folder, m_name);
    if (m_part.error) {
        Fail("cannot write " + m_name, m_part.error);
    }
}

CResultFile::CResultFile(CResultFile&& other) noexcept
    : m_folder(std::move(other.m_folder)),
      m_name(std::move(other.m_name)),
      m_part(std::move(other.m_part)),
      m_committed(other.m_committed) {
    other.m_part.path.clear();  // the hidden file is this object's alone now
}

CResultFile::~CResultFile() {
    if (!m_committed && !m_part.path.empty()) {
        // Nothing is there to tell: a hidden file that could not be removed is
        // at worst left over, never taken for a result.
        static_cast<void>(m_part.file.Close());
        static_cast<void>(platform::RemoveName(m_part.path));
    }
}

void CResultFile::RefuseExisting(const fs::path& folder, const std::string& name) {
    std::error_code error;
    // A folder that cannot be looked into shows itself when the result is written.
    if (platform::StatNoFollow(folder / name, error)) {
        ThrowExists(folder, name);
    }
}

void CResultFile::Write(std::span<const std::uint8_t> bytes) {
    if (auto error = m_part.file.WriteAll(std::as_bytes(bytes))) {
        Fail("cannot write " + m_name, error);
    }
}

void CResultFile::Close() {
    if (auto error = m_part.file.Close()) {
        Fail("cannot write " + m_name, error);
    }
}

void CResultFile::Commit() {
    Close();
    const std::error_code error = platform::RenameNoReplace(m_part.path, m_folder / m_name);
    if (error == std::errc::file_exists) {
        ThrowExists(m_folder, m_name);
    }
    if (error) {
        Fail("cannot name the result " + m_name, error);
    }
    m_committed = true;
}

void CResultFile::Fail(const std::string& what, const std::error_code& error) const {
    throw CFileError(what + " in " + FolderText(m_folder) + ": " + error.message());
}

}  // namespace vorlane::cli
