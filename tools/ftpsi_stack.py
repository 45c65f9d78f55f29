#!/usr/bin/python3
"""The multi-surface tuning stack in numpy, the twin of src/sim/sim_ftpsi_stack.cpp (tests/analysis).

Usage: ftpsi_stack.py SCENE OUT
SCENE is a text file of "key value..." lines with the fields of SimFtpsiScene (r, gap, h as
flattened lists; plate and dark as x y w h). Frame i at frequency nu0 + dnu_i, dnu_i = range (u + b
u (u - 1)), u = i / (n - 1), renders
    I = ped + g P_i |sum_j r_j exp(i 2 pi (nu0 tau_j + dnu_i tau'_j) / c)|^2
quantised (round half to even is avoided: floor(v + 0.5)) and clipped to [0, 2^bits - 1], over whole
arrays. tau_j is the round trip to surface j at depth sum(gap[:j]) + h_j(x, y), through the plate of
index n + dn rho^2 (group index n_g + dn rho^2 for tau') between surfaces 1 and 2 when there are
three or four surfaces; outside the plate window only the first and last surfaces reflect; the dark
window is the pedestal alone. No noise, jitter or second reflection (the C++ generator's own knobs).
OUT receives the frames as uint16 (n, height, width) and then the n monitor phases
-2 pi dnu_i mon_opd / c as float64.
"""
import sys

import numpy as np

C = 299792458.0


def read_scene(path):
    s = {}
    for line in open(path):
        w = line.split()
        if w:
            s[w[0]] = [float(v) for v in w[1:]]
    return s


def inside(win, X, Y):
    x, y, w, h = win
    return (X >= x) & (X < x + w) & (Y >= y) & (Y < y + h)


def main():
    s = read_scene(sys.argv[1])
    W, H, n, bits = (int(s[k][0]) for k in ("width", "height", "n_frames", "bits"))
    ns = int(s["n_surfaces"][0])
    r = np.array(s["r"])
    gap = np.array(s["gap"])
    h = np.array(s["h"]).reshape(4, 4)
    lam, rng, mon = s["lambda"][0], s["range_hz"][0], s["mon_opd"][0]
    ped, fill, b, drift = s["pedestal"][0], s["fill"][0], s["nonlinearity"][0], s["drift"][0]
    nidx, ngrp, dn = s["index_n"][0], s["group_n"][0], s["dn"][0]
    Y, X = np.mgrid[0:H, 0:W].astype(float)
    dx, dy = X - (W - 1) / 2.0, Y - (H - 1) / 2.0
    dark = inside(s["dark"], X, Y)
    pw = s["plate"]
    plate = inside(pw, X, Y) if pw[2] > 0 and pw[3] > 0 else np.ones_like(X, bool)
    region = np.where(dark, 2, np.where(plate, 0, 1))
    depth = [gap[:j].sum() + h[j, 0] + h[j, 1] * dx + h[j, 2] * dy + h[j, 3] * (dx * dx + dy * dy)
             for j in range(ns)]
    half = max(W, H) / 2.0
    rho2 = (dx * dx + dy * dy) / (half * half)

    def path(j, group):
        z = depth[j]
        if ns < 3:
            return 2 * z
        nn = (ngrp if group else nidx) + dn * rho2
        z1, z2 = depth[1], depth[2]
        through = np.minimum(z, z1) + nn * (np.clip(z, z1, z2) - z1) + np.maximum(z - z2, 0)
        return np.where(region == 0, 2 * through, 2 * z)

    nu0 = C / lam
    top = float(2 ** bits - 1)
    gain = fill * (top - ped) / r[:ns].sum() ** 2
    last = ns - 1
    frames = np.zeros((n, H, W), np.uint16)
    phases = np.zeros(n)
    for i in range(n):
        u = i / (n - 1) if n > 1 else 0.0
        dnu = rng * (u + b * u * (u - 1))
        phases[i] = -2 * np.pi * dnu * mon / C
        a = np.zeros((H, W), complex)
        for j in range(ns):
            use = (region == 0) | ((region == 1) & ((j == 0) | (j == last)))
            arg = 2 * np.pi * (np.fmod(nu0 * path(j, 0) / C, 1.0) + dnu * path(j, 1) / C)
            a += np.where(use, r[j] * np.exp(1j * arg), 0)
        a = np.where(region == 2, 0, a)
        v = ped + gain * (1 + drift * u) * np.abs(a) ** 2
        frames[i] = np.clip(np.floor(v + 0.5), 0, top)
    with open(sys.argv[2], "wb") as o:
        o.write(frames.tobytes())
        o.write(phases.tobytes())


main()
