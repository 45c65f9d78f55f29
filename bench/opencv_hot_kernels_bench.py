#!/usr/bin/python3
"""Our hot map kernels beside the library a Linux user would reach for, on one core, measured in
one run: the median (3 x 3 at 512, 1024 and 2048 on a side; 5 x 5, 7 x 7 at 1024) and the 49 x 49
box mean (at the three sides) against OpenCV's medianBlur and blur on the same map as float32, the 65536-bin histogram
against numpy's bincount of the bin numbers (worked out in the timed call, and given beforehand; numpy.histogram at 1024), and the FFT of real
data (ours in double and in single precision inside) against numpy's rfft2 and FFTW's
real-to-complex transforms in double and single precision writing the same full planes as ours
(bench_fft times both), also the real-to-complex transforms alone. Beside them the spectrum
kernels: the autocorrelation map of a map's spectrum against numpy's irfft2 of the normalised
power's half (which holds all of it, the power being symmetric) scaled and centred as ours, the
row-averaged power spectrum against scipy.fft.rfft along the rows, the power and the mean (bench_spectral),
and the transfer function of a 32 x 32 pupil sampled from a wavefront of each side against
numpy's |fft2(|fft2(pupil)|^2)| on 64 x 64 (bench_wavelength_tuning).

OpenCV comes from Debian's python3-opencv, a dependency of this script only (the build and the
tests do not need it): the script installs it with apt-get when it is missing. OpenCV's medianBlur
takes float32 data for 3 x 3 and 5 x 5 kernels only; the 7 x 7 row compares with
scipy.ndimage.median_filter instead. The peers know nothing of no data: they filter the raw
values, markers included, which is less work than skipping them, never more.

Both sides run pinned to one core (--core, default the last one) with OpenCV limited to one
thread; each side is timed in several rounds taken in turn, and the best of each is kept, which
is what survives a machine shared with other work. Both sides are timed in CPU time of the
thread (Google Benchmark's cpu_time; time.thread_time), not wall time, and alike: a round's time
is the mean per call over a batch of calls (a Google Benchmark repetition for ours, a fixed number
of calls for the peer). The peer's best single call is printed beside it; the ratio to that is a
bound that favours the peer, since our side reports no single calls.

Run from the repository root after scripts/build release:
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 bench/opencv_hot_kernels_bench.py
"""
import argparse
import importlib
import json
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scipy_wavelength_tuning_bench import mtf  # noqa: E402  numpy's transfer function of the 32 x 32 pupil

BENCH = os.path.join("build", "release", "bench")


def opencv():
    try:
        return importlib.import_module("cv2")
    except ImportError:
        subprocess.run(["apt-get", "install", "-y", "-q", "python3-opencv"], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        return importlib.import_module("cv2")


def batch(f, runs):
    """The mean and the least time per call of runs calls, in ms."""
    total, t_best = 0.0, float("inf")
    for _ in range(runs):
        t0 = time.thread_time()
        f()
        t = time.thread_time() - t0
        total += t
        t_best = min(t_best, t)
    return total / runs * 1e3, t_best * 1e3


def ours(program, pattern, core):
    out = subprocess.run(["taskset", "-c", str(core), os.path.join(BENCH, program), "--benchmark_format=json",
                          "--benchmark_filter=" + pattern, "--benchmark_repetitions=5"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            # CPU time: the part of the wall time the program was given the core.
            times[b["run_name"]] = min(times.get(b["run_name"], float("inf")), b["cpu_time"])
    return times


SIDES = (512, 1024, 2048)



def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    os.sched_setaffinity(0, {args.core})
    cv2 = opencv()
    cv2.setNumThreads(1)
    import scipy.fft
    from scipy import ndimage

    peers = {}
    for side in SIDES:
        z = make_aperture_map(side=side)
        f = z.astype(np.float32)
        h = make_aperture_map(37, side)
        v = h[h < NO_DATA]
        lo, hi = int(v.min()), int(v.max())
        r = np.random.default_rng(11).standard_normal((side, side))

        def bincount(h=h, lo=lo, hi=hi):
            v = h[h < NO_DATA]
            return np.bincount((v - lo).astype(np.int64) * 65536 // (hi - lo + 1), minlength=65536)

        peers[f"BM_FilterMedian/3/1/{side}"] = ("cv2.medianBlur 3 float32", lambda f=f: cv2.medianBlur(f, 3), 20)
        peers[f"BM_Histogram65536/0/{side}/real_time"] = ("numpy.bincount 65536", bincount, 10)
        # The count alone, its bins worked out beforehand over the whole range of 65536.
        pre = (v - lo).astype(np.int64) * 65536 // (hi - lo + 1)
        peers[f"BM_Histogram65536/0/{side}/real_time/pre"] = (
            "numpy.bincount, bins given", lambda pre=pre: np.bincount(pre, minlength=65536), 10)
        peers[f"BM_WrapperRealDataOneThread/{side}"] = ("numpy.fft.rfft2", lambda r=r: np.fft.rfft2(r), 5)
        zs = np.where(z == NO_DATA, 0, z).astype(np.float64)
        spectrum = np.fft.fft2(zs)
        sre, sim = spectrum.real.astype(np.float32), spectrum.imag.astype(np.float32)

        def autocorrelation(sre=sre, sim=sim, side=side):
            h = side // 2 + 1
            p = sre[:, :h] * sre[:, :h] + sim[:, :h] * sim[:, :h]
            p /= np.sqrt(p.max())
            a = np.fft.irfft2(p, s=(side, side))
            return np.fft.fftshift((a * (1000 / a[0, 0])).astype(np.int32))

        def row_spectrum(zs=zs):
            f = scipy.fft.rfft(zs, axis=1)
            return (f.real ** 2 + f.imag ** 2).mean(axis=0)

        peers[f"BM_AutocorrMap/side:{side}/one:1/real_time"] = ("numpy irfft2 autocorrelation", autocorrelation, 3)
        peers[f"BM_AvgXPsdSides/side:{side}/one:1/real_time"] = ("scipy rfft, power, mean", row_spectrum, 5)
        peers[f"BM_FilterAverage/49/1/{side}"] = ("cv2.blur 49 float32", lambda f=f: cv2.blur(f, (49, 49)), 20)
        peers[f"BM_MtfMap/side:{side}"] = ("numpy |fft2(|fft2|^2)| 32 -> 64", mtf(side), 50)
        if side == 1024:
            peers["BM_FilterMedian/5/1/1024"] = ("cv2.medianBlur 5 float32", lambda f=f: cv2.medianBlur(f, 5), 20)
            peers["BM_FilterMedian/7/1/1024"] = ("scipy median_filter 7", lambda z=z: ndimage.median_filter(z, 7), 3)
            peers["BM_Histogram65536/0/1024/real_time/hist"] = (
                "numpy.histogram 65536", lambda h=h, lo=lo, hi=hi: np.histogram(h[h < NO_DATA], 65536, (lo, hi + 1)), 10)
    mine, theirs, their_call = {}, {}, {}
    for _ in range(args.rounds):
        got = {}
        got.update(ours("bench_filters", "BM_Filter(Median/[357]|Average/49)/1/", args.core))
        got.update(ours("bench_stats", "BM_Histogram65536/0/", args.core))
        got.update(ours("bench_fft", "BM_(WrapperReal(Data|Single)OneThread|DirectRealToComplex/side:[0-9]+/single:[01])", args.core))
        got.update(ours("bench_spectral", "BM_(AutocorrMap|AvgXPsdSides)/side:[0-9]+/one:1", args.core))
        got.update(ours("bench_wavelength_tuning", "BM_MtfMap/", args.core))
        for k, t in got.items():
            mine[k] = min(mine.get(k, float("inf")), t)
        for k, (_, fn, runs) in peers.items():
            mean, least = batch(fn, runs)
            theirs[k] = min(theirs.get(k, float("inf")), mean)
            their_call[k] = min(their_call.get(k, float("inf")), least)
    rows = [(k.removesuffix("/hist").removesuffix("/pre"), k, label) for k, (label, _, _) in peers.items()]
    for side in SIDES:
        for single, full, label in ((0, 1, "FFTW r2c, full planes"), (1, 1, "FFTW float r2c, full planes"),
                                    (0, 0, "FFTW r2c alone")):
            key = f"BM_DirectRealToComplex/side:{side}/single:{single}/full:{full}"
            theirs[key] = mine.get(key, float("nan"))
            rows.append((f"BM_WrapperRealDataOneThread/{side}", key, label))
        # the single-precision transform beside the single-precision peers
        for full, label in ((1, "FFTW float r2c, full planes"), (0, "FFTW float r2c alone")):
            key = f"BM_DirectRealToComplex/side:{side}/single:1/full:{full}"
            theirs[key] = mine.get(key, float("nan"))
            rows.append((f"BM_WrapperRealSingleOneThread/{side}", key, label))

    print(f"core {args.core}, best of {args.rounds} rounds; ratio = peer / ours (above 1: ours is faster)")
    print(f"{'ours':40s} {'ms':>8s}   {'peer':28s} {'ms':>8s}  ratio   {'best call':>9s}  ratio")
    for name, key, label in sorted(rows, key=lambda row: row[0]):
        t, ref = mine.get(name, float("nan")), theirs[key]
        line = f"{name:40s} {t:8.2f}   {label:28s} {ref:8.2f}  {ref / t:5.2f}"
        if key in their_call:
            line += f"   {their_call[key]:9.2f}  {their_call[key] / t:5.2f}"
        print(line)


if __name__ == "__main__":
    main()
