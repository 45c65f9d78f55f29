#!/usr/bin/python3
"""Brute-force pattern search, independent of the C++ code: every offset scored, over the
pixels where map and pattern are both valid, by the correlation coefficient of the two (each less
its mean over those pixels; 0 where either is flat), its sums taken in row order from the map and
the pattern less their whole windows' means; the coefficient in steps of 2^-20, truncated; the
first largest score in row order, and a least-squares fit of 1, x, y, x^2 + y^2 over the n x n
scores round it.

Input file: "mx my mw mh", "sx sy sw sh", "pw ph", "percent", the map rows, the pattern rows.
Prints "x y status" (status 0, or "fail" when the fit cannot be made) and the correlation rows
of the search window, no data as 2147483640."""
import math
import sys
import numpy as np

NO_DATA = 0x7FFFFFF8

def main(path):
    lines = open(path).read().split("\n")
    mx, my, mw, mh = map(int, lines[0].split())
    sx, sy, sw, sh = map(int, lines[1].split())
    pw, ph = map(int, lines[2].split())
    percent = float(lines[3])
    rows = [list(map(int, l.split())) for l in lines[4:4 + mh]]
    m = np.array(rows, dtype=np.int64)
    p = np.array([list(map(int, l.split())) for l in lines[4 + mh:4 + mh + ph]], dtype=np.int64)
    win = m[sy - my:sy - my + sh, sx - mx:sx - mx + sw]
    # Whole sums are exact; the quotient is the correctly rounded mean.
    mlev = int(win[win < NO_DATA].sum()) / int((win < NO_DATA).sum())
    plev = int(p[p < NO_DATA].sum()) / int((p < NO_DATA).sum())
    min_count = int(pw * ph * percent / 100.0)
    corr = np.full((sh, sw), NO_DATA, dtype=np.int64)
    scores = {}
    for i in range(sh - ph + 1):
        for j in range(sw - pw + 1):
            sub = win[i:i + ph, j:j + pw]
            ok = (sub < NO_DATA) & (p < NO_DATA)
            if ok.sum() >= min_count:
                sm = smm = sq = sqq = sqm = 0.0
                n = 0
                for r in range(ph):
                    for c in range(pw):
                        if ok[r, c]:
                            mv = float(sub[r, c]) - mlev
                            qv = float(p[r, c]) - plev
                            sm += mv
                            smm += mv * mv
                            sq += qv
                            sqq += qv * qv
                            sqm += qv * mv
                            n += 1
                score = 0.0
                if n > 0:
                    den = (smm - sm * sm / n) * (sqq - sq * sq / n)
                    if den > 0:
                        score = (sqm - sm * sq / n) / math.sqrt(den)
                scores[(i, j)] = score
    for (i, j), s in scores.items():
        corr[i + ph // 2, j + pw // 2] = int(math.trunc(s * (1 << 20)))
    valid = corr < NO_DATA
    flat = np.where(valid, corr, np.iinfo(np.int64).min).ravel()
    k = int(np.argmax(flat))
    py, px = divmod(k, sw)
    n = min(pw, ph)
    if n % 2 == 0:
        n -= 1
    n = min(n, 3)
    ox, oy = px - n // 2, py - n // 2
    status = "fail"
    x, y = float(sx + px), float(sy + py)
    if ox >= 0 and oy >= 0 and ox + n <= sw and oy + n <= sh:
        pts = [(c - px, r - py, corr[r, c]) for r in range(oy, oy + n) for c in range(ox, ox + n) if valid[r, c]]
        if pts:
            a = np.array([[1.0, dx, dy, dx * dx + dy * dy] for dx, dy, _ in pts])
            z = np.array([float(v) for _, _, v in pts])
            if np.linalg.matrix_rank(a) == 4:
                coef = np.linalg.lstsq(a, z, rcond=None)[0]
                if coef[3] < 0:
                    x = sx + px - coef[1] / (2 * coef[3])
                    y = sy + py - coef[2] / (2 * coef[3])
                    status = "0"
    print("%.9f %.9f %s" % (x, y, status))
    for r in range(sh):
        print(" ".join(str(v) for v in corr[r]))

main(sys.argv[1])
