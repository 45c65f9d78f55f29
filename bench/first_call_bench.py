#!/usr/bin/python3
"""The first call on the shared workers in fresh processes: BM_FirstSubtractInPlace of
bench/bench_matrix.cpp (the in-place subtract of 1024 x 1024 maps) as the one benchmark of each
process, on 1 and on 4 threads, with the workers started before the call (as the library's start-up
does) and by the call itself, the processes taken in turn in rounds (--rounds), pinned to --cores.
Prints the medians and, for 4 threads, in how many processes the call was no faster than the
median of 1 thread (the workers did not share it).

Run from the repository root after scripts/build release --target bench_matrix:
  /usr/bin/python3 bench/first_call_bench.py --cores 10-13 --rounds 20
"""
import argparse
import json
import os
import statistics
import subprocess

EXE = os.path.join("build", "release", "bench", "bench_matrix")


def first_call_ms(cores, threads, started):
    name = f"BM_FirstSubtractInPlace/threads:{threads}/started:{started}"
    out = subprocess.run(["taskset", "-c", cores, EXE, "--benchmark_format=json",
                          f"--benchmark_filter=^{name}/"], check=True, capture_output=True, text=True).stdout
    (b,) = [b for b in json.loads(out)["benchmarks"] if b["run_name"].startswith(name)]
    return b["real_time"] * {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cores", default="10-13")
    parser.add_argument("--rounds", type=int, default=20)
    args = parser.parse_args()
    cases = [(t, s) for s in (0, 1) for t in (1, 4)]
    times = {c: [] for c in cases}
    for _ in range(args.rounds):
        for c in cases:
            times[c].append(first_call_ms(args.cores, *c))
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    print(f"cores {args.cores}, {args.rounds} fresh processes each; load average {load}")
    for s in (0, 1):
        one = statistics.median(times[(1, s)])
        four = times[(4, s)]
        slow = sum(t >= one for t in four)
        label = "started at start-up" if s else "started by the call"
        print(f"workers {label:20s}: 1 thread {one:6.3f} ms, 4 threads {statistics.median(four):6.3f} ms "
              f"(median), 4 no faster than 1 in {slow} of {len(four)}")


if __name__ == "__main__":
    main()
