#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "core/files/PlatformFile.h"

namespace vorlane {

// A new file that has no name until it is complete, so that a kill or a
// power cut at any moment leaves nothing behind: it is written without any
// name (O_TMPFILE) and given its name in one step (a link, which never
// replaces a file). Where the file system cannot make a file without a name,
// it grows under a hidden name (".NAME.XXXXXX.part") that it holds a lock on
// while it lives: RemoveAbandonedPartFiles() knows by the lock that no one is
// writing it any more. The one place where the program writes new files.
class CNewFile {
  public:
    // A new file in `folder` that is to take the name `name` there, or the
    // system's reason why none can be made.
    [[nodiscard]] static std::optional<CNewFile> Make(const std::filesystem::path& folder,
                                                      const std::string& name,
                                                      std::error_code& error);
    // A file that never took its name goes.
    ~CNewFile();
    CNewFile(CNewFile&& other) noexcept;
    CNewFile& operator=(CNewFile&& other) = delete;
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    const platform::CFile& File() const { return m_file; }
    // A path under which a writer that opens files by name (FluidSynth's file
    // renderer) writes into this file: /proc/self/fd/N, or the hidden name.
    std::filesystem::path WritablePath() const;
    // The name it takes, in its folder as given.
    std::filesystem::path FinalPath() const { return m_folder / m_name; }
    // Whether it grows under a hidden name, where unnamed files cannot be made.
    bool HasHiddenName() const { return !m_partPath.empty(); }

    [[nodiscard]] std::error_code Write(std::span<const std::uint8_t> bytes) const;
    // Why writing to it fails now (a full disk), for a writer that gave no reason.
    [[nodiscard]] std::error_code WhyWritesFail() const { return m_file.WhyWritesFail(); }
    // Gives the complete file its name and closes it; `status` is the file's as
    // it took the name. Fails with errc::file_exists when a file has the name:
    // it is never replaced, and this file stays unnamed.
    [[nodiscard]] std::error_code TakeName(platform::SFileStatus* status = nullptr);

  private:
    CNewFile(std::filesystem::path folder, std::string name, platform::CFile file,
             std::filesystem::path partPath);

    std::filesystem::path m_folder;
    std::string m_name;
    platform::CFile m_file;
    std::filesystem::path m_partPath;  // empty: unnamed
    bool m_named = false;
};

// Removes the hidden part files in `folder` that no running program is
// writing: those of a program killed while it wrote them, where files without
// a name cannot be made. Only the user's own files of that form go; what
// cannot be removed stays for the next time.
void RemoveAbandonedPartFiles(const std::filesystem::path& folder);

// Removes the hidden part files this process is writing now, for an end that
// does not wait for their writers. Safe from any thread but a signal handler.
void RemoveLivePartFiles();

}  // namespace vorlane
