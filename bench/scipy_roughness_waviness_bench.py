#!/usr/bin/python3
"""numpy/scipy doing the roughness/waviness processing of bench/bench_roughness_waviness.cpp on the
same 512 x 512, 1024 x 1024 and 2048 x 2048 maps, timed in the same run as that program, with the ratios.

  plane     least squares over the valid points (numpy.linalg.lstsq, 3 unknowns), rounded and
            subtracted
  median    scipy.ndimage.median_filter 7 x 7
  fill      the holes given the mean of their valid 3 x 3 neighbours (scipy.ndimage.correlate)
  fft       scipy.fft.rfft2 of the map padded to the next power of two, once
  bands     three inverse transforms (waviness, roughness, high frequency) with the Gaussian
            transmission exp(-pi (alpha lambda_c f)^2) of the two cutoffs
  results   peak, valley and mean of each band, and the two-triangle surface area of the input and
            of each band

Our figures are Google Benchmark's real time. Run from the repository root after
scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/scipy_roughness_waviness_bench.py
"""
import os

import numpy as np
import scipy.fft as sfft
import scipy.ndimage as ndi
import bench_runs  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.path.join(HERE, "..", "build", "release", "bench", "bench_roughness_waviness")
NO_DATA = 0x7FFFFFF8
ALPHA = np.sqrt(np.log(2) / np.pi)


def make_map(side):
    y, x = np.mgrid[0:side, 0:side].astype(float)
    z = 3.0 * x - 2.0 * y
    for p, a in ((128.0, 2000.0), (16.0, 600.0), (3.0, 150.0)):
        z += a * (np.sin(2 * np.pi * x / p) + np.sin(2 * np.pi * y / p))
    z = np.floor(z + 0.5).astype(np.int64)
    k = np.arange(side * side).reshape(side, side)
    z[k % 997 == 500] = NO_DATA
    return z


def area(z):
    # Two triangles per cell of four points, unit pixels.
    a = z[:-1, :-1]
    b = z[:-1, 1:]
    c = z[1:, :-1]
    d = z[1:, 1:]

    def tri(p, q, r):
        u = np.stack([np.ones_like(p), np.zeros_like(p), q - p])
        v = np.stack([np.zeros_like(p), np.ones_like(p), r - p])
        return 0.5 * np.linalg.norm(np.cross(u, v, axis=0), axis=0)

    return np.sum(tri(a, b, c) + tri(d, c, b))


def process(base, times):
    def timed(name, f):
        return bench_runs.timed(times, name, f)

    side = base.shape[0]
    valid = base != NO_DATA
    z = base.copy()

    def plane():
        ys, xs = np.nonzero(valid)
        a = np.stack([np.ones(len(xs)), ys, xs], 1).astype(float)
        coef, *_ = np.linalg.lstsq(a, z[ys, xs].astype(float), rcond=None)
        z[ys, xs] -= np.round(a @ coef).astype(np.int64)

    timed("plane", plane)
    z = timed("median", lambda: ndi.median_filter(np.where(valid, z, 0), size=7, mode="nearest"))

    def fill():
        k = np.ones((3, 3))
        v = np.where(valid, z, 0).astype(float)
        sums = ndi.correlate(v, k, mode="constant")
        counts = ndi.correlate(valid.astype(float), k, mode="constant")
        return np.where(valid, v, sums / np.maximum(counts, 1))

    zf = timed("fill", fill)
    n = 1 << int(np.ceil(np.log2(side)))
    spec = timed("fft", lambda: sfft.rfft2(zf - zf.mean(), s=(n, n), workers=1))

    def bands():
        fy = sfft.fftfreq(n)[:, None]
        fx = sfft.rfftfreq(n)[None, :]
        f2 = fx * fx + fy * fy
        lo = np.exp(-np.pi * (ALPHA * 80.0) ** 2 * f2)
        hi = np.exp(-np.pi * (ALPHA * 8.0) ** 2 * f2)
        wave = sfft.irfft2(spec * lo, s=(n, n), workers=1)[:side, :side]
        rough = sfft.irfft2(spec * (hi - lo), s=(n, n), workers=1)[:side, :side]
        high = sfft.irfft2(spec * (1 - hi), s=(n, n), workers=1)[:side, :side]
        return wave, rough, high

    maps = timed("bands", bands)

    def results():
        out = [area(zf)]
        for m in maps:
            out += [m.max(), m.min(), m.mean(), area(m)]
        return out

    timed("results", results)


def main():
    ours = bench_runs.best_real_times(BINARY)
    for side in (512, 1024, 2048):
        base = make_map(side)
        total, times = bench_runs.best_numpy_run(3, process, base)
        cell = ours[f"BM_Process/{side}/real_time"]
        print(f"{side} x {side}: cell {cell:9.1f} ms, numpy/scipy {total:9.1f} ms (" +
              ", ".join(f"{k} {v * 1000:.0f}" for k, v in times.items()) +
              f"), numpy-scipy / cell {total / cell:5.2f}  (above 1: we are faster)")


if __name__ == "__main__":
    main()
