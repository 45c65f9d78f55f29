#!/usr/bin/python3
"""The environment test's amplitude spectrum of a series, by numpy: prints N, then one
"frequency amplitude" line per point. The file holds one value a line, or "time value" pairs
(the test's "error.txt").

The series (one value a line) less its mean, at most its first 1024 values, centred in N zeros
(N the smallest power of two not below its length, at most 1024), weighted by the Hamming window
scaled to a mean square of 1, transformed; point k < N/2 is k rate / (N - 1) and
|X_k| / (N / 2) x 1.18314, with the first amplitude 0."""
import sys

import numpy as np

y = np.loadtxt(sys.argv[1], ndmin=1)
if y.ndim == 2:
    y = y[:, 1]
rate = float(sys.argv[2])
N = 2
while N < len(y) and N < 1024:
    N *= 2
y = y[:N]
buf = np.zeros(N)
c = (N - len(y)) // 2
buf[c:c + len(y)] = y - y.mean()
w = np.hamming(N)
w /= np.sqrt(0.54 ** 2 + 0.46 ** 2 / 2)  # the mean square of 0.54 - 0.46 cos over a period
amp = np.abs(np.fft.fft(buf * w))[:N // 2] / (N / 2) * 1.18314
amp[0] = 0
print(N)
for k in range(N // 2):
    print("%.9g %.9g" % (k * rate / (N - 1), amp[k]))
