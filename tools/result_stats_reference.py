#!/usr/bin/python3
"""Reference statistics of stored measurements for the numeric result tests.

Writes tests/data/results/stats.txt. Each case is three lines:
  case <name> <hi limit or none> <lo limit or none> <n> <v1> ... <vn>   ("none": no value stored)
  all <Max> <Min> <Range> <Total> <Mean> <StdDev> <Cv %> <ULimit> <LLimit> <NValid> <Passed> <Failed>
  pass <the same over the values within the limits>
computed with numpy (sample standard deviation, ddof=1; Cv % = 100 * StdDev / |Mean|); a value on a
limit passes; "none" where a statistic has no value. Run with /usr/bin/python3.
"""
import os
import numpy as np


def stats(v, hi, lo, failed_count, passed_count):
    out = []
    if len(v):
        out += [v.max(), v.min(), np.ptp(v), v.sum(), v.mean()]
    else:
        out += [None] * 5
    sd = v.std(ddof=1) if len(v) > 1 else None
    out.append(sd)
    out.append(100 * sd / abs(v.mean()) if sd is not None and v.mean() != 0 else None)
    out += [hi, lo, len(v), passed_count, failed_count]
    return out


def fmt(x):
    return "none" if x is None else "%.17g" % x


def main():
    rng = np.random.default_rng(31)
    cases = [
        ("mixed", 6000.0, 4000.0, list(rng.normal(5000, 700, 40)) + [None, None, None]),
        ("single", None, None, [12.5]),
        ("single_none", None, None, [None]),
        ("two", 10.0, None, [3.0, 11.0]),
        ("zero_mean", None, None, [-1.0, 1.0]),
        ("all_fail", None, 0.0, [-1.0, -2.0, -4.0]),
        ("big_offset", 1e9 + 1, 1e9 - 1, list(1e9 + rng.normal(0, 0.5, 25))),
    ]
    mixed = cases[0][3]
    for i, j in ((40, 3), (41, 17), (42, 29)):  # no-value entries among the others
        mixed[i], mixed[j] = mixed[j], mixed[i]
    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "results", "stats.txt")
    with open(out, "w") as f:
        for name, hi, lo, values in cases:
            f.write("case %s %s %s %d %s\n" % (name, fmt(hi), fmt(lo), len(values), " ".join(fmt(v) for v in values)))
            valid = np.array([v for v in values if v is not None], dtype=float)
            ok = np.ones(len(valid), dtype=bool)
            if hi is not None:
                ok &= valid <= hi
            if lo is not None:
                ok &= valid >= lo
            failed = int((~ok).sum())
            f.write("all %s\n" % " ".join(fmt(x) for x in stats(valid, hi, lo, failed, int(ok.sum()))))
            p = stats(valid[ok], hi, lo, 0, int(ok.sum()))
            f.write("pass %s\n" % " ".join(fmt(x) for x in p))


if __name__ == "__main__":
    main()
