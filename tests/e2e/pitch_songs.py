"""Writes the songs that the hearing test and the latency benchmark tell apart
by pitch: pure, steady tones (an ocarina, without reverb or chorus), so that
the power at each pitch says which part plays.

    pitch_songs.py channels FILE   channel 4 strikes A4 every 250 ms (held 240
                                   ms) while channel 9 holds E5, for 5 minutes
    pitch_songs.py halves FILE     channel 1 strikes A4 every 250 ms for a minute,
                                   then holds one E5 for a minute: a jump into the
                                   second half is heard only if the note held
                                   there is struck again
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from smf_bytes import EOT, smf, vlq  # noqa: E402

DIVISION = 480  # ticks a quarter; at the default 120 bpm a tick is 1.04 ms
QUARTER_MS = 500
A4, E5 = 69, 76
OCARINA = 79


def ticks(ms):
    return ms * DIVISION // QUARTER_MS


def ocarina(channel):
    """Program and controllers at the start: no reverb, no chorus, full volume."""
    return [(0, [0xC0 | channel, OCARINA]), (0, [0xB0 | channel, 91, 0]),
            (0, [0xB0 | channel, 93, 0]), (0, [0xB0 | channel, 7, 127])]


def note(channel, key, at_ms, length_ms):
    return [(ticks(at_ms), [0x90 | channel, key, 110]),
            (ticks(at_ms + length_ms), [0x80 | channel, key, 0])]


def repeated(channel, key, from_ms, to_ms):
    events = []
    for at in range(from_ms, to_ms, 250):
        events += note(channel, key, at, 240)
    return events


def track(events):
    """One track of (tick, event bytes), in the order of their ticks."""
    data = bytearray()
    now = 0
    for tick, body in sorted(events, key=lambda event: event[0]):
        data += vlq(tick - now) + bytes(body)
        now = tick
    return bytes(data) + EOT


def channels():
    return ocarina(3) + ocarina(8) + repeated(3, A4, 0, 300000) + note(8, E5, 0, 300000)


def halves():
    return ocarina(0) + repeated(0, A4, 0, 60000) + note(0, E5, 60000, 60000)


def main():
    songs = {"channels": channels, "halves": halves}
    if len(sys.argv) != 3 or sys.argv[1] not in songs:
        sys.exit("usage: pitch_songs.py channels|halves FILE")
    with open(sys.argv[2], "wb") as out:
        out.write(smf(track(songs[sys.argv[1]]()), fmt=0, division=DIVISION))


if __name__ == "__main__":
    main()
