#!/usr/bin/python3
"""Times numpy on the bucket phase and modulation formulas of bench/bench_bucket_phase.cpp
(1024 x 1024 frames of 5, 7 and 13 buckets at 8, 12 and 16 bits: integer combinations, the
saturation and threshold tests, arctan2, the root and the scalings, all vectorised), then runs
the C++ benchmark (when built) so that both timings come from one run, and prints the ratios.

numpy's arctan2 here is its vector version, a few units in the last place from the C library's;
that changes no timing. The bit-exact transcription is tools/bucket_phase_reference.py.

Run: /usr/bin/python3 bench/numpy_bucket_phase_bench.py [path to bench_bucket_phase]
"""
import json
import math
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE = 1024
NO_DATA = 0x7FFFFFF8


def frames(n, bits):
    top = (1 << bits) - 1
    step = 0.25 if n < 11 else 0.125
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    rng = np.random.default_rng(5)
    out = []
    for k in range(n):
        phi = 0.05 * x + 0.03 * y + k * step * 2 * math.pi
        v = top * (0.5 + 0.4 * np.cos(phi)) + rng.integers(-8, 8, (SIDE, SIDE))
        out.append(np.clip(v, 0, top).astype(np.uint8 if bits == 8 else np.uint16))
    return np.stack(out)


def bucket_phase(f, n, bits, T=4, R=32768):
    I = f.astype(np.int32)
    if n == 5:
        y, x, g = 2 * (I[1] - I[3]), I[0] + I[4] - 2 * I[2], 2
    elif n == 7:
        y, x, g = 8 * I[3] - 4 * I[1] - 4 * I[5], 7 * (I[2] - I[4]) + I[6] - I[0], 8
    else:
        y = 4 * (6 * I[6] + 4 * (I[5] + I[7]) - 3 * (I[2] + I[3] + I[9] + I[10]) - I[1] - I[11])
        x = 3 * (7 * (I[4] - I[8]) + I[12] - I[0]) + 16 * (I[5] - I[7]) + 12 * (I[3] - I[9]) + 4 * (I[11] - I[1])
        g = 47
    full = 255 if bits == 8 and n < 11 else (1 << bits) - 1
    bad = (I.max(axis=0) >= full) | ((np.abs(x) + np.abs(y)) < int(T * g + 0.5))
    xf, yf = x.astype(np.float64), y.astype(np.float64)
    ph = np.trunc(R / (2 * math.pi) * np.arctan2(yf, xf) + 0.5).astype(np.int32)
    mo = np.trunc(np.sqrt(xf * xf + yf * yf) * 65535 / int(full * g + 0.5) + 0.5).astype(np.int32)
    return np.where(bad, NO_DATA, ph), np.where(bad, NO_DATA, mo)


def best_of(fn, repeat=5):
    best = float('inf')
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best * 1e3


def main():
    numpy_ms = {}
    for n in (5, 7, 13):
        for bits in (8, 12, 16):
            f = frames(n, bits)
            numpy_ms[(n, bits)] = best_of(lambda: bucket_phase(f, n, bits))
            print(f'numpy {n:2d} buckets {bits:2d} bits: {numpy_ms[(n, bits)]:7.1f} ms')
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                                'bench_bucket_phase')
    if not os.path.exists(binary):
        print(f'{binary} not built; run scripts/build release')
        return
    out = subprocess.run([binary, '--benchmark_format=json', '--benchmark_min_time=0.5'], check=True,
                         capture_output=True, text=True).stdout
    ms = {}
    for b in json.loads(out)['benchmarks']:
        name, rest = b['name'].split('/', 1)
        parts = dict(p.split(':') for p in rest.split('/') if ':' in p)
        ms[(name, int(parts['buckets']), int(parts['bits']))] = b['real_time']
    print(f'{"buckets":>7} {"bits":>4} {"ours ms":>8} {"1 thread":>8} {"sum ms":>7} {"numpy ms":>8} '
          f'{"x numpy":>7} {"of bandwidth":>12}')
    for (n, bits), np_ms in numpy_ms.items():
        ours = ms[('BM_BucketPhase', n, bits)]
        one = ms[('BM_BucketPhaseOneThread', n, bits)]
        s = ms[('BM_SumSamples', n, bits)]
        print(f'{n:7d} {bits:4d} {ours:8.2f} {one:8.2f} {s:7.2f} {np_ms:8.1f} {np_ms / ours:7.1f} {s / ours:12.2f}')


if __name__ == '__main__':
    main()
