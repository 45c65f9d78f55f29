#!/usr/bin/python3
"""Writes the screen colours of the colour map's schemes as raw r, g, b bytes per colour index.

An independent transcription of the colour tables with numpy: ramps accumulated in single
precision, phased scales in double precision, components sent to the screen as
trunc(float32(c * 255) + 0.5), and index 1 shown as 250 grey on the screen. The screenshot test
of the colour bars compares what the X server shows with these files.

    /usr/bin/python3 tools/colour_map_reference.py tests/data/colour_map
"""
import sys
from pathlib import Path

import numpy as np

F = np.float32


def byte(c):
    v = float(np.float32(F(c) * F(255))) + 0.5
    return int(v) & 255


def ramp(pal, n, start, a, b):
    a = np.array(a, dtype=F)
    step = (np.array(b, dtype=F) - a) / F(n - 1) if n > 1 else np.zeros(3, F)
    c = a.copy()
    for i in range(n):
        if i:
            c = (c + step).astype(F)
        pal[start + i] = c


def phased(pal, n, start, phases):
    counts = [int(n * f) for f, _, _ in phases[:3]]
    counts.append(n - sum(counts))
    idx = start
    for (f, s, e), k in zip(phases, counts):
        c = np.array(s, dtype=np.float64)
        step = (np.array(e, dtype=np.float64) - c) / k
        for i in range(k):
            if i:
                c = c + step
            pal[idx] = c.astype(F)
            idx += 1


SPECTRUM = [(0.4, (0, 0, 1), (0, 1, 0)), (0.15, (0, 1, 0), (1, 1, 0)), (0.35, (1, 1, 0), (1, 0, 0)),
            (0, (1, 0, 0), (1, 0.4, 0.4))]
NEONS = [(0.17, (1, 1, 0), (0, 1, 0)), (0.25, (0, 1, 0), (0, 0, 1)), (0.37, (0, 0, 1), (1, 0, 0)),
         (0, (1, 0, 0), (1, 0.75, 0.75))]
PASTELS = [(0.13, (0.5, 1, 1), (0.05, 1, 1)), (0.37, (0.05, 1, 1), (0.5, 0.1, 0.55)),
           (0.37, (0.55, 0.1, 0.5), (0.95, 0.9, 0.06)), (0, (0.96, 0.91, 0.05), (1, 1, 0.5))]
BANDS = [(0.4, 0, 0.64), (0.32, 0, 0.7), (0.2, 0, 0.8), (0, 0, 1), (0, 0.48, 0.9), (0, 0.78, 0.78), (0, 0.9, 0.5),
         (0, 1, 0), (0.78, 1, 0), (1, 1, 0), (1, 0.8, 0), (1, 0.6, 0), (1, 0.4, 0), (1, 0, 0), (0.8, 0, 0)]
REAL = [(0.9, 0, 0), (0, 0.9, 0), (0, 0, 1), (0, 0.95, 0.95), (0.95, 0.95, 0), (1, 0.55, 0), (0.94, 0.94, 0.74),
        (0.1, 0.2, 0.2), (0, 0.71, 0.71), (0, 0.25, 0.25), (0, 0.53, 0.63), (0.2, 0.47, 0.6), (0, 0.35, 0.45),
        (0, 0.2, 0.27)]
GREY = [1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.95, 0.2, 0.85, 0.25, 0.35, 0.45, 0.35, 0.25]
GREYS = ((0.25,) * 3, (0.98,) * 3)


def screen(scheme, n=5153):
    """Colours of the 5153-colour layout: named colours 0..17, then the six sets."""
    pal = np.zeros((n, 3), dtype=F)
    pal[1] = 1
    named = REAL if scheme == 2 else [(g, g, g) for g in GREY]
    for i, c in enumerate(named):
        pal[2 + i] = c
    pal[16] = 0.3
    pal[17] = 0.5
    if scheme == 3:
        for start, size in ((18, 1024), (1042, 1024), (2066, 1024), (3090, 1024), (4114, 15), (4129, 1024)):
            ramp(pal, size, start, *GREYS)
    else:
        phased(pal, 1024, 18, NEONS)
        phased(pal, 1024, 1042, PASTELS)
        ramp(pal, 1024, 2066, *GREYS)
        phased(pal, 1024, 3090, SPECTRUM)
        pal[4114:4129] = BANDS
        ramp(pal, 1024, 4129, (0.55, 0, 0), (1, 1, 0))
    out = bytearray()
    for i in range(n):
        rgb = [byte(c) for c in pal[i]]
        if i == 1:
            rgb = [250, 250, 250]
        out += bytes(rgb)
    return bytes(out)


if __name__ == "__main__":
    dest = Path(sys.argv[1] if len(sys.argv) > 1 else "tests/data/colour_map")
    dest.mkdir(parents=True, exist_ok=True)
    for scheme in (2, 3):
        (dest / f"screen_scheme{scheme}_5153.rgb").write_bytes(screen(scheme))
