#!/usr/bin/python3
"""Reference spectra and autocovariance for the spectrum plot cells.

Writes tests/data/plots/spectrum_reference.txt, one line per array "<case>.<field> v1 v2 ...":
  sine.*   a profile of K samples of a sinusoid of f0 cycles per pixel, zero-padded to L; its bin
           powers |X_k|^2 (k = 1 .. L/2 - 1) from numpy.fft.rfft ("bins"), the profile size J, the
           pixel size e (micrometres), the height scale w (Angstroms per count); the expected PSD
           4 w^2 (J e) / K^2 (P + 1), power 4 w^2 (J e)^2 / K^2 (P + 1) and amplitude 1 + 2/K sqrt(P)
           against frequency K / (L J) k.
  acv.*    a random profile's autocovariance from numpy.correlate (lags 0 .. n-1, rounded to
           whole counts as the profile cell stores it) and the squared end-to-end distance; the
           expected lags j sqrt(D2) / (n - 1) and values normalised by lag 0 from the unrounded
           correlation.
Run with /usr/bin/python3.
"""
import os

import numpy as np

out = []


def put(case, field, values):
    out.append("%s.%s %s" % (case, field, " ".join("%.12g" % v for v in values)))


def main():
    K, L, f0 = 200, 256, 0.1
    i = np.arange(K)
    profile = 300 * np.sin(2 * np.pi * f0 * i + 0.3)
    X = np.fft.rfft(profile, n=L)
    k = np.arange(1, L // 2)
    P = np.abs(X[k]) ** 2
    J, e, w = float(K), 0.5, 2.5
    put("sine", "params", [K, L, J, e, w, f0])
    put("sine", "bins", P)
    freq = K / (L * J) * k
    put("sine", "x", freq)
    put("sine", "psd", 4 * w * w * (J * e) / K**2 * (P + 1))
    put("sine", "power", 4 * w * w * (J * e) ** 2 / K**2 * (P + 1))
    put("sine", "amp", 1 + 2.0 / K * np.sqrt(P))

    rng = np.random.default_rng(5)
    n = 60
    v = np.cumsum(rng.normal(0, 40, n))
    v -= v.mean()
    c = np.correlate(v, v, "full")[n - 1:]
    D2 = 33**2 + 44**2
    put("acv", "values", np.round(c))
    put("acv", "d2", [D2])
    put("acv", "x", np.arange(n) * np.sqrt(D2) / (n - 1))
    put("acv", "y", c / c[0])
    path = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "plots", "spectrum_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
