#!/usr/bin/python3
"""The threaded kernels on all the given cores against one of them, measured in one run: each
benchmark runs pinned to one core (--one, default the last of --cores) and to all of --cores
(default all the processor's), the shared workers taking as many threads as the program is given
cores, in rounds taken in turn; the best wall time of each is kept. Beside each kernel a plain
copy of the bytes it reads (bench/parallel_copy.h) on the same cores: where the kernel's time on
all cores comes near the copy's, memory bandwidth bounds it, not its threads.

  speed-up = time on one core / time on all cores
  of copy  = the copy's time on all cores / the kernel's (1.00: as fast as copying its bytes)

Run from the repository root after scripts/build release:
  /usr/bin/python3 bench/thread_scaling_bench.py --cores 10-14 --one 12
"""
import argparse
import json
import os
import subprocess

BENCH = os.path.join("build", "release", "bench")
SIDES = (512, 1024, 2048)


def core_count(cores):
    n = 0
    for part in cores.split(","):
        a, _, b = part.partition("-")
        n += int(b or a) - int(a) + 1
    return n


def rows(n):
    """(kernel, size, program, benchmark on one core, on all n cores, copy program, copy on one, on all)"""
    out = []
    for s in SIDES:
        spectrum_copy = ("bench_spectral", f"BM_SpectrumCopy/side:{s}/one:0/real_time")
        map_copy = ("bench_stats", f"BM_MapCopyThreads/{s}/1/real_time", f"BM_MapCopyThreads/{s}/{n}/real_time")
        out += [
            ("autocorrelation map", s, "bench_spectral", f"BM_AutocorrMap/side:{s}/one:0/real_time", None,
             *spectrum_copy, None),
            ("row spectrum", s, "bench_spectral", f"BM_AvgXPsdSides/side:{s}/one:0/real_time", None,
             "bench_stats", map_copy[1], map_copy[2]),
            ("65536-bin histogram", s, "bench_stats", f"BM_Histogram65536/1/{s}/real_time", None, *map_copy),
            ("49 x 49 box mean", s, "bench_filters", f"BM_FilterAverageThreads/side:{s}/one:0/real_time", None,
             "bench_stats", map_copy[1], map_copy[2]),
            ("real FFT double", s, "bench_fft", f"BM_WrapperRealData/{s}/real_time", None, *spectrum_copy, None),
            ("real FFT single", s, "bench_fft", f"BM_WrapperRealSingle/{s}/real_time", None, *spectrum_copy, None),
        ]
    frame_copy = ("bench_frame_average", "BM_ParallelCopy/real_time", None)
    out += [("frame average 64 x 1024^2", 1024, "bench_frame_average", "BM_FrameAverage/real_time", None,
             *frame_copy)]
    for w, h in ((640, 480), (1024, 1024)):
        for e in (1, 2):
            out.append((f"white-light extraction {8 * e} bit", f"{w}x{h}", "bench_fda_extract",
                        f"BM_FdaExtract/{w}/{h}/{e}/real_time", None, None, None, None))
    for n in (5, 13):
        out.append((f"bucket phase {n} buckets 16 bit", 1024, "bench_bucket_phase",
                    f"BM_BucketPhase/buckets:{n}/bits:16/real_time", None, None, None, None))
    return out


def run(program, names, cores):
    """The wall time (ms) of each named benchmark of program, pinned to cores."""
    pattern = "^(" + "|".join(n.replace("/real_time", "") for n in names) + ")(/real_time)?$"
    got = subprocess.run(["taskset", "-c", cores, os.path.join(BENCH, program), "--benchmark_format=json",
                          "--benchmark_filter=" + pattern, "--benchmark_repetitions=3"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(got)["benchmarks"]:
        if b.get("run_type") == "iteration":
            ms = b["real_time"] * {"ms": 1.0, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
            times[b["run_name"]] = min(times.get(b["run_name"], float("inf")), ms)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cores", default=f"0-{os.cpu_count() - 1}")
    parser.add_argument("--one", type=int)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    one = str(args.one if args.one is not None else args.cores.split(",")[-1].split("-")[-1])
    table = rows(core_count(args.cores))
    wanted = {}  # (program, cores) -> names
    for _, _, prog, b1, ball, cprog, c1, call in table:
        wanted.setdefault((prog, one), set()).add(b1)
        wanted.setdefault((prog, args.cores), set()).add(ball or b1)
        if cprog:
            wanted.setdefault((cprog, one), set()).add(c1)
            wanted.setdefault((cprog, args.cores), set()).add(call or c1)
    best = {}
    for _ in range(args.rounds):
        for (prog, cores), names in sorted(wanted.items()):
            for name, t in run(prog, sorted(names), cores).items():
                key = (prog, cores, name)
                best[key] = min(best.get(key, float("inf")), t)
    with open("/proc/loadavg") as f:
        load = f.read().split()[:3]
    print(f"cores {args.cores} against core {one}, best of {args.rounds} rounds; load average {' '.join(load)}")
    print(f"{'kernel':32s} {'size':>9s} {'1 core':>9s} {'all':>9s} {'speed-up':>8s} {'copy 1':>8s} "
          f"{'copy all':>8s} {'copy up':>7s} {'of copy':>7s}")
    nan = float("nan")
    for kernel, size, prog, b1, ball, cprog, c1, call in table:
        t1 = best.get((prog, one, b1), nan)
        ta = best.get((prog, args.cores, ball or b1), nan)
        line = f"{kernel:32s} {str(size):>9s} {t1:9.3f} {ta:9.3f} {t1 / ta:8.2f}"
        if cprog:
            k1 = best.get((cprog, one, c1), nan)
            ka = best.get((cprog, args.cores, call or c1), nan)
            line += f" {k1:8.3f} {ka:8.3f} {k1 / ka:7.2f} {ka / ta:7.2f}"
        print(line)


if __name__ == "__main__":
    main()
