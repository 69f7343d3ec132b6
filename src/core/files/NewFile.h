#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "core/files/PlatformFile.h"

namespace vorlane {

// A new file that has no name until it is complete and on the disk, so that a
// kill or a power cut at any moment leaves nothing partial behind: it is
// written without any name (O_TMPFILE), flushed, and given its name in one
// step (a link, which never replaces a file), and its folder is flushed after.
// Where the file system cannot make a file without a name, it grows under a
// hidden name (".NAME.vorlane-XXXXXX.part") that it holds a lock on while it
// lives, and is renamed as platform::RenameNoReplace() renames, never over a
// file: RemoveAbandonedPartFiles() knows by the lock that no one is writing it
// any more. The one place where the program writes new files.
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

    // Writes `bytes` at the end, a block at a time, asking `stop` between two
    // blocks: errc::operation_canceled when it said to stop. What is written
    // goes out to the disk as it grows (FlushAsItGrows()).
    [[nodiscard]] std::error_code Write(std::span<const std::uint8_t> bytes,
                                        const std::function<bool()>& stop = {});
    // Flushes what has been written to the disk once it has grown by some
    // megabytes since the last flush, so that the flush before the name never
    // has much left to do: a slow disk then never holds up the end of a
    // program that is told to stop. For a writer that writes the file itself.
    [[nodiscard]] std::error_code FlushAsItGrows();
    // Flushes the whole file to the disk now, once it is complete, so that
    // TakeName() has nothing left to flush. A writer that writes the file
    // itself calls it after its last write, if at all.
    [[nodiscard]] std::error_code Flush();
    // Why writing to it fails now (a full disk), for a writer that gave no reason.
    [[nodiscard]] std::error_code WhyWritesFail() const { return m_file.WhyWritesFail(); }
    // Flushes the complete file to the disk, gives it its name, flushes its
    // folder and closes it; `status` is the file's as it took the name. Fails
    // with errc::file_exists when a file has the name: it is never replaced,
    // and this file stays unnamed.
    [[nodiscard]] std::error_code TakeName(platform::SFileStatus* status = nullptr);

  private:
    CNewFile(std::filesystem::path folder, std::string name, platform::CFile file,
             std::filesystem::path partPath);
    [[nodiscard]] std::error_code Name();

    std::filesystem::path m_folder;
    std::string m_name;
    platform::CFile m_file;
    platform::SFileIdentity m_identity;
    std::filesystem::path m_partPath;  // empty: unnamed
    std::uint64_t m_flushedUpTo = 0;   // bytes on the disk for sure
    bool m_flushedWhole = false;       // by Flush(), and nothing written since
    bool m_named = false;
};

// Removes the hidden part files in `folder` that no running program is
// writing: those of a program killed while it wrote them, where files without
// a name cannot be made. Only names of the exact form this program gives its
// part files, and only the user's own files, go; what cannot be removed stays
// for the next time. It lists the folder and may wait on a slow disk: call it
// off a window's thread (the dialog's Load worker, vorlane-rip at the start of
// a run in each folder it writes to).
void RemoveAbandonedPartFiles(const std::filesystem::path& folder);

// Removes the hidden part files this process is writing now, for an end that
// does not wait for their writers. Safe from any thread but a signal handler.
void RemoveLivePartFiles();

}  // namespace vorlane
