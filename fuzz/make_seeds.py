#!/usr/bin/env python3
"""Writes the small hand-made seeds of the fuzz targets into seeds/ beside this
script: one file per thing the walk and the check before playing tell apart.
Run it again after changing it and commit what it writes."""

import pathlib
import sys

# The tests' one MIDI byte builder; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "support"))
from smf_bytes import EOT, chunk, header, smf  # noqa: E402
DRUMS = bytes([0x00, 0x99, 0x24, 0x64, 0x00, 0x98, 0x26, 0x64, 0x10, 0x88, 0x26, 0x00])
LONGEST_PAUSE_NOTE = bytes([0xFF, 0xFF, 0xFF, 0x7F, 0x99, 0x24, 0x64])

SEEDS = {
    # Channel-9 note-ons with and without running status, among other channels.
    "ch9_notes": smf(DRUMS + bytes([0x00, 0x98, 0x24, 0x50, 0x08, 0x2A, 0x50, 0x08, 0x24, 0x00]) + EOT,
                     fmt=0),
    # Running status carried over a meta and a sysex event.
    "running_after_meta": smf(bytes([0x00, 0x98, 0x24, 0x64, 0x00, 0xFF, 0x01, 0x01, 0x41,
                                     0x04, 0x24, 0x00, 0x00, 0xF0, 0x02, 0x7E, 0xF7,
                                     0x04, 0x26, 0x40]) + EOT),
    # Tempo changes, in and out of order across two tracks.
    "tempo_two_tracks": smf(bytes([0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                   0x83, 0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90]) + EOT,
                            bytes([0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0x90, 0x3C, 0x64,
                                   0x81, 0x40, 0x80, 0x3C, 0x00]) + EOT,
                            division=480),
    # What the player drops: an escape, a time signature of the wrong length.
    "dropped_events": smf(bytes([0x00, 0xF7, 0x01, 0x7F, 0x10, 0xFF, 0x58, 0x02, 0x04, 0x02,
                                 0x10, 0xC9, 0x05, 0x10, 0x98, 0x24, 0x64]) + EOT),
    # A chunk of another kind before the track, and a header longer than 6 bytes.
    "unknown_chunk": header(1, 1, extra=b"\x00\x00") + chunk(b"XFIH", b"\x01\x02")
                     + chunk(b"MTrk", DRUMS + EOT),
    # Bytes after the end-of-track event, and a track with no end-of-track event.
    "after_end": smf(DRUMS + EOT + bytes([0x00, 0x98, 0x24, 0x64]), DRUMS),
    # Broken files: cut off, a long number, no status, a system message.
    "cut_off": smf(DRUMS + EOT)[:-6],
    "long_number": smf(bytes([0x80, 0x80, 0x80, 0x80, 0x00, 0x98, 0x24, 0x64]) + EOT),
    "no_status": smf(bytes([0x00, 0x24, 0x64]) + EOT),
    "system_message": smf(bytes([0x00, 0x98, 0x24, 0x64, 0x00, 0xF2, 0x00, 0x00]) + EOT),
    # The longest pauses: past FluidSynth's int ticks, and at the slowest tempo
    # a length beyond 32 bits of milliseconds.
    "too_long": smf(LONGEST_PAUSE_NOTE * 9 + EOT),
    "slowest": smf(bytes([0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF]) + LONGEST_PAUSE_NOTE * 7 + EOT,
                   division=1),
    # Only the header mark, and one short of a whole header.
    "header_only": b"MThd",
    "short_header": header(0, 1)[:13],
    # Damaged files that play up to where they break: a track cut by its chunk
    # in the middle of an event and in a delta-time, the next track whole.
    "cut_mid_event": header(1, 3) + chunk(b"MTrk", DRUMS + bytes([0x00, 0x98, 0x24]))
                     + chunk(b"MTrk", DRUMS + bytes([0x83])) + chunk(b"MTrk", DRUMS + EOT),
    # More tracks announced than there are, fewer, and none.
    "more_announced": header(1, 5) + chunk(b"MTrk", DRUMS + EOT),
    "fewer_announced": header(1, 1) + chunk(b"MTrk", EOT) + chunk(b"MTrk", DRUMS + EOT),
    "none_announced": header(2, 0) + chunk(b"MTrk", DRUMS + EOT),
    # Every system common and real-time byte, running status across them.
    "system_bytes": smf(bytes([0x00, 0x98, 0x24, 0x64, 0x00, 0xF1, 0x01, 0x00, 0x26, 0x64,
                               0x00, 0xF2, 0x01, 0x02, 0x00, 0xF3, 0x05, 0x00, 0xF4, 0x00, 0xF5,
                               0x00, 0xF6, 0x00, 0xF8, 0x00, 0xF9, 0x00, 0xFA, 0x00, 0xFB, 0x00,
                               0xFC, 0x00, 0xFD, 0x00, 0xFE, 0x10, 0x24, 0x00]) + EOT),
    # SMPTE time at 25 and at 29.97 frames per second, with tempo changes that
    # mean nothing there.
    "smpte_25": smf(bytes([0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20]) + DRUMS + EOT, DRUMS + EOT,
                    division=0xE728),
    "smpte_2997": smf(DRUMS + bytes([0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40]) + DRUMS + EOT,
                      fmt=0, division=0xE304),
    # More tracks than FluidSynth plays: the last ones merged, channel-9 notes among them.
    "many_tracks": header(1, 130) + b"".join(
        chunk(b"MTrk", bytes([i % 100, 0x90 | (i % 16), 0x3C, 0x40, 0x0A, 0x3C, 0x00]) + EOT)
        for i in range(130)),
    # Events left out of the copy: a note missing a byte, tempos of the wrong
    # length and of 0, an end-of-track carrying data; and a pause too long for
    # one number once a real-time byte is left out.
    "left_out": smf(bytes([0x00, 0x98, 0x24, 0x98, 0x00, 0x26, 0x40, 0x00, 0xFF, 0x51, 0x02,
                           0x07, 0xA1, 0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                           0xFF, 0x7F, 0xF8, 0x10, 0x24, 0x00, 0x00, 0xFF, 0x2F, 0x01, 0x00])),
    # Bytes that are no chunk after the first track, then a track that is never read.
    "no_chunk": smf(DRUMS + EOT) + bytes([0x11, 0x00, 0x00, 0xFF, 0, 0, 0, 0])
                + chunk(b"MTrk", DRUMS + EOT),
}


def main():
    folder = pathlib.Path(__file__).resolve().parent / "seeds"
    folder.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (folder / (name + ".mid")).write_bytes(data)


if __name__ == "__main__":
    main()
