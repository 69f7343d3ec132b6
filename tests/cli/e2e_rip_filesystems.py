#!/usr/bin/python3
"""End-to-end: the built vorlane-rip on the file systems desktops mount through
FUSE, each mounted here (tests/support/fuse_folder.sh): FAT (fusefat), NTFS
(ntfs-3g), a bindfs view and a slow folder. On each: a rip and its result, a
second run that refuses to replace it, a render, a rip and a render killed in
the middle of their writes and the next run that clears what they left, and on
the slow folder Ctrl+C (SIGINT) and SIGTERM in the middle of a long write,
which end the run within a second.

    e2e_rip_filesystems.py VORLANE_RIP

Exit 0 when every step passes, 1 when one fails (saying which and why), 77
when FUSE cannot be used here, or when the renders cannot run (no SoundFont)
after the rest has passed.
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
sys.path.insert(0, here)
from e2e_rip_folder import (MELODY, SKIP, Failure, Run, check, default_signals,  # noqa: E402
                            long_chord, names, read, ripped_melody, song,
                            soundfont_installed, write)

FUSE_FOLDER = os.path.join(here, "..", "support", "fuse_folder.sh")
KINDS = ["fat", "ntfs", "bindfs", "slow"]
# Room for the song and its part file on the 64 MB images.
BIG_SONG_BYTES = 24 * 1024 * 1024


def big_song():
    """Channel-9 notes, a note and its end every 8 bytes, to BIG_SONG_BYTES."""
    pair = bytes([0x00, 0x98, 60, 100, 0x00, 0x88, 60, 0])
    return song(pair * (BIG_SONG_BYTES // len(pair)))


def part_files(folder):
    return [n for n in names(folder) if n.startswith(".") and n.endswith(".part")]


class Mounted:
    """A folder of `kind` mounted under `root` while the block runs."""

    def __init__(self, kind, root):
        self.kind = kind
        self.work = os.path.join(root, "work-" + kind)
        self.point = os.path.join(root, kind)

    def __enter__(self):
        result = subprocess.run(["bash", FUSE_FOLDER, "mount", self.kind, self.work, self.point],
                                capture_output=True, text=True, timeout=60)
        check(result.returncode == 0, "%s is not mounted: %s" % (self.kind, result.stderr))
        return self.point

    def __exit__(self, *_):
        subprocess.run(["bash", FUSE_FOLDER, "unmount", self.point], timeout=60)


def settled_names(folder, expected, seconds=3.0):
    """The folder's names once they are `expected`, or after `seconds`."""
    deadline = time.monotonic() + seconds
    while names(folder) != expected and time.monotonic() < deadline:
        time.sleep(0.05)
    return names(folder)


def start_rip(program, folder, name, *options):
    """vorlane-rip ripping `name` in `folder`, once it writes a result."""
    process = subprocess.Popen([program, *options, name], cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, preexec_fn=default_signals)
    deadline = time.monotonic() + 120
    while not part_files(folder):
        if process.poll() is not None:
            raise Failure("in %s, the rip of %s ended before its write was seen: %s"
                          % (folder, name, process.communicate()))
        check(time.monotonic() < deadline, "no write of a result within 120 s")
        time.sleep(0.005)
    return process


def ended_by(process, stop):
    """Sends `stop`; the seconds it took the run to end."""
    began = time.monotonic()
    process.send_signal(stop)
    try:
        process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return time.monotonic() - began


def rips_and_never_replaces(program, kind, folder):
    write(os.path.join(folder, "melody.mid"), song(MELODY))
    run = Run(program, ["melody.mid"], folder)
    check(run.status == 0, "%s: a rip: exit 0\n%s" % (kind, run))
    check(read(os.path.join(folder, "melody_01.mid")) == song(ripped_melody()),
          "%s: melody_01.mid holds the ripped bytes" % kind)
    # Removed first: fusefat does not empty a file opened with O_TRUNC.
    os.remove(os.path.join(folder, "melody_01.mid"))
    write(os.path.join(folder, "melody_01.mid"), b"an earlier result")
    run = Run(program, ["melody.mid"], folder)
    check(run.status == 1 and "already exists" in "\n".join(run.err),
          "%s: a second run refuses to replace the result\n%s" % (kind, run))
    check(read(os.path.join(folder, "melody_01.mid")) == b"an earlier result",
          "%s: the earlier result is left as it is" % kind)
    check(names(folder) == ["melody.mid", "melody_01.mid"], "%s: nothing else: %s"
          % (kind, names(folder)))


def a_killed_rip_is_cleared_by_the_next_run(program, kind, folder):
    write(os.path.join(folder, "big.mid"), big_song())
    process = start_rip(program, folder, "big.mid")
    ended_by(process, signal.SIGKILL)
    check("big_01.mid" not in names(folder), "%s: no partial result: %s" % (kind, names(folder)))
    check(len(part_files(folder)) == 1, "%s: a kill leaves its part file: %s"
          % (kind, names(folder)))
    write(os.path.join(folder, "other.mid"), song(MELODY))
    run = Run(program, ["other.mid"], folder)
    check(run.status == 0, "%s: the next run\n%s" % (kind, run))
    check(part_files(folder) == [], "%s: the next run clears the part file: %s"
          % (kind, names(folder)))
    for name in ("big.mid", "other.mid", "other_01.mid"):
        os.remove(os.path.join(folder, name))


def renders_and_a_killed_render_is_cleared(program, kind, folder):
    write(os.path.join(folder, "short.mid"), song(MELODY))
    run = Run(program, ["--render", "short.mid"], folder)
    check(run.status == 0, "%s: a render: exit 0\n%s" % (kind, run))
    check(read(os.path.join(folder, "short_01.wav"))[:4] == b"RIFF", "%s: a WAV file" % kind)
    write(os.path.join(folder, "long.mid"), long_chord())
    process = start_rip(program, folder, "long.mid", "--render")
    time.sleep(0.2)
    ended_by(process, signal.SIGKILL)
    check(len(part_files(folder)) >= 1, "%s: a killed render leaves its part files: %s"
          % (kind, names(folder)))
    write(os.path.join(folder, "again.mid"), song(MELODY))
    run = Run(program, ["again.mid"], folder)
    check(run.status == 0 and part_files(folder) == [], "%s: the next run clears them: %s\n%s"
          % (kind, names(folder), run))
    for name in names(folder):
        os.remove(os.path.join(folder, name))


def stops_within_a_second_in_a_long_write(program, folder):
    write(os.path.join(folder, "big.mid"), big_song())
    for stop in (signal.SIGINT, signal.SIGTERM):
        process = start_rip(program, folder, "big.mid")
        time.sleep(0.2)
        took = ended_by(process, stop)
        print("slow folder: the signal %d ended the run in %.2f s" % (stop, took))
        check(process.returncode == -stop, "slow: ended by the signal %d, not with %s"
              % (stop, process.returncode))
        # Within a second, with some room for a loaded test machine.
        check(took < 1.5, "slow: the signal %d took %.2f s to end the run" % (stop, took))
        # The kernel lets go of the killed run's files after it has ended
        # (FUSE keeps a file removed while open under a hidden name until then).
        left = settled_names(folder, ["big.mid"])
        check(left == ["big.mid"], "slow: nothing left: %s" % left)
    os.remove(os.path.join(folder, "big.mid"))


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    usable = subprocess.run(["bash", FUSE_FOLDER, "usable"], capture_output=True, text=True)
    if usable.returncode != 0:
        print(usable.stdout + usable.stderr)
        return SKIP if usable.returncode == SKIP else 1
    renders = soundfont_installed()
    with tempfile.TemporaryDirectory(prefix="vorlane-rip-fs.") as root:
        try:
            for kind in KINDS:
                with Mounted(kind, root) as folder:
                    rips_and_never_replaces(program, kind, folder)
                    for name in names(folder):
                        os.remove(os.path.join(folder, name))
                    a_killed_rip_is_cleared_by_the_next_run(program, kind, folder)
                    if kind == "slow":
                        stops_within_a_second_in_a_long_write(program, folder)
                    if renders:
                        renders_and_a_killed_render_is_cleared(program, kind, folder)
        except Failure as failure:
            print("FAILED: %s" % failure)
            return 1
    if not renders:
        print("SKIPPED the renders: no SoundFont is installed "
              "(scripts/setup.sh installs timgm6mb-soundfont)")
        return SKIP
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
