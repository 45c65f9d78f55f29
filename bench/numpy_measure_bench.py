#!/usr/bin/python3
"""Times numpy (with scikit-image's phase unwrapping) on the computation one Measure of
bench/bench_measure.cpp makes of its frames: five 640 x 480 12-bit frames of a tilted sphere 90
degrees apart with 12 counts of read noise, to the wrapped phase of the 5-bucket algorithm and its
modulation test, the unwrapped phase, heights, the least-squares plane removed, and the PV and
rms of what is left; and on the computation one profiler Measure of
bench/bench_profiler_measure.cpp makes of its scan (247 frames of 320 x 240 8-bit over a step,
the coherence envelope's peak and the fringes' phase there, the plane removed). Then runs the C++
benchmarks (when built), so that the timings come from one run, and prints how many times numpy's
time each Measure's CPU time is (the target: a Measure costs less than numpy's computation alone)
and the identifier questions' share of the interferometer's.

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


# The profiler's scan (bench/bench_profiler_measure.cpp): 247 frames 81 nm apart of the camera's
# 320 x 240 8-bit mode over a step of 1 um at 7.4 um a pixel, under a source of 648 nm mean and
# 250 nm band, a quarter fringe a frame.
SW, SH, FRAMES, STEP_Z = 320, 240, 247, 81e-9
WL_MEAN, WL_BAND, SCAN_PITCH = 648e-9, 250e-9, 7.4e-6


def scan_frames():
    y, x = np.mgrid[0:SH, 0:SW].astype(np.float64)
    h = np.where((x - (SW - 1) / 2) * SCAN_PITCH >= 0, 1e-6, 0.0)
    coherence = WL_MEAN ** 2 / (math.pi * WL_BAND)
    z0 = -STEP_Z * FRAMES / 2
    out = np.empty((FRAMES, SH, SW), np.uint8)
    for k in range(FRAMES):
        d = z0 + k * STEP_Z - h
        v = 20 + 1500 + 1000 * np.exp(-(d / coherence) ** 2) * np.cos(4 * math.pi * d / WL_MEAN)
        out[k] = np.clip(np.floor(v / 16 + 0.5), 0, 255)
    return out, z0


def scan_to_map(f, z0):
    """The frames to heights as the profiler's "High" analysis does: the coherence envelope's peak
    frame by the five-frame envelope (sub-frame by a parabola through its neighbours), then the
    fringes' phase there by the five-frame phase, the fringe order from the envelope; the plane
    removed, the PV and rms of what is left."""
    i = f.astype(np.float32)
    a, b, c, d, e = i[:-4], i[1:-3], i[2:-2], i[3:-1], i[4:]
    env = (b - d) ** 2 - (a - c) * (c - e)
    k = np.clip(np.argmax(env, axis=0), 1, env.shape[0] - 2)

    def at(arr, kk):
        return np.take_along_axis(arr, kk[None], 0)[0]

    em, e0, ep = at(env, k - 1), at(env, k), at(env, k + 1)
    curve = em - 2 * e0 + ep
    sub = np.where(curve < 0, 0.5 * (em - ep) / np.where(curve < 0, curve, -1), 0)
    z_env = z0 + (k + 2 + sub) * STEP_Z
    phase = np.arctan2(2 * (at(b, k) - at(d, k)), 2 * at(c, k) - at(a, k) - at(e, k))
    z_k = z0 + (k + 2) * STEP_Z
    half = WL_MEAN / 2
    fine = z_k + phase * WL_MEAN / (4 * math.pi)
    heights = fine + half * np.round((z_env - fine) / half)
    ys, xs = np.mgrid[0:SH, 0:SW]
    values = heights.ravel()
    m = np.stack([np.ones(values.size), xs.ravel(), ys.ravel()], axis=1)
    coef, *_ = np.linalg.lstsq(m, values, rcond=None)
    left = values - m @ coef
    return left.max() - left.min(), math.sqrt(float(np.mean(left * left)))


def main():
    f = frames()
    pv, rms = frames_to_map(f)
    numpy_ms = best_ms(lambda: frames_to_map(f), runs=7)
    print(f'numpy frames to map: {numpy_ms:.1f} ms (PV {pv * 1e9:.1f} nm, rms {rms * 1e9:.1f} nm)')
    sf, z0 = scan_frames()
    spv, srms = scan_to_map(sf, z0)
    scan_ms = best_ms(lambda: scan_to_map(sf, z0), runs=5)
    print(f'numpy scan frames to map: {scan_ms:.1f} ms (PV {spv * 1e9:.1f} nm, rms {srms * 1e9:.1f} nm)')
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
    profiler = os.path.join(os.path.dirname(binary), 'bench_profiler_measure')
    if not os.path.exists(profiler):
        print(f'{profiler} not built; run scripts/build release')
        return
    out = subprocess.run([profiler, '--benchmark_format=json'], check=True, capture_output=True, text=True).stdout
    p = {b['name']: b for b in json.loads(out)['benchmarks']}['BM_ProfilerMeasure/min_time:2.000']
    print(f'one profiler Measure: {p["cpu_time"]:.1f} ms CPU, {p["real_time"]:.1f} ms wall '
          f'({p["frames"]:.0f} frames of {p["pixels"]:.0f} points, the camera\'s rendering included); '
          f'numpy / Measure CPU = {scan_ms / p["cpu_time"]:.2f}')


if __name__ == '__main__':
    main()
