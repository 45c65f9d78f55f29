#!/usr/bin/python3
"""Reference band split of the roughness/waviness map cell, computed in numpy.

The surface: 512 x 512 points of 1 um, heights in counts of 1 nm,
  z = round(TX x + TY y + sum_k A_k (sin(2 pi x / P_k) + sin(2 pi y / P_k)))   P = 128, 16, 3
(the test builds the same map from the same formula). The cell removes the least-squares plane
(rounded half away from zero, as the library's fit subtraction does), takes one FFT of the map
and multiplies it by a transmission per band; the band map is the real part of the inverse,
truncated toward zero.

Gaussian edges (ISO 16610-61): the low pass of cutoff bin c has transmission
exp(-pi (alpha lambda_c f)^2) = exp(-ln 2 (f / f_c)^2) per axis, alpha = sqrt(ln 2 / pi); the
waviness band is the low pass at the low cutoff, the roughness band the low pass at the high
cutoff times one minus the low pass at the low cutoff, the high band one minus the low pass at the
high cutoff. Sinusoidal edges: a raised cosine over the 11 bins about each edge, in the radial bin
r = int(sqrt(u^2 + v^2)).

Cutoffs "Fixed": wavelength 40 um (low) and 6 um (high), snapped to bins round(512 / 40) = 13 and
round(512 / 6) = 85.

Run: /usr/bin/python3 tools/roughness_waviness_reference.py tests/data/cells/roughness_waviness.txt
     [--maps DIR]   (also writes the plane-removed map and the band maps as raw float64 files
                     for tools/gwyddion_roughness_waviness.c)

Lines:
  surface W H TX TY A128 A16 A3
  cutoff LOWBIN HIGHBIN N
  amp SHAPE BAND a128 a16        the amplitude each sinusoid keeps: A times the transmission
  stats SHAPE BAND Sa Sq Sz Ssk Sku Sdr   ISO 25178-2 about the mean; Sdr from two right
                                          triangles per 2 x 2 cell (legs 1000 counts)
  sdr input Sdr
  samples SHAPE BAND STEP OFF v...        the band map at (OFF + i STEP, OFF + j STEP), row order
"""
import math
import os
import sys

import numpy as np

W = H = 512
TX, TY = 3.0, -2.0
AMPS = {128: 2000.0, 16: 600.0, 3: 150.0}
LOW_WAVE_UM, HIGH_WAVE_UM = 40.0, 6.0
PIXEL_COUNTS = 1000.0  # 1 um in counts of 1 nm
STEP, OFF = 16, 5


def surface():
    y, x = np.mgrid[0:H, 0:W].astype(float)
    z = TX * x + TY * y
    for p, a in AMPS.items():
        z = z + a * (np.sin(2 * np.pi * x / p) + np.sin(2 * np.pi * y / p))
    return np.floor(z + 0.5)


def round_away(v):
    return np.sign(v) * np.floor(np.abs(v) + 0.5)


def remove_plane(z):
    y, x = np.mgrid[0:H, 0:W].astype(float)
    a = np.column_stack([np.ones(z.size), y.ravel(), x.ravel()])
    coef, *_ = np.linalg.lstsq(a, z.ravel(), rcond=None)
    return z - round_away((a @ coef).reshape(z.shape))


def radial_bins(n):
    k = np.fft.fftfreq(n) * n
    return np.abs(k)


def gauss_lowpass(n, c):
    k = radial_bins(n)
    g = np.exp(-math.log(2) * k * k / (c * c))
    return np.outer(g, g)


def sine_edge(r, lo, hi, width=11):
    m = (width - 1) // 2
    t = np.ones_like(r, dtype=float)
    if lo is not None:
        t = np.where(r < lo - m, 0.0, t)
        ramp = (np.sin(np.pi * (r - (lo - m)) / width - np.pi / 2) + 1) / 2
        t = np.where((r >= lo - m) & (r < lo + m), ramp, t)
    if hi is not None:
        ramp = (np.sin(np.pi * (r - (hi - m)) / width + np.pi / 2) + 1) / 2
        t = np.where((r > hi - m) & (r <= hi + m), ramp, t)
        t = np.where(r > hi + m, 0.0, t)
    return t


def transmissions(n, lo, hi):
    gl, gh = gauss_lowpass(n, lo), gauss_lowpass(n, hi)
    k = radial_bins(n)
    r = np.floor(np.sqrt(k[:, None] ** 2 + k[None, :] ** 2)).astype(int)
    return {
        "gauss": {"wave": gl, "rough": gh * (1 - gl), "high": 1 - gh},
        "sine": {"wave": sine_edge(r, None, lo), "rough": sine_edge(r, lo, hi), "high": sine_edge(r, hi, None)},
    }


def stats(z):
    d = z - z.mean()
    sq = math.sqrt(np.mean(d * d))
    return [np.mean(np.abs(d)), sq, z.max() - z.min(), np.mean(d**3) / sq**3, np.mean(d**4) / sq**4]


def sdr(z):
    """Two right triangles per 2 x 2 cell, split along the upper-left to lower-right diagonal."""
    p = PIXEL_COUNTS
    a, b = z[:-1, :-1], z[:-1, 1:]
    c, d = z[1:, :-1], z[1:, 1:]

    def tri(p0, p1, p2):
        # corners as (x, y, z) with the legs one pixel long
        u = np.stack([p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]])
        v = np.stack([p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]])
        cr = np.cross(u, v, axis=0)
        return 0.5 * np.sqrt((cr**2).sum(axis=0))

    one = np.ones_like(a)
    zero = np.zeros_like(a)
    # upper-left a(0,0), upper-right b(1,0), lower-left c(0,1), lower-right d(1,1)
    t1 = tri((zero, zero, a), (one * p, zero, b), (one * p, one * p, d))
    t2 = tri((zero, zero, a), (one * p, one * p, d), (zero, one * p, c))
    return (t1.sum() + t2.sum()) / (a.size * p * p) - 1


def main():
    out_path = sys.argv[1]
    maps_dir = sys.argv[sys.argv.index("--maps") + 1] if "--maps" in sys.argv else None
    n = 512
    lo = int(n / LOW_WAVE_UM + 0.5)
    hi = int(n / HIGH_WAVE_UM + 0.5)
    z = remove_plane(surface())
    spectrum = np.fft.fft2(z)
    t = transmissions(n, lo, hi)
    bin_of = {128: 4, 16: 32}
    with open(out_path, "w") as out:
        out.write(f"surface {W} {H} {TX!r} {TY!r} {AMPS[128]!r} {AMPS[16]!r} {AMPS[3]!r}\n")
        out.write(f"cutoff {lo} {hi} {n}\n")
        out.write(f"sdr input {sdr(z)!r}\n")
        if maps_dir:
            z.astype("<f8").tofile(os.path.join(maps_dir, "input.f64"))
        for shape in ("gauss", "sine"):
            for band in ("wave", "rough", "high"):
                h = t[shape][band]
                m = np.trunc(np.real(np.fft.ifft2(spectrum * h)))
                amps = [AMPS[p] * h[0, bin_of[p]] for p in (128, 16)]
                out.write(f"amp {shape} {band} {amps[0]!r} {amps[1]!r}\n")
                out.write(f"stats {shape} {band} " + " ".join(repr(float(v)) for v in stats(m) + [sdr(m)]) + "\n")
                s = m[OFF::STEP, OFF::STEP]
                out.write(f"samples {shape} {band} {STEP} {OFF} " + " ".join(str(int(v)) for v in s.ravel()) + "\n")
                if maps_dir:
                    m.astype("<f8").tofile(os.path.join(maps_dir, f"{shape}_{band}.f64"))


if __name__ == "__main__":
    main()
