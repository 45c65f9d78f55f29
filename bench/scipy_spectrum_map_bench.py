#!/usr/bin/python3
"""The steps of a spectrum map run of bench/bench_spectrum_map.cpp done with numpy and scipy on the
same 1024 x 1024 and 2048 x 2048 cross-hatch maps of four gratings: the plane removed, the Hann
windowed forward transform (scipy.fft), the log power spectrum, the autocorrelation map (inverse
transform of the power), the mean power x radius per degree over the band and its four largest
directions, each direction's radial peak, a Radon projection per direction (scipy.ndimage.rotate,
linear, then column means) and an inverse transform of the spectrum kept in each direction's angle
bins (the texture angle maps). The peer leaves out the spectral energies, the line search and the
statistics of each result, so the ratio printed is the C++ program's disadvantage.

Run: /usr/bin/python3 bench/scipy_spectrum_map_bench.py [path to bench_spectrum_map]
"""
import os
import sys

import numpy as np
from scipy import fft, ndimage

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools'))
from bench_peer import best_ms, google_benchmark  # noqa: E402

GRATINGS = [(20, 16, 2000), (65, 24, 1500), (110, 12, 1200), (150, 32, 900)]


def cross_hatch(n):
    y, x = np.mgrid[0:n, 0:n].astype(float)
    v = np.zeros((n, n))
    for deg, period, amp in GRATINGS:
        r = np.radians(deg)
        v += amp * np.cos(2 * np.pi * (x * np.cos(r) + y * np.sin(r)) / period)
    return np.floor(v + 0.5)


def run(z):
    n = z.shape[0]
    y, x = np.mgrid[0:n, 0:n].astype(float)
    a = np.column_stack([np.ones(n * n), x.ravel(), y.ravel()])
    coef = np.linalg.lstsq(a, z.ravel(), rcond=None)[0]
    flat = z - (a @ coef).reshape(n, n)
    w = np.hanning(n)
    spec = fft.fft2(flat * np.outer(w, w), workers=-1)
    power = fft.fftshift(np.abs(spec) ** 2)
    np.log10(power + 1e-30)
    fft.ifft2(np.abs(spec) ** 2, workers=-1)
    # Mean power x radius per degree over the band.
    k = np.arange(n) - n // 2
    ky, kx = np.meshgrid(k, k, indexing='ij')
    radius = np.hypot(kx, ky)
    angle = np.degrees(np.arctan2(ky, kx)) % 180
    band = (radius > 0) & (radius <= n // 2)
    bins = np.floor(angle[band]).astype(int)
    sums = np.bincount(bins, weights=(power * radius)[band], minlength=180)
    counts = np.bincount(bins, minlength=180)
    curve = sums / np.maximum(counts, 1)
    directions = np.argsort(curve)[::-1][:4]
    for d in directions:
        r = np.radians(d)
        t = np.arange(1, n // 2)
        power[(n // 2 + np.round(t * np.sin(r))).astype(int), (n // 2 + np.round(t * np.cos(r))).astype(int)].argmax()
        ndimage.rotate(flat, -float(d), reshape=True, order=1).mean(axis=0)
        keep = np.abs(((angle - d) + 90) % 180 - 90) <= 1.0
        fft.ifft2(spec * fft.ifftshift(keep), workers=-1).real


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                             'bench_spectrum_map')
    ours = google_benchmark(exe) if os.path.exists(exe) else None
    for n in (1024, 2048):
        z = cross_hatch(n)
        best = best_ms(lambda: run(z), runs=3)
        print(f"numpy/scipy spectrum map steps {n} x {n}: best {best:.1f} ms")
        if ours:
            mine = ours[f'BM_SpectrumMap/{n}/real_time']
            print(f"C++ whole run {n} x {n}: {mine:.1f} ms; scipy / C++ = {best / mine:.2f}")
    if not ours:
        print(f"{exe} not built; run scripts/build release")


if __name__ == '__main__':
    main()
