#!/usr/bin/python3
"""Reference quantiles for the height-distribution tests.

Writes tests/data/analysis/quantiles.txt from a fixed set of integer heights:
  values <n> v0 v1 ...
  quantile <a> <b> <numpy.quantile(b) - numpy.quantile(a), method 'linear'>
  higher <p> <numpy.percentile(p, method 'higher')>
The height at a percent (sorted value at p (N - 1) / 100 rounded up) is numpy's 'higher' method;
the quantile range interpolates linearly at f (n - 1), numpy's default.
Run with /usr/bin/python3.
"""
import os
import numpy as np

def main():
    rng = np.random.default_rng(15)
    values = rng.integers(-50000, 50000, size=37)
    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "analysis", "quantiles.txt")
    with open(out, "w") as f:
        f.write("values %d %s\n" % (len(values), " ".join(str(v) for v in values)))
        for a, b in [(0.1, 0.95), (0.0, 1.0), (0.25, 0.75), (0.333, 0.334), (0.5, 0.5)]:
            r = np.quantile(values, b) - np.quantile(values, a)
            f.write("quantile %r %r %.17g\n" % (a, b, r))
        for p in [0.5, 1, 5, 12.5, 33.3, 50, 66.7, 95, 99.9]:
            f.write("higher %r %d\n" % (p, np.percentile(values, p, method="higher")))

if __name__ == "__main__":
    main()
