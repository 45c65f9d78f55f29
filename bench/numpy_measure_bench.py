#!/usr/bin/python3
"""Times numpy (with scikit-image's phase unwrapping) on the computation one Measure of
bench/bench_measure.cpp makes of its frames: five 640 x 480 12-bit frames of a tilted sphere 90
degrees apart with 12 counts of read noise, to the wrapped phase of the 5-bucket algorithm and its
modulation test, the unwrapped phase, heights, the least-squares plane removed, and the PV and
rms of what is left. Then runs the C++ benchmark (when built), so that both timings come from one
run, and prints how many times numpy's time the Measure's CPU time is (the target: a Measure
costs less than numpy's computation alone) and the identifier questions' share of it.

Run: /usr/bin/python3 bench/numpy_measure_bench.py [path to bench_measure]
"""
import json
import math
import os
import subprocess
import sys

import numpy as np
from skimage.restoration import unwrap_phase

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
from bench_peer import best_ms  # noqa: E402
W, H = 640, 480
WAVELENGTH = 632.8e-9
PITCH = 5e-6


def frames():
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    px, py = (x - (W - 1) / 2) * PITCH, (y - (H - 1) / 2) * PITCH
    h = 2e-5 * px - 1.5e-5 * py + (px * px + py * py) / (2 * 0.6)
    phi = 4 * math.pi * h / WAVELENGTH
    rng = np.random.default_rng(3)
    out = []
    for k in range(5):
        v = 20 + 0.8 * (1500 + 1000 * np.cos(phi - k * math.pi / 2)) + rng.normal(0, 12, (H, W))
        out.append(np.clip(np.floor(v + 0.5), 0, 4095).astype(np.uint16))
    return np.stack(out)


def frames_to_map(f):
    i = f.astype(np.int32)
    num, den = 2 * (i[1] - i[3]), i[0] + i[4] - 2 * i[2]
    bad = (i.max(axis=0) >= 4095) | ((np.abs(num) + np.abs(den)) < 8)
    wrapped = np.arctan2(num.astype(np.float64), den.astype(np.float64))
    unwrapped = unwrap_phase(np.ma.masked_array(wrapped, bad))
    heights = np.asarray(unwrapped.filled(np.nan)) * WAVELENGTH / (4 * math.pi)
    ys, xs = np.nonzero(~bad)
    values = heights[~bad]
    a = np.stack([np.ones(values.size), xs, ys], axis=1)
    coef, *_ = np.linalg.lstsq(a, values, rcond=None)
    left = values - a @ coef
    return left.max() - left.min(), math.sqrt(float(np.mean(left * left)))


def main():
    f = frames()
    pv, rms = frames_to_map(f)
    numpy_ms = best_ms(lambda: frames_to_map(f), runs=7)
    print(f'numpy frames to map: {numpy_ms:.1f} ms (PV {pv * 1e9:.1f} nm, rms {rms * 1e9:.1f} nm)')
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                                'bench_measure')
    if not os.path.exists(binary):
        print(f'{binary} not built; run scripts/build release')
        return
    out = subprocess.run([binary, '--benchmark_format=json'], check=True, capture_output=True, text=True).stdout
    results = {b['name']: b for b in json.loads(out)['benchmarks']}
    m, q = results['BM_Measure/min_time:2.000'], results['BM_IdentQuestion']
    cpu_ms, real_ms = m['cpu_time'], m['real_time']
    lookup_ms = m['questions'] * q['cpu_time'] * 1e-6
    print(f'one Measure: {cpu_ms:.1f} ms CPU, {real_ms:.1f} ms wall; numpy / Measure CPU = {numpy_ms / cpu_ms:.2f}')
    print(f'identifier questions: {m["questions"]:.0f} a Measure at {q["cpu_time"]:.0f} ns each = '
          f'{lookup_ms:.3f} ms, {100 * lookup_ms / cpu_ms:.2f} % of its CPU time; the index walked the tree '
          f'{m["walks"]:.2f} times a Measure')


if __name__ == '__main__':
    main()
