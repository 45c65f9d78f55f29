#!/usr/bin/python3
"""Reference spectra and peak positions of a pixel trace over uneven monitor phases (tests/analysis).

Usage: ftpsi_spectra_reference.py CASE
CASE holds int32 n, n_spec, win_type, then float64 lo, hi, mon_opd, then n trace values and n
monitor phases (float64). The spectrum is the direct sum over whole numpy arrays
    A_j = |sum_k v_k w_k D_k exp(i f_j phi_k)|,  f_j = lo + j (hi - lo) / n_spec,
with D_k the trapezoid weights (half an interval at either end, a quarter of the two intervals
around an inner sample, the halved weight of a Fourier integral's inner terms), w the window
(4: 0.53856 - 0.46144 cos, 5: Blackman, else 1). The three highest local maxima of A are then refined by scipy's bounded scalar minimiser of -A^2 within one grid step either side.
Prints "power P", then "spectrum" and the n_spec normalised amplitudes, then "peaks" and the
refined positions in increasing order.
"""
import struct
import sys

import numpy as np
from scipy.optimize import minimize_scalar


def main():
    raw = open(sys.argv[1], "rb").read()
    n, ns, wt = struct.unpack_from("<3i", raw, 0)
    lo, hi, opd = struct.unpack_from("<3d", raw, 12)
    v = np.frombuffer(raw, "<f8", n, 36)
    phi = np.frombuffer(raw, "<f8", n, 36 + 8 * n)
    x = 2 * np.pi * np.arange(n) / (n - 1)
    w = {4: 0.53856 - 0.46144 * np.cos(x), 5: 0.42 - 0.5 * np.cos(x) + 0.08 * np.cos(2 * x)}.get(wt, np.ones(n))
    d = np.empty(n)
    d[0], d[-1] = (phi[1] - phi[0]) / 2, (phi[-1] - phi[-2]) / 2
    d[1:-1] = (phi[2:] - phi[:-2]) / 4
    vw = v * w * d

    def amp(f):
        return np.abs(np.exp(1j * np.outer(np.atleast_1d(f), phi)) @ vw)

    f = lo + np.arange(ns) * (hi - lo) / ns
    a = amp(f)
    top = a.max()
    print(f"power {top:.17g}")
    print("spectrum", " ".join(f"{q:.17g}" for q in a / top))
    step = (hi - lo) / ns
    peaks = []
    tops = [j for j in range(1, ns - 1) if a[j] > a[j - 1] and a[j] >= a[j + 1]]
    for j in sorted(tops, key=lambda j: -a[j])[:3]:
        r = minimize_scalar(lambda k: -amp(k)[0] ** 2, bounds=(f[j] - step, f[j] + step), method="bounded",
                            options={"xatol": 1e-12})
        peaks.append(r.x)
    print("peaks", " ".join(f"{q:.17g}" for q in sorted(peaks)))


main()
