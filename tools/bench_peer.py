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


def pinned_rounds(exe, pattern, peers, core, rounds=5, calls=5):
    """Ours and the peers on one core (core), in alternating rounds: each round runs the benchmark
    program once (pinned with taskset) and then each peer `calls` times; answers
    ({benchmark name: median over the rounds of its real time in ms},
     {peer key: median over the rounds of the peer's median call in ms}).
    peers maps a key to a function of no arguments; this process is pinned to the same core."""
    import os
    import statistics
    os.sched_setaffinity(0, {core})
    mine, theirs = {}, {}
    for _ in range(rounds):
        args = ['taskset', '-c', str(core), exe, '--benchmark_format=json']
        if pattern:
            args.append(f'--benchmark_filter={pattern}')
        out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
        for b in json.loads(out)['benchmarks']:
            scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[b.get('time_unit', 'ns')]
            mine.setdefault(b['name'], []).append(b['real_time'] * scale)
        for key, fn in peers.items():
            times = []
            for _ in range(calls):
                t0 = time.perf_counter()
                fn()
                times.append(time.perf_counter() - t0)
            theirs.setdefault(key, []).append(statistics.median(times) * 1e3)
    return ({k: statistics.median(v) for k, v in mine.items()},
            {k: statistics.median(v) for k, v in theirs.items()})
