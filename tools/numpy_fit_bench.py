#!/usr/bin/python3
"""The least-squares plane and sphere fits of bench/bench_fits.cpp done with numpy, on the same
1024 x 1024 map (circular aperture, 5 % holes), for comparison with BM_PlaneAndSphereFit.

Run: env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 tools/numpy_fit_bench.py
"""
import time

import numpy as np

from aperture_map import NO_DATA, SIDE, make_aperture_map



def make_map():
    return make_aperture_map()


def fit_plane_and_sphere(z):
    # Centred coordinates as the library uses them: the window centre rounded down.
    ok = z < NO_DATA
    yy, xx = np.nonzero(ok)
    x = xx.astype(np.float64) - 511
    y = yy.astype(np.float64) - 511
    v = z[ok].astype(np.float64)
    one = np.ones_like(x)
    plane = np.linalg.lstsq(np.stack([one, y, x], axis=1), v, rcond=None)[0]
    sphere = np.linalg.lstsq(np.stack([one, y, x, x * x + y * y], axis=1), v, rcond=None)[0]
    return plane, sphere


z = make_map()
print(f"valid points: {np.count_nonzero(z < NO_DATA)}")
times = []
for _ in range(10):
    t0 = time.perf_counter()
    plane, sphere = fit_plane_and_sphere(z)
    times.append(time.perf_counter() - t0)
print(f"plane: offset {plane[0]:.6f} y {plane[1]:.9f} x {plane[2]:.9f}")
print(f"sphere: offset {sphere[0]:.6f} y {sphere[1]:.9f} x {sphere[2]:.9f} r2 {sphere[3]:.9f}")
print(f"numpy plane + sphere least squares: best {min(times) * 1e3:.1f} ms, median {sorted(times)[5] * 1e3:.1f} ms")
