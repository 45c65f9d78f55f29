#!/usr/bin/python3
"""The peer of bench/bench_histogram_peaks.cpp: numpy.histogram of the valid values of the same
1024 x 1024 three-level map in as many bins (512) and scipy.signal.find_peaks on the counts above
the same count threshold.

Run: /usr/bin/python3 bench/numpy_histogram_peaks_bench.py [path to bench_histogram_peaks]
"""
import os
import sys

import numpy as np
from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools'))
from aperture_map import M32, NO_DATA, SIDE  # noqa: E402
from bench_peer import best_ms, google_benchmark  # noqa: E402


def make_map():
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.uint64)
    u = (x * 0x9E3779B1 + y * 0x85EBCA77) & M32
    u ^= u >> 15
    u = (u * 0x2C1B3C6D) & M32
    u ^= u >> 12
    xi = x.astype(np.int64)
    base = np.where(xi < 300, 0, np.where(xi < 700, 3000, 7000))
    z = base + ((u >> 4) % 101 + (u >> 12) % 101 + (u >> 20) % 101).astype(np.int64) - 150
    return np.where(u % 20 == 0, NO_DATA, z).astype(np.int32)


def peaks(z):
    v = z[z < NO_DATA]
    counts, _ = np.histogram(v, 512)
    found, _ = signal.find_peaks(counts, height=int(z.size * 0.001), distance=5)
    return found


def main():
    z = make_map()
    best = best_ms(lambda: peaks(z))
    print(f"numpy histogram + scipy find_peaks: best {best:.2f} ms ({len(peaks(z))} peaks)")
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                             'bench_histogram_peaks')
    if not os.path.exists(exe):
        print(f"{exe} not built; run scripts/build release")
        return
    ours = google_benchmark(exe)['BM_HistogramPeakList']
    print(f"C++ hi_get_peak_list: {ours:.2f} ms; numpy / C++ = {best / ours:.2f}")


if __name__ == '__main__':
    main()
