#!/usr/bin/python3
"""Independent references for the segmentation, aperture and step-height tests, from numpy, scipy
and OpenCV. The test writes a case file and reads the numbers printed:

  line 1: OP ARG...
  then one or two maps, each as a line "W H" followed by H lines of W integers
          (>= 2147483640: no data); coordinates are columns and rows from 0.

Ops:
  fill                 scipy.ndimage.binary_fill_holes of the valid points: W*H values, 1 or no data
  removal BITS         least-squares surface removed for the bit set (mode 1 or 3 rules):
                       offset x y x2y2 xy x2 y2
  centres              centres of the valid points: enclosing circle (cv2.minEnclosingCircle),
                       centroid, filled centroid (scipy center_of_mass), deepest interior point
                       of the filled part (distance_transform_edt maximum), centroid of the
                       enclosed holes: 10 numbers x y
  rowsteps TRIM        the row step statistics: mean max min sd count
  aperture SHAPE X Y W H CX CY SIZES... UNITS
                       the automatic aperture mask over the window (rows top-down, 1 inside):
                       circle INNER OUTER, or rect IW IH OW OH (unturned); UNITS 1 pixels, else
                       percent of the window
  islands              scipy.ndimage.label (4-neighbour) regions of at least 7 valid points,
                       largest first: K, then per region n xmin ymin xmax ymax, then W*H
                       ranks (1..K, 0 outside every kept region)
  steps DIR R          per-profile steps between map 1 (reference) and map 2 (test) with
                       numpy.polyfit: nL nR nF then mean/min/max/sd of L R F steps and angles
  areas R              the areas of map 1 named by map 2 (1 the reference, 2.. the test areas):
                       a plane fitted to the reference's window by least squares and taken off
                       every area; per area: points, mean, PV, rms (the reference about 0, a test
                       area about its mean), Ra likewise, the plane of what remains and the
                       area's own plane before the removal (x and y slopes, y upward); then the
                       reference plane's piston and the x, y angles atan2(a, R) - atan2(b, R)
                       between the own planes of (1, 2), (2, 3), (3, 1)
Usage: /usr/bin/python3 tools/testref_reference.py CASE
"""
import math
import sys

import numpy as np

NO_DATA = 0x7FFFFFF8


def read_case(path):
    tokens = open(path).read().split()
    op = tokens[0]
    i = 1
    args = []
    while i < len(tokens) and tokens[i] != "map":
        args.append(tokens[i])
        i += 1
    maps = []
    while i < len(tokens) and tokens[i] == "map":
        w, h = int(tokens[i + 1]), int(tokens[i + 2])
        vals = np.array([int(t) for t in tokens[i + 3:i + 3 + w * h]], dtype=np.int64).reshape(h, w)
        maps.append(vals)
        i += 3 + w * h
    return op, args, maps


def centre(n):
    return (n - 1) >> 1


def lstsq_surface(z, kind):
    h, w = z.shape
    Y, X = np.mgrid[0:h, 0:w]
    ok = z < NO_DATA
    x = (X - centre(w))[ok].astype(float)
    y = (Y - centre(h))[ok].astype(float)
    v = z[ok].astype(float)
    one = np.ones_like(x)
    cols = {0: [one], 1: [one, y, x], 2: [one, y, x, x * x + y * y], 3: [one, y, x, x * y, y * y, x * x]}[kind]
    s = np.linalg.lstsq(np.stack(cols, axis=1), v, rcond=None)[0]
    c = dict(offset=s[0], x=0.0, y=0.0, x2y2=0.0, xy=0.0, x2=0.0, y2=0.0)
    if kind >= 1:
        c["y"], c["x"] = s[1], s[2]
    if kind == 2:
        c["x2y2"] = s[3]
    if kind == 3:
        c["xy"], c["y2"], c["x2"] = s[3], s[4], s[5]
    return c


def removal(z, bits):
    PST, TLT, PWR, AST, PWX, PWY, TWS = 1, 2, 4, 8, 64, 128, 256
    if bits & (TWS | PWY | PWX):
        c = lstsq_surface(z, 3)
        if not bits & TWS:
            c["xy"] = 0.0
        if not bits & PWY:
            c["y2"] = 0.0
        if not bits & PWX:
            c["x2"] = 0.0
    elif bits & AST:
        c = lstsq_surface(z, 3)
        if not bits & PWR:
            m = (c["x2"] + c["y2"]) / 2.0
            c["x2"] -= m
            c["y2"] -= m
    elif bits & PWR:
        c = lstsq_surface(z, 2)
    elif bits & TLT:
        c = lstsq_surface(z, 1)
    else:
        return lstsq_surface(z, 0)
    if not bits & TLT:
        c["x"] = c["y"] = 0.0
    if not bits & PST:
        c["offset"] = 0.0
    return c


def row_step(v, trim):
    """One profile's step: the steepest valid triple, the trimmed points left out, lines of at
    least 12 points on each side, the truncated lines' difference at the step."""
    idx = np.nonzero(v < NO_DATA)[0]
    if len(idx) < 2 or idx[0] == idx[-1]:
        return None
    first, last = idx[0], idx[-1]
    best, at = -1, -1
    for i in range(first, last - 1):
        a, b, c = v[i], v[i + 1], v[i + 2]
        if a >= NO_DATA or b >= NO_DATA or c >= NO_DATA:
            continue
        d = min(abs(a - b), abs(b - c), abs(a - c))
        if d > best:
            best, at = d, i + 1
    if at < 0:
        return None
    ok = v < NO_DATA
    ok[:first] = False
    ok[last + 1:] = False
    lo, hi = max(first, at - trim // 2), min(last, at + trim // 2)
    ok[lo:hi + 1] = False
    ok[at] = False
    xs = np.arange(len(v))
    left = ok & (xs < at)
    right = ok & (xs > at)
    if left.sum() < 12 or right.sum() < 12:
        return None
    l1 = np.polyfit(xs[left], v[left].astype(float), 1)
    l2 = np.polyfit(xs[right], v[right].astype(float), 1)
    # Each line's value is truncated to a whole unit; rounding first keeps a line that passes
    # through an integer from falling one below it by the fit's rounding error.
    cut = lambda line: math.trunc(round(float(np.polyval(line, at)), 6))
    return abs(cut(l2) - cut(l1))


def stats(values):
    if not values:
        return [math.inf] * 4
    a = np.array(values, dtype=float)
    return [a.mean(), a.min(), a.max(), a.std()]


def line(xs, vs):
    return np.polyfit(xs.astype(float), vs.astype(float), 1)


def profile_steps(ref, tst, r):
    """(L, R, F, angL, angR, angF) of one profile, None entries where no value; None for the whole
    profile when it cannot be measured."""
    xs = np.arange(len(ref))
    rv, tv = ref < NO_DATA, tst < NO_DATA
    if rv.sum() < 12 or tv.sum() < 12:
        return None
    r1, r2 = xs[rv][0], xs[rv][-1]
    t1, t2 = xs[tv][0], xs[tv][-1]
    lr, lt = line(xs[rv], ref[rv]), line(xs[tv], tst[tv])
    diff = lambda a, b, x: np.polyval(a, x) - np.polyval(b, x)
    fit_ang = math.atan2(lt[0] - lr[0], r)
    if r2 < t1:  # reference before test: one left step
        fit = diff(lt, lr, (t1 + t2) / 2)
        return (diff(lt, lr, (r2 + t1) / 2), None, fit, fit_ang, None, fit_ang)
    if t2 < r1:
        fit = diff(lt, lr, (t1 + t2) / 2)
        return (None, diff(lt, lr, (t2 + r1) / 2), fit, None, fit_ang, fit_ang)
    if r1 < t1 and t2 < r2:  # test inside reference
        inner1, inner2, outer, ov = t1, t2, ref, rv
    elif t1 < r1 and r2 < t2:
        inner1, inner2, outer, ov = r1, r2, tst, tv
    else:
        raise ValueError("illegal setup")
    fit = diff(lt, lr, (inner1 + inner2) / 2)
    lside = ov & (xs < inner1)
    rside = ov & (xs > inner2)
    if lside.sum() < 12 or rside.sum() < 12:
        return None
    ll, rl = line(xs[lside], outer[lside]), line(xs[rside], outer[rside])
    o1 = xs[lside][-1]
    o2 = xs[rside][0]
    if outer is ref:
        sl, sr = diff(lt, ll, (o1 + inner1) / 2), diff(lt, rl, (inner2 + o2) / 2)
        al, ar = math.atan2(lt[0] - ll[0], r), math.atan2(lt[0] - rl[0], r)
    else:
        sl, sr = diff(ll, lr, (o1 + inner1) / 2), diff(rl, lr, (inner2 + o2) / 2)
        al, ar = math.atan2(ll[0] - lr[0], r), math.atan2(rl[0] - lr[0], r)
    return (sl, sr, fit, al, ar, fit_ang)


def main():
    op, args, maps = read_case(sys.argv[1])
    out = []
    if op == "fill":
        from scipy import ndimage
        filled = ndimage.binary_fill_holes(maps[0] < NO_DATA)
        out = np.where(filled, 1, NO_DATA).ravel().tolist()
    elif op == "removal":
        c = removal(maps[0], int(args[0]))
        out = [c[k] for k in ("offset", "x", "y", "x2y2", "xy", "x2", "y2")]
    elif op == "islands":
        from scipy import ndimage
        labels, n = ndimage.label(maps[0] < NO_DATA)
        sizes = np.bincount(labels.ravel(), minlength=n + 1)
        kept = sorted((k for k in range(1, n + 1) if sizes[k] >= 7), key=lambda k: (-sizes[k], k))
        ranks = np.zeros(labels.shape, int)
        out = [len(kept)]
        for rank, k in enumerate(kept, 1):
            ys, xs = np.nonzero(labels == k)
            out += [int(sizes[k]), xs.min(), ys.min(), xs.max(), ys.max()]
            ranks[labels == k] = rank
        out += ranks.ravel().tolist()
    elif op == "centres":
        import cv2
        from scipy import ndimage
        ok = maps[0] < NO_DATA
        pts = np.argwhere(ok)[:, ::-1].astype(np.float32)
        (cx, cy), _ = cv2.minEnclosingCircle(pts)
        gy, gx = ndimage.center_of_mass(ok)
        filled = ndimage.binary_fill_holes(ok)
        fy, fx = ndimage.center_of_mass(filled)
        d = ndimage.distance_transform_edt(np.pad(filled, 1))[1:-1, 1:-1]
        my, mx = np.unravel_index(np.argmax(d), d.shape)
        hole = filled & ~ok
        hy, hx = ndimage.center_of_mass(hole) if hole.any() else (math.inf, math.inf)
        out = [cx, cy, gx, gy, fx, fy, mx, my, hx, hy]
    elif op == "aperture":
        shape = args[0]
        x0, y0, w, h = (int(a) for a in args[1:5])
        v = [float(a) for a in args[5:]]
        cx, cy, units = v[0], v[1], int(v[-1])
        Y, X = np.mgrid[y0:y0 + h, x0:x0 + w].astype(float)
        inside = np.zeros((h, w), bool)
        if shape == "circle":
            m = min(w, h)
            size = lambda s: (s if units == 1 else m * s / 100) / 2 if s >= 1 else 0.0
            r, R = size(v[2]), size(v[3])
            if v[2] >= 1 or v[3] >= 1:
                d2 = (X - cx) ** 2 + (Y - cy) ** 2
                inside = ((d2 > r * r) if r > 0 else (d2 > -1)) & (d2 < R * R)
        else:
            iw, ih, ow, oh = v[2:6]
            def rect(sw, sh, half):
                W = sw if units == 1 else w * sw / 100
                H = sh if units == 1 else h * sh / 100
                ox, oy = int(cx - W / 2 + half), int(cy - H / 2 + half)
                return (X >= ox) & (X < ox + int(W)) & (Y >= oy) & (Y < oy + int(H))
            if ow >= 1 and oh >= 1:
                inside = rect(ow, oh, 0.5)
            if iw >= 1 and ih >= 1:
                inside &= ~rect(iw, ih, 0.0)
        out = inside.astype(int).ravel().tolist()
    elif op == "rowsteps":
        trim = int(args[0])
        steps = [s for s in (row_step(row, trim) for row in maps[0]) if s is not None]
        if steps:
            a = np.array(steps, dtype=float)
            out = [a.mean(), a.max(), a.min(), a.std(), len(steps)]
        else:
            out = [0, 0, 0, 0, 0]
    elif op == "steps":
        direction, r = int(args[0]), float(args[1])
        ref, tst = maps
        if direction == 1:
            ref, tst = ref.T, tst.T
        kinds = [[] for _ in range(6)]
        for pr, pt in zip(ref, tst):
            v = profile_steps(pr, pt, r)
            if v is None:
                continue
            for k in range(6):
                if v[k] is not None:
                    kinds[k].append(v[k])
        out = [len(kinds[0]), len(kinds[1]), len(kinds[2])]
        for k in range(6):
            out += stats(kinds[k])
    elif op == "areas":
        r = float(args[0])
        z, labels = maps
        h, w = z.shape
        Y, X = np.mgrid[0:h, 0:w].astype(float)

        def plane(sel, values):
            ys, xs = np.nonzero(sel)
            cx = xs.min() + centre(xs.max() - xs.min() + 1)
            cy = ys.min() + centre(ys.max() - ys.min() + 1)
            a = np.stack([np.ones(len(xs)), ys - cy, xs - cx], axis=1)
            return np.linalg.lstsq(a, values[sel].astype(float), rcond=None)[0], cx, cy

        ref = (labels == 1) & (z < NO_DATA)
        (p0, py, px), cx, cy = plane(ref, z)
        removed = z - (p0 + py * (Y - cy) + px * (X - cx))
        own = {}
        for k in range(1, int(labels.max()) + 1):
            sel = (labels == k) & (z < NO_DATA)
            v = removed[sel]
            spread = v if k == 1 else v - v.mean()
            (_, ry, rx), _, _ = plane(sel, removed)
            (_, oy, ox), _, _ = plane(sel, z)
            own[k] = (ox, -oy)
            out += [sel.sum(), v.mean(), v.max() - v.min(), math.sqrt((spread ** 2).mean()),
                    np.abs(spread).mean(), rx, -ry, ox, -oy]
        out.append(p0)
        for a, b in ((1, 2), (2, 3), (3, 1)):
            out += [math.atan2(own[a][0], r) - math.atan2(own[b][0], r),
                    math.atan2(own[a][1], r) - math.atan2(own[b][1], r)]
    else:
        sys.exit("unknown op " + op)
    print(" ".join(repr(float(v)) for v in out))


if __name__ == "__main__":
    main()
