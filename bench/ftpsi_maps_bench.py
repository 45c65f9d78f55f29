#!/usr/bin/python3
"""numpy's peer of bench_ftpsi_maps: one cavity's cosine and sine sums over a 640 x 480 stack of
8-bit frames (160 and 32 frames), the float32 conversion timed with np.tensordot against the
kernel's c_k, s_k, then atan2. Prints milliseconds per map."""
import time

import numpy as np

for n in (160, 32):
    rng = np.random.default_rng(1)
    stack = rng.integers(0, 255, size=(n, 480, 640), dtype=np.uint8)
    phi = -np.linspace(0, 1966.0, n)
    w = 0.53856 - 0.46144 * np.cos(2 * np.pi * np.arange(n) / (n - 1))
    c, s = (w * np.cos(0.0383 * phi)).astype(np.float32), (w * np.sin(0.0383 * phi)).astype(np.float32)
    best = 1e9
    for _ in range(3):
        t = time.perf_counter()
        f = stack.astype(np.float32)
        pc = np.tensordot(c, f, axes=(0, 0))
        ps = np.tensordot(s, f, axes=(0, 0))
        ph = np.arctan2(pc, ps)
        best = min(best, time.perf_counter() - t)
    print(f"numpy {n} frames: {best * 1e3:.1f} ms per map")
