#!/usr/bin/python3
"""Reference values for the spline, FFT and spectrum tests, computed independently with numpy and
scipy. Writes tests/data/filters/spectral_reference.txt, one array per line:

  NAME COUNT v1 v2 ...

Arrays:
  win_<kind>_<n>       scipy.signal.windows (symmetric) of n points
  spline_z, spline_w   a 40-point line and its weights
  spline_out           the weighted spline low pass of spline_z: the minimiser of
                       sum w (z - s)^2 + g |D2 s|^2 + f |D1 s|^2, with D1, D2 numpy's difference
                       operators, solved by scipy.linalg.solve_banded (dx 1 um, lc 0.01 mm, beta 0.25)
  robust_z, robust_out a 60-point line with two spikes and its robust spline low pass (Tukey
                       biweight reweighting, k 4.447806654, dx 1 um, lc 0.008 mm, beta 0)
  fft2_map             a 6 x 5 map (rows of 6), 2147483640 = no data
  fft2_re, fft2_im     its 8 x 8 spectrum with the separable square-rooted Hann weights: the sum of
                       x exp(+2 pi i j k / N) per axis, i.e. N^2 times numpy's ifft2
  psd_profile          a 100-point profile (2147483640 = no data)
  psd_power_w<t>       |X(k)|^2, k = 0 .. 127, of its valid span zero-padded to 128 and windowed
                       (t 0: none; 3: Hann scaled to mean square 1), scipy.fft
  mw_profile           a 40-point profile without gaps
  mw_mean5, mw_median5 scipy.ndimage uniform_filter1d (truncated toward zero) and median_filter, size 5

Run from the repository root: /usr/bin/python3 tools/spectral_reference.py
"""
import os

import numpy as np
import scipy.fft
import scipy.linalg
import scipy.ndimage
import scipy.signal.windows as win

NO_DATA = 2147483640
rng = np.random.default_rng(20261217)
out_lines = []


def emit(name, values, fmt="{:.10g}"):
    values = list(np.ravel(values))
    out_lines.append(f"{name} {len(values)} " + " ".join(fmt.format(v) for v in values))


def spline_matrix(n, dx_um, lc_mm, beta):
    alpha = 1.0 / (2.0 * np.sin(np.pi * dx_um / (1000.0 * lc_mm)))
    g = alpha ** 4 * (1 - beta)
    f = alpha ** 2 * beta
    d1 = np.diff(np.eye(n), 1, axis=0)
    d2 = np.diff(np.eye(n), 2, axis=0)
    return g * d2.T @ d2 + f * d1.T @ d1


def banded_solve(a, rhs):
    n = a.shape[0]
    ab = np.zeros((5, n))
    for k in range(-2, 3):
        diag = np.diagonal(a, k)
        if k >= 0:
            ab[2 - k, k:] = diag
        else:
            ab[2 - k, :n + k] = diag
    return scipy.linalg.solve_banded((2, 2), ab, rhs)


def spline(z, w, dx, lc, beta):
    a = spline_matrix(len(z), dx, lc, beta) + np.diag(w)
    return banded_solve(a, w * z)


def windows():
    for n in (8, 33):
        emit(f"win_hann_{n}", win.hann(n))
        emit(f"win_hamming_{n}", win.hamming(n))
        emit(f"win_blackman_{n}", win.blackman(n))
        emit(f"win_hamming53856_{n}", win.general_hamming(n, 0.53856))
        emit(f"win_bh4_{n}", win.blackmanharris(n))
        emit(f"win_bh3_{n}", win.general_cosine(n, [0.42323, 0.49755, 0.07922]))


def splines():
    n = 40
    x = np.arange(n)
    z = 300 * np.sin(2 * np.pi * x / 17.0) + rng.normal(0, 40, n) + 5 * x
    w = rng.uniform(0.2, 1.0, n)
    emit("spline_z", z)
    emit("spline_w", w)
    emit("spline_out", spline(z, w, 1.0, 0.01, 0.25))

    n = 60
    x = np.arange(n)
    z = 200 * np.cos(2 * np.pi * x / 30.0) + rng.normal(0, 5, n)
    z[17] += 5000
    z[41] -= 3000
    k, dx, lc, beta = 4.447806654, 1.0, 0.008, 0.0
    s = spline(z, np.ones(n), dx, lc, beta)
    c = k * np.sort(np.abs(z - s))[n // 2]
    for _ in range(25):
        r = z - s
        w = np.where(np.abs(r) > c, 0.0, (1 - (r / c) ** 2) ** 2)
        s = spline(z, w, dx, lc, beta)
        c2 = k * np.sort(np.abs(z - s))[n // 2]
        if c2 < np.finfo(float).eps or abs(c2 - c) / c2 <= 0.001:
            break
        c = c2
    emit("robust_z", z)
    emit("robust_out", s)


def fft2():
    h, w, n = 5, 6, 8
    y, x = np.mgrid[0:h, 0:w]
    z = (100 * x - 70 * y + rng.integers(-50, 51, (h, w))).astype(np.int64)
    z[2, 3] = NO_DATA
    emit("fft2_map", z, "{:d}")
    wx = np.sqrt(win.hann(w))
    wy = np.sqrt(win.hann(h))
    a = np.zeros((n, n))
    valid = z != NO_DATA
    a[:h, :w] = np.where(valid, z, 0).astype(np.float32) * np.outer(wy, wx).astype(np.float32)
    spec = np.fft.ifft2(a) * n * n
    emit("fft2_re", spec.real)
    emit("fft2_im", spec.imag)


def psd():
    n = 100
    x = np.arange(n)
    p = np.round(500 * np.sin(2 * np.pi * x / 12.5) + 200 * np.cos(2 * np.pi * x / 40.0)
                 + rng.normal(0, 20, n)).astype(np.int64)
    p[:3] = NO_DATA
    p[50] = NO_DATA
    p[-5:] = NO_DATA
    emit("psd_profile", p, "{:d}")
    span = p[3:95]
    data = np.where(span == NO_DATA, 0, span).astype(np.float64)
    nfft = 128
    padded = np.zeros(nfft)
    padded[:len(data)] = data
    emit("psd_power_w0", np.abs(scipy.fft.fft(padded)) ** 2)
    hann = win.hann(nfft) * np.sqrt(8.0 / 3.0)
    emit("psd_power_w3", np.abs(scipy.fft.fft(padded * hann)) ** 2)


def moving_windows():
    p = rng.integers(-1000, 1000, 40)
    emit("mw_profile", p, "{:d}")
    mean = scipy.ndimage.uniform_filter1d(p.astype(np.float64), 5)
    emit("mw_mean5", np.trunc(mean), "{:.0f}")
    emit("mw_median5", scipy.ndimage.median_filter(p, 5), "{:d}")


def main():
    windows()
    splines()
    fft2()
    psd()
    moving_windows()
    path = os.path.join("tests", "data", "filters", "spectral_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out_lines) + "\n")


if __name__ == "__main__":
    main()
