#!/usr/bin/python3
"""Times numpy computing the spectrum bench_brdf's BRDF is sampled from: a 1024 x 1024 map, a
Hanning window, one 2-D FFT and its power. Prints milliseconds per run (best of 5)."""
import time

import numpy as np

N = 1024
rng = np.random.default_rng(5)
x = np.arange(N)
m = np.rint(2000 * np.sin(2 * np.pi * x / 16.0)[None, :] + rng.normal(0, 50, (N, N))).astype(np.int32)
w = np.hanning(N)
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    s = np.fft.fft2(m.astype(np.float64) * w[None, :] * w[:, None])
    p = (s.real ** 2 + s.imag ** 2).astype(np.float32)
    best = min(best, time.perf_counter() - t)
print('%.2f ms' % (best * 1e3))
