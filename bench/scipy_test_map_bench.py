#!/usr/bin/python3
"""numpy/scipy doing the test map's processing of bench/bench_test_map.cpp on the same 1024 x 1024
aperture map (5 % holes), timed in the same run as that program, with the ratios.

  copy      the map as int64 with its validity
  fits      least squares of piston, plane, sphere and cylinder over the valid points (one lstsq of
            six unknowns and one of four), twice: the unfiltered and the filtered pass
  remove    the fitted plane rounded and subtracted at the valid points, twice
  pv        peak, valley and mean of the valid points, twice
  windows   5 x 5 sub-windows: peak, valley and the third highest and lowest values, twice
  filter    (filtered run only) a Gaussian low pass of the valid points with normalised
            convolution (scipy.ndimage.gaussian_filter of values and weights), cut-off 1/30 of the
            smaller side, then 5 passes of erosion from the outside
  rms       rms of the valid points

Our figures are Google Benchmark's real time. Run from the repository root after
scripts/build release:
  env -u OPENBLAS_CORETYPE /usr/bin/python3 bench/scipy_test_map_bench.py
"""
import math
import os
import sys
import time

import numpy as np
import scipy.ndimage as ndi

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from aperture_map import NO_DATA, make_aperture_map  # noqa: E402
from bench_runs import best_real_times  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.path.join(HERE, "..", "build", "release", "bench", "bench_test_map")


def processing(base, filtered, times):
    def timed(name, f):
        t0 = time.perf_counter()
        r = f()
        times[name] = times.get(name, 0.0) + (time.perf_counter() - t0)
        return r

    z, valid = timed("copy", lambda: (base.astype(np.int64), base != NO_DATA))

    def one_pass(z, valid):
        ys, xs = np.nonzero(valid)
        cy, cx = (ys.min() + ys.max()) // 2, (xs.min() + xs.max()) // 2

        def fits():
            dx, dy = (xs - cx).astype(float), (ys - cy).astype(float)
            v = z[ys, xs].astype(float)
            cyl, *_ = np.linalg.lstsq(np.stack([np.ones_like(dx), dx, dy, dx * dy, dx * dx, dy * dy], 1), v,
                                      rcond=None)
            sph, *_ = np.linalg.lstsq(np.stack([np.ones_like(dx), dx, dy, dx * dx + dy * dy], 1), v, rcond=None)
            plane, *_ = np.linalg.lstsq(np.stack([np.ones_like(dx), dx, dy], 1), v, rcond=None)
            return plane, dx, dy

        plane, dx, dy = timed("fits", fits)

        def remove():
            z[ys, xs] -= np.round(plane[0] + plane[1] * dx + plane[2] * dy).astype(np.int64)

        timed("remove", remove)
        timed("pv", lambda: (z[valid].max() - z[valid].min(), z[valid].mean()))

        def windows():
            h0, h1, w0, w1 = ys.min(), ys.max() + 1, xs.min(), xs.max() + 1
            out = []
            for j in range(5):
                for k in range(5):
                    a = z[h0 + (h1 - h0) * j // 5:h0 + (h1 - h0) * (j + 1) // 5,
                          w0 + (w1 - w0) * k // 5:w0 + (w1 - w0) * (k + 1) // 5]
                    m = valid[h0 + (h1 - h0) * j // 5:h0 + (h1 - h0) * (j + 1) // 5,
                              w0 + (w1 - w0) * k // 5:w0 + (w1 - w0) * (k + 1) // 5]
                    v = a[m]
                    if v.size >= 3:
                        p = np.partition(v, [2, v.size - 3])
                        out.append((v.max() - v.min(), p[v.size - 3] - p[2]))
            return out

        timed("windows", windows)

    local = z.copy()
    one_pass(local, valid)
    if filtered:
        def gauss():
            h, w = valid.shape
            side = min(h, w)
            cutoff_px = side / 30.0
            # A Gaussian profile filter of cut-off wavelength L has sigma = L * sqrt(ln 2 / 2) / pi.
            sigma = cutoff_px * math.sqrt(math.log(2) / 2) / math.pi
            wv = valid.astype(float)
            num = ndi.gaussian_filter(np.where(valid, z, 0).astype(float), sigma, mode="constant")
            den = ndi.gaussian_filter(wv, sigma, mode="constant")
            out = np.round(num / np.maximum(den, 1e-12)).astype(np.int64)
            v2 = valid.copy()
            for _ in range(5):
                v2 = ndi.binary_erosion(v2, border_value=0)
            return out, v2

        z, valid = timed("filter", gauss)
    one_pass(z, valid)
    timed("rms", lambda: np.sqrt(np.mean(z[valid].astype(float) ** 2)))


def main():
    ours = best_real_times(BINARY)
    base = make_aperture_map()
    kernels = {n: ours[f"BM_Kernel/{n}/real_time"] for n in range(8)}
    for filtered, cell, chain in ((False, "BM_TestMap/real_time", "BM_KernelChain/real_time"),
                                  (True, "BM_TestMapFiltered/real_time", "BM_KernelChainFiltered/real_time")):
        best = None
        for _ in range(5):
            times = {}
            t0 = time.perf_counter()
            processing(base, filtered, times)
            total = (time.perf_counter() - t0) * 1000
            if best is None or total < best[0]:
                best = (total, times)
        total, times = best
        ksum = sum(v for n, v in kernels.items() if filtered or n != 6)
        name = "plane, Gaussian spline" if filtered else "plane"
        print(f"== {name}")
        print(f"cell process               {ours[cell]:9.2f} ms")
        print(f"kernels called in a row    {ours[chain]:9.2f} ms")
        print(f"sum of kernels alone       {ksum:9.2f} ms")
        print(f"numpy/scipy same steps     {total:9.2f} ms   " +
              ", ".join(f"{k} {v * 1000:.1f}" for k, v in times.items()))
        print(f"cell / kernel sum          {ours[cell] / ksum:9.3f}")
        print(f"cell / kernel chain        {ours[cell] / ours[chain]:9.3f}")
        print(f"numpy-scipy / cell         {total / ours[cell]:9.2f}  (above 1: we are faster)")


if __name__ == "__main__":
    main()
