"""The one builder of Standard MIDI Files byte by byte that the Python tests
(tests/cli, tests/e2e) and fuzz/make_seeds.py share, so that every offset in
them is known."""

import struct

EOT = bytes([0x00, 0xFF, 0x2F, 0x00])  # the end of a track, at no delta-time


def vlq(value):
    """A variable-length quantity: a delta-time or a length."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def chunk(kind, data):
    """A chunk: its 4-byte kind, its length, its data."""
    return kind + struct.pack(">I", len(data)) + bytes(data)


def header(fmt, tracks, division=96, extra=b""):
    """The header chunk; `extra` makes it longer than 6 bytes."""
    return chunk(b"MThd", struct.pack(">HHH", fmt, tracks, division) + extra)


def smf(*tracks, fmt=1, division=96):
    """A file of the tracks' bytes as they are (each ends itself, with EOT)."""
    return header(fmt, len(tracks), division) + b"".join(chunk(b"MTrk", t) for t in tracks)


class Track:
    """Events appended one by one; remembers where each status byte is that
    the rip turns from a note-on into the note-off of its channel (0x98 into
    0x88 for channel 9)."""

    def __init__(self):
        self.data = bytearray()
        self.ripped = []  # offsets inside data

    def event(self, delta, *body, ripped=False):
        self.data += vlq(delta)
        if ripped:
            self.ripped.append(len(self.data))
        self.data += bytes(body)
        return self

    def meta(self, delta, kind, payload):
        self.data += vlq(delta) + bytes([0xFF, kind]) + vlq(len(payload)) + payload
        return self

    def end(self):
        return self.meta(0, 0x2F, b"")


def smf_of_tracks(*tracks, division=96):
    """(file bytes, offsets in it of the status bytes the rip changes) of
    Track objects: format 0 for one track, 1 for more."""
    data = smf(*(bytes(track.data) for track in tracks), fmt=1 if len(tracks) > 1 else 0,
               division=division)
    offsets = []
    at = len(header(0, 0))
    for track in tracks:
        at += 8  # the track chunk's kind and length
        offsets += [at + offset for offset in track.ripped]
        at += len(track.data)
    return data, offsets


def ripped(data, offsets):
    """The file with the note-on status bytes at `offsets` ripped into the
    note-offs of their channels: 0x98 to 0x88, 0x93 to 0x83."""
    out = bytearray(data)
    for at in offsets:
        assert out[at] & 0xF0 == 0x90
        out[at] -= 0x10
    return bytes(out)
