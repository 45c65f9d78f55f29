"""Timing helpers shared by the scripts that time an outside peer and then run our own benchmark, so
that both figures of a ratio come from one run."""
import json
import subprocess
import time


def best_ms(fn, runs=5):
    """The fastest of `runs` calls of fn, in milliseconds."""
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def google_benchmark(exe, pattern=None, repetitions=5):
    """Runs a Google Benchmark program and returns {benchmark name: median real time}."""
    args = [exe, '--benchmark_format=json', f'--benchmark_repetitions={repetitions}',
            '--benchmark_report_aggregates_only=true']
    if pattern:
        args.append(f'--benchmark_filter={pattern}')
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    return {b['run_name']: b['real_time'] for b in json.loads(out)['benchmarks']
            if b.get('aggregate_name') == 'median'}
