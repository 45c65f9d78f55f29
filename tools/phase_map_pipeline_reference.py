#!/usr/bin/python3
"""Reference results of the phase map cell's pipeline on small synthetic maps.

Each map is a sphere plus a tilt plus a ripple, with holes and a few spikes, in integer counts.
The steps are transcribed independently with numpy: trimming one layer of edge points, least
squares fits about the window centre (rounded down), subtraction rounded half away from zero,
spike removal against the 3 x 3 block (moved inward at the border) mean, 5 x 5 or 3 x 3 median
filters with trimmed edges, then peak-to-valley, rms about zero, size and radius.

Writes tests/data/cells/pipeline_<name>.txt: "key value..." lines, then "input" and the input rows,
then "expected" and the processed rows ("X" = no data).
Run: /usr/bin/python3 tools/phase_map_pipeline_reference.py
"""
import math
import os

import numpy as np

NO_DATA = 0x7FFFFFF8
OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "cells")


def synthetic(w, h, seed, sphere, tilt_x, tilt_y, ripple, holes, spikes):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:h, 0:w].astype(float)
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    z = (sphere * ((x - cx) ** 2 + (y - cy) ** 2) + tilt_x * x + tilt_y * y
         + ripple * np.sin(2 * np.pi * x / 7.0) * np.cos(2 * np.pi * y / 11.0)
         + rng.normal(0, 3.0, size=(h, w)))
    m = np.rint(z).astype(np.int64)
    valid = np.ones((h, w), bool)
    for (hx, hy, r) in holes:
        valid &= (x - hx) ** 2 + (y - hy) ** 2 > r * r
    # Corners cut off, so the data do not fill the window.
    valid &= (x - cx) ** 2 / (cx + 1.5) ** 2 + (y - cy) ** 2 / (cy + 1.5) ** 2 <= 1.15
    for (sx, sy, v) in spikes:
        m[sy, sx] += v
        valid[sy, sx] = True
    return m, valid


def trim(valid, passes):
    v = valid.copy()
    for _ in range(passes):
        bad = ~v
        nb = np.zeros_like(bad)
        nb[1:, :] |= bad[:-1, :]
        nb[:-1, :] |= bad[1:, :]
        nb[:, 1:] |= bad[:, :-1]
        nb[:, :-1] |= bad[:, 1:]
        border = np.zeros_like(bad)
        border[0, :] = border[-1, :] = border[:, 0] = border[:, -1] = True
        v = v & ~(nb | border)
    return v


def design(valid, kind):
    h, w = valid.shape
    cx, cy = (w - 1) // 2, (h - 1) // 2
    ys, xs = np.nonzero(valid)
    dx, dy = (xs - cx).astype(float), (ys - cy).astype(float)
    cols = [np.ones_like(dx)]
    if kind >= 1:
        cols += [dy, dx]
    if kind == 2:
        cols += [dx * dx + dy * dy]
    if kind == 3:
        cols += [dx * dy, dy * dy, dx * dx]
    return np.stack(cols, 1), ys, xs, dx, dy


def fit(m, valid, kind):
    a, ys, xs, _, _ = design(valid, kind)
    coef, *_ = np.linalg.lstsq(a, m[ys, xs].astype(float), rcond=None)
    return coef  # offset, y, x, (x2y2 | xy, y2, x2)


def surface(coef, kind, dx, dy):
    s = coef[0] + (coef[1] * dy + coef[2] * dx if kind >= 1 else 0)
    if kind == 2:
        s = s + coef[3] * (dx * dx + dy * dy)
    if kind == 3:
        s = s + coef[3] * dx * dy + coef[4] * dy * dy + coef[5] * dx * dx
    return s


def round_half_away(s):
    r = np.trunc(s) + np.where(np.abs(s - np.trunc(s)) >= 0.5, np.sign(s), 0)
    # A value this close to a half could round either way in fixed point: such maps are not used.
    frac = np.abs(s - np.trunc(s))
    assert np.all(np.abs(frac - 0.5) > 1e-6), "a surface value sits on a rounding tie"
    return r.astype(np.int64)


def remove(m, valid, kind):
    coef = fit(m, valid, kind)
    _, ys, xs, dx, dy = design(valid, kind)
    out = m.copy()
    out[ys, xs] = m[ys, xs] - round_half_away(surface(coef, kind, dx, dy))
    return out


def rms_about_zero(m, valid):
    v = m[valid].astype(float)
    return math.sqrt(float(np.mean(v * v)))


def remove_spikes(m, valid, threshold):
    h, w = valid.shape
    out = valid.copy()
    for y in range(h):
        for x in range(w):
            if not valid[y, x]:
                continue
            y0 = min(max(y - 1, 0), h - 3)
            x0 = min(max(x - 1, 0), w - 3)
            vals = [int(m[yy, xx]) for yy in range(y0, y0 + 3) for xx in range(x0, x0 + 3)
                    if (yy, xx) != (y, x) and valid[yy, xx]]
            if len(vals) < 4:
                continue
            s = sum(vals)
            mean = abs(s) // len(vals) * (1 if s >= 0 else -1)
            if abs(int(m[y, x]) - mean) > threshold:
                out[y, x] = False
    return out


def median_filter(m, valid, k, high_pass):
    h, w = valid.shape
    r = k // 2
    out = m.copy()
    ov = np.zeros_like(valid)
    for y in range(r, h - r):
        for x in range(r, w - r):
            if not valid[y, x]:
                continue
            block = valid[y - r:y + r + 1, x - r:x + r + 1]
            if not block.all():
                continue
            med = int(np.median(m[y - r:y + r + 1, x - r:x + r + 1]))
            out[y, x] = m[y, x] - med if high_pass else med
            ov[y, x] = True
    return out, ov


def peakval(m, valid, ox, oy):
    ys, xs = np.nonzero(valid)  # row order
    vals = m[ys, xs]
    ip, iv = int(np.argmax(vals)), int(np.argmin(vals))
    return dict(pv=int(vals[ip] - vals[iv]), peak=int(vals[ip]), valley=int(vals[iv]),
                mean=float(np.mean(vals.astype(float))), peak_x=ox + int(xs[ip]), peak_y=oy + int(ys[ip]),
                valley_x=ox + int(xs[iv]), valley_y=oy + int(ys[iv]), npoints=int(len(vals)))


def radius(valid):
    h, w = valid.shape
    cx, cy = (w - 1) >> 1, (h - 1) >> 1
    ys, xs = np.nonzero(valid)
    return math.sqrt(float(np.max((xs - cx) ** 2 + (ys - cy) ** 2)))


def world(coef, kind, ox, oy, w, h, extent_h):
    """The fit record in world orientation: y terms negated, centre row mirrored."""
    cx, cy = ox + (w - 1) // 2, oy + (h - 1) // 2
    c = list(coef) + [0.0] * (6 - len(coef))
    rec = dict(offset=c[0], y_coef=-c[1], x_coef=c[2], center_x=cx, center_y=(extent_h - 1) - cy)
    if kind == 2:
        rec["x2y2_coef"] = c[3]
    if kind == 3:
        rec.update(xy_coef=-c[3], y2_coef=c[4], x2_coef=c[5])
    return rec


def run(name, w, h, ox, oy, seed, shape, steps):
    m, valid = synthetic(w, h, seed, *shape)
    lines = [f"name {name}", f"window {ox} {oy} {w} {h}"]
    lines += [f"step {k} {v}" for k, v in steps.items()]
    extent_h = 64
    inp = [" ".join("X" if not valid[y, x] else str(int(m[y, x])) for x in range(w)) for y in range(h)]
    cur, v = m.copy(), valid.copy()
    if steps.get("trim", 0):
        v = trim(v, steps["trim"])
    # Fits of the map before removal, over its whole window.
    for kind, label in ((1, "plane"), (2, "sphere")):
        rec = world(fit(cur, v, kind), kind, ox, oy, w, h, extent_h)
        lines.append(f"fit {label} " + " ".join(f"{k}={rec[k]!r}" for k in sorted(rec)))
    if "remove" in steps:
        cur = remove(cur, v, steps["remove"])
    if steps.get("spikes", 0):
        rms = rms_about_zero(cur, v)
        threshold = int(steps["spikes"] * rms + 0.5)
        lines.append(f"spike_threshold {threshold}")
        v = remove_spikes(cur, v, threshold)
    if "median" in steps:
        cur, v = median_filter(cur, v, steps["median"], steps.get("high_pass", 0) == 1)
    pv = peakval(cur, v, ox, oy)
    lines.append("pv " + " ".join(f"{k}={pv[k]!r}" for k in sorted(pv)))
    lines.append(f"rms {rms_about_zero(cur, v)!r}")
    lines.append(f"radius {radius(v)!r}")
    out = [" ".join("X" if not v[y, x] else str(int(cur[y, x])) for x in range(w)) for y in range(h)]
    with open(os.path.join(OUT, f"pipeline_{name}.txt"), "w") as f:
        f.write("\n".join(lines + ["input"] + inp + ["expected"] + out) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    # Plane removal, spikes at 3 x rms, 5 x 5 median low pass.
    run("tilted", 40, 32, 3, 2, 1, (0.05, 4.0, -2.5, 12.0, [(12, 10, 3), (30, 22, 2)],
                                     [(20, 16, 400), (8, 20, -350), (33, 9, 500)]),
        {"trim": 1, "remove": 1, "spikes": 3.0, "median": 5})
    # Sphere removal without trim, then a 3 x 3 median high pass.
    run("curved", 36, 30, 0, 5, 2, (0.4, -1.5, 3.0, 20.0, [(10, 12, 2)], [(18, 14, 600)]),
        {"remove": 2, "median": 3, "high_pass": 1})
    # Piston removal (the mean) and spikes at 2.5 x rms, two trim passes.
    run("piston", 30, 24, 7, 1, 3, (0.02, 0.5, 0.5, 8.0, [(15, 12, 3)], [(5, 6, 300), (22, 17, -300)]),
        {"trim": 2, "remove": 0, "spikes": 2.5})


if __name__ == "__main__":
    main()
