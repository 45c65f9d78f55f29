#!/usr/bin/python3
"""Times scipy doing one automatic-nulling iteration's filters and fits on the 1024 x 1024 map of
bench/bench_auto_null.cpp: the 49 x 49 median high pass (scipy.ndimage's median_filter, a
sliding-window median), the FFT band pass between 10 and 30 cycles over the side (quadratic fit
removed, scipy.fft), and the sphere fit with the 37-term Fringe Zernike fit over the valid points
(numpy's least squares); then runs that benchmark (when built) and prints the ratios. scipy has
no notion of no data in its filters: they filter the raw values, which is less work, never more.

Run: /usr/bin/python3 bench/scipy_auto_null_bench.py [path to bench_auto_null]
"""
import json
import math
import os
import subprocess
import sys
import time

import numpy as np
from scipy import fft, ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
from aperture_map import NO_DATA, SIDE, make_aperture_map  # noqa: E402


def fringe_orders():
    """(n, m) of the 37 Fringe Zernike terms, in their order (cosine term before sine)."""
    orders = []
    k = 0
    while len(orders) < 36:
        for m in range(k, -1, -1):
            n = 2 * k - m
            orders.append((n, m))
            if m:
                orders.append((n, -m))
        k += 1
    return orders[:36] + [(12, 0)]


def radial(n, m, rho):
    m = abs(m)
    out = np.zeros_like(rho)
    for s in range((n - m) // 2 + 1):
        c = (-1) ** s * math.factorial(n - s) / (
            math.factorial(s) * math.factorial((n + m) // 2 - s) * math.factorial((n - m) // 2 - s))
        out += c * rho ** (n - 2 * s)
    return out


def median_high_pass(z):
    return z - ndimage.median_filter(z, size=49)


def band_pass(z, valid):
    y, x = np.nonzero(valid)
    zz = z[y, x].astype(float)
    q = np.column_stack([np.ones_like(x), x, y, x * x, x * y, y * y]).astype(float)
    c = np.linalg.lstsq(q, zz, rcond=None)[0]
    r = np.zeros(z.shape)
    r[y, x] = zz - q @ c
    f = fft.rfft2(r)
    fy = fft.fftfreq(SIDE)[:, None]
    fx = fft.rfftfreq(SIDE)[None, :]
    radius = np.hypot(fx, fy)
    f *= (radius >= 10.0 / SIDE) & (radius <= 30.0 / SIDE)
    return fft.irfft2(f, s=z.shape)


def measure(z, valid):
    y, x = np.nonzero(valid)
    zz = z[y, x].astype(float)
    xc, yc = x - (x.min() + (x.max() - x.min()) // 2), y - (y.min() + (y.max() - y.min()) // 2)
    r2 = (xc * xc + yc * yc).max()
    xf, yf = xc.astype(float), yc.astype(float)
    sphere = np.linalg.lstsq(np.column_stack([np.ones_like(xf), xf, yf, xf * xf + yf * yf]), zz, rcond=None)[0]
    rho, theta = np.hypot(xf, yf) / np.sqrt(r2), np.arctan2(yf, xf)
    basis = np.column_stack([radial(n, m, rho) * (np.cos(m * theta) if m >= 0 else np.sin(-m * theta))
                             for n, m in fringe_orders()])
    return sphere, np.linalg.lstsq(basis, zz, rcond=None)[0]


def best(fn, runs=3):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t) * 1e3)
    return min(times)


def main():
    z = make_aperture_map()
    valid = z != NO_DATA
    peers = {
        "BM_AutoNullMedianHighPass49": best(lambda: median_high_pass(z), 1),
        "BM_AutoNullFftBandPass": best(lambda: band_pass(z, valid)),
        "BM_AutoNullMeasure37": best(lambda: measure(z, valid)),
    }
    peers["BM_AutoNullIteration"] = sum(peers.values())
    for name, ms in peers.items():
        print("scipy %-30s %10.1f ms" % (name, ms))
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "release", "bench", "bench_auto_null")
    if not os.path.exists(exe):
        return
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, text=True, check=True)
    for b in json.loads(out.stdout)["benchmarks"]:
        name = b["run_name"].split("/")[0]
        if b["name"].endswith("_median") and name in peers:
            ms = b["real_time"]
            print("%-30s %8.1f ms   scipy / this %6.2f" % (name, ms, peers[name] / ms))


if __name__ == "__main__":
    main()
