#!/usr/bin/env python3
"""The tones in a raw recording of the speaker (signed 16-bit, mono, 48 kHz,
native byte order), as SDL's disk audio driver writes it.

A sounding stretch is a run of non-zero samples; within it, each half period
of the square wave runs from one sign change to the next, so its length gives
the pitch: 48000 / (2 * length) Hz. Half periods of one pitch make a tone. At
a change of pitch the half period that holds the change is part of each
tone; where the change lies inside it follows from the two pitches (the phase
runs on across the change), so tone lengths come out to the sample.

  audio_tones.py FILE [--tune "F:MS F:MS ..."]... [--tolerance-ms T]

Prints every stretch and its tones. With --tune, checks that the stretches
hold the tunes given, in that order (others may come between): the same
pitches (within 2 %) in the same order, each tone's length within T ms.
Exit status 0 when every tune was found, 1 otherwise.
"""
import argparse
import array
import sys

RATE = 48000


def read_samples(path):
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) // 2 * 2])
    return samples


def stretches(samples, min_gap=48):
    """(start, end) of the runs of sound, split at silences of min_gap samples."""
    out = []
    start = None
    zeros = 0
    for i, s in enumerate(samples):
        if s != 0:
            if start is None:
                start = i
            zeros = 0
            last = i
        elif start is not None:
            zeros += 1
            if zeros >= min_gap:
                out.append((start, last + 1))
                start = None
    if start is not None:
        out.append((start, last + 1))
    return out


def half_periods(samples, start, end):
    """(begin, end) of each run of one sign within [start, end)."""
    runs = []
    begin = start
    for i in range(start + 1, end):
        if (samples[i] > 0) != (samples[i - 1] > 0):
            runs.append((begin, i))
            begin = i
    runs.append((begin, end))
    return runs


def tones(samples, start, end):
    """[(freq_hz, begin, end)] of one stretch, boundaries to the sample."""
    runs = half_periods(samples, start, end)
    # Group the full half periods of one pitch; the first and the last run of
    # the stretch may be cut short, and a run at a change lies between pitches.
    # Runs of one pitch differ by at most a sample (or 2 %).
    groups = []  # [mean run length, first_run, last_run]
    for k, (b, e) in enumerate(runs):
        n = e - b
        if groups and groups[-1][2] == k - 1 and abs(n - groups[-1][0]) <= max(1.01, 0.02 * groups[-1][0]):
            g = groups[-1]
            count = g[2] - g[1] + 1
            g[0] = (g[0] * count + n) / (count + 1)
            g[2] = k
        else:
            groups.append([float(n), k, k])
    groups = [[RATE / (2.0 * g[0]), g[1], g[2]] for g in groups if g[2] > g[1]]  # one lone run is no tone
    result = []
    for j, (f, first, last) in enumerate(groups):
        begin = runs[first][0] if j == 0 else None
        result.append([f, begin, runs[last][1]])
    # Place each change of pitch inside the run between two tones.
    for j in range(1, len(result)):
        fa, fb = result[j - 1][0], result[j][0]
        a = result[j - 1][2]  # end of the last whole half period of the old tone
        b = runs[groups[j][1]][0]  # start of the first of the new
        # (c - a) * fa + (b - c) * fb = RATE / 2
        if b == a:
            c = a
        elif abs(fa - fb) < 1e-9:
            c = (a + b) / 2.0
        else:
            c = a + (RATE / 2.0 - (b - a) * fb) / (fa - fb)
        c = min(max(c, a), b)
        result[j - 1][2] = c
        result[j][1] = c
    if result:
        result[0][1] = start
        result[-1][2] = end
    return [(round(f), b, e) for f, b, e in result]


def parse_tune(text):
    notes = []
    for item in text.split():
        f, ms = item.split(":")
        notes.append((int(f), float(ms)))
    return notes


def matches(found, tune, tolerance_ms):
    if len(found) != len(tune):
        return False
    for (f, b, e), (want_f, want_ms) in zip(found, tune):
        if abs(f - want_f) > 0.02 * want_f or abs((e - b) * 1000.0 / RATE - want_ms) > tolerance_ms:
            return False
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file")
    ap.add_argument("--tune", action="append", default=[])
    ap.add_argument("--tolerance-ms", type=float, default=2.0)
    args = ap.parse_args()
    samples = read_samples(args.file)
    print(f"{args.file}: {len(samples)} samples, {len(samples) / RATE:.3f} s")
    found = []
    for start, end in stretches(samples):
        t = tones(samples, start, end)
        found.append(t)
        print(f"  sound from {start / RATE * 1000:.2f} ms to {end / RATE * 1000:.2f} ms:")
        for f, b, e in t:
            print(f"    {f:5d} Hz  {(e - b) * 1000.0 / RATE:8.3f} ms")
    ok = True
    at = 0
    for text in args.tune:
        tune = parse_tune(text)
        while at < len(found) and not matches(found[at], tune, args.tolerance_ms):
            at += 1
        if at == len(found):
            print(f"tune not found (pitches within 2 %, lengths within {args.tolerance_ms} ms): {text}")
            ok = False
            break
        print(f"tune found: {text}")
        for (f, b, e), (want_f, want_ms) in zip(found[at], tune):
            print(f"    {want_f:5d} Hz  {want_ms:6.1f} ms -> {f:5d} Hz {(e - b) * 1000.0 / RATE:8.3f} ms"
                  f"  ({(e - b) * 1000.0 / RATE - want_ms:+.3f} ms)")
        at += 1
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
