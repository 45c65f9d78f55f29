#!/usr/bin/python3
"""Synthetic pole-tip, trim and wall maps of magnetic-head sliders with known geometry, and the
answers numpy and scipy give for them. Writes tests/data/slider/slider_reference.txt:

  map NAME WIDTH HEIGHT     followed by HEIGHT lines of WIDTH integers (2147483640: no data)
  ref NAME KEY | v1 v2 ...  one reference line; KEY says what the values are (see each section)

Run from the repository root: /usr/bin/python3 tools/slider_reference.py
"""
import os

import numpy as np

NO_DATA = 0x7FFFFFF8
rng = np.random.default_rng(20261218)
out = []


def put_map(name, z):
    h, w = z.shape
    out.append(f"map {name} {w} {h}")
    for row in z:
        out.append(" ".join(str(int(v)) for v in row))


def put_ref(name, key, values):
    out.append(f"ref {name} {key} | " + " ".join(repr(float(v)) if not isinstance(v, (int, np.integer)) else str(int(v))
                                           for v in values))


# --- Recession statistics -------------------------------------------------------------------
# Three recessed poles (recessions 15000, 9000 and 24000 counts below the surface, with a roughness of
# +-2000 counts) on a map with holes. 'stats X Y W H N': lowest, mean, median, highest, mean of the N
# lowest (N > 0) or |N| highest, N after limiting, and the bounding window (x, y, w, h) of those
# points in map coordinates; the map's window starts at (100, 200).
z = np.full((40, 60), NO_DATA, dtype=np.int64)
for (x0, x1, depth) in [(5, 17, 15000), (24, 36, 9000), (43, 55, 24000)]:
    z[8:32, x0:x1] = -depth + rng.integers(-2000, 2001, (24, x1 - x0))
holes = rng.random(z.shape) < 0.08
z[holes] = NO_DATA
put_map("poles", z)
for (x, y, w, h) in [(0, 0, 60, 40), (24, 8, 12, 24), (10, 5, 30, 20)]:
    sub = z[y:y + h, x:x + w]
    rr, cc = np.nonzero(sub < NO_DATA)
    vals = sub[rr, cc]
    order = np.argsort(vals, kind="stable")
    for n in (50, -37, 100000, -100000, 1, 7):
        k = min(abs(n), len(vals))
        pick = order[:k] if n > 0 else order[len(vals) - k:]
        # Ties at the cut make the chosen window depend on the sort; keep only cuts without them.
        sv = np.sort(vals)
        if 0 < k < len(vals):
            cut = (sv[k - 1], sv[k]) if n > 0 else (sv[len(vals) - k - 1], sv[len(vals) - k])
            tie = cut[0] == cut[1]
        else:
            tie = False
        win = [100 + x + cc[pick].min(), 200 + y + rr[pick].min(),
               cc[pick].max() - cc[pick].min() + 1, rr[pick].max() - rr[pick].min() + 1]
        if tie:
            win = [-1, -1, -1, -1]
        put_ref("poles", f"stats {x} {y} {w} {h} {n}",
                [float(vals.min()), float(vals.mean()), float(np.median(vals)), float(vals.max()),
                 float(vals[pick].mean()), int(np.sign(n) * k)] + [int(v) for v in win])

path = os.path.join("tests", "data", "slider", "slider_reference.txt")
with open(path, "w") as f:
    f.write("\n".join(out) + "\n")
