#!/usr/bin/python3
"""numpy's answers for the line signal routines (src/analysis/white_light/line_signal.h) on
seeded lines of fringes and point lists, printed one case a line:

    fft L freq(cycles) seed | samples... | result size frequency
    dft L f seed | samples... | used amplitude phase
    fit type npoints seed | x y ... | c0 c1 c2 c3 rms   (numpy.polyfit)
"""
import numpy as np


def fringes(L, cycles, seed, amp=400.0, noise=3.0):
    rng = np.random.default_rng(seed)
    i = np.arange(L)
    phase = rng.uniform(0, 2 * np.pi)
    v = 1000 + amp * np.cos(2 * np.pi * cycles * i / L + phase) + rng.normal(0, noise, L)
    return np.rint(v).astype(np.int64)


def fft_peak(s):
    L = len(s)
    N = 512 if L >= 512 else 256 if L >= 256 else 128 if L >= 128 else 0
    if N == 0:
        return 1, 0, 0.0
    x = s[(L - N) // 2:(L - N) // 2 + N].astype(np.float32)
    w = (24 - 24 * np.cos(2 * np.pi * np.arange(N) / (N - 1))) * np.sqrt(2.0 / 1728)
    x = (x * w.astype(np.float32)).astype(np.float64)
    m = np.abs(np.fft.fft(x))
    K = N * 30 // L
    P, best = -1, -100.0
    for b in range(4, K + 1):
        if m[b] > best:
            best, P = m[b], b
    if 4 < P < K:
        f = (P + (m[P + 1] - m[P - 1]) / (2 * (2 * m[P] - m[P - 1] - m[P + 1]))) * L / N
        return 0, N, f
    return (2 if P >= 0 and P == K else -1), N, 0.0


def dft_phase(s, f):
    L = min(len(s), 1060)
    k = int(f)
    n = min(int(L * k / f + 0.5), L)
    i = np.arange(n)
    x0 = (L - n) // 2
    w = (1 - np.cos(2 * np.pi * i / n)) * s[x0:x0 + n]
    th = i * 2 * np.pi * k / n
    y = np.sum(w * np.cos(th))
    x = -np.sum(w * np.sin(th))
    return n, np.sqrt((x * x + y * y) * (L // n)), np.degrees(np.arctan2(y, x))


def out(tag, head, values, answer):
    print(tag, *head, "|", *values, "|", *answer)


def main():
    for L, cycles, seed in ((127, 10, 1), (128, 9.3, 2), (200, 7.7, 3), (512, 12, 4), (600, 11.4, 5),
                            (1000, 14.6, 6), (512, 29.6, 7), (4000, 10, 9)):
        s = fringes(L, cycles, seed)
        r, N, f = fft_peak(s)
        out("fft", (L, cycles, seed), s.tolist(), (r, N, repr(float(f))))
    for L, f, seed in ((1000, 12.4, 11), (512, 12.0, 12), (1200, 9.7, 13), (300, 5.5, 14), (64, 1.0, 15)):
        s = fringes(L, f * min(L, 1060) / L, seed)
        n, a, p = dft_phase(s, f)
        out("dft", (L, f, seed), s.tolist(), (n, repr(float(a)), repr(float(p))))
    for t, n, seed in ((2, 30, 21), (3, 40, 22), (4, 50, 23), (4, 4, 24)):
        rng = np.random.default_rng(seed)
        x = np.sort(rng.uniform(-20, 60, n)).astype(np.float32)
        y = (3 + 2 * x - 0.05 * x * x + 0.001 * x ** 3 + rng.normal(0, 0.5, n)).astype(np.float32)
        xd, yd = x.astype(np.float64), y.astype(np.float64)
        c = np.polyfit(xd, yd, t - 1)[::-1]
        rms = np.sqrt(np.mean((np.polyval(c[::-1], xd) - yd) ** 2))
        cc = list(c) + [0.0] * (4 - len(c))
        out("fit", (t, n, seed), [v for pr in zip(x.tolist(), y.tolist()) for v in pr],
            [repr(float(v)) for v in cc] + [repr(float(rms))])


if __name__ == "__main__":
    main()
