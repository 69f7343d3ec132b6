"""What the Python end-to-end tests share to build Standard MIDI Files byte by
byte, so that every offset in them is known."""


def vlq(value):
    """A variable-length quantity: a delta-time or a length."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))
