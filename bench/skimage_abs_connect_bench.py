#!/usr/bin/python3
"""Times skimage.restoration.unwrap_phase on the input of bench/bench_abs_connect.cpp (a 1024 x 1024
wrapped two-rail slider with a deep hogout, bench/abs_connect_input.h), built bit-identically here,
then runs the C++ benchmark (when built): the slider connection with its hogout, one plain
connection of the same map, and their ratio, all from one run.

Run: /usr/bin/python3 bench/skimage_abs_connect_bench.py [path to bench_abs_connect]
"""
import os
import sys

import numpy as np
from skimage.restoration import unwrap_phase

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools'))
from bench_peer import best_ms, google_benchmark  # noqa: E402

SIDE, F = 1024, 4096


def make_input():
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.int64)
    rail = (x < 256) | (x >= 768)
    hogout = (x >= 384) & (x < 640) & (y >= 192)
    truth = np.where(rail, 150 * x + 90 * y + 1000, 120 * x + 60 * y - 30000)
    return truth, rail | hogout


def main():
    truth, valid = make_input()
    wrapped = np.angle(np.exp(1j * (truth % F) * (2 * np.pi / F)))
    image = np.ma.masked_array(wrapped, mask=~valid)
    ms = best_ms(lambda: unwrap_phase(image))
    print(f'skimage unwrap_phase (every region at once): {ms:.1f} ms (best of 5)')
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                                'bench_abs_connect')
    if not os.path.exists(binary):
        print(f'{binary} not built; run scripts/build release --target bench_abs_connect')
        return
    times = google_benchmark(binary)
    slider, plain = times.get('BM_AbsConnect/slider:1'), times.get('BM_AbsConnect/slider:0')
    print(f'slider connection with hogout: {slider:.1f} ms, plain connection: {plain:.1f} ms (medians of 5), '
          f'ratio {slider / plain:.2f}; skimage / slider {ms / slider:.1f}')


if __name__ == '__main__':
    main()
