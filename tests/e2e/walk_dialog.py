#!/usr/bin/python3
"""End-to-end walk through the dialog: the real vorlane under Xvfb, driven by
its Alt keys and its file dialog, read back through AT-SPI, with the files on
disk checked after every step.

    walk_dialog.py VORLANE_BINARY OUTPUT_DIR [SCENARIO ...]

Exit 0 when every scenario passes, 1 when one fails (a screenshot and the
program's output for each failure in OUTPUT_DIR), 77 when this machine cannot
run it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

# The driver sits beside this script, the MIDI bytes in tests/support; no
# bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from e2e_driver import SKIP, Desktop, Failure, Program, Skip, wait_for  # noqa: E402
from smf_bytes import Track, ripped, smf_of_tracks  # noqa: E402

WORKING_COPY = "temp_midi.mid"
CAPTION = "vorlane"  # the program file's name
RIPPED = "This midi file is now ripped!"  # the first line of every rip's box

# --- Standard MIDI Files, built with the tests' one builder so that every
# offset is known.


def melody_file():
    """Two tracks: an accompaniment on channel 1 (status nibble 0) and the
    melody on channel 9 (nibble 8), the one Rip Melody silences, mixed with
    bytes of 0x98 that are not status bytes (in a delta time, in a text) and a
    running-status note-on that shares the changed status byte."""
    accompaniment = (Track().meta(0, 0x51, b"\x07\xa1\x20")  # 120 bpm
                     .meta(0, 0x01, b"text \x98 \x98")
                     .event(0, 0xC0, 19).event(0, 0x90, 60, 100)
                     .event(96, 0x80, 60, 0).end())
    melody = (Track().event(0, 0x98, 36, 100, ripped=True)
              .event(0, 38, 90)  # running status: still a note-on, no status byte
              .event(0x0C00, 0x88, 36, 0)  # its delta time is 0x98 0x00
              .event(0, 0x88, 38, 0)
              .event(0, 0x99, 42, 80)  # channel 10, the General MIDI drums, stays as it is
              .event(10, 0x89, 42, 0)
              .event(10, 0x98, 40, 1, ripped=True)
              .event(10, 0x98, 40, 0, ripped=True)
              .end())
    return smf_of_tracks(accompaniment, melody)


def long_file(seconds=20):
    """One note held for `seconds` at 120 bpm, 96 ticks a quarter."""
    track = (Track().event(0, 0xC0, 19).event(0, 0x90, 60, 100)
             .event(seconds * 2 * 96, 0x80, 60, 0).end())
    return smf_of_tracks(track)[0]


def held_melody_file(channel, seconds=20):
    """A melody note on `channel` (1 to 16) held for `seconds` at 120 bpm, over
    a bass note on channel 1 as long, in a track named "Melody": (bytes,
    offsets of the melody's note-on statuses)."""
    status = 0x90 + channel - 1
    track = (Track().meta(0, 0x03, b"Melody").event(0, 0xC0 + channel - 1, 73)
             .event(0, status, 72, 100, ripped=True).event(0, 0x90, 36, 100)
             .event(seconds * 2 * 96, status, 72, 0, ripped=True).event(0, 0x80, 36, 0).end())
    return smf_of_tracks(track)


def streams():
    """How many streams the program keeps in the sound server: one while it
    plays, none once it is silent."""
    listed = subprocess.run(["pactl", "list", "short", "sink-inputs"], capture_output=True,
                            text=True, check=True).stdout
    return len(listed.splitlines())


def sized_file(size):
    """A MIDI file of exactly `size` bytes (a long text event makes up the
    bulk), with one channel-9 note-on near its end."""
    for text in range(size, 0, -1):
        track = Track().meta(0, 0x01, b"x" * text).event(0, 0x98, 36, 100, ripped=True)
        track.event(96, 0x88, 36, 0).end()
        data, offsets = smf_of_tracks(track)
        if len(data) == size:
            return data, offsets
    raise ValueError(f"no file of {size} bytes")


# --- The folder the program works in.


class Folder:
    """A temp folder and what must be in it, checked byte for byte."""

    def __init__(self, root, name):
        self.path = os.path.join(root, name)
        os.mkdir(self.path)
        self.expected = {}
        self.subfolders = set()  # each checked on its own

    def subfolder(self, name):
        self.subfolders.add(name)
        return Folder(self.path, name)

    def __truediv__(self, name):
        return os.path.join(self.path, name)

    def put(self, name, data):
        with open(self / name, "wb") as out:
            out.write(data)
        self.expected[name] = data
        return self / name

    def expect(self, name, data):
        """`data` None: the file must be gone."""
        if data is None:
            self.expected.pop(name, None)
        else:
            self.expected[name] = data

    def check(self, step):
        names = sorted(set(os.listdir(self.path)) - self.subfolders)
        if names != sorted(self.expected):
            raise Failure(f"{step}: the folder holds {names}, expected {sorted(self.expected)}")
        for name, data in self.expected.items():
            if isinstance(data, Link):
                if os.readlink(self / name) != data.target:
                    raise Failure(f"{step}: {name} is no longer a link to {data.target}")
                continue
            if os.path.islink(self / name):
                raise Failure(f"{step}: {name} has become a symbolic link")
            with open(self / name, "rb") as file:
                actual = file.read()
            if actual != data:
                raise Failure(f"{step}: {name} differs from what was expected "
                              f"({len(actual)} bytes, expected {len(data)}; first difference at "
                              f"{first_difference(actual, data)})")


class Link:
    def __init__(self, target):
        self.target = target


def first_difference(a, b):
    for at, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return f"offset {at}: {x:#04x} instead of {y:#04x}"
    return f"offset {min(len(a), len(b))} (one is shorter)"


# --- Steps, each waiting for what it expects.

START_BUTTONS = {"Load File": True, "Play": False, "Stop": True, "Rip Melody": False,
                 "Save File": False, "Close": True}


def expect_buttons(program, step, timeout=5, **changes):
    """Waits until every button is as START_BUTTONS with `changes`; names
    with spaces are spelt with underscores."""
    expected = dict(START_BUTTONS)
    expected.update({name.replace("_", " "): on for name, on in changes.items()})
    try:
        wait_for("the buttons", lambda: program.buttons() == expected, timeout=timeout)
    except Failure:
        actual = program.buttons()
        wrong = {name: actual.get(name) for name in expected if actual.get(name) != expected[name]}
        raise Failure(f"{step}: buttons enabled {wrong}, expected {expected}") from None


def expect_box(program, step, caption, text=None, contains=(), first_line=None):
    """Waits for a message box, checks it and closes it with Enter."""
    actual_caption, actual_text = program.message_box()
    print(f"     {step}: [{actual_caption}] {actual_text}", flush=True)
    if actual_caption != caption:
        raise Failure(f"{step}: box captioned '{actual_caption}', expected '{caption}'"
                      f" (text '{actual_text}')")
    if text is not None and actual_text != text:
        raise Failure(f"{step}: box says '{actual_text}', expected '{text}'")
    if first_line is not None and actual_text.split("\n")[0] != first_line:
        raise Failure(f"{step}: box says '{actual_text}', expected it to begin '{first_line}'")
    for part in contains:
        if part not in actual_text:
            raise Failure(f"{step}: box says '{actual_text}', expected it to mention '{part}'")
    program.close_message_box(caption)
    return actual_text


def load(program, folder, name):
    program.choose_file(folder / name)
    wait_for(f"{name} in the file-name label", lambda: program.file_name() == name, timeout=5)


def load_melody(program, folder):
    """Loads the two-track file; returns the bytes it ripped would have."""
    data, offsets = melody_file()
    folder.put("melody.mid", data)
    load(program, folder, "melody.mid")
    expect_buttons(program, "after loading melody.mid", Play=True, Rip_Melody=True)
    folder.expect(WORKING_COPY, data)
    folder.check("after loading melody.mid")
    return ripped(data, offsets)


def rip(program, folder, result, play=True, said="silenced."):
    """Rip Melody; `said` is what its box says of the notes (none to silence:
    "nothing was changed.")."""
    program.press("alt+r")
    expect_box(program, "Rip Melody", CAPTION, first_line=RIPPED, contains=(said,))
    folder.expect(WORKING_COPY, result)
    folder.check("after Rip Melody")
    expect_buttons(program, "after Rip Melody", Play=play, Rip_Melody=True, Save_File=True)


# --- Scenarios: each gets a new program and an empty folder.


def started_with(arguments):
    """Starts the scenario's program with arguments(folder), a list, instead
    of none; the function may put files in the folder first."""
    def mark(scenario):
        scenario.arguments = arguments
        return scenario
    return mark


def scenario_start(program, folder):
    if program.file_name() != "":
        raise Failure(f"the file-name label shows '{program.file_name()}' at start")
    expect_buttons(program, "at start")
    # Keys without Alt do nothing in the dialog.
    for key in ("l", "Return", "space", "r"):
        program.press(key)
    program.no_message_box()
    expect_buttons(program, "after keys without Alt")
    folder.check("at start")


def scenario_load_and_cancel(program, folder):
    program.cancel_file_dialog()
    expect_buttons(program, "after cancelling the first load")
    ripped_melody = load_melody(program, folder)
    original = os.stat(folder / "melody.mid")
    # Cancelling a later load disables Play and leaves the rest as it was.
    program.cancel_file_dialog()
    expect_buttons(program, "after cancelling a load", Rip_Melody=True)
    if program.file_name() != "melody.mid":
        raise Failure(f"a cancelled load changed the label to '{program.file_name()}'")
    folder.check("after cancelling a load")
    # The working copy can still be ripped (Play stays off); the chosen
    # file is only read.
    rip(program, folder, ripped_melody, play=False)
    if os.stat(folder / "melody.mid").st_ino != original.st_ino:
        raise Failure("melody.mid was replaced by another file")


def scenario_copy_refused(program, folder):
    # Choosing the working copy itself: nothing to copy it into.
    load_melody(program, folder)
    program.choose_file(folder / WORKING_COPY)
    expect_box(program, "choosing the working copy", CAPTION,
               "Can't create Temp file\n\"temp_midi.mid\": it is the working copy itself.")
    folder.check("after choosing the working copy")
    # Nothing is open, so nothing can be played, ripped (the chosen file in
    # place) or saved.
    expect_buttons(program, "after choosing the working copy")
    # A symbolic link where the working copy goes is never followed.
    linked = folder.subfolder("linked")
    target = folder.put("target.mid", b"the link's target stays as it is")
    os.symlink(target, linked / WORKING_COPY)
    linked.expect(WORKING_COPY, Link(target))
    data, _ = melody_file()
    linked.put("song.mid", data)
    program.choose_file(linked / "song.mid")
    expect_box(program, "loading beside a linked working copy", CAPTION,
               "Can't create Temp file\n\"song.mid\": \"temp_midi.mid\" beside it is a symbolic "
               "link, not a working copy.")
    linked.check("after loading beside a linked working copy")
    folder.check("after loading beside a linked working copy")
    expect_buttons(program, "after loading beside a linked working copy")


def scenario_hard_link(program, folder):
    # A hard link under the working copy's name, to someone's file in another
    # folder: loading replaces the name, never the file behind it.
    elsewhere = folder.subfolder("elsewhere")
    victim = elsewhere.put("victim.mid", b"someone else's file, kept as it is")
    os.link(victim, folder / WORKING_COPY)
    load_melody(program, folder)
    elsewhere.check("after loading over a hard link")
    if os.stat(victim).st_nlink != 1:
        raise Failure("the other file still has the working copy's name")


def scenario_load_not_midi(program, folder):
    # Any file can be typed in; the player refuses one that is not MIDI when
    # it opens it, and the load ends there with the copy made.
    text = b"These are notes about a song, not MIDI.\n"
    folder.put("notes.txt", text)
    program.choose_file(folder / "notes.txt")
    expect_box(program, "loading a text file", CAPTION)
    folder.expect(WORKING_COPY, text)
    folder.check("after loading a text file")
    expect_buttons(program, "after loading a text file")


def scenario_play_stop(program, folder):
    data = long_file()
    folder.put("long.mid", data)
    load(program, folder, "long.mid")
    expect_buttons(program, "after loading long.mid", Play=True, Rip_Melody=True)
    program.press("alt+p")
    expect_buttons(program, "while playing", Load_File=False, Rip_Melody=True)
    # The bar follows the playing file.
    wait_for("the progress bar to move", lambda: program.progress()[0] > 0, timeout=5)
    program.no_message_box()
    program.press("alt+s")
    expect_buttons(program, "after Stop", Play=True, Rip_Melody=True)
    stopped_at = program.progress()[0]
    time.sleep(0.5)
    if program.progress()[0] != stopped_at:
        raise Failure("the progress bar still moves after Stop")
    folder.expect(WORKING_COPY, data)
    folder.check("after Play and Stop")


def scenario_rip(program, folder):
    result = load_melody(program, folder)
    rip(program, folder, result)


def scenario_rip_while_playing(program, folder):
    # Rip Melody while playing ends the playing first, as Stop would: the
    # sound stops, Play and Load File come back, and the next Play plays the
    # ripped copy.
    data, offsets = held_melody_file(9)
    folder.put("melody.mid", data)
    load(program, folder, "melody.mid")
    program.press("alt+p")
    expect_buttons(program, "while playing", Load_File=False, Rip_Melody=True)
    wait_for("the program's stream in the sound server", lambda: streams() == 1, timeout=5)
    program.press("alt+r")
    expect_box(program, "Rip Melody while playing", CAPTION, first_line=RIPPED,
               contains=("silenced.",))
    expect_buttons(program, "after Rip Melody while playing", Play=True, Rip_Melody=True,
                   Save_File=True)
    wait_for("silence: no stream in the sound server", lambda: streams() == 0, timeout=2)
    time.sleep(0.6)  # a progress timer still running would move the bar now
    if program.progress()[0] != 0:
        raise Failure(f"the bar stands at {program.progress()[0]} after the rip, not at 0")
    folder.expect(WORKING_COPY, ripped(data, offsets))
    folder.check("after Rip Melody while playing")
    program.press("alt+p")
    wait_for("the ripped copy playing", lambda: streams() == 1 and program.progress()[0] > 0,
             timeout=5)
    program.press("alt+s")


def scenario_rip_another_channel(program, folder):
    # The melody on channel 4: chosen by keyboard (Alt+H opens the list, the
    # arrows and Enter pick), ripped, and shown empty afterwards.
    data, offsets = held_melody_file(4, seconds=2)
    folder.put("song.mid", data)
    load(program, folder, "song.mid")
    if program.channel() != "9: empty":
        raise Failure(f"the chooser shows '{program.channel()}' after the load, not '9: empty'")
    program.press("alt+h")
    for _ in range(5):
        program.type_key("Up")
    program.type_key("Return")
    wait_for("channel 4 chosen", lambda: program.channel().startswith("4: Flute, 1 note"),
             timeout=5)
    rip(program, folder, ripped(data, offsets))
    wait_for("channel 4 shown empty", lambda: program.channel() == "4: empty", timeout=5)


def scenario_rip_size_limit(program, folder):
    # The largest working copy the rip accepts is 100000 bytes.
    for size, too_big in ((100001, True), (100000, False)):
        name = f"size{size}.mid"
        data, offsets = sized_file(size)
        folder.put(name, data)
        load(program, folder, name)
        expect_buttons(program, f"after loading {name}", Play=True, Rip_Melody=True)
        folder.expect(WORKING_COPY, data)
        folder.check(f"after loading {name}")
        if too_big:
            program.press("alt+r")
            expect_box(program, f"Rip Melody of {name}", "Error",
                       first_line="This file is too big to rip!",
                       contains=(f"{size} bytes", "vorlane-rip rips songs of any size"))
            folder.check(f"after Rip Melody of {name}")
            expect_buttons(program, f"after Rip Melody of {name}", Play=True, Rip_Melody=True)
        else:
            rip(program, folder, ripped(data, offsets))


def scenario_rip_refused(program, folder):
    # The working copy changed on disk behind the program's back (another
    # window's Load, any program): it is not this window's to rip or save.
    not_midi = b"RIFF\x24\x00\x00\x00WAVEfmt this is no MIDI file\n"
    load_melody(program, folder)
    with open(folder / WORKING_COPY, "wb") as out:
        out.write(not_midi)
    folder.expect(WORKING_COPY, not_midi)
    program.press("alt+r")
    expect_box(program, "Rip Melody of a replaced working copy", CAPTION,
               "Can't open temp file\nAnother program has replaced the working copy "
               "\"temp_midi.mid\" since this window last wrote it: load the song again.")
    folder.check("after Rip Melody of a replaced working copy")
    expect_buttons(program, "after the replaced working copy", Play=True)
    # Loaded again, the working copy is this window's; gone, it cannot be opened.
    load_melody(program, folder)
    os.remove(folder / WORKING_COPY)
    folder.expect(WORKING_COPY, None)
    program.press("alt+r")
    expect_box(program, "Rip Melody with the working copy gone", CAPTION,
               first_line="Can't open temp file", contains=("it is gone",))
    folder.check("after Rip Melody with the working copy gone")
    expect_buttons(program, "after the refused rips", Play=True, Rip_Melody=True)


def scenario_save(program, folder):
    result = load_melody(program, folder)
    rip(program, folder, result)
    program.press("alt+a")
    expect_box(program, "Save File", CAPTION, "The rip file is save as melody_01.mid")
    folder.expect(WORKING_COPY, None)
    folder.expect("melody_01.mid", result)
    folder.check("after Save File")
    # Saved once, there is no working copy left to save or rip.
    program.press("alt+a")
    expect_box(program, "Save File a second time", CAPTION, contains=(WORKING_COPY, "missing"))
    folder.check("after saving a second time")
    program.press("alt+r")
    expect_box(program, "Rip Melody after saving", CAPTION, first_line="Can't open temp file",
               contains=("it is gone",))
    folder.check("after Rip Melody after saving")


def scenario_save_never_replaces(program, folder):
    folder.put("melody_01.mid", b"an earlier result, kept as it is")
    result = load_melody(program, folder)
    rip(program, folder, result)
    program.press("alt+a")
    expect_box(program, "Save File over an existing result", CAPTION,
               contains=("melody_01.mid", "already exists"))
    folder.check("after Save File over an existing result")


def scenario_play_to_the_end_after_save(program, folder):
    # Saved away while the piece is loaded, the working copy cannot be opened
    # again when the piece ends; Play and Load File come back all the same.
    data = long_file(seconds=2)
    folder.put("short.mid", data)
    load(program, folder, "short.mid")
    rip(program, folder, data, said="nothing was changed.")  # nothing on channel 9
    program.press("alt+a")
    expect_box(program, "Save File", CAPTION, "The rip file is save as short_01.mid")
    folder.expect(WORKING_COPY, None)
    folder.expect("short_01.mid", data)
    program.press("alt+p")
    expect_buttons(program, "while playing", Load_File=False, Rip_Melody=True, Save_File=True)
    expect_buttons(program, "after the end of the piece", timeout=10, Play=True, Rip_Melody=True,
                   Save_File=True)
    program.no_message_box()
    folder.check("after the end of the piece")


@started_with(lambda folder: [folder.put("melody.mid", melody_file()[0]), folder / "second.mid"])
def scenario_start_with_file(program, folder):
    # `vorlane FILE ...` loads the first file as Load File would, and ignores
    # the rest.
    wait_for("melody.mid in the file-name label", lambda: program.file_name() == "melody.mid",
             timeout=10)
    expect_buttons(program, "after starting with melody.mid", Play=True, Rip_Melody=True)
    program.no_message_box()
    folder.expect(WORKING_COPY, melody_file()[0])
    folder.check("after starting with melody.mid")
    rip(program, folder, ripped(*melody_file()))


@started_with(lambda folder: [folder / "gone.mid"])
def scenario_start_with_missing_file(program, folder):
    expect_box(program, "starting with a missing file", CAPTION,
               "Can't create Temp file\n\"gone.mid\": No such file or directory.")
    if program.file_name() != "gone.mid":
        raise Failure(f"the file-name label shows '{program.file_name()}', not gone.mid")
    expect_buttons(program, "after starting with a missing file")
    folder.check("after starting with a missing file")


def latin1_song(folder):
    """A song in a folder named in Latin-1 ("caf\\xe9"), beside a folder whose
    name Qt shows alike ("caf\\ufffd"): the program is given the song's bytes."""
    archive = os.path.join(folder.path, os.fsdecode(b"caf\xe9"))
    os.mkdir(archive)
    os.mkdir(os.path.join(folder.path, "caf\ufffd"))
    folder.subfolders.update({os.fsdecode(b"caf\xe9"), "caf\ufffd"})
    with open(os.path.join(archive, "song.mid"), "wb") as out:
        out.write(melody_file()[0])
    return [os.path.join(archive, "song.mid")]


@started_with(latin1_song)
def scenario_latin1_folder(program, folder):
    # `vorlane FILE` keeps FILE's bytes: the working copy, the player and the
    # result all lie in the Latin-1 folder, and the folder shown alike is
    # never touched.
    archive = os.path.join(folder.path, os.fsdecode(b"caf\xe9"))
    wait_for("song.mid in the file-name label", lambda: program.file_name() == "song.mid",
             timeout=10)
    expect_buttons(program, "after starting with the Latin-1 song", Play=True, Rip_Melody=True)
    program.press("alt+r")
    expect_box(program, "Rip Melody", CAPTION, first_line=RIPPED, contains=("silenced.",))
    program.press("alt+a")
    expect_box(program, "Save File", CAPTION, "The rip file is save as song_01.mid")
    data, offsets = melody_file()
    with open(os.path.join(archive, "song_01.mid"), "rb") as result:
        if result.read() != ripped(data, offsets):
            raise Failure("song_01.mid in the Latin-1 folder is not the ripped song")
    if sorted(os.listdir(archive)) != ["song.mid", "song_01.mid"]:
        raise Failure(f"the Latin-1 folder holds {sorted(os.listdir(archive))}")
    if os.listdir(os.path.join(folder.path, "caf\ufffd")):
        raise Failure("the folder shown alike was written in")


def scenario_close_while_playing(program, folder):
    folder.put("long.mid", long_file())
    load(program, folder, "long.mid")
    program.press("alt+p")
    expect_buttons(program, "while playing", Load_File=False, Rip_Melody=True)
    program.press("alt+c")
    status = program.wait_exit(5)
    if status != 0:
        raise Failure(f"the program ended with status {status} after Close")


SCENARIOS = [
    ("start", scenario_start),
    ("load_and_cancel", scenario_load_and_cancel),
    ("copy_refused", scenario_copy_refused),
    ("hard_link", scenario_hard_link),
    ("load_not_midi", scenario_load_not_midi),
    ("play_stop", scenario_play_stop),
    ("rip", scenario_rip),
    ("rip_while_playing", scenario_rip_while_playing),
    ("rip_another_channel", scenario_rip_another_channel),
    ("rip_size_limit", scenario_rip_size_limit),
    ("rip_refused", scenario_rip_refused),
    ("save", scenario_save),
    ("save_never_replaces", scenario_save_never_replaces),
    ("play_to_the_end_after_save", scenario_play_to_the_end_after_save),
    ("start_with_file", scenario_start_with_file),
    ("start_with_missing_file", scenario_start_with_missing_file),
    ("latin1_folder", scenario_latin1_folder),
    ("close_while_playing", scenario_close_while_playing),
]


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    binary, output_dir, chosen = os.path.abspath(argv[1]), argv[2], argv[3:]
    if not os.access(binary, os.X_OK):
        print(f"FAILED: no program at {binary}")
        return 1
    unknown = set(chosen) - {name for name, _ in SCENARIOS}
    if unknown:
        print(f"unknown scenarios: {sorted(unknown)}")
        return 2
    shutil.rmtree(output_dir, ignore_errors=True)
    os.makedirs(output_dir)
    desktop = Desktop(output_dir)
    failed = []
    began = time.monotonic()
    try:
        desktop.start()
        files = tempfile.mkdtemp(prefix="files.", dir=desktop.work)
        for name, scenario in SCENARIOS:
            if chosen and name not in chosen:
                continue
            started = time.monotonic()
            log = os.path.join(desktop.work, name + ".app.log")
            program = None
            try:
                folder = Folder(files, name)
                arguments = getattr(scenario, "arguments", lambda _: [])(folder)
                program = Program(desktop, binary, log, arguments)
                scenario(program, folder)
                program.no_message_box()
                print(f"PASS {name} ({time.monotonic() - started:.1f} s)", flush=True)
            except Exception as error:  # every failure is reported, then the next runs
                failed.append(name)
                print(f"FAIL {name}: {error}", flush=True)
                if not isinstance(error, Failure):
                    traceback.print_exc()
                shot = desktop.screenshot(name)
                if os.path.exists(log):
                    shutil.copy(log, os.path.join(output_dir, name + ".app.log"))
                print(f"     screenshot {shot}", flush=True)
            finally:
                if program is not None:
                    program.stop()
    except Skip as reason:
        print(f"SKIPPED: {reason}")
        return SKIP
    finally:
        desktop.stop()
    print(f"{'FAILED' if failed else 'PASSED'} in {time.monotonic() - began:.1f} s"
          + (f": {', '.join(failed)}" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
