#!/usr/bin/python3
"""Forward model of the absolute tests on the simulated interferometer, and the check of what the
program calculated from it.

    procedure_model.py two_sphere W H CX CY OUT [reverse]
        writes OUT/mode0.bin .. mode4.bin, the heights (float64 metres, H x W, rows from the top)
        the world shows in each set-up: the cat's eye (T + R180 T) / 2 and the confocal positions
        R_k(P) + T, k = 0, 90, 180, 270 degrees, R_k the whole-pixel turns about (CX, CY) (row
        CY counted from the top) in the program's sense (the point (X, Y) receives the part's
        height at CX + cos a (X - CX) - sin a (Y - CY), CY + sin a (X - CX) + cos a (Y - CY));
        'reverse' turns the other way. Also OUT/part.bin and OUT/ts.bin.
    procedure_model.py three_flat W H OUT
        writes OUT/mode0.bin .. mode3.bin for the cavities A + B, A + C, B + C and B turned by
        180 degrees against C (modeBR.bin) or B against C turned (modeCR.bin): the far flat is seen
        mirrored about the vertical axis; and OUT/A.bin, B.bin, C.bin.
    procedure_model.py homogeneity W H N OUT
        writes OUT/mode0.bin .. mode3.bin (cavity, transmission, surface 1, surface 2) of a plate of
        index N with an index blob, and OUT/W.bin, n (T - C) + (n - 1) (S1 - S2).
    procedure_model.py check_map DATAFILE X0 Y0 TRUTH
        the saved map (window origin X0, Y0) against the truth heights (float64, H x W of the
        frame), both with a least-squares plane removed over the map's valid points: prints the rms
        and largest difference (metres), the truth's rms and the number of points.
    procedure_model.py tilt DATAFILE X0 Y0 left|whole
        the wavefront tilt of the plane of the test region of the saved map (see tilt()).
    procedure_model.py check_profile DATAFILE X0 Y0 OUT SURFACE ROTATE vertical|horizontal
        the program's profile map against numpy's: the cavities of OUT combined for the surface
        (1 A, 2 B, 3 C) and turn (1 B, 2 C), the 21-pixel strip about the centre column (or row)
        freed of its plane; prints the rms and largest difference along the profile line, then the
        rms difference of the line from the chosen flat's own (each less its straight line; B and C
        along the row as they face A).
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_data_file  # noqa: E402

NO_DATA = 0x7FFFFFF8
COUNTS_PER_FRINGE = {0: 4096, 1: 32768, 2: 131072}


def zernike_mix(w, h, cx, cy, radius, coefs):
    """Low-order Zernike terms over the unit circle of the radius about (cx, cy), extended beyond."""
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    u, v = (x - cx) / radius, (cy - y) / radius
    r2 = u * u + v * v
    terms = [2 * r2 - 1, u * u - v * v, 2 * u * v, (3 * r2 - 2) * u, (3 * r2 - 2) * v, u * (u * u - 3 * v * v),
             v * (3 * u * u - v * v), 6 * r2 * r2 - 6 * r2 + 1]
    return sum(c * t for c, t in zip(coefs, terms))


def turned(f, cx, cy, degrees):
    """The point (X, Y) takes f at the source of the turn; outside the frame the nearest edge."""
    h, w = f.shape
    a = np.radians(degrees)
    c, s = round(np.cos(a)), round(np.sin(a))
    y, x = np.mgrid[0:h, 0:w]
    xs = cx + c * (x - cx) - s * (y - cy)
    ys = cy + s * (x - cx) + c * (y - cy)
    return f[np.clip(ys, 0, h - 1), np.clip(xs, 0, w - 1)]


def save(path, a):
    np.ascontiguousarray(a, dtype='<f8').tofile(path)


def two_sphere(w, h, cx, cy, out, reverse):
    radius = 0.45 * min(w, h)
    part = zernike_mix(w, h, cx, cy, radius, [0, 12e-9, -7e-9, 9e-9, 4e-9, 6e-9, -5e-9, 3e-9])
    ts = zernike_mix(w, h, cx, cy, radius, [0, -5e-9, 8e-9, -3e-9, 7e-9, 2e-9, 4e-9, -2e-9])
    sense = -1 if reverse else 1
    modes = [(ts + turned(ts, cx, cy, 180)) / 2] + [turned(part, cx, cy, sense * k) + ts for k in (0, 90, 180, -90)]
    for i, m in enumerate(modes):
        save(os.path.join(out, 'mode%d.bin' % i), m)
    save(os.path.join(out, 'part.bin'), part)
    save(os.path.join(out, 'ts.bin'), ts)


def flats(w, h):
    cx, cy, r = (w - 1) / 2, (h - 1) / 2, 0.45 * min(w, h)
    a = zernike_mix(w, h, cx, cy, r, [10e-9, 5e-9, -3e-9, 4e-9, -6e-9, 2e-9, 3e-9, -2e-9])
    b = zernike_mix(w, h, cx, cy, r, [-6e-9, 3e-9, 4e-9, -5e-9, 2e-9, 4e-9, -1e-9, 3e-9])
    c = zernike_mix(w, h, cx, cy, r, [4e-9, -4e-9, 2e-9, 3e-9, 5e-9, -3e-9, 2e-9, 1e-9])
    return a, b, c


def mirror(f):
    return f[:, ::-1]


def half_turn(f):
    return f[::-1, ::-1]


def three_flat(w, h, out):
    a, b, c = flats(w, h)
    cavities = [a + mirror(b), a + mirror(c), b + mirror(c)]
    for i, m in enumerate(cavities):
        save(os.path.join(out, 'mode%d.bin' % i), m)
    save(os.path.join(out, 'modeBR.bin'), half_turn(b) + mirror(c))
    save(os.path.join(out, 'modeCR.bin'), b + mirror(half_turn(c)))
    for name, f in (('A', a), ('B', b), ('C', c)):
        save(os.path.join(out, name + '.bin'), f)


def homogeneity(w, h, n, out):
    """A plate of index n with an index blob inside and figured surfaces: the empty cavity C, the
    cavity through the plate T, the reflections of its surfaces S1 and S2, and the truth
    W = n (T - C) + (n - 1) (S1 - S2)."""
    cx, cy, r = (w - 1) / 2, (h - 1) / 2, 0.45 * min(w, h)
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    c = zernike_mix(w, h, cx, cy, r, [3e-9, 2e-9, -1e-9, 1e-9, 0, 0, 0, 0])
    s1 = zernike_mix(w, h, cx, cy, r, [8e-9, -3e-9, 4e-9, 2e-9, -2e-9, 1e-9, 0, 0])
    s2 = zernike_mix(w, h, cx, cy, r, [-5e-9, 4e-9, 2e-9, -3e-9, 1e-9, 0, 2e-9, 0])
    blob = 6e-9 * np.exp(-((x - cx - 40) ** 2 + (y - cy + 25) ** 2) / (2 * 45.0 ** 2))
    t = c + blob + s1 - s2
    for i, m in enumerate((c, t, s1, s2)):
        save(os.path.join(out, 'mode%d.bin' % i), m)
    save(os.path.join(out, 'W.bin'), n * (t - c) + (n - 1) * (s1 - s2))


def read_map(path, x0, y0):
    phase, attrs = read_data_file.read(path)
    raw = open(path, 'rb').read()
    (scale,) = struct.unpack_from('>f', raw, 164)
    (wavelength,) = struct.unpack_from('>f', raw, 168)
    per_count = scale * wavelength / COUNTS_PER_FRINGE[attrs['phase_res']]
    valid = phase < NO_DATA
    heights = np.where(valid, phase.astype(np.float64) * per_count, np.nan)
    return heights, valid, x0, y0, attrs


def without_plane(values, xs, ys):
    a = np.stack([np.ones(values.size), xs, ys], axis=1)
    coef, *_ = np.linalg.lstsq(a, values, rcond=None)
    return values - a @ coef


def check_map(path, x0, y0, truth_path):
    got, valid, x0, y0, attrs = read_map(path, x0, y0)
    cw, ch = attrs['camera_width'], attrs['camera_height']
    truth = np.fromfile(truth_path, '<f8').reshape(ch, cw)
    hh, ww = got.shape
    t = truth[y0:y0 + hh, x0:x0 + ww]
    ys, xs = np.nonzero(valid)
    d = without_plane(got[valid], xs, ys) - without_plane(t[valid], xs, ys)
    tr = without_plane(t[valid], xs, ys)
    print(np.sqrt(np.mean(d * d)), np.abs(d).max(), np.sqrt(np.mean(tr * tr)), valid.sum())


def strip_free(v, vertical):
    """The plane of the 21-pixel strip about the centre column (row) removed inside it."""
    h, w = v.shape
    out = v.copy()
    if vertical:
        x0 = w // 2 - 11
        sl = (slice(0, h), slice(x0, x0 + 21))
    else:
        y0 = h // 2 - 11
        sl = (slice(y0, y0 + 21), slice(0, w))
    s = out[sl]
    ys, xs = np.nonzero(~np.isnan(s))
    s[ys, xs] = without_plane(s[ys, xs], xs, ys)
    out[sl] = s
    return out


def check_profile(path, x0, y0, out, surface, rotate, vertical):
    got, valid, x0, y0, attrs = read_map(path, x0, y0)
    cw, ch = attrs['camera_width'], attrs['camera_height']
    load = lambda n: np.fromfile(os.path.join(out, n), '<f8').reshape(ch, cw)
    hh, ww = got.shape
    win = (slice(y0, y0 + hh), slice(x0, x0 + ww))
    ab, ac, bc = (load('mode%d.bin' % i)[win] for i in range(3))
    w4 = load('modeCR.bin' if rotate == 2 else 'modeBR.bin')[win]
    if rotate == 2:
        w4 = half_turn(w4)
    s = {1: ab + ac, 2: ab - ac}.get(surface, ac - ab)
    other = bc if vertical else w4
    want = (s - other) / 2 if surface == 1 else (s + other) / 2
    want = strip_free(want, vertical)
    line = (slice(0, hh), ww // 2) if vertical else (hh // 2, slice(0, ww))
    g, wv = got[line], want[line]
    ok = ~np.isnan(g)
    d = g[ok] - wv[ok]
    # B and C face A in the first two cavities: along the row the calculation gives them as seen
    # from A, mirrored about the vertical axis (on the centre column the mirror changes nothing).
    flat = load('ABC'[surface - 1] + '.bin')
    if not vertical and surface != 1:
        flat = mirror(flat)
    flat = flat[win][line][ok]
    t = np.arange(flat.size, dtype=np.float64)
    fit = lambda f: f - np.polyval(np.polyfit(t, f, 1), t)
    e = fit(g[ok]) - fit(flat)
    print(np.sqrt(np.mean(d * d)), np.abs(d).max(), np.sqrt(np.mean(e * e)), ok.sum())


def tilt(path, x0, y0, region):
    """The wavefront tilt (its slope, radians) of the plane fitted to the test region of the saved
    map: the left test rectangle (columns W/8 to W/8 + W/3, rows H/4 to 3H/4 of the camera) or the
    whole map; the wavefront is counts x wavelength / R whatever the scale factor. Prints the slope
    along x, then along y in world orientation (y upwards: the file's rows run downwards)."""
    phase, attrs = read_data_file.read(path)
    raw = open(path, 'rb').read()
    (wavelength,) = struct.unpack_from('>f', raw, 168)
    (lateral,) = struct.unpack_from('>f', raw, 184)
    cw, ch = attrs['camera_width'], attrs['camera_height']
    opd = phase.astype(np.float64) * wavelength / COUNTS_PER_FRINGE[attrs['phase_res']]
    valid = phase < NO_DATA
    ys, xs = np.nonzero(valid)
    ax, ay = xs + x0, ys + y0
    if region == 'left':
        keep = (ax >= cw // 8) & (ax < cw // 8 + cw // 3) & (ay >= ch // 4) & (ay < ch // 4 + ch // 2)
        xs, ys = xs[keep], ys[keep]
    a = np.stack([np.ones(xs.size), xs, ys], axis=1)
    coef, *_ = np.linalg.lstsq(a, opd[ys, xs], rcond=None)
    print(coef[1] / lateral, -coef[2] / lateral)


def main():
    kind = sys.argv[1]
    a = sys.argv[2:]
    if kind == 'two_sphere':
        two_sphere(int(a[0]), int(a[1]), int(a[2]), int(a[3]), a[4], len(a) > 5 and a[5] == 'reverse')
    elif kind == 'three_flat':
        three_flat(int(a[0]), int(a[1]), a[2])
    elif kind == 'homogeneity':
        homogeneity(int(a[0]), int(a[1]), float(a[2]), a[3])
    elif kind == 'tilt':
        tilt(a[0], int(a[1]), int(a[2]), a[3])
    elif kind == 'check_map':
        check_map(a[0], int(a[1]), int(a[2]), a[3])
    else:
        check_profile(a[0], int(a[1]), int(a[2]), a[3], int(a[4]), int(a[5]), a[6] == 'vertical')


if __name__ == '__main__':
    main()
