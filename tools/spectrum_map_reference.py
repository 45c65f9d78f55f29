#!/usr/bin/python3
"""Reference values for the spectrum map tests, computed independently with numpy. Writes
tests/data/cells/spectrum_map_reference.txt, one array per line (NAME COUNT v1 v2 ...), and the
maps the Gwyddion program reads (tools/gwyddion_spectrum_reference.c) to /tmp/spectrum_maps.txt.

Maps (tests/cells/spectrum_map_test.cpp builds the same ones):
  hatch512   512 x 512, two cosine gratings z = A cos(2 pi (x cos a + y sin a) / L), rounded
             with floor(v + 0.5): (a 30, L 16, A 2000) and (a 120, L 25.6, A 1200)
  hatch300   300 x 200 with two round holes of no data: (a 75, L 12, A 1500) and (a 160, L 20,
             A 1050); holes centred (80, 60) radius 15 and (220, 140) radius 20
  bumpsA     256 x 256, 700 Gaussian bumps exp(-(dx/4)^2 - (dy/10)^2) of heights +-1000 at
             positions from the generator below (within +-30 pixels of each centre)
  bumpsB     the same with widths 9 and 3

Arrays per hatch map (no surface removed, no window, as the cell computes them):
  <map>_curve1     the mean of power x radius along each ray, angles 0 .. 180: the power map
                   (|FFT|^2 of the zero-padded map scaled so that its largest value is 100000,
                   truncated, centred) sampled on circles of radius r about (N/2, N/2) at 360
                   directions with the least-squares plane of the four surrounding pixels, over
                   the radii 0 .. N/2 - 1
  <map>_angles     the directions found in curve 1 (highest first; peaks above 0.001 of the first)
  <map>_ranges     their widths where the flanks stop falling or reach 0.3 of the peak
  <map>_bins       the radius (bins) of numpy's largest power within 2 degrees of each grating
Texture lay of single gratings and crossed lays (no surface removed, no window, no amplitude
threshold, no 0/90 tolerance), the directions of curve 1 placed as the cell places them:
  <lay>_main       the texture angles of the main slots after the directions exactly at 0 and 90
                   degrees went to their own slots and the gaps were closed (folded to -90 .. 90)
  <lay>_zero, <lay>_ninety   the texture angle of the 0 and the 90 degree slot (none: empty)
  lay0 (256 x 256, a 0, L 16, A 1000), lay0_256x200 (the same on 256 x 200), lay30 (256 x 256, a 30),
  lay90 (256 x 256, a 90), crossed (a 30 L 16 A 1000 and a 120 L 25.6 A 800) and crossed0_90
  (a 0 L 16 A 1000 and a 90 L 20 A 800), each 256 x 256 unless said
Arrays per bump map (a least-squares plane removed):
  <map>_acf        Sal (shortest radius, pixels) and Str (shortest / longest) of the linear
                   autocorrelation (zero-padded to twice the size, normalised at zero lag) at the
                   level 0.2, radii scanned outwards along 180 directions with bilinear samples
  <map>_acf_circ   the same of the circular autocorrelation (no padding), which the cell uses

Radon lines (skimage.transform.radon of the map, circle=False, at theta = -a: the projection
across a direction whose wave vector is at a degrees from +x towards +y):
  <map>_dips       the centres of the runs of negative projection values, relative to the
                   rotation centre, for radon30 (256 x 256, a 30, L 32, A 1000) and radon0
                   (the same at a 0)
Directional filter (mt_fft_angular_filter's rule, transcribed):
  band<k>          the 64 x 48 map filt (gratings (30, 8, 1000), (100, 6, 800)) with its spectrum
                   kept where the direction of the frequency lies in the bins int(a - w/2 + 0.5)
                   .. int(a + w/2 + 0.5) or those shifted by 180 (1-degree bins, wrapping at 360):
                   a polar mask of 360 x N/2 cells resampled onto the frequency grid by the
                   four-cell plane (or the triangle of three valid cells), then numpy's inverse
                   FFT, truncated toward zero; band1 a 30 w 6, band2 a 179.6 w 2

Run from the repository root: /usr/bin/python3 tools/spectrum_map_reference.py
"""
import os

import numpy as np

NO_DATA = 2147483640
out_lines = []


def emit(name, values, fmt="{:.10g}"):
    values = list(np.ravel(values))
    out_lines.append(f"{name} {len(values)} " + " ".join(fmt.format(v) for v in values))


class Lcg:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s / 4294967296.0


def hatch(w, h, gratings, holes):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    z = np.zeros((h, w))
    for a, length, amp in gratings:
        r = np.radians(a)
        z += amp * np.cos(2 * np.pi * (x * np.cos(r) + y * np.sin(r)) / length)
    z = np.floor(z + 0.5).astype(np.int64)
    for cx, cy, radius in holes:
        z[(x - cx) ** 2 + (y - cy) ** 2 <= radius * radius] = NO_DATA
    return z


def bumps(w, h, n, sx, sy, seed):
    g = Lcg(seed)
    z = np.zeros((h, w))
    for _ in range(n):
        cx, cy = g.next() * w, g.next() * h
        height = 1000.0 if g.next() < 0.5 else -1000.0
        x0, x1 = max(int(cx) - 30, 0), min(int(cx) + 31, w)
        y0, y1 = max(int(cy) - 30, 0), min(int(cy) + 31, h)
        yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float64)
        z[y0:y1, x0:x1] += height * np.exp(-((xx - cx) / sx) ** 2 - ((yy - cy) / sy) ** 2)
    return np.floor(z + 0.5).astype(np.int64)


def fft_size(w, h):
    n = 1
    while n < max(w, h):
        n *= 2
    return n


def power_map(z):
    h, w = z.shape
    n = fft_size(w, h)
    a = np.zeros((n, n))
    a[:h, :w] = np.where(z == NO_DATA, 0, z)
    p = np.abs(np.fft.fft2(a)) ** 2
    e = 100000.0 / p.max()
    return np.fft.fftshift(np.trunc(e * p)), n


def plane_samples(m, fx, fy):
    """The least-squares plane through the four pixels around each position (all valid here),
    rounded half away from zero; NaN outside the map."""
    n = m.shape[0]
    out = np.full(fx.shape, np.nan)
    inside = (fx >= 0) & (fy >= 0) & (np.ceil(fx) < n) & (np.ceil(fy) < n)
    x, y = fx[inside], fy[inside]
    x0, y0 = np.floor(x).astype(int), np.floor(y).astype(int)
    cx, cy = np.ceil(x).astype(int), np.ceil(y).astype(int)
    a, b, c, d = m[y0, x0], m[y0, cx], m[cy, x0], m[cy, cx]
    tx, ty = x - x0, y - y0
    v = (3 * a + b + c - d) / 4 + tx * (b - a + d - c) / 2 + ty * (c - a + d - b) / 2
    out[inside] = np.sign(v) * np.floor(np.abs(v) + 0.5)
    return out


def curve1(p, n):
    radii = int(np.sqrt((n * n + n * n) / 4))
    theta = np.cumsum(np.full(360, 2 * np.pi / 360)) - 2 * np.pi / 360  # as accumulated
    r = np.arange(radii, dtype=np.float64)[:, None]
    fx = n // 2 + r * np.cos(theta)[None, :]
    fy = n // 2 + r * np.sin(theta)[None, :]
    polar = plane_samples(p, fx, fy)
    out = np.zeros(181)
    for i in range(181):
        col = polar[0:n // 2, i]
        k = np.arange(n // 2)
        ok = ~np.isnan(col)
        out[i] = np.sum(col[ok] * k[ok]) / np.count_nonzero(ok) if ok.any() else 0
    return out.astype(np.float32)


def find_peaks(y, most, fraction):
    """Highest remaining point (the middle of its plateau within 0.999999), falling flanks
    masked, while above fraction x the first peak."""
    n = len(y)
    w = y.astype(np.float32).copy()
    d = np.zeros(n, np.float32)
    d[1:n - 1] = y[1:n - 1] - y[0:n - 2]
    heights, positions = [], []
    threshold = 0.0
    while len(heights) < most:
        cand = [i for i in range(n) if w[i] > 0]
        if not cand:
            break
        e = max(cand, key=lambda i: (w[i], -i))
        if w[e] <= threshold:
            break
        g = w[e]
        hh = e + 1
        while hh < n and not (w[hh] < np.float32(0.999999) * g):
            hh += 1
        c = (e + hh - 1) // 2
        heights.append(g)
        positions.append(c)
        threshold = fraction * heights[0]
        j = c - 1
        while j >= 0 and d[j] >= 0 and w[j] > 0:
            w[j] = -0.5
            j -= 1
        j = c + 1
        while j < n and d[j] <= 0 and w[j] > 0:
            w[j] = -0.5
            j += 1
        w[c] = -0.5
    return heights, positions


def peak_widths(y, heights, positions, fraction):
    n = len(y)
    w = y.astype(np.float32).copy()
    d = np.zeros(n, np.float32)
    d[1:n - 1] = y[1:n - 1] - y[0:n - 2]
    widths = []
    for hgt, j in zip(heights, positions):
        lim = fraction * hgt
        k = j - 1
        while k >= 0 and d[k] >= 0 and w[k] > lim:
            w[k] = -0.5
            k -= 1
        left = max(k, 0)
        k = j + 1
        while k < n and d[k] <= 0 and w[k] > lim:
            w[k] = -0.5
            k += 1
        right = min(k, n - 1)
        w[j] = -0.5
        widths.append(right - left)
    return widths


def fold(r):
    return r if r < 90 else r - 180


def lay_slots(c1, most=8):
    """The directions found in curve 1, the strongest first; then the first direction exactly at
    +-90 (the others there dropped) moves to the 90 degree slot when it is one of the first four,
    then the same for 0; the rest close up."""
    _, raws = find_peaks(c1, most, 0.001)
    raws = list(raws)
    extra = {}
    for k, measure in ((90, abs), (0, lambda a: 90 - abs(a))):
        first = None
        for i, r in enumerate(raws):
            if r is None or measure(fold(r)) < 90:
                continue
            if first is None:
                first = i
            else:
                raws[i] = None
        if first is not None:
            if first < 4:
                extra[k] = fold(raws[first])
            raws[first] = None
    main = [fold(r) for r in raws if r is not None]
    return main, extra


def grating_bins(z, gratings):
    h, w = z.shape
    n = fft_size(w, h)
    a = np.zeros((n, n))
    a[:h, :w] = np.where(z == NO_DATA, 0, z)
    p = np.fft.fftshift(np.abs(np.fft.fft2(a)) ** 2)
    ky, kx = np.mgrid[0:n, 0:n] - n // 2
    ang = np.degrees(np.arctan2(ky, kx)) % 180
    rad = np.hypot(kx, ky)
    bins = []
    for a_deg, _, _ in gratings:
        near = (np.abs(((ang - a_deg) + 90) % 180 - 90) <= 2) & (rad > 2) & (rad < n // 2)
        k = np.argmax(np.where(near, p, -1))
        bins.append(rad.ravel()[k])
    return bins


def plane_removed(z):
    h, w = z.shape
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    a = np.stack([np.ones(h * w), y.ravel(), x.ravel()], axis=1)
    c, *_ = np.linalg.lstsq(a, z.ravel().astype(np.float64), rcond=None)
    return z - (a @ c).reshape(h, w)


def bilinear(m, x, y):
    x0, y0 = int(np.floor(x)), int(np.floor(y))
    if x0 < 0 or y0 < 0 or x0 + 1 >= m.shape[1] or y0 + 1 >= m.shape[0]:
        return -np.inf
    fx, fy = x - x0, y - y0
    return ((1 - fx) * (1 - fy) * m[y0, x0] + fx * (1 - fy) * m[y0, x0 + 1] + (1 - fx) * fy * m[y0 + 1, x0]
            + fx * fy * m[y0 + 1, x0 + 1])


def acf_lobe(acf, level):
    """Sal and Str: per direction the last whole radius above the level, scanning outwards."""
    c = acf.shape[0] // 2
    radii = []
    for deg in range(180):
        t = np.radians(deg)
        r = 0
        while bilinear(acf, c + (r + 1) * np.cos(t), c + (r + 1) * np.sin(t)) > level:
            r += 1
        radii.append(r)
    radii = [r for r in radii if r > 0]
    return min(radii), min(radii) / max(radii)


def acf_maps(z):
    s = plane_removed(z)
    h, w = s.shape
    pad = np.zeros((2 * h, 2 * w))
    pad[:h, :w] = s
    lin = np.fft.ifft2(np.abs(np.fft.fft2(pad)) ** 2).real
    lin = np.fft.fftshift(lin / lin[0, 0])
    circ = np.fft.ifft2(np.abs(np.fft.fft2(s)) ** 2).real
    circ = np.fft.fftshift(circ / circ[0, 0])
    return lin, circ


def dips(p):
    """Centres of the runs of negative values, relative to the centre index."""
    centre = len(p) // 2
    out, i = [], 0
    while i < len(p):
        if p[i] < 0:
            j = i
            while j + 1 < len(p) and p[j + 1] < 0:
                j += 1
            out.append((i + j) / 2 - centre)
            i = j + 1
        else:
            i += 1
    return out


def radon_dips(z, a):
    from skimage.transform import radon
    p = radon(z.astype(np.float64), theta=[-a], circle=False)[:, 0]
    return dips(p)


def band_mask(n, a, w):
    k1, k2 = int(a - w / 2 + 0.5), int(a + w / 2 + 0.5)
    cols = np.zeros(361, bool)
    for base in (0, 180):
        for c in range(k1 + base, k2 + base + 1):
            cols[c % 360] = True
    cols[360] = cols[0]
    ky, kx = np.mgrid[0:n, 0:n] - n // 2
    radius = np.sqrt(kx * kx + ky * ky)
    d = np.arctan2(ky, kx)
    d = np.where(d < 0, d + 2 * np.pi, d)
    x, y = 360 * d / (2 * np.pi), radius
    keep = np.zeros((n, n), bool)
    for r in range(n):
        for c in range(n):
            xx, yy = x[r, c], y[r, c]
            cx, cy = np.ceil(xx), np.ceil(yy)
            if cx >= 361 or cy >= n // 2:
                continue
            x0, y0, cxi, cyi = int(np.floor(xx)), int(np.floor(yy)), int(cx), int(cy)
            fx, fy = xx - x0, yy - y0
            va, vb, vc, vd = cols[x0], cols[cxi], cols[x0], cols[cxi]  # rows all marked
            count = int(va) + int(vb) + int(vc) + int(vd)
            if count == 4:
                keep[r, c] = True
            elif count == 3:
                if not vb:
                    keep[r, c] = fy >= fx
                elif not vc:
                    keep[r, c] = fy <= fx
                elif not vd:
                    keep[r, c] = fx + fy <= 1
                else:
                    keep[r, c] = fx + fy >= 1
    return np.fft.ifftshift(keep)


def band_filter(z, a, w):
    h, wd = z.shape
    n = fft_size(wd, h)
    pad = np.zeros((n, n))
    pad[:h, :wd] = z
    out = np.fft.ifft2(np.fft.fft2(pad) * band_mask(n, a, w)).real
    return np.trunc(out[:h, :wd]).astype(np.int64)


HATCH = {
    "hatch512": (512, 512, [(30.0, 16.0, 2000.0), (120.0, 25.6, 1200.0)], []),
    "hatch300": (300, 200, [(75.0, 12.0, 1500.0), (160.0, 20.0, 1050.0)], [(80, 60, 15), (220, 140, 20)]),
}
LAYS = {
    "lay0": (256, 256, [(0.0, 16.0, 1000.0)]),
    "lay0_256x200": (256, 200, [(0.0, 16.0, 1000.0)]),
    "lay30": (256, 256, [(30.0, 16.0, 1000.0)]),
    "lay90": (256, 256, [(90.0, 16.0, 1000.0)]),
    "crossed": (256, 256, [(30.0, 16.0, 1000.0), (120.0, 25.6, 800.0)]),
    "crossed0_90": (256, 256, [(0.0, 16.0, 1000.0), (90.0, 20.0, 800.0)]),
}
BUMPS = {"bumpsA": (256, 256, 700, 4.0, 10.0, 20261230), "bumpsB": (256, 256, 700, 9.0, 3.0, 7)}


def main():
    maps_out = []
    for name, (w, h, gratings, holes) in HATCH.items():
        z = hatch(w, h, gratings, holes)
        p, n = power_map(z)
        c1 = curve1(p, n)
        heights, positions = find_peaks(c1, 8, 0.001)
        widths = peak_widths(c1, heights, positions, 0.3)
        emit(f"{name}_curve1", c1)
        emit(f"{name}_angles", positions, "{:d}")
        emit(f"{name}_ranges", widths, "{:d}")
        emit(f"{name}_bins", grating_bins(z, gratings))
        maps_out.append((name, z))
    for name, (w, h, gratings) in LAYS.items():
        p, n = power_map(hatch(w, h, gratings, []))
        main, extra = lay_slots(curve1(p, n))
        emit(f"{name}_main", main, "{:d}")
        emit(f"{name}_zero", [extra[0]] if 0 in extra else [], "{:d}")
        emit(f"{name}_ninety", [extra[90]] if 90 in extra else [], "{:d}")
    for name, (w, h, count, sx, sy, seed) in BUMPS.items():
        z = bumps(w, h, count, sx, sy, seed)
        lin, circ = acf_maps(z)
        emit(f"{name}_acf", acf_lobe(lin, 0.2))
        emit(f"{name}_acf_circ", acf_lobe(circ, 0.2))
        maps_out.append((name, z))
    for name, a in (("radon30", 30.0), ("radon0", 0.0)):
        emit(f"{name}_dips", radon_dips(hatch(256, 256, [(a, 32.0, 1000.0)], []), a))
    filt = hatch(64, 48, [(30.0, 8.0, 1000.0), (100.0, 6.0, 800.0)], [])
    emit("band1", band_filter(filt, 30.0, 6.0), "{:d}")
    emit("band2", band_filter(filt, 179.6, 2.0), "{:d}")
    path = os.path.join("tests", "data", "cells", "spectrum_map_reference.txt")
    with open(path, "w") as f:
        f.write("\n".join(out_lines) + "\n")
    with open("/tmp/spectrum_maps.txt", "w") as f:
        for name, z in maps_out:
            h, w = z.shape
            vals = " ".join("X" if v == NO_DATA else str(v) for v in z.ravel())
            f.write(f"{name} {w} {h} {vals}\n")


if __name__ == "__main__":
    main()
