#!/usr/bin/python3
"""End-to-end: the built vorlane-rip on a folder made here, as a person would
run it from a terminal: the results and the exit status, a second run that
refuses to replace them, a file that is no MIDI file among them, the output
folder and the channels, the list of what each channel plays, the command
line's refusals, a render, and renders stopped by Ctrl+C (SIGINT) and SIGTERM
that leave nothing behind.

    e2e_rip_folder.py VORLANE_RIP

Exit 0 when every step passes, 1 when one fails (saying which and why), 77
when the renders cannot run here (no SoundFont) after the rest has passed.
"""

import glob
import hashlib
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

# The MIDI bytes in tests/support; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from smf_bytes import vlq  # noqa: E402

SKIP = 77
SOUNDFONTS = ["/usr/share/sounds/sf2/*.sf2", "/usr/share/sounds/sf3/*.sf3",
              "/usr/share/soundfonts/*.sf[23]"]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


# --- Standard MIDI Files, built byte by byte so that the ripped bytes are known.

def smf(*tracks, division=96):
    chunks = b"".join(b"MTrk" + struct.pack(">I", len(t) + 4) + t + b"\x00\xff\x2f\x00"
                      for t in tracks)
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), division) + chunks


# Two channel-9 notes behind one status byte (running status), a drum on
# channel 10, and a 0x98 in a lyric: the rip of channel 9 changes only the
# note-on status at offset 7, never the lyric's byte at offset 4.
MELODY = bytes([0x00, 0xFF, 0x05, 0x02, 0x98, 0x41,
                0x00, 0x98, 60, 100, 0x60, 62, 100, 0x60, 0x88, 62, 0,
                0x00, 0x99, 36, 100, 0x60, 0x89, 36, 0])


def ripped_melody():
    events = bytearray(MELODY)
    events[7] = 0x88
    return bytes(events)


def long_chord():
    """Sixteen channels of held organ chords for an hour: a render that is
    still running when it is interrupted."""
    events = bytearray()
    for channel in range(16):
        if channel == 9:
            continue
        events += bytes([0, 0xC0 | channel, 19])
        for key in (48, 52, 55, 60):
            events += bytes([0, 0x90 | channel, key, 100])
    events += vlq(96 * 2 * 3600) + bytes([0x80, 48, 0])
    return smf(bytes(events))


# --- Running the command.

class Run:
    def __init__(self, program, args, cwd):
        result = subprocess.run([program] + args, cwd=cwd, capture_output=True, text=True,
                                timeout=120, preexec_fn=default_signals)
        self.status = result.returncode
        self.out = result.stdout.splitlines()
        self.err = result.stderr.splitlines()

    def __str__(self):
        return "status %d\nstdout: %s\nstderr: %s" % (self.status, self.out, self.err)


def default_signals():
    # A test runner started in the background ignores SIGINT, and the program
    # keeps a signal that it finds ignored ignored: give it the usual ones.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def names(folder):
    return sorted(os.listdir(folder))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# --- The steps.

def rips_a_folder(program, root):
    songs = os.path.join(root, "songs")
    os.mkdir(songs)
    write(os.path.join(songs, "melody.mid"), smf(MELODY))
    write(os.path.join(songs, "two words.MID"), smf(MELODY, MELODY))
    write(os.path.join(songs, "notes.txt"), b"not a MIDI file\n")
    originals = {n: digest(os.path.join(songs, n)) for n in names(songs)}

    run = Run(program, ["melody.mid", "notes.txt", "two words.MID"], songs)
    check(run.status == 1, "a folder with a file that is no MIDI file: exit 1\n%s" % run)
    check(run.out == ["melody.mid -> melody_01.mid: 2 notes silenced on channel 9",
                      "two words.MID -> two words_01.MID: 4 notes silenced on channel 9"],
          "one line per file done, in order\n%s" % run)
    check(len(run.err) == 1 and run.err[0].startswith("vorlane-rip: notes.txt: ")
          and "not a MIDI file" in run.err[0], "the refusal names the file\n%s" % run)
    check(read(os.path.join(songs, "melody_01.mid")) == smf(ripped_melody()),
          "melody_01.mid holds the ripped bytes")
    check(read(os.path.join(songs, "two words_01.MID")) == smf(ripped_melody(), ripped_melody()),
          "two words_01.MID holds the ripped bytes")
    check(names(songs) == sorted(list(originals) + ["melody_01.mid", "two words_01.MID"]),
          "nothing but the results is added: %s" % names(songs))
    results = {n: digest(os.path.join(songs, n)) for n in ("melody_01.mid", "two words_01.MID")}

    again = Run(program, ["--quiet", "melody.mid", "two words.MID"], songs)
    check(again.status == 1 and again.out == [] and len(again.err) == 2,
          "a second run refuses both results\n%s" % again)
    check(all("already exists" in line for line in again.err), "it says why\n%s" % again)
    for name, value in list(originals.items()) + list(results.items()):
        check(digest(os.path.join(songs, name)) == value, "%s is left as it was" % name)
    check(names(songs) == sorted(list(originals) + list(results)),
          "no hidden file is left: %s" % names(songs))
    return songs


def rips_into_a_folder_by_channel(program, root, songs):
    out = os.path.join(root, "out")
    os.mkdir(out)
    before = names(songs)
    run = Run(program, ["--channel", "10", "--channel", "9", "--output-dir", out,
                        os.path.join(songs, "melody.mid")], root)
    check(run.status == 0 and run.err == [], "two channels into a folder: exit 0\n%s" % run)
    check(run.out == ["%s -> %s: 3 notes silenced: 2 on channel 9, 1 on channel 10"
                      % (os.path.join(songs, "melody.mid"), os.path.join(out, "melody_01.mid"))],
          "the line counts each channel\n%s" % run)
    events = bytearray(ripped_melody())
    events[18] = 0x89
    check(read(os.path.join(out, "melody_01.mid")) == smf(bytes(events)),
          "both channels are silenced")
    check(names(songs) == before, "nothing is written beside the file")


def lists_channels(program, songs):
    # The melody on channel 4, its track named, its program a flute (74, byte 73).
    write(os.path.join(songs, "karaoke.mid"),
          smf(b"\x00\xff\x03\x06Melody"
              + bytes([0, 0xC3, 73, 0, 0x93, 60, 100, 0x60, 0x83, 60, 0])))
    before = {n: digest(os.path.join(songs, n)) for n in names(songs)}
    run = Run(program, ["--list", "melody.mid", "notes.txt", "two words.MID", "melody_01.mid",
                        "karaoke.mid"], songs)
    check(run.status == 1, "a list with a file that is no MIDI file: exit 1\n%s" % run)
    check(run.out == ["melody.mid\t9\t2\tAcoustic Grand Piano\t",
                      "melody.mid\t10\t1\tDrums\t",
                      "two words.MID\t9\t4\tAcoustic Grand Piano\t",
                      "two words.MID\t10\t2\tDrums\t",
                      "melody_01.mid\t10\t1\tDrums\t",
                      "karaoke.mid\t4\t1\tFlute\tMelody"],
          "a line for each channel that plays, file by file; none for a ripped one\n%s" % run)
    check(len(run.err) == 1 and run.err[0].startswith("vorlane-rip: notes.txt: ")
          and "not a MIDI file" in run.err[0], "the refusal names the file\n%s" % run)
    check({n: digest(os.path.join(songs, n)) for n in names(songs)} == before,
          "a list writes nothing and changes nothing")


def refuses_wrong_command_lines(program, root):
    for args in (["--channel", "0", "a.mid"], ["--render=mp3", "a.mid"], ["--jobs", "0", "a.mid"],
                 ["--output-dir", os.path.join(root, "missing"), "a.mid"], [],
                 ["--list", "--channel", "4", "a.mid"], ["--list"]):
        run = Run(program, args, root)
        check(run.status == 2 and run.out == [] and run.err,
              "%s is a usage error (exit 2)\n%s" % (args, run))
    run = Run(program, ["--help"], root)
    check(run.status == 0 and any(line.startswith("Usage: vorlane-rip") for line in run.out),
          "--help\n%s" % run)


def renders(program, root):
    folder = os.path.join(root, "render")
    os.mkdir(folder)
    write(os.path.join(folder, "melody.mid"), smf(MELODY))
    write(os.path.join(folder, "longer.mid"), smf(MELODY * 8))
    # The larger file renders first, the lines keep the command line's order.
    run = Run(program, ["--render=flac", "--jobs", "2", "melody.mid", "longer.mid"], folder)
    check(run.status == 0, "a render: exit 0\n%s" % run)
    check(len(run.out) == 2
          and run.out[0].startswith("melody.mid -> melody_01.mid, melody_01.flac (0:0")
          and run.out[1].startswith("longer.mid -> longer_01.mid, longer_01.flac (0:"),
          "a line for each, in order, naming both results and the length\n%s" % run)
    check(read(os.path.join(folder, "melody_01.flac"))[:4] == b"fLaC", "a FLAC file")
    check(names(folder) == ["longer.mid", "longer_01.flac", "longer_01.mid", "melody.mid",
                            "melody_01.flac", "melody_01.mid"],
          "no hidden file is left: %s" % names(folder))


def interrupted_render_leaves_nothing(program, root, stop):
    folder = os.path.join(root, "stopped-%d" % stop)
    os.mkdir(folder)
    write(os.path.join(folder, "long.mid"), long_chord())
    process = subprocess.Popen([program, "--render", "long.mid"], cwd=folder,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               preexec_fn=default_signals)
    try:
        # Interrupted once the render has written into its hidden file.
        deadline = time.monotonic() + 60
        while not any(n.startswith(".long_01.wav.") and os.path.getsize(os.path.join(folder, n))
                      for n in names(folder)):
            check(process.poll() is None, "the render of an hour ended early")
            check(time.monotonic() < deadline, "no render started within 60 s")
            time.sleep(0.05)
        process.send_signal(stop)
        out, err = process.communicate(timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    check(process.returncode == -stop,
          "ended by the signal %d, not with %s\n%s" % (stop, process.returncode, err))
    check("interrupted" in err, "it says it was interrupted: %s" % err)
    check(names(folder) == ["long.mid"], "no result and no hidden file left: %s" % names(folder))


def soundfont_installed():
    return any(glob.glob(pattern) for pattern in SOUNDFONTS)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="vorlane-rip-e2e.") as root:
        try:
            songs = rips_a_folder(program, root)
            rips_into_a_folder_by_channel(program, root, songs)
            lists_channels(program, songs)
            refuses_wrong_command_lines(program, root)
            if not soundfont_installed():
                print("SKIPPED the renders: no SoundFont is installed "
                      "(scripts/setup.sh installs timgm6mb-soundfont)")
                return SKIP
            renders(program, root)
            interrupted_render_leaves_nothing(program, root, signal.SIGINT)
            interrupted_render_leaves_nothing(program, root, signal.SIGTERM)
        except Failure as failure:
            print("FAILED: %s" % failure)
            return 1
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
