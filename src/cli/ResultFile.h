#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/files/PlatformFile.h"

namespace vorlane::cli {

// A result being written. It grows in a new hidden file of the result's folder
// (".NAME.XXXXXX.part") and takes the result name only when complete, never
// replacing a file there; it is removed when it never does, so nothing partial
// is ever found under a result name. Errors are CFileError, worded to follow
// the name of the file being ripped.
class CResultFile {
  public:
    CResultFile(std::filesystem::path folder, std::string name);
    ~CResultFile();  // removes the hidden file unless it took the result name
    CResultFile(CResultFile&& other) noexcept;
    CResultFile(const CResultFile&) = delete;
    CResultFile& operator=(const CResultFile&) = delete;
    CResultFile& operator=(CResultFile&&) = delete;

    // Fails, as Commit() would, when something is at the result name already.
    static void RefuseExisting(const std::filesystem::path& folder, const std::string& name);

    // The hidden file, for a writer that opens it by name.
    const std::filesystem::path& PartPath() const { return m_part.path; }
    // The result name, under the folder as it was given.
    std::filesystem::path ResultPath() const { return m_folder / m_name; }

    void Write(std::span<const std::uint8_t> bytes);
    // Closes the hidden file, so that a late write error is not lost.
    void Close();
    // Gives the complete file its result name; fails when a file has it.
    void Commit();

  private:
    [[noreturn]] void Fail(const std::string& what, const std::error_code& error) const;

    std::filesystem::path m_folder;
    std::string m_name;
    platform::SNewFile m_part;
    bool m_committed = false;
};

}  // namespace vorlane::cli
