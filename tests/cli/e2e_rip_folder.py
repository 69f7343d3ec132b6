#!/usr/bin/python3
"""End-to-end: the built vorlane-rip on a folder made here, as a person would
run it from a terminal: the results and the exit status, a second run that
refuses to replace them, a file that is no MIDI file among them, the output
folder and the channels, each song's melody wherever it is, the list of what
each channel plays and which carries the melody, the command
line's refusals, what is refused before any work, names shown safely, a
standard output that is closed, full or a closed pipe, a render, renders
stopped by Ctrl+C (SIGINT) and SIGTERM (a dense song within a second) and
killed by SIGKILL and SIGQUIT that leave nothing behind, and a song at a tempo
of 1 microsecond a quarter that ends.

    e2e_rip_folder.py VORLANE_RIP

Exit 0 when every step passes, 1 when one fails (saying which and why), 77
when the renders cannot run here (no SoundFont) after the rest has passed.
"""

import glob
import hashlib
import os
import signal
import subprocess
import sys
import tempfile
import time

# The MIDI bytes in tests/support; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from smf_bytes import EOT, smf, vlq  # noqa: E402

SKIP = 77
SOUNDFONTS = ["/usr/share/sounds/sf2/*.sf2", "/usr/share/sounds/sf3/*.sf3",
              "/usr/share/soundfonts/*.sf[23]"]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


# --- Standard MIDI Files, built byte by byte so that the ripped bytes are known.

def song(*tracks):
    """A file of the tracks' events, each track ended."""
    return smf(*(track + EOT for track in tracks))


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
    return song(bytes(events))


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
    write(os.path.join(songs, "melody.mid"), song(MELODY))
    write(os.path.join(songs, "two words.MID"), song(MELODY, MELODY))
    write(os.path.join(songs, "notes.txt"), b"not a MIDI file\n")
    originals = {n: digest(os.path.join(songs, n)) for n in names(songs)}

    run = Run(program, ["melody.mid", "notes.txt", "two words.MID"], songs)
    check(run.status == 1, "a folder with a file that is no MIDI file: exit 1\n%s" % run)
    check(run.out == ["melody.mid -> melody_01.mid: 2 notes silenced on channel 9",
                      "two words.MID -> two words_01.MID: 4 notes silenced on channel 9"],
          "one line per file done, in order\n%s" % run)
    check(len(run.err) == 1 and run.err[0].startswith("vorlane-rip: notes.txt: ")
          and "not a MIDI file" in run.err[0], "the refusal names the file\n%s" % run)
    check(read(os.path.join(songs, "melody_01.mid")) == song(ripped_melody()),
          "melody_01.mid holds the ripped bytes")
    check(read(os.path.join(songs, "two words_01.MID")) == song(ripped_melody(), ripped_melody()),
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
    check(read(os.path.join(out, "melody_01.mid")) == song(bytes(events)),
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
    # Channel 9 is the one channel besides drums: the melody, until it is ripped.
    check(run.out == ["melody.mid\t9\t2\tAcoustic Grand Piano\t\tmelody",
                      "melody.mid\t10\t1\tDrums\t\t",
                      "two words.MID\t9\t4\tAcoustic Grand Piano\t\tmelody",
                      "two words.MID\t10\t2\tDrums\t\t",
                      "melody_01.mid\t10\t1\tDrums\t\t",
                      "karaoke.mid\t4\t1\tFlute\tMelody\tmelody"],
          "a line for each channel that plays, file by file; none for a ripped one\n%s" % run)
    check(len(run.err) == 1 and run.err[0].startswith("vorlane-rip: notes.txt: ")
          and "not a MIDI file" in run.err[0], "the refusal names the file\n%s" % run)
    check({n: digest(os.path.join(songs, n)) for n in names(songs)} == before,
          "a list writes nothing and changes nothing")


def tune(channel):
    """Eight notes of a tune on the channel (1 to 16), a drum under each."""
    events = bytearray()
    for key in (60, 62, 64, 65, 67, 65, 64, 62):
        events += bytes([0, 0x8F + channel, key, 100, 0, 0x99, 36, 100,
                         0x60, 0x7F + channel, key, 0, 0, 0x89, 36, 0])
    return song(bytes(events))


def rips_each_melody(program, root):
    folder = os.path.join(root, "melodies")
    out = os.path.join(folder, "out")
    os.makedirs(out)
    write(os.path.join(folder, "a.mid"), tune(5))
    write(os.path.join(folder, "b.mid"), tune(12))
    write(os.path.join(folder, "drums.mid"), song(bytes([0, 0x99, 36, 100, 0x60, 0x89, 36, 0])))
    run = Run(program, ["--channel", "melody", "--channel", "10", "--output-dir", "out",
                        "a.mid", "b.mid", "drums.mid"], folder)
    check(run.status == 1, "a song without a melody among them: exit 1\n%s" % run)
    check(run.out == ["a.mid -> out/a_01.mid: 8 notes silenced on channel 5 (melody), 8 on channel 10",
                      "b.mid -> out/b_01.mid: 8 notes silenced on channel 12 (melody), 8 on channel 10"],
          "each song's own melody, and channel 10 besides\n%s" % run)
    check(run.err == ["vorlane-rip: drums.mid: no channel carries a melody; skipped"],
          "the song without one is said\n%s" % run)
    check(names(out) == ["a_01.mid", "b_01.mid"], "no result for it: %s" % names(out))
    for name, channel in (("a", 5), ("b", 12)):
        ripped = bytes(b if b not in (0x8F + channel, 0x99) else b - 0x10 for b in tune(channel))
        check(read(os.path.join(out, name + "_01.mid")) == ripped, "%s_01.mid is ripped" % name)


def refuses_wrong_command_lines(program, root):
    for args in (["--channel", "0", "a.mid"], ["--channel", "010", "a.mid"],
                 ["--channel", "0x0A", "a.mid"], ["--render=mp3", "a.mid"], ["--jobs", "0", "a.mid"],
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
    write(os.path.join(folder, "melody.mid"), song(MELODY))
    write(os.path.join(folder, "longer.mid"), song(MELODY * 8))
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


def writing_a_render(pid, folder):
    """Whether the process has a file of `folder` open that has no name yet
    (a render on its way) and has written into it."""
    fds = "/proc/%d/fd" % pid
    try:
        for fd in os.listdir(fds):
            target = os.readlink(os.path.join(fds, fd))
            if target.startswith(folder + "/") and target.endswith("(deleted)") \
                    and os.stat(os.path.join(fds, fd)).st_size > 0:
                return True
    except OSError:  # the process has just ended, or a descriptor has closed
        pass
    return False


def start_render(program, folder, name, data, args=()):
    """vorlane-rip rendering `data` as `name` in `folder`, once it writes its audio."""
    write(os.path.join(folder, name), data)
    process = subprocess.Popen([program, "--render", *args, name], cwd=folder,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               preexec_fn=default_signals)
    deadline = time.monotonic() + 60
    while not writing_a_render(process.pid, folder):
        check(process.poll() is None, "the render of %s ended early" % name)
        check(time.monotonic() < deadline, "no render started within 60 s")
        time.sleep(0.02)
    return process


def stop_render(process, stop):
    """Sends `stop`; (seconds it took to end, stderr)."""
    began = time.monotonic()
    process.send_signal(stop)
    try:
        _, err = process.communicate(timeout=30)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return time.monotonic() - began, err


def interrupted_render_leaves_nothing(program, root, stop):
    folder = os.path.join(root, "stopped-%d" % stop)
    os.mkdir(folder)
    process = start_render(program, folder, "long.mid", long_chord())
    _, err = stop_render(process, stop)
    check(process.returncode == -stop,
          "ended by the signal %d, not with %s\n%s" % (stop, process.returncode, err))
    if stop in (signal.SIGINT, signal.SIGTERM):
        check("interrupted" in err, "it says it was interrupted: %s" % err)
    check(names(folder) == ["long.mid"], "no result and no hidden file left: %s" % names(folder))


def dense_song():
    """Notes at one tick, a million of them: FluidSynth takes ten seconds to
    take them in, in one block."""
    events = bytearray([0x00, 0x90, 60, 100])
    for note in range(1, 1000000):
        events += bytes([0x00, 60 + note % 20, 100 if (note // 20) % 2 == 0 else 0])
    return song(bytes(events))


def dense_song_stops_within_a_second(program, root):
    for stop in (signal.SIGINT, signal.SIGTERM):
        folder = os.path.join(root, "dense-%d" % stop)
        os.mkdir(folder)
        process = start_render(program, folder, "dense.mid", dense_song())
        time.sleep(0.3)  # into the burst
        took, err = stop_render(process, stop)
        check(process.returncode == -stop, "ended by the signal %d, not with %s\n%s"
              % (stop, process.returncode, err))
        # Within a second, with room for a loaded test machine.
        check(took < 3.0, "a dense song took %.1f s to stop" % took)
        check(names(folder) == ["dense.mid"], "nothing left: %s" % names(folder))


def tempo_of_one_microsecond_ends(program, root):
    folder = os.path.join(root, "fast")
    os.mkdir(folder)
    events = bytes([0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x01])
    events += b"".join(bytes([0, 0x90, 60, 100]) + vlq(96) + bytes([0x80, 60, 0])
                       for _ in range(1000))
    write(os.path.join(folder, "fast.mid"), song(events))
    run = Run(program, ["--render", "fast.mid"], folder)
    check(run.status == 0, "a song at 1 microsecond a quarter renders and ends\n%s" % run)
    seconds = (os.path.getsize(os.path.join(folder, "fast_01.wav")) - 44) / 4 / 44100
    check(seconds < 24, "its render is %.1f s long, past its ringing out" % seconds)


def output_that_cannot_be_written(program, root):
    """A closed pipe, a full disk, a closed standard output: said on standard
    error, exit 1, and the results whole all the same."""
    folder = os.path.join(root, "output")
    os.mkdir(folder)
    for name in ("a.mid", "b.mid", "c.mid"):
        write(os.path.join(folder, name), song(MELODY))
    reader, writer = os.pipe()
    os.close(reader)  # the pipe is closed before anything is written: | head -n 0
    ways = [("a closed pipe", writer, "Broken pipe"),
            ("a full disk", "/dev/full", "No space left on device"),
            ("closed", None, "Bad file descriptor")]
    for what, stdout, reason in ways:
        for result in ("a_01.mid", "b_01.mid", "c_01.mid"):
            if os.path.exists(os.path.join(folder, result)):
                os.remove(os.path.join(folder, result))
        target = open(stdout, "w") if isinstance(stdout, str) else stdout
        result = subprocess.run(
            [program, "a.mid", "b.mid", "c.mid"], cwd=folder, stdout=target,
            stderr=subprocess.PIPE, text=True, timeout=60,
            preexec_fn=(lambda: os.close(1)) if stdout is None else None)
        if isinstance(stdout, str):
            target.close()
        check(result.returncode == 1, "standard output %s: exit 1, not %d\n%s"
              % (what, result.returncode, result.stderr))
        check(result.stderr.count("cannot write to standard output: " + reason) == 1,
              "standard output %s is said once: %s" % (what, result.stderr))
        for name in ("a", "b", "c"):
            check(read(os.path.join(folder, name + "_01.mid")) == song(ripped_melody()),
                  "standard output %s: %s_01.mid is whole" % (what, name))
        check(names(folder) == ["a.mid", "a_01.mid", "b.mid", "b_01.mid", "c.mid", "c_01.mid"],
              "standard output %s: nothing else is left: %s" % (what, names(folder)))
    os.close(writer)


def refused_before_any_work(program, root):
    folder = os.path.join(root, "refused")
    os.mkdir(folder)
    write(os.path.join(folder, "song.wav"), song(MELODY))
    run = Run(program, ["--render=wav", "song.wav"], folder)
    check(run.status == 1 and run.out == [] and len(run.err) == 1
          and "would both be named song_01.wav" in run.err[0],
          "a rip and a render of one name are refused at the start\n%s" % run)
    check(names(folder) == ["song.wav"], "nothing is made: %s" % names(folder))
    # A song on standard input has no folder to put its results beside.
    with open(os.path.join(folder, "song.wav"), "rb") as stdin:
        result = subprocess.run([program, "/dev/stdin"], cwd=folder, stdin=stdin,
                                capture_output=True, text=True, timeout=60)
    check(result.returncode == 1 and "needs --output-dir" in result.stderr,
          "/dev/stdin needs --output-dir\n%s" % result.stderr)
    out = os.path.join(folder, "out")
    os.mkdir(out)
    with open(os.path.join(folder, "song.wav"), "rb") as stdin:
        result = subprocess.run([program, "--output-dir", out, "/dev/stdin"], cwd=folder,
                                stdin=stdin, capture_output=True, text=True, timeout=60)
    check(result.returncode == 0 and read(os.path.join(out, "stdin_01")) == song(ripped_melody()),
          "/dev/stdin into a folder\n%s" % result.stderr)


def names_shown_safely(program, root):
    folder = os.fsencode(os.path.join(root, "names"))
    os.mkdir(folder)
    for name in (b"a\nb\x1b[31m.mid", b"caf\xe9.mid"):
        write(os.path.join(folder, name), song(MELODY))
    result = subprocess.run([program, b"a\nb\x1b[31m.mid", b"caf\xe9.mid"], cwd=folder,
                            capture_output=True, timeout=60)
    check(result.returncode == 0, "names: exit 0\n%s" % result.stderr)
    check(result.stdout.splitlines() == [
        b'"a\\nb\\033[31m.mid" -> "a\\nb\\033[31m_01.mid": 2 notes silenced on channel 9',
        b'"caf\\351.mid" -> "caf\\351_01.mid": 2 notes silenced on channel 9'],
        "each name escaped, on a line of its own: %s" % result.stdout)
    check(read(os.path.join(folder, b"caf\xe9_01.mid")) == song(ripped_melody()),
          "the result keeps the song's bytes in its name")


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
            rips_each_melody(program, root)
            refuses_wrong_command_lines(program, root)
            refused_before_any_work(program, root)
            names_shown_safely(program, root)
            output_that_cannot_be_written(program, root)
            if not soundfont_installed():
                print("SKIPPED the renders: no SoundFont is installed "
                      "(scripts/setup.sh installs timgm6mb-soundfont)")
                return SKIP
            renders(program, root)
            for stop in (signal.SIGINT, signal.SIGTERM, signal.SIGKILL, signal.SIGQUIT):
                interrupted_render_leaves_nothing(program, root, stop)
            dense_song_stops_within_a_second(program, root)
            tempo_of_one_microsecond_ends(program, root)
        except Failure as failure:
            print("FAILED: %s" % failure)
            return 1
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
