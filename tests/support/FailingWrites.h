#pragma once

// Two ways to make the writing of a file fail part-way, as on a full disk, so
// that a test can see what a failed copy leaves behind.

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include <QtGlobal>

namespace vorlane::test {

// The sizes the tests of a full disk share: a disk of kSmallDiskBytes holds a
// file of kFitsOnceBytes but not a copy of it beside it, and a file size
// limit of kFileSizeLimitBytes stops the copy part-way as well.
inline constexpr std::size_t kSmallDiskBytes = std::size_t{64} * 1024;
inline constexpr qsizetype kFitsOnceBytes = qsizetype{40} * 1024;
inline constexpr rlim_t kFileSizeLimitBytes = rlim_t{16} * 1024;

// A small tmpfs mounted on an empty folder, in a mount namespace of the
// calling thread's own: no other process sees it, and it goes with the process
// whatever happens. Needs the right to mount (root, as in CI); Why() says why
// it could not be mounted.
class CSmallDisk {
  public:
    CSmallDisk(const std::filesystem::path& folder, std::size_t bytes) : m_folder(folder) {
        if (::unshare(CLONE_NEWNS) != 0) {
            m_why = std::string("no mount namespace of its own: ") +
                    std::generic_category().message(errno);
            return;
        }
        // Nothing mounted here may reach the namespace the test was started in.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_why = std::string("mounts cannot be made private: ") +
                    std::generic_category().message(errno);
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_why =
                std::string("tmpfs cannot be mounted: ") + std::generic_category().message(errno);
            return;
        }
        m_mounted = true;
    }
    ~CSmallDisk() {
        if (m_mounted) {
            ::umount2(m_folder.c_str(), MNT_DETACH);
        }
    }
    CSmallDisk(const CSmallDisk&) = delete;
    CSmallDisk& operator=(const CSmallDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    // From now on nothing can be written there, by root neither.
    bool MakeReadOnly() {
        return m_mounted &&
               ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    const std::string& Why() const { return m_why; }

  private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_why;
};

// While it lives, no file of this process grows past `bytes` (RLIMIT_FSIZE):
// the kernel refuses the write that would pass it, part-way through a copy as a
// full disk does, and no rights are needed. The signal that the refusal also
// sends (SIGXFSZ) would end the process, so it is ignored meanwhile.
class CFileSizeLimit {
  public:
    explicit CFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signalBefore);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

  private:
    rlimit m_before{};
    void (*m_signalBefore)(int) = SIG_DFL;
};

}  // namespace vorlane::test
