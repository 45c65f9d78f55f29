#!/usr/bin/python3
"""The film's edge in the histogram of top against thickness, recomputed with numpy from the maps a
films run leaves in its diagnostic folder (tests/analysis).

    film_edge_reference.py DIAG WAVELENGTH_M QUOR_RES

From "histogram-finial.dat" (R): the slope map S[r][c] = (R[r][c] - R[r+1][c]) + (R[r][c] - R[r][c-1])
(R taken as 0 past the last row and before the first column, S without value on its border), the
dense-bin count of R (the bins at or above the count whose bins, added from the largest count down,
first pass a fifth of all points), and the slope level GT: slopes below 0 count as 0, and GT is the
level, from the largest slope down, at which as many bins lie at or above it as R has dense bins.
The path traced through S from the highest row whose largest slope reaches GT, shifted by up to
two bins each way to where R sums highest, and the line row = t col + c fitted through it by least
squares weighted by R at its points; and with the smallest top and thickness of "tmpTop0.dat" and
"tmpThick0.dat" (over the pixels valid in both) and the bin width trunc(0.2 um / u), u the
micrometres per count (wavelength / 2 / counts per fringe), the edge's ends
F2 = Hmin + c1 w, F1 = Hmin + c2 w, T2 = Tmin + round(c1 t + c) w, T1 = Tmin + round(c2 t + c) w
(c1 the first point's column, c2 the last's; round half away from zero).

Prints "slope" and the slope map row by row ("nan" without value), then
"gt MAXSLOPE GT", "points N" and the points' row-major bins in increasing order, "ends iF1 iT1
iF2 iT2", and "shift DR DC sum SUM tied K": the path's shift, the sum of R under it and how many of
the 25 shifts reach that sum (the first of them, rows outer and columns inner, is the one taken).

    film_edge_reference.py --trace S.i32 WIDTH GT START

The start found below row START of a slope map (little-endian int32, row-major, 0x7FFFFFF8 and
above without value) and the path traced from it: "start ROW COL points N" and each point's row and
column, or "none".

    film_edge_reference.py --scan COUNTS SCALE OUT.swl

A whole scan (make_swl_scan.py's "tfilm" signals: the film's top and, weaker, the interface below
it) of a level film whose histogram of top against thickness holds the given counts times SCALE:
COUNTS the histogram's rows ("2,4,0/4,3,1": a row a level of the top, a column one of the
thickness, 0.2 um apart; the first row and column not empty), every pixel of a window 40 columns
wide one of them, in an order shuffled by a fixed seed. OUT.truth, OUT.truth2 and OUT.thick as for
"tfilm" (the thickness the two surfaces' distance in the scan).
"""
import sys

import numpy as np

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from read_data_file import read  # noqa: E402

NO_DATA = 0x7FFFFFF8


def round_away(v):
    return float(np.sign(v) * np.floor(abs(v) + 0.5))


# The path along the edge of a slope map S (valid where `valid`): from the highest row below the
# start whose largest slope reaches GT (else the lowest with a positive largest slope), one column
# left a step, over the rows r + 1 .. r - 2, a weak step skipped and a second weak step in a row
# ending it.
def find_start(S, valid, start, gt):
    fallback = None
    for r in range(start - 1, -1, -1):
        best, at = 0, -1
        for c in range(S.shape[1]):
            if valid[r, c] and (at < 0 or S[r, c] > best):
                best, at = S[r, c], c
        if at < 0:
            continue
        if best >= gt:
            return r, at
        if best > 0:
            fallback = (r, at)
    return fallback


def trace(S, valid, r, c, gt):
    pts, weak = [(r, c)], 0
    while c > 0 and r > 2 and len(pts) < 1000:
        c -= 1
        best, br = 0, -1
        for rr in (r + 1, r, r - 1, r - 2):
            if 0 <= rr < S.shape[0] and valid[rr, c] and (br < 0 or S[rr, c] > best):
                best, br = S[rr, c], rr
        if br < 0 or best < 0.2 * gt:
            weak += 1
            if weak >= 2:
                break
            continue
        weak = 0
        r = br
        pts.append((r, c))
    return pts


def edge_path(S, valid, gt):
    start, pts = S.shape[0] - 1, []
    while True:
        s0 = find_start(S, valid, start, gt)
        if s0 is None:
            break
        pts = trace(S, valid, s0[0], s0[1], gt)
        if len(pts) >= 2 or s0[0] - 1 <= 4:
            break
        start = s0[0]
    return pts


def trace_case(path, width, gt, start):
    """--trace S.i32 WIDTH GT START: the start and the traced points of one slope map."""
    S = np.fromfile(path, "<i4").astype(np.int64)
    S = S.reshape(-1, width)
    valid = S < NO_DATA
    s0 = find_start(S, valid, start, gt)
    if s0 is None:
        print("none")
        return
    pts = trace(S, valid, s0[0], s0[1], gt)
    print("start", s0[0], s0[1], "points", len(pts), " ".join(f"{r} {c}" for r, c in pts))


def film_scan(counts, scale, out):
    import make_swl_scan as mk
    import swl_struct
    rows = [[int(v) for v in r.split(",")] for r in counts.split("/")]
    bins = [(r, c) for r, row in enumerate(rows) for c, k in enumerate(row) for _ in range(k * scale)]
    w = 40
    h = len(bins) // w
    assert h * w == len(bins), "the counts must fill whole rows of 40 pixels"
    order = np.random.default_rng(3).permutation(len(bins))
    level = np.array([bins[i] for i in order], float).reshape(h, w, 2)
    # The lowest top and thickness sit at the middle of their bins, every other a tenth of a bin
    # above its bin's middle: the histogram's span over the bin width, truncated, then counts whole
    # bins whatever the evaluation's small errors, and each pixel stays well inside its bins.
    level = level + 0.1 * (level > 0)
    top = 11e-6 + 0.2e-6 * level[..., 0]
    sep = 5e-6 + 0.2e-6 * level[..., 1]
    z = np.arange(mk.NFRAMES)[:, None, None] * mk.STEP
    s = 128.0
    for surf, amp in ((top, 60), (top - sep, 32)):
        d = z - surf[None]
        s = s + amp * np.exp(-((d / mk.SIGMA) ** 2)) * np.cos(4 * np.pi * d / mk.WAVELENGTH)
    stack = np.clip(np.rint(s), 0, 255).astype(np.uint8)
    window = (mk.WINDOW[0], mk.WINDOW[1], w, h)
    info = dict(camera_width=640, camera_height=480, wavelength_mean=mk.WAVELENGTH, wavelength_band=mk.BAND,
                intf_scale_factor=0.5, sign=1, n_frames=mk.NFRAMES, fringes_per_frame=mk.FRINGES_PER_FRAME,
                **mk.SCAN_GAINS, lateral_res=1e-6, obj_mag=20.0, comment="film edge")
    pfn = np.rint(top / mk.STEP).astype(int)
    swl_struct.write4(out, window, mk.NFRAMES, 1, 8, stack.ravel().tolist(), pfn.ravel().tolist(),
                      [100] * (w * h), info)
    counts_of = lambda v: np.rint(v / mk.STEP * mk.COUNTS_PER_FRAME).astype("<i4")
    counts_of(top).tofile(out + ".truth")
    counts_of(top - sep).tofile(out + ".truth2")
    counts_of(sep).tofile(out + ".thick")
    np.zeros(top.shape, "<u2").tofile(out + ".inten")


def main():
    if sys.argv[1] == "--scan":
        film_scan(sys.argv[2], int(sys.argv[3]), sys.argv[4])
        return
    if sys.argv[1] == "--trace":
        trace_case(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
        return
    diag, wavelength, res = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
    F = {1: 32768.0, 2: 131072.0}.get(res, 4096.0)
    u = wavelength * 0.5 / F * 1e6
    w = int(0.2 / u)
    R = read(diag + "/histogram-finial.dat")[0].astype(np.int64)
    h, wd = R.shape
    below = np.vstack([R[1:], np.zeros((1, wd), np.int64)])
    left = np.hstack([np.zeros((h, 1), np.int64), R[:, :-1]])
    S = (R - below) + (R - left)
    border = np.zeros_like(S, bool)
    border[0, :] = border[-1, :] = border[:, 0] = border[:, -1] = True
    print("slope")
    for r in range(h):
        print(" ".join("nan" if border[r, c] else str(S[r, c]) for c in range(wd)))
    # Dense bins of R.
    counts = np.bincount(R.ravel())
    top = counts.size - 1
    limit = int(0.2 * int(R.sum()))
    threshold, total = top, 0
    while threshold > 0:
        total += threshold * counts[threshold]
        if total > limit:
            break
        threshold -= 1
    dense = int(counts[max(threshold, 1):].sum())
    clipped = np.where(border, -1, np.maximum(S, 0))
    m = int(clipped.max())
    levels = np.bincount(clipped[~border].ravel(), minlength=m + 1)
    gt, seen = m, 0
    while gt > 0:
        seen += levels[gt]
        if seen >= dense:
            break
        gt -= 1
    print("gt", m, gt)
    pts = edge_path(clipped, ~border, gt)
    if len(pts) == 1:
        pts.append((pts[0][0] + 1, pts[0][1] + 1))
    best, shift, sums = 0, (0, 0), []
    for dr in range(-2, 3):
        for dc in range(-2, 3):
            total = 0
            for r, c in pts:
                if not (0 <= r + dr < h and 0 <= c + dc < wd):
                    total = -1000000
                    break
                total += R[r + dr, c + dc]
            sums.append(total)
            if total > best:
                best, shift = total, (dr, dc)
    pts = [(r + shift[0], c + shift[1]) for r, c in pts]
    print("points", len(pts), " ".join(str(r * wd + c) for r, c in sorted(pts)))
    rows = np.array([r for r, _ in pts])
    cols = np.array([c for _, c in pts])
    wt = R[rows, cols].astype(float)
    sw, sx, sxx = wt.sum(), (wt * cols).sum(), (wt * cols * cols).sum()
    sy, sxy = (wt * rows).sum(), (wt * cols * rows).sum()
    # A path whose points all weigh nothing (it ran over empty bins) gives no line: a level one
    # through row 0.
    d = sxx * sw - sx * sx
    t = (sxy * sw - sy * sx) / d if d else 0.0
    c = (sy * sxx - sxy * sx) / d if d else 0.0
    c1, c2 = int(cols[0]), int(cols[-1])
    top0 = read(diag + "/tmpTop0.dat")[0].astype(np.int64)
    thick0 = read(diag + "/tmpThick0.dat")[0].astype(np.int64)
    valid = (top0 < NO_DATA) & (thick0 < NO_DATA)
    tmin, hmin = int(top0[valid].min()), int(thick0[valid].min())
    F2, F1 = hmin + c1 * w, hmin + c2 * w
    T2 = tmin + round_away(c1 * t + c) * w
    T1 = tmin + round_away(c2 * t + c) * w
    print("ends", int(F1), int(T1), int(F2), int(T2))
    print("shift", shift[0], shift[1], "sum", best, "tied", sums.count(best))


if __name__ == "__main__":
    main()
