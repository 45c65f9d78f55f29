#!/usr/bin/python3
"""The whole figure-results request of bench/bench_figure_results.cpp (all 37 Zernike
coefficients, the Seidel group, tilt, power and radius of the shared 1024 x 1024 aperture map
under a test-surface map cell) beside one numpy.linalg.lstsq 37-term fit of the same map (the
design matrix of bench/numpy_zernike_bench.py). Prints both times, their ratio and the number of
Zernike fits one request made.

Run: /usr/bin/python3 bench/numpy_figure_results_bench.py [path to bench_figure_results]
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from numpy_zernike_bench import design  # noqa: E402


def main():
    B, v = design()
    times = []
    for _ in range(5):
        t0 = time.perf_counter()
        np.linalg.lstsq(B, v, rcond=None)
        times.append(time.perf_counter() - t0)
    best = min(times) * 1e3
    print(f"numpy lstsq, 37 terms, {len(v)} points: best {best:.1f} ms")
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench',
                                                             'bench_figure_results')
    if not os.path.exists(exe):
        print(f"{exe} not built; run scripts/build release")
        return
    out = subprocess.run([exe, '--benchmark_format=json', '--benchmark_repetitions=5',
                          '--benchmark_report_aggregates_only=true'], capture_output=True, text=True,
                         check=True).stdout
    runs = [b for b in json.loads(out)['benchmarks'] if b.get('aggregate_name') == 'median']
    ours = runs[0]['real_time']
    print(f"C++ whole request ({int(runs[0]['results'])} results): {ours:.1f} ms, "
          f"{runs[0]['fits']:.0f} Zernike fit(s) a request; numpy / C++ = {best / ours:.1f}")


if __name__ == '__main__':
    main()
