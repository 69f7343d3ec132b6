"""How loud each pitch is in a recording of the null sink's monitor, around a
moment: a command's time, as `date +%s.%N` gave it.

    pitch_levels.py RECORDING SINCE FREQUENCY...

RECORDING is 16-bit mono at 44.1 kHz; RECORDING.done holds the time at which
its last sample arrived, from which each sample's time follows (a little late,
by the recording's own latency). The level of a pitch is that of a pure tone,
in dB of full scale, through a Hann-windowed Goertzel filter over 20 ms every
5 ms, so that a neighbouring pitch a few semitones away barely shows. Prints
one line for each frequency:

    FREQUENCY BEFORE AFTER GONE COMES

BEFORE: its median level in the quarter second before SINCE; AFTER: in the
last 0.4 s of the recording. GONE: seconds from SINCE to the last moment it
was within 20 dB of BEFORE (0 when never after SINCE): a note cut leaves the
shared reverb's tail a good 20 dB down, ringing on as a room does. COMES:
seconds from SINCE to the first moment it is within 20 dB of AFTER ("none"
when never).
"""

import array
import math
import operator
import statistics
import sys

RATE = 44100
WINDOW = 882  # 20 ms
HOP = 220  # 5 ms
FLOOR_DB = -150.0


def read_samples(path):
    samples = array.array("h")
    with open(path, "rb") as recording:
        samples.frombytes(recording.read())
    if sys.byteorder != "little":
        samples.byteswap()
    return [sample / 32768.0 for sample in samples]


def levels(samples, frequency):
    """(window centre index, dB) for each window."""
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * n / (WINDOW - 1)) for n in range(WINDOW)]
    omega = 2 * math.pi * frequency / RATE
    cosines = [w * math.cos(omega * n) for n, w in enumerate(hann)]
    sines = [w * math.sin(omega * n) for n, w in enumerate(hann)]
    scale = 2.0 / sum(hann)  # a pure tone of amplitude A measures A
    out = []
    for start in range(0, len(samples) - WINDOW + 1, HOP):
        part = samples[start:start + WINDOW]
        real = sum(map(operator.mul, part, cosines))
        imaginary = sum(map(operator.mul, part, sines))
        amplitude = scale * math.hypot(real, imaginary)
        db = 20 * math.log10(amplitude) if amplitude > 0 else FLOOR_DB
        out.append((start + WINDOW // 2, max(db, FLOOR_DB)))
    return out


def median_between(measured, times, start, end):
    values = [db for (_, db), t in zip(measured, times) if start <= t < end]
    return statistics.median(values) if values else FLOOR_DB


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: pitch_levels.py RECORDING SINCE FREQUENCY...")
    samples = read_samples(sys.argv[1])
    with open(sys.argv[1] + ".done", encoding="ascii") as done_file:
        done = float(done_file.read())
    since = float(sys.argv[2])
    for frequency in map(float, sys.argv[3:]):
        measured = levels(samples, frequency)
        # Seconds from SINCE of each window's centre.
        times = [done - (len(samples) - centre) / RATE - since for centre, _ in measured]
        before = median_between(measured, times, -0.25, -0.02)
        after = median_between(measured, times, times[-1] - 0.4, math.inf)
        gone = 0.0
        comes = None
        for (_, db), t in zip(measured, times):
            if t <= 0:
                continue
            if db > before - 20:
                gone = t
            if comes is None and db > after - 20:
                comes = t
        print(f"{frequency:g} {before:.1f} {after:.1f} {gone:.3f} "
              f"{'none' if comes is None else f'{comes:.3f}'}")


if __name__ == "__main__":
    main()
