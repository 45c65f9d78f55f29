#!/usr/bin/python3
"""A 37-term Zernike least-squares fit with numpy on the map of bench/bench_zernike.cpp (the shared
1024 x 1024 circular aperture with 5 % holes): the design matrix of the 37 terms over the valid
points (centre (511, 511), radius the farthest valid point, the centre pixel left out) solved by
numpy.linalg.lstsq. Reports its time and memory, then runs the C++ benchmark (when built) so that
both timings come from one run, and prints their ratio.

Run: /usr/bin/python3 bench/numpy_zernike_bench.py [path to bench_zernike]
"""
import json
import os
import resource
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tools'))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402
from zernike_reference import basis  # noqa: E402


def design():
    z = make_aperture_map()
    yy, xx = np.nonzero(z < NO_DATA)
    dx, dy = xx - 511.0, yy - 511.0
    keep = (dx != 0) | (dy != 0)
    dx, dy, v = dx[keep], dy[keep], z[yy[keep], xx[keep]].astype(np.float64)
    r2 = dx * dx + dy * dy
    return basis(np.sqrt(r2 / r2.max()), np.arctan2(dy, dx)), v


def main():
    B, v = design()
    times = []
    for _ in range(5):
        t0 = time.perf_counter()
        coef = np.linalg.lstsq(B, v, rcond=None)[0]
        times.append(time.perf_counter() - t0)
    best = min(times) * 1e3
    print(f"points {len(v)}, design matrix {B.nbytes / 2**20:.0f} MiB; c3 = {coef[3]:.6f}")
    print(f"numpy lstsq (design matrix built): best {best:.1f} ms")
    print(f"python peak RSS {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MiB")
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench', 'bench_zernike')
    if not os.path.exists(exe):
        print(f"{exe} not built; run scripts/build release")
        return
    out = subprocess.run([exe, '--benchmark_filter=BM_ZernikeFit37', '--benchmark_format=json',
                          '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'],
                         capture_output=True, text=True, check=True).stdout
    runs = json.loads(out)['benchmarks']
    ours = min(b['real_time'] for b in runs if b.get('aggregate_name') in ('mean', 'median'))
    print(f"C++ zernike_fit 37 terms: {ours:.1f} ms; numpy / C++ = {best / ours:.1f}")


if __name__ == '__main__':
    main()
