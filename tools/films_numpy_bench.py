#!/usr/bin/python3
"""numpy's transcription of the merits of the films per-pixel evaluation (bench/bench_films.cpp),
vectorised over pixels: for every pixel of a 640 x 480 scan of 512 frames, the correlation merit
with a Hann-weighted template at every third position, and the least-squares fit of offset and
complex amplitude at every position; timed on blocks of pixels and scaled to the whole scan, then
our benchmark run and the ratios printed.

Run: /usr/bin/python3 tools/films_numpy_bench.py [build/release/bench/bench_films]
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_peer import best_ms, google_benchmark  # noqa: E402

FRAMES, PIXELS, BLOCK = 512, 640 * 480, 4096
STEP, SIGMA, LAMBDA = 75e-9, 1.5e-6, 600e-9


def packet(z, h, amp):
    d = z - h
    return amp * np.exp(-((d / SIGMA) ** 2)) * np.cos(4 * np.pi * d / LAMBDA)


def main():
    z = np.arange(FRAMES) * STEP
    k = np.arange(BLOCK) % 256
    top = (300 + 0.05 * k)[:, None] * STEP
    low = top - (70 + 0.15 * k)[:, None] * STEP
    sig = np.rint(128 + packet(z[None], top, 60) + packet(z[None], low, 32)).astype(np.float64)
    # A template of 39 samples: the analytic fringe packet under a Hann window.
    zw = 39
    j = np.arange(zw) - zw // 2
    x = np.exp(-((j * STEP / SIGMA) ** 2)) * np.exp(1j * np.pi / 2 * j) * 100
    w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(zw) / (zw - 1))
    T = w * x - np.mean(w * x)
    xn = x / np.abs(x).max()
    design = np.stack([np.ones(zw), xn.real, -xn.imag], axis=1)
    inv = np.linalg.inv(design.T @ (w[:, None] * design))
    scale, minmod = 1e-6, 0.0009

    def normal():
        win = np.lib.stride_tricks.sliding_window_view(sig, zw, axis=1)[:, ::3]
        c = (2 / FRAMES) * (win @ np.conj(T))
        u = (c.real ** 2 + c.imag ** 2) * scale
        return np.where(u >= minmod, u, 0)

    def lsq():
        win = np.lib.stride_tricks.sliding_window_view(sig, zw, axis=1)
        ws = win * w
        s1 = ws.sum(-1)
        se = ws @ xn.real
        sf = ws @ xn.imag
        v = 1 + np.einsum("pqm,pqm->pq", ws, win)
        a, b, c = np.tensordot(inv, np.stack([s1, se, -sf]), axes=1)
        u = b * b + c * c
        return np.where(u >= minmod, u / (v - a * s1 - b * se + c * sf), 0)

    per_block = {0: best_ms(normal, 3), 1: best_ms(lsq, 3)}
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/bench_films"
    ours = google_benchmark(exe, "BM_FilmsEvaluation", repetitions=3)
    for method, name in ((0, "correlation merit, step 3"), (1, "least-squares merit, step 1")):
        peer = per_block[method] * PIXELS / BLOCK
        mine = ours[f"BM_FilmsEvaluation/{method}/real_time"]
        print(f"{name}: numpy {peer:.0f} ms, ours {mine:.1f} ms, ratio {peer / mine:.1f}x")


if __name__ == "__main__":
    main()
