"""Reference for the gauge's two-sided results, in numpy with double-precision least-squares
planes: reads a JSON case (camera size, configuration, placement offset, surfaces A and B with
their windows and values, the stage angles and distances of each) and prints one "name value"
line per result: flatness PV of A and B, the sizes and parallelisms against the three datums and
the wedge magnitude and angle (radians, world orientation with y up), "none" for no value.

The surfaces are placed into the frame of the left camera half: A mirrored in x and negated for
the both-sides setups (3, 4), moved by the placement offset otherwise; B moved by the offset.
The stage-angle correction, the difference maps and their more-than-10-points rule follow the
results data set's description; planes are fitted with numpy.linalg.lstsq."""
import json
import math
import sys

import numpy as np


def place(values, win, frame):
    """A map of the frame's shape (rows, cols) holding values at window win = (x, y, w, h)."""
    out = np.full(frame, np.nan)
    x, y, w, h = win
    out[y:y + h, x:x + w] = values
    return out


def plane(m):
    """Least-squares plane z = c + a x + b y over the valid points (x column, y row)."""
    rows, cols = np.nonzero(~np.isnan(m))
    A = np.column_stack([np.ones(rows.size), cols, rows]).astype(np.float64)
    coef, *_ = np.linalg.lstsq(A, m[rows, cols], rcond=None)
    return coef


def evaluate(coef, shape):
    r, c = np.mgrid[0:shape[0], 0:shape[1]]
    return coef[0] + coef[1] * c + coef[2] * r


def round_half_away(v):
    return np.sign(v) * np.floor(np.abs(v) + 0.5)


def flat_pv(m):
    res = round_half_away(m - evaluate(plane(m), m.shape))
    return np.nanmax(res) - np.nanmin(res)


def stage_tilt(m, win, ox, oy, alpha, beta, s):
    """The correction over the map's own window (x0, y0, w, h) in frame coordinates."""
    if alpha == 0 and beta == 0:
        return m
    x0, y0, w, h = win
    cx = (x0 + (x0 + w - 1)) / 2.0
    cy = (y0 + (y0 + h - 1)) / 2.0
    out = m.copy()
    for j in range(h):
        for i in range(w):
            v = m[y0 + j, x0 + i]
            if np.isnan(v):
                continue
            X = (x0 + i - cx + ox) * s
            Y = (cy - y0 - j - oy) * s
            out[y0 + j, x0 + i] = math.floor(v + X * math.tan(alpha) + Y * math.tan(beta) + 0.5)
    return out


def main():
    case = json.load(open(sys.argv[1]))
    W, H = case["camera"]
    cfg = case["config"]
    dx, dy = case["offset"]
    s = case["pixel"]
    lw, lh = W // 2, H
    frame = (lh, lw)
    results = {}

    def surface(name):
        d = case[name]
        vals = np.array(d["values"], dtype=np.float64).reshape(d["window"][3], d["window"][2])
        vals[vals >= 0x7FFFFFF8] = np.nan
        return d, vals

    dA, a = surface("A")
    results["flat_pv_a"] = flat_pv(a)
    # Each surface sits in the window of its camera half; that window is what moves (and what the
    # stage-angle correction is centred on).
    half = (0, 0, lw, lh)
    x, y, w, h = dA["window"]
    if cfg in (3, 4):
        worldA = -place(a, (x, y, w, h), frame)[:, ::-1]
        winA = half
    else:
        worldA = place(a, (x + dx, y + dy, w, h), frame)
        winA = (lw + dx, dy, W - lw, H)
    bValid = "B" in case
    worldB = None
    if bValid:
        dB, b = surface("B")
        results["flat_pv_b"] = flat_pv(b)
        x, y, w, h = dB["window"]
        worldB = place(b, (x + dx, y + dy, w, h), frame)
        winB = (lw + dx, dy, W - lw, H)
    dist = 0.0
    if bValid and cfg != 4:
        k = 0.001 / case["lateral_res"]
        distA = 0.0
        if cfg == 5:
            worldA = stage_tilt(worldA, winA, k * dA["dmi"][0], k * dA["dmi"][1], dA["alpha"], dA["beta"], s)
            distA = dA["dist"]
        worldB = stage_tilt(worldB, winB, k * dB["dmi"][0], k * dB["dmi"][1], dB["alpha"], dB["beta"], s)
        dist = dB["dist"] - distA
    fitA = plane(worldA)
    if bValid and cfg != 4:
        fitB = plane(worldB)
        aq = np.round(evaluate(fitA, frame))
        bq = np.round(evaluate(fitB, frame))
        bq[np.isnan(worldB)] = np.nan
        for key, diff in (("local", worldB - worldA), ("datum", worldB - aq), ("datum2", bq - aq)):
            if np.count_nonzero(~np.isnan(diff)) > 10:
                results["size_" + key] = float(np.nanmean(diff)) + dist
                results["par_" + key] = float(np.nanmax(diff) - np.nanmin(diff))
        qq = bq - aq
        c = plane(qq)
        bx, by = c[1], -c[2]
        results["wedge_mag"] = math.atan2(math.hypot(bx, by), s)
        tx, ty = math.atan2(bx, s), math.atan2(by, s)
        results["wedge_ang"] = 0.0 if tx == 0 and ty == 0 else math.atan2(ty, tx)
    for name in ("flat_pv_a", "flat_pv_b", "size_local", "par_local", "size_datum", "par_datum", "size_datum2", "par_datum2", "wedge_mag",
                 "wedge_ang"):
        v = results.get(name)
        print(name, "none" if v is None else "%.12g" % v)


if __name__ == "__main__":
    main()
