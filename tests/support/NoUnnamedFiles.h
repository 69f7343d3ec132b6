#pragma once

// Makes this process's file systems refuse files without a name (O_TMPFILE),
// as vfat, NFS and FUSE file systems do, and, on demand, hard links and the
// rename that refuses to replace as well, as FAT through FUSE does, so that a
// test can run the program's other ways of writing new files on any machine. A
// seccomp filter: it needs no privilege, lasts as long as the process and
// cannot be undone, so a test program that uses it uses it for all its tests.

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace vorlane::test {

namespace detail {

inline sock_filter Statement(unsigned short code, unsigned value) {
    return BPF_STMT(code, value);
}
inline sock_filter Jump(unsigned short code, unsigned value, unsigned char yes, unsigned char no) {
    return BPF_JUMP(code, value, yes, no);
}
inline sock_filter Refuse(int error) {
    return Statement(BPF_RET | BPF_K,
                     SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA));
}
inline sock_filter Allow() {
    return Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
}
inline sock_filter LoadArgument(int index) {
    return Statement(BPF_LD | BPF_W | BPF_ABS,
                     static_cast<unsigned>(offsetof(seccomp_data, args) +
                                           static_cast<std::size_t>(index) * sizeof(__u64)));
}
inline sock_filter LoadNumber() {
    return Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
}

inline bool Install(std::vector<sock_filter> filter) {
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The start of every filter: other architectures' calls pass.
inline std::vector<sock_filter> OnThisArchitecture() {
    return {
        Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        Jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        Allow(),
    };
}

// openat() with O_TMPFILE fails with EOPNOTSUPP; the number is loaded after it.
inline void RefuseTmpFile(std::vector<sock_filter>& filter) {
    // O_TMPFILE is this bit together with O_DIRECTORY.
    constexpr unsigned kTmpFileBit = O_TMPFILE & ~O_DIRECTORY;
    filter.push_back(LoadNumber());
    filter.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3));
    filter.push_back(LoadArgument(2));
    filter.push_back(Jump(BPF_JMP | BPF_JSET | BPF_K, kTmpFileBit, 0, 1));
    filter.push_back(Refuse(EOPNOTSUPP));
    filter.push_back(LoadNumber());
}

}  // namespace detail

// True once openat() with O_TMPFILE fails with EOPNOTSUPP in this process.
inline bool RefuseUnnamedFiles() {
    using namespace detail;
    std::vector<sock_filter> filter = OnThisArchitecture();
    RefuseTmpFile(filter);
    filter.push_back(Allow());
    return Install(filter);
}

// True once, besides, link() and linkat() fail with EPERM and renameat2()
// with RENAME_NOREPLACE with EINVAL, as on FAT mounted through FUSE; a plain
// rename, which replaces, still works.
inline bool RefuseUnnamedFilesAndLinks() {
    using namespace detail;
    constexpr unsigned kRenameNoReplace = 1;
    std::vector<sock_filter> filter = OnThisArchitecture();
    RefuseTmpFile(filter);
    filter.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 0, 1));
    filter.push_back(Refuse(EPERM));
    filter.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1));
    filter.push_back(Refuse(EPERM));
    filter.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3));
    filter.push_back(LoadArgument(4));
    filter.push_back(Jump(BPF_JMP | BPF_JSET | BPF_K, kRenameNoReplace, 0, 1));
    filter.push_back(Refuse(EINVAL));
    filter.push_back(Allow());
    return Install(filter);
}

}  // namespace vorlane::test
