#!/usr/bin/python3
"""The downhill simplex step by step, written from its rules alone: reflection, expansion, outside
and inside contraction by their coefficients, the highest vertex of the next step taken as the
second highest of this one, strict comparisons so that the lowest index wins ties, and the best
vertex moved to slot 0 at the end. Prints, for each case, the return code, the evaluation count
and every vertex with its value, to the last bit (repr)."""
import math
import sys

CASES = {
    # Integer plateaus: many ties between vertex values.
    "plateaus": (3, lambda p: 1.0 + math.floor(abs(p[0] - 3.0)) + math.floor(0.5 * abs(p[1] + 1.0))
                 + math.floor(3.0 * abs(p[2] - 2.0)), [0.0, 0.0, 0.0], 0.7, 200),
    "bowl3": (3, lambda p: 2.0 + (p[0] - 1.0) * (p[0] - 1.0) + 3.0 * ((p[1] + 2.0) * (p[1] + 2.0))
              + 0.5 * (p[2] * p[2]) + 0.25 * (p[0] * p[1]), [0.0, 0.0, 0.0], 0.7, 50),
}


def solve(n, f, v, tolerance=1e-10, max_evaluations=1000):
    y = [f(p) for p in v]
    evaluations = n + 1
    limit = False
    w = 0
    for i in range(1, n + 1):
        if y[i] > y[w]:
            w = i
    s = [sum(v[i][k] for i in range(n + 1)) for k in range(n)]

    def replace(p, value):
        y[w] = value
        for k in range(n):
            s[k] += p[k] - v[w][k]
            v[w][k] = p[k]

    while True:
        first = 1 if w == 0 else 0
        lo = hi2 = first
        for i in range(first, n + 1):
            if i == w:
                continue
            if y[i] < y[lo]:
                lo = i
            if y[i] > y[hi2]:
                hi2 = i
        den = abs(y[hi2]) + abs(y[lo])
        r = 2.0 * abs(y[hi2] - y[lo]) / den if den else float("nan")
        if tolerance > r:
            break
        if evaluations > max_evaluations:
            limit = True
            break
        vw = v[w]
        refl = [(2.0 / n) * s[k] - (2.0 / n + 1.0) * vw[k] for k in range(n)]
        yr = f(refl)
        evaluations += 1
        if yr < y[lo]:
            cand = [(3.0 / n) * s[k] - (3.0 / n + 2.0) * vw[k] for k in range(n)]
            ye = f(cand)
            evaluations += 1
            if ye < yr:
                replace(cand, ye)
            else:
                replace(refl, yr)
        elif yr < y[hi2]:
            replace(refl, yr)
        elif yr < y[w]:
            cand = [(1.5 / n) * s[k] - (1.5 / n + 0.5) * vw[k] for k in range(n)]
            yc = f(cand)
            evaluations += 1
            replace(cand, yc)
        else:
            cand = [(0.5 / n) * s[k] - (0.5 / n - 0.5) * vw[k] for k in range(n)]
            yc = f(cand)
            evaluations += 1
            replace(cand, yc)
        w = hi2
    best = 0
    for i in range(1, n + 1):
        if y[i] < y[best]:
            best = i
    if best:
        y[0], y[best] = y[best], y[0]
        v[0], v[best] = v[best], v[0]
    return (1 if limit else 0), evaluations, v, y


for name in sys.argv[1:] or CASES:
    n, f, x0, step, limit = CASES[name]
    start = [[x0[k] + (step if i == k + 1 else 0.0) for k in range(n)] for i in range(n + 1)]
    rc, evaluations, v, y = solve(n, f, start, max_evaluations=limit)
    print(name, rc, evaluations)
    for p, value in zip(v, y):
        print(" ".join(repr(c) for c in p), repr(value))
