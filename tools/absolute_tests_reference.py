#!/usr/bin/python3
"""numpy transcription of the absolute-test reductions, for the tests.

    absolute_tests_reference.py two_sphere IN OUT cx cy intersect ts
    absolute_tests_reference.py three_flat IN OUT four rotate surface
    absolute_tests_reference.py homogeneity IN OUT n

IN holds maps, each as int32 x, y, width, height and then width*height int32 values (rows from the
window's top); 0x7FFFFFF8 and above is no data. OUT receives the result maps in the same form
(two sphere: the result and, without intersect, the validity mask as 0/1 values; three flat: v and
h; homogeneity: W on the window of the cavity map, before any shrinking).
"""
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8


def read_maps(path):
    raw = np.fromfile(path, dtype='<i4')
    maps, at = [], 0
    while at < raw.size:
        x, y, w, h = (int(v) for v in raw[at:at + 4])
        at += 4
        vals = raw[at:at + w * h].astype(np.float64).reshape(h, w)
        at += w * h
        vals[vals >= NO_DATA] = np.nan
        maps.append(((x, y, w, h), vals))
    return maps


def write_maps(path, maps):
    out = []
    for (x, y, w, h), vals in maps:
        v = np.where(np.isnan(vals), NO_DATA, vals).astype(np.int64)
        out.append(np.array([x, y, w, h], dtype=np.int64))
        out.append(v.ravel())
    np.concatenate(out).astype('<i4').tofile(path)


def place(m, win):
    """The map on another window: no data where it has none."""
    (x, y, w, h), vals = m
    X, Y, W, H = win
    out = np.full((H, W), np.nan)
    for r in range(H):
        for c in range(W):
            sx, sy = X + c - x, Y + r - y
            if 0 <= sx < w and 0 <= sy < h:
                out[r, c] = vals[sy, sx]
    return out


def half(v):
    """v x 0.5 rounded half away from zero."""
    return np.sign(v) * np.floor(np.abs(v) * 0.5 + 0.5)


def turn(vals, win, cx, cy, quarter):
    """Whole-pixel turn about (cx, cy) keeping the window: 180 or -90 degrees."""
    X, Y, W, H = win
    out = np.full_like(vals, np.nan)
    for r in range(H):
        for c in range(W):
            dx, dy = X + c, Y + r
            if quarter == 180:
                sx, sy = 2 * cx - dx, 2 * cy - dy
            else:  # the destination (X, Y) receives the source at (cx + Y - cy, cy - X + cx)
                sx, sy = cx + dy - cy, cy - dx + cx
            if X <= sx < X + W and Y <= sy < Y + H:
                out[r, c] = vals[sy - Y, sx - X]
    return out


def common(wins, union):
    xs = [w[0] for w in wins]
    ys = [w[1] for w in wins]
    rs = [w[0] + w[2] for w in wins]
    bs = [w[1] + w[3] for w in wins]
    if union:
        x, y, r, b = min(xs), min(ys), max(rs), max(bs)
    else:
        x, y, r, b = max(xs), max(ys), min(rs), min(bs)
    return (x, y, r - x, b - y)


def two_sphere(maps, cx, cy, intersect, ts):
    win = common([m[0] for m in maps], not intersect)
    c, m0, m90, m180, m270 = (place(m, win) for m in maps)
    s = half(m0 + turn(m180, win, cx, cy, 180) - c - turn(c, win, cx, cy, 180))
    q = half(m90 + turn(m270, win, cx, cy, 180) - c - turn(c, win, cx, cy, 180))
    q = turn(q, win, cx, cy, -90)
    res = half(s + q)
    if ts:
        res = m0 - res
    out = [(win, res)]
    if not intersect:
        valid = np.ones_like(res)
        for m in (c, m0, m90, m180, m270):
            valid[np.isnan(m)] = 0
        out.append((win, valid))
    return out


def three_flat(maps, four, rotate, surface):
    n = 4 if four else 3
    win = common([m[0] for m in maps[:n]], False)
    ab, ac, bc = (place(m, win) for m in maps[:3])
    s = {1: ab + ac, 2: ab - ac}.get(surface, ac - ab)
    v = half(s - bc) if surface == 1 else half(s + bc)
    out = [(win, v)]
    if four:
        w = place(maps[3], win)
        if rotate == 2:
            w = w[::-1, ::-1]
        out.append((win, half(s - w) if surface == 1 else half(s + w)))
    return out


def scale(v, f):
    return np.sign(v * f) * np.floor(np.abs(v * f) + 0.5)


def homogeneity(maps, n):
    c, t, s1, s2 = maps
    win = c[0]
    p = scale(place(t, win) - place(c, win), n)
    q = scale(place(s1, win) - place(s2, win), n - 1)
    return [(win, p + q)]


def main():
    kind, src, dst = sys.argv[1:4]
    args = sys.argv[4:]
    maps = read_maps(src)
    if kind == 'two_sphere':
        out = two_sphere(maps, int(args[0]), int(args[1]), args[2] == '1', args[3] == '1')
    elif kind == 'three_flat':
        out = three_flat(maps, args[0] == '1', int(args[1]), int(args[2]))
    else:
        out = homogeneity(maps, float(args[0]))
    write_maps(dst, out)
    print('ok')


if __name__ == '__main__':
    main()
