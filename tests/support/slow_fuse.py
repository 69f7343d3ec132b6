#!/usr/bin/python3
"""A slow folder: a FUSE view of FOLDER at MOUNTPOINT in which every request
that writes or removes takes a while, as on a slow USB stick or a network
mount, and a flush to the disk takes as long as the bytes written since the
last one would take at RATE.

    slow_fuse.py FOLDER MOUNTPOINT [DELAY_MS] [RATE_MB_S]

Runs in the foreground until unmounted (fusermount -u MOUNTPOINT). Like most
FUSE file systems it has neither unnamed files, nor a rename that refuses to
replace, nor hard links, so a writer falls back to its last way of naming.
"""

import errno
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class SlowFolder(Operations):
    def __init__(self, root, delay, rate):
        self.root = root
        self.delay = delay
        self.rate = rate
        self.unsynced = {}  # bytes written and not flushed to the disk, by handle
        self.lock = threading.Lock()

    def _full(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def _slow(self):
        time.sleep(self.delay)

    # --- Looking.
    def getattr(self, path, fh=None):
        st = os.lstat(self._full(path))
        return {key: getattr(st, key) for key in (
            "st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink", "st_size",
            "st_uid", "st_ino")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def statfs(self, path):
        st = os.statvfs(self._full(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}

    def access(self, path, mode):
        if not os.access(self._full(path), mode):
            raise FuseOSError(errno.EACCES)

    # --- Files.
    def open(self, path, flags):
        return os.open(self._full(path), flags)

    def create(self, path, mode, fi=None):
        self._slow()
        return os.open(self._full(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        self._slow()
        with self.lock:
            self.unsynced[fh] = self.unsynced.get(fh, 0) + len(data)
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        self._slow()
        os.truncate(self._full(path), length)

    def flush(self, path, fh):
        self._slow()

    def fsync(self, path, datasync, fh):
        with self.lock:
            written = self.unsynced.pop(fh, 0)
        time.sleep(self.delay + written / self.rate)
        os.fsync(fh)

    def release(self, path, fh):
        with self.lock:
            self.unsynced.pop(fh, None)
        os.close(fh)

    # --- Names.
    def unlink(self, path):
        self._slow()
        os.unlink(self._full(path))

    def link(self, target, source):
        raise FuseOSError(errno.EPERM)  # no hard links, as on FAT

    def rename(self, old, new):
        self._slow()
        os.rename(self._full(old), self._full(new))

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def utimens(self, path, times=None):
        os.utime(self._full(path), times)


def main():
    if len(sys.argv) not in (3, 4, 5):
        print(__doc__)
        return 2
    delay = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.02
    rate = float(sys.argv[4]) * 1e6 if len(sys.argv) > 4 else 20e6
    # Writes of 128 KiB, as FUSE 3 makes them by default.
    FUSE(SlowFolder(os.path.abspath(sys.argv[1]), delay, rate), sys.argv[2], foreground=True,
         nothreads=False, big_writes=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
