"""The figures of one of our benchmark programs for the numpy/scipy comparisons beside it."""
import json
import subprocess
import time


def best_real_times(binary, runs=3):
    """Each benchmark's best real time (ms) over whole runs of the program: on a shared machine
    the load comes and goes."""
    ours = {}
    for _ in range(runs):
        out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.5"], check=True,
                             capture_output=True, text=True).stdout
        for b in json.loads(out)["benchmarks"]:
            ours[b["name"]] = min(ours.get(b["name"], float("inf")), b["real_time"])
    return ours


def timed(times, name, f):
    """Runs f, adds its time (s) to times[name] and answers what f answered."""
    t0 = time.perf_counter()
    r = f()
    times[name] = times.get(name, 0.0) + (time.perf_counter() - t0)
    return r


def best_numpy_run(runs, f, *args):
    """The fastest of runs whole calls of f(*args, times): its total (ms) and its steps' times."""
    best = None
    for _ in range(runs):
        times = {}
        t0 = time.perf_counter()
        f(*args, times)
        total = (time.perf_counter() - t0) * 1000
        if best is None or total < best[0]:
            best = (total, times)
    return best
