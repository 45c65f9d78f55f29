#!/usr/bin/python3
"""numpy references for the curves derived from point traces.

Reads a case file, one case a line:
  fft WINDOW NORMALISE M : y...
  opd WINDOW NORMALISE M FEND XSCALE : y... : phase...
  fda WINDOW 0 M : y...
and prints one line per case: the curve's x values, then ':' and its y values (nan for no value).
The FFT and FDA windows are the raised-cosine windows scaled to a mean square of 1, the OPD
windows the uneven-sampling ones (Hamming with 0.53856); the transforms are numpy's, whose sign
is the opposite of ours, so the FDA phase is minus numpy's angle.
"""
import sys

import numpy as np

NO_VALUE = 3.4028234663852886e38


def fft_window(kind, n):
    if kind == 4:
        return np.hamming(n) * 50 / np.sqrt(993.5)
    if kind == 5:
        return np.blackman(n) * 50 / np.sqrt(761.5)
    return np.ones(n)


def opd_window(kind, n):
    x = 2 * np.pi * np.arange(n) / (n - 1)
    if kind == 4:
        return 0.53856 - 0.46144 * np.cos(x)
    if kind == 5:
        return 0.42 - 0.5 * np.cos(x) + 0.08 * np.cos(2 * x)
    return np.ones(n)


def padded(j):
    n = 2
    while n < j:
        n *= 2
    return n


def bins(n):
    k = np.arange(n // 2)
    return k / (n // 2 - 1) * 0.5 if n > 2 else np.zeros(1)


def fft_case(window, normalise, m, y):
    v = y[:m][y[:m] < NO_VALUE]
    n = padded(len(v))
    x = np.zeros(n)
    x[: len(v)] = v - v.mean()
    mag = np.abs(np.fft.fft(x * fft_window(window, n)))[: n // 2]
    if normalise and mag.max() > 0:
        mag = mag / mag.max()
    return bins(n), mag


def opd_case(window, normalise, m, fend, xscale, y, t):
    v = y[:m].astype(float)
    v = v - np.trapz(v, t) / (t[-1] - t[0])
    count = min(max(int(m * 2.5), 100), 8192)
    f = np.arange(count) * fend / count
    weight = np.empty(m)
    weight[0] = (t[1] - t[0]) / 2
    weight[-1] = (t[-1] - t[-2]) / 2
    weight[1:-1] = (t[2:] - t[:-2]) / 4
    terms = (v * opd_window(window, m) * weight)[None, :] * np.exp(1j * f[:, None] * t[None, :])
    amp = np.abs(terms.sum(axis=1))
    if normalise and amp.max() > 0:
        amp = amp / amp.max()
    return f * xscale, amp


def fda_case(window, m, y):
    v = y[:m][y[:m] < NO_VALUE].astype(np.float32)
    j = len(v)
    mean = v.astype(float).sum() / j
    d = np.trunc((v - mean) ** 2)
    peak = int(np.argmax(d))
    w = (v - mean) * fft_window(window, j)
    n = padded(j)
    x = np.zeros(n)
    x[: j - peak] = w[peak:]
    x[n - peak :] = w[:peak]
    spectrum = np.fft.fft(x)
    p = np.abs(spectrum) ** 2
    b0 = 3 + int(np.argmax(p[3 : n // 2]))
    top = np.trunc(p[b0])
    below = [b for b in range(b0, 0, -1) if p[b] < 0.05 * top]
    above = [b for b in range(b0, n // 2) if p[b] < 0.05 * top]
    low = below[0] if below else 3
    y_out = np.full(n // 2, np.nan)
    if above:
        high = above[0]
        y_out[low : high + 1] = np.unwrap(-np.angle(spectrum[low : high + 1]))
    return bins(n), y_out


def main():
    for line in open(sys.argv[1]):
        parts = line.split(":")
        head = parts[0].split()
        kind, window, normalise, m = head[0], int(head[1]), int(head[2]), int(head[3])
        y = np.array([float(s) for s in parts[1].split()])
        if kind == "fft":
            x, out = fft_case(window, normalise, m, y)
        elif kind == "opd":
            t = np.array([float(s) for s in parts[2].split()])
            x, out = opd_case(window, normalise, m, float(head[4]), float(head[5]), y, t)
        else:
            x, out = fda_case(window, m, y)
        print(" ".join("%.9g" % a for a in x), ":", " ".join("%.9g" % a for a in out))


if __name__ == "__main__":
    main()
