#!/usr/bin/python3
"""scipy's counterparts of bench/bench_spectral.cpp, timed in the same run as that program, with
the ratio scipy time / our time (above 1: we are faster).

  spline 2-D        the same spline filter (rows, then columns) solved by scipy.linalg.solve_banded
                    per line; beside it scipy.ndimage.gaussian_filter with the sigma of the Gaussian
                    profile filter of that cut-off (0.1874 x 80 pixels), the usual stand-in
  FFT filter        scipy.fft.rfft2, a Gaussian transmission mask, irfft2 (float64)
  FFT forward       scipy.fft.fft2 of the map as float32 (complex64 result)
  PSD               scipy.signal.periodogram along the rows, averaged
  autocovariance    numpy on 1024 profiles of 1000 points at once: a line fit removed (polyfit),
                    rfft zero-padded to 2048, the power, irfft
  profile spline    scipy.linalg.solve_banded on the 10^6-point band system
  moving windows    scipy.ndimage.uniform_filter1d and median_filter, sizes 11 and 101

Our figures are Google Benchmark's real time. Run from the repository root after
scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/scipy_spectral_bench.py
"""
import json
import os
import subprocess
import sys

import numpy as np
import scipy.fft
import scipy.linalg
import scipy.ndimage
import scipy.signal

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402
from bench_peer import best_ms as best  # noqa: E402


def band(n, dx, lc, beta):
    alpha = 1.0 / (2.0 * np.sin(np.pi * dx / (1000.0 * lc)))
    g, f = alpha ** 4 * (1 - beta), alpha ** 2 * beta
    ab = np.zeros((5, n))
    main = np.full(n, 6 * g + 2 * f + 1)
    main[[0, -1]] = g + f + 1
    main[[1, -2]] = 5 * g + 2 * f + 1
    off1 = np.full(n - 1, -4 * g - f)
    off1[[0, -1]] = -2 * g - f
    ab[0, 2:] = g
    ab[1, 1:] = off1
    ab[2] = main
    ab[3, :-1] = off1
    ab[4, :-2] = g
    return ab


def spline_rows_cols(z):
    ab = band(z.shape[1], 1.0, 0.08, 0.0)
    rows = np.empty_like(z)
    for y in range(z.shape[0]):
        rows[y] = scipy.linalg.solve_banded((2, 2), ab, z[y])
    out = np.empty_like(z)
    for x in range(z.shape[1]):
        out[:, x] = scipy.linalg.solve_banded((2, 2), ab, rows[:, x])
    return out


def fft_filter(z):
    n = z.shape[0]
    fy = np.fft.fftfreq(n)[:, None]
    fx = np.fft.rfftfreq(n)[None, :]
    mask = np.exp(-np.log(2) * (fx ** 2 + fy ** 2) / (40.0 / n) ** 2)
    return scipy.fft.irfft2(scipy.fft.rfft2(z) * mask, s=z.shape)


def profile():
    i = np.arange(1000000)
    return 3000 * np.sin(i / 2000.0) + 400 * np.sin(i / 37.0)


def autocovariance(z):
    t = np.arange(z.shape[1], dtype=np.float64)
    a, b = np.polyfit(t, z.T, 1)
    d = z - (a[:, None] * t + b[:, None])
    f = np.fft.rfft(d, 2048, axis=1)
    return np.fft.irfft(f.real ** 2 + f.imag ** 2, 2048, axis=1)[:, :z.shape[1] + 1]


def ours():
    exe = os.path.join("build", "release", "bench", "bench_spectral")
    out = subprocess.run([exe, "--benchmark_format=json", "--benchmark_min_time=1"],
                         check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}


def main():
    m = make_aperture_map()
    z = np.where(m == NO_DATA, 0, m).astype(np.float64)
    z32 = z.astype(np.float32)
    p = profile()
    profiles = make_aperture_map(whole=True)[:, :1000].astype(np.float64)
    ab = band(len(p), 1.0, 0.8, 0.0)
    peers = {
        "BM_SplineFilter2d": ("solve_banded rows+cols", best(lambda: spline_rows_cols(z), 2)),
        "BM_GaussSplineLowPass/1": ("ndimage.gaussian_filter", best(lambda: scipy.ndimage.gaussian_filter(z, 15.0), 3)),
        "BM_FftFilterLowPass": ("rfft2 x mask, irfft2", best(lambda: fft_filter(z))),
        "BM_Fft2dForward": ("fft.fft2 float32", best(lambda: scipy.fft.fft2(z32))),
        "BM_AvgXPsd": ("signal.periodogram rows", best(lambda: scipy.signal.periodogram(z, axis=1, detrend=False).__getitem__(1).mean(0))),
        "BM_ProfileAutocov": ("polyfit, rfft, power, irfft", best(lambda: autocovariance(profiles))),
        "BM_ProfileSpline/1": ("solve_banded 10^6", best(lambda: scipy.linalg.solve_banded((2, 2), ab, p), 3)),
        "BM_ProfileWindow/1/11": ("uniform_filter1d 11", best(lambda: scipy.ndimage.uniform_filter1d(p, 11))),
        "BM_ProfileWindow/1/101": ("uniform_filter1d 101", best(lambda: scipy.ndimage.uniform_filter1d(p, 101))),
        "BM_ProfileWindow/2/11": ("ndimage.median_filter 11", best(lambda: scipy.ndimage.median_filter(p, 11), 3)),
        "BM_ProfileWindow/2/101": ("ndimage.median_filter 101", best(lambda: scipy.ndimage.median_filter(p, 101), 2)),
    }
    mine = ours()
    print(f"{'ours':28s} {'ms':>9s}   {'scipy':28s} {'ms':>9s}  ratio")
    for name, t in mine.items():
        if name in peers:
            label, ref = peers[name]
            print(f"{name:28s} {t:9.2f}   {label:28s} {ref:9.2f}  {ref / t:5.2f}")
        else:
            print(f"{name:28s} {t:9.2f}")


if __name__ == "__main__":
    main()
