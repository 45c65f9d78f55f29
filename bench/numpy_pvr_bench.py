#!/usr/bin/python3
"""The robust peak-to-valley request of bench/bench_pvr.cpp beside its numpy peer on the same
1024 x 1024 map with spikes: the 36-term lstsq fit, the residual and fit surfaces and the two
walks of the band search (tools/pvr_reference.py). Prints both times and their ratio.

Run: /usr/bin/python3 bench/numpy_pvr_bench.py [path to bench_pvr]
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, '..', 'tools', 'pvr_reference.py')


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build', 'release', 'bench', 'bench_pvr')
    with tempfile.TemporaryDirectory() as d:
        times = []
        for _ in range(3):
            out = subprocess.run([sys.executable, TOOL, d, '--bench', '1024', '1024'], capture_output=True,
                                 text=True, check=True).stdout
            times.append(float(out.split()[1]) * 1e3)
        best = min(times)
        print(f"numpy fit, surfaces and search, 1024 x 1024: best {best:.1f} ms")
        if not os.path.exists(exe):
            print(f"{exe} not built; run scripts/build release")
            return
        env = dict(os.environ, PVR_BENCH_MAP=os.path.join(d, 'bench.map'))
        out = subprocess.run([exe, '--benchmark_format=json', '--benchmark_repetitions=5',
                              '--benchmark_report_aggregates_only=true'], capture_output=True, text=True,
                             check=True, env=env).stdout
    runs = [b for b in json.loads(out)['benchmarks'] if b.get('aggregate_name') == 'median']
    ours = runs[0]['real_time']
    print(f"C++ request: {ours:.1f} ms ({runs[0]['clipped']:.0f} points clipped); numpy / C++ = {best / ours:.1f}")


if __name__ == '__main__':
    main()
