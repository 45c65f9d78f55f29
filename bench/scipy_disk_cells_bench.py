#!/usr/bin/python3
"""numpy/scipy doing the disk cells' steps on a 1024 x 1024 map without holes: a 49 x 49 median
low pass, a plane fit and removal, peak-to-valley, the masked map's piston, plane, sphere and
cylinder fits (numpy.linalg.lstsq each) with the plane removed and its peak-to-valley, then the radial and circumferential slopes, the
velocity and acceleration about the window centre (with magnitudes) and the smoothed
acceleration (15 x 15 and 7 x 7 box averages as summed-area sums). Prints the seconds per run."""
import time

import numpy as np
from scipy import ndimage

N = 1024
y, x = np.mgrid[0:N, 0:N].astype(np.float64)
rng = np.random.default_rng(1)
z = 0.3 * x - 0.2 * y + 1e-3 * ((x - 511) ** 2 + (y - 511) ** 2) + rng.integers(-100, 101, (N, N))


def run():
    m = ndimage.median_filter(z, size=49, mode="nearest")
    a = np.column_stack([np.ones(N * N), x.ravel(), y.ravel()])
    coef, *_ = np.linalg.lstsq(a, m.ravel(), rcond=None)
    m = m - (a @ coef).reshape(N, N)
    _ = m.max() - m.min()
    cx = cy = (N - 1) >> 1
    X, Y = (x - cx).ravel(), (y - cy).ravel()
    one = np.ones(N * N)
    fits = {}
    for k, cols in {1: [one], 3: [one, X, Y], 7: [one, X, Y, X * X + Y * Y], 15: [one, X, Y, X * Y, X * X, Y * Y]}.items():
        b = np.stack(cols, 1)
        fits[k] = (b, np.linalg.lstsq(b, m.ravel(), rcond=None)[0])
    b, c = fits[3]
    m = m - (b @ c).reshape(N, N)
    _ = m.max() - m.min()
    X, Y = x - cx, cy - y
    rho = np.hypot(X, Y)
    rho[rho == 0] = 1
    gy, gx = np.gradient(m)
    gy = -gy
    dtheta = gx * -Y + gy * X
    out = [(gx * X + gy * Y) / rho, dtheta / rho, dtheta, np.abs(dtheta)]
    gvy, gvx = np.gradient(dtheta)
    acc = gvx * -Y + -gvy * X
    out += [acc, np.abs(acc)]
    v = ndimage.uniform_filter(dtheta, 15)
    gvy, gvx = np.gradient(v)
    out.append(ndimage.uniform_filter(gvx * -Y + -gvy * X, 7))
    return [o.max() - o.min() for o in out]


run()
t = time.perf_counter()
n = 3
for _ in range(n):
    run()
print(f"{(time.perf_counter() - t) / n:.3f} s per run")
