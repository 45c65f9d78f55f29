#!/usr/bin/python3
"""Times skimage.restoration.unwrap_phase on the input of bench/bench_unwrap.cpp (a 1024 x 1024
wrapped sphere of 40 fringes, noise sigma 0.3 rad, 5 % holes in the shared circular aperture),
built bit-identically here, checks its result against the true surface up to whole fringes, and
then runs the C++ benchmark (when built) so that both timings come from one run.

Run: /usr/bin/python3 bench/skimage_unwrap_bench.py [path to bench_unwrap]
"""
import json
import os
import subprocess
import sys
import time

import numpy as np
from skimage.restoration import unwrap_phase

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools'))
from aperture_map import NO_DATA, SIDE, make_aperture_map  # noqa: E402

F = 32768
M32 = 0xFFFFFFFF


def mix(x, y):
    u = (x * 0x9E3779B1 + y * 0x85EBCA77) & M32
    u ^= u >> 15
    u = (u * 0x2C1B3C6D) & M32
    u ^= u >> 12
    return u


def make_input():
    """The same operations in the same order as bench/unwrap_input.h."""
    valid = make_aperture_map() != NO_DATA
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.uint64)
    R, edge = 1000.0, 480.0
    K = 40.0 / (R - np.sqrt(R * R - edge * edge))
    noise = 0.3 / (2.0 * 3.141592653589793) * F
    dx = x.astype(np.float64) - 511.5
    dy = y.astype(np.float64) - 511.5
    r2 = dx * dx + dy * dy
    fringes = K * (R - np.sqrt(R * R - r2))
    u = [(mix(x, y + 1024 * (k + 1)) >> 8).astype(np.float64) / 16777216.0 for k in range(4)]
    g = (u[0] + u[1] + u[2] + u[3] - 2.0) * 1.7320508075688772
    truth = np.floor(fringes * F + g * noise + 0.5).astype(np.int64)
    return truth, valid


def best_of(f, repeat=5):
    best, out = float('inf'), None
    for _ in range(repeat):
        t = time.perf_counter()
        out = f()
        best = min(best, time.perf_counter() - t)
    return best * 1e3, out


def main():
    truth, valid = make_input()
    wrapped = (truth % F).astype(np.float64) * (2 * np.pi / F)
    wrapped = np.angle(np.exp(1j * wrapped))
    image = np.ma.masked_array(wrapped, mask=~valid)
    ms, result = best_of(lambda: unwrap_phase(image))
    # Whole fringes off the truth, taking the most common offset as the reference.
    diff = (np.asarray(result) - truth * (2 * np.pi / F)) / (2 * np.pi)
    diff = diff[valid]
    k = np.round(diff)
    whole = np.abs(diff - k) < 1e-3
    ref = np.bincount((k[whole] - k[whole].min()).astype(np.int64)).argmax() + k[whole].min()
    wrong = int(np.count_nonzero(~whole | (k != ref)))
    print(f'skimage unwrap_phase: {ms:.1f} ms (best of 5), {wrong} of {int(valid.sum())} points '
          'off the true surface by other than one whole number of fringes')

    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                                'bench_unwrap')
    if not os.path.exists(binary):
        print(f'{binary} not built; run scripts/build release')
        return
    run = subprocess.run([binary, '--benchmark_filter=BM_PhaseConnect/.*/side:1024', '--benchmark_format=json',
                          '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'],
                         capture_output=True, text=True, check=True)
    for b in json.loads(run.stdout)['benchmarks']:
        if b.get('aggregate_name') != 'median':
            continue
        print(f"{b['run_name']}: {b['real_time']:.1f} ms (median of 5), regions {b['regions']:.0f}, "
              f"kept points {b['kept_points']:.0f}, wrong points {b['wrong_points']:.0f}, "
              f"{ms / b['real_time']:.1f} x skimage's speed")


if __name__ == '__main__':
    main()
