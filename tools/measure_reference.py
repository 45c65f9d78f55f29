#!/usr/bin/python3
"""Outside references for the measurement sequence's tests, in numpy.

surface FILE [BORDER]: a connected phase map (int32, 0x7FFFFFF8 and above invalid) of width x
  height and the true surface phase (float64 radians) of the same points; prints the largest
  difference (radians) left after a least-squares piston and tilt, and the number of valid points;
  with BORDER, the largest difference leaves out the points that many pixels from an edge.
average FILE: N maps of the N iterations, min_n, the program's average and standard-deviation
  maps; prints the largest differences of the average and of the deviation from numpy's, and the
  number of points whose validity differs.
header FILE: a saved data file; prints its header fields named by the header table, one
  "name=value" line each, read with struct at their offsets and byte orders.
frame FILE: one intensity frame (uint16, 0xFFFF saturated) and the surface phase (float64) of its
  points; fits I = c0 + c1 cos(phase) + c2 sin(phase) by least squares over the unsaturated points
  and prints the largest residual (counts), the fringe amplitude hypot(c1, c2) and the number of
  unsaturated points.
modulation FILE: n frames (uint16) and the program's modulation map (int32); prints the number of
  points where 131070 sqrt((I0-I2)^2 + (I1-I3)^2) / sum, rounded half away from zero (frames 0, 2,
  4, 6 beyond nine frames; no data where a frame is 0xFFFF or the sum is 0), differs from it.
profile FILE: the averaged frame (x, y, width, height, uint16) and the program's profile (x, y,
  width, height, float64); FILE.dat is the raw data file it saved. Prints the largest difference
  from numpy's profile (each valid value over the largest valid value, 0 elsewhere, over the
  frame's window widened to multiples of 4), and the number of points where the saved map is not
  the frame's raw values (0 in the widening).
avgcount FILE: width, height and number of intensity frames (int32), then their uint16 values;
  prints the averaging count of an illumination profile, 40000 over the reference (the value at
  position trunc(0.01 n) - 1 of the values other than 0xFFFF in descending order), integer division.
pupil FILE: width, height, a flag, then float64 centre x and y (window pixels; negative: the
  window's centre), sine s, calibrated diameter and sphere radius, then the map (int32) and the
  program's remapped map (int32). numpy remaps the map so that the image radius follows the arc:
  the pupil diameter D is twice the farthest valid point, s' = s D / calibrated diameter, and each
  point at radius r takes the value at radius sin(2 r asin(s') / D) D / (2 s') on its ray, from the
  least-squares plane of the four pixels around that position, or of three of them when the
  fourth is missing and the position lies in their triangle, rounded half away from zero. With the
  flag, a least-squares plane is taken from both maps and the program's may be of either sign.
  Prints the largest difference (counts), the number of points whose validity differs, s' and the
  length per pixel 2 radius asin(s') / D.
wrapped FILE TRUTH COUNTS: a saved data file of wrapped phase (COUNTS a fringe) and the true
  surface phase (width, height, float64 radians of the camera's points); prints the largest
  circular difference (radians) left after the mean circular offset, and the number of valid
  points.
modcorr FILE: a phase map and a modulation map, each as x, y, width, height and int32 values;
  fits phase = a x modulation + b by least squares over the points valid in both and prints
  |a| times the modulation's spread there, |b| and the number of those points.
regions FILE: a connected map (x, y, width, height, int32), its region map (int16 of the same
  window, -32768 for no region) and the region list (count, then npoints, id, xmin, ymin, xmax,
  ymax per region, camera pixels); labels the valid points 4-connected with scipy and prints the
  number of labels, the number of points whose region does not match them one to one, and the
  number of list rows whose count or bounding box differs from their label's.
sphere FILE: width and height (int32); float64 the field's centre x and y and squared radius (the
  correction's whole pixels), the fringe angle phi (radians), the fringe scale s, the count factor
  g and the term count n; the 37 stored Zernike coefficients (float64, upward rows); the map
  without and with the correction (int32). numpy evaluates the stored terms (Fringe numbering,
  the angle from the +x axis toward the rows' upward direction) with the astigmatism terms
  (4, 5, 11, 12, 20, 21, 31, 32) times s^2 and the coma terms (6, 7, 13, 14, 22, 23, 33, 34)
  times s, all times g, truncated, over the circle, and turns it by pi/4 (single precision) - phi
  about the field's centre (the point (X, Y) takes the surface at cx + cos a (X - cx) -
  sin a (Y - cy), cy + sin a (X - cx) + cos a (Y - cy)). Prints the largest difference of what the
  correction removed from numpy's surface (over the points valid in both maps whose source lies
  two pixels inside the circle), the largest |surface| there, the number of those points, and the
  number of corrected points more than 1.5 pixels outside the circle.
steperror BUCKETS EPSILON: the phase error of the published bucket combinations (5 frames:
  2 (I1 - I3) over 2 I2 - I0 - I4; 7 frames: 7 (I2 - I4) + I6 - I0 over 8 I3 - 4 I1 - 4 I5) on
  noiseless frames I_k = cos(phi + (k - c) a) stepped a = pi/2 (1 + EPSILON) about the centre frame
  c; prints its peak-to-peak over phi (radians), what a step miscalibrated by EPSILON may leave
  in a map after its piston.
File layout (surface, average, frame, modulation, profile, pupil): int32 header words, then the arrays, all little-endian.
"""
import struct
import sys
import numpy as np

NO_DATA = 0x7FFFFFF8


def half_away(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


def remove_fit(m, valid, plane):
    h, w = m.shape
    y, x = np.mgrid[0:h, 0:w]
    cols = [np.ones(valid.sum())]
    if plane:
        cols += [x[valid].astype(float), y[valid].astype(float)]
    a = np.stack(cols, axis=1)
    coef, *_ = np.linalg.lstsq(a, m[valid].astype(float), rcond=None)
    surf = coef[0] + (coef[1] * x + coef[2] * y if plane else 0)
    out = m.astype(np.int64) - half_away(surf).astype(np.int64)
    return np.where(valid, out, 0)


def surface(path, border='0'):
    border = int(border)
    raw = open(path, 'rb').read()
    w, h, counts = np.frombuffer(raw[:12], '<i4')
    m = np.frombuffer(raw[12:12 + 4 * w * h], '<i4').reshape(h, w)
    truth = np.frombuffer(raw[12 + 4 * w * h:], '<f8').reshape(h, w)
    valid = m < NO_DATA
    d = m[valid] * 2 * np.pi / counts - truth[valid]
    ys, xs = np.nonzero(valid)
    a = np.stack([np.ones(d.size), xs, ys], axis=1)
    coef, *_ = np.linalg.lstsq(a, d, rcond=None)
    r = np.abs(d - a @ coef)
    inner = (xs >= border) & (xs < w - border) & (ys >= border) & (ys < h - border)
    print(r[inner].max(), valid.sum())


def average(path):
    raw = open(path, 'rb').read()
    n, min_n, w, h = np.frombuffer(raw[:16], '<i4')
    arr = np.frombuffer(raw[16:], '<i4').reshape(n + 2, h, w)
    maps, got_avg, got_std = arr[:n], arr[n], arr[n + 1]
    total = np.zeros((h, w), np.int64)
    count = np.zeros((h, w), np.int64)
    plane_sum = np.zeros((h, w), np.float64)
    squares = np.zeros((h, w), np.float64)
    all_valid = np.ones((h, w), bool)
    for m in maps:
        valid = m < NO_DATA
        work = remove_fit(m, valid, False) if min_n < n else np.where(valid, m, 0)
        total += work
        count += valid
        p = remove_fit(m, valid, True)
        plane_sum += p
        squares += p.astype(np.float64) ** 2
        all_valid &= valid
    ok = count >= min_n
    avg = half_away(total / np.maximum(count, 1))
    mean = plane_sum / n
    std = half_away(np.sqrt(np.maximum(squares / n - mean * mean, 0)))
    got_ok = got_avg < NO_DATA
    std_ok = got_std < NO_DATA
    bad = int((ok != got_ok).sum() + (all_valid != std_ok).sum())
    both = ok & got_ok
    davg = np.abs(avg[both] - got_avg[both]).max() if both.any() else 0
    sboth = all_valid & std_ok
    dstd = np.abs(std[sboth] - got_std[sboth]).max() if sboth.any() else 0
    spread = std[sboth].max() if sboth.any() else 0
    print(davg, dstd, bad, spread)


def frame(path):
    raw = open(path, 'rb').read()
    w, h = np.frombuffer(raw[:8], '<i4')
    img = np.frombuffer(raw[8:8 + 2 * w * h], '<u2').reshape(h, w).astype(float)
    phase = np.frombuffer(raw[8 + 2 * w * h:], '<f8').reshape(h, w)
    ok = img < 0xFFFF
    a = np.stack([np.ones(ok.sum()), np.cos(phase[ok]), np.sin(phase[ok])], axis=1)
    coef, *_ = np.linalg.lstsq(a, img[ok], rcond=None)
    print(np.abs(img[ok] - a @ coef).max(), np.hypot(coef[1], coef[2]), ok.sum())


def modulation(path):
    raw = open(path, 'rb').read()
    n, w, h = np.frombuffer(raw[:12], '<i4')
    frames = np.frombuffer(raw[12:12 + 2 * n * w * h], '<u2').reshape(n, h, w).astype(np.int64)
    got = np.frombuffer(raw[12 + 2 * n * w * h:], '<i4').reshape(h, w)
    i = frames[[0, 2, 4, 6]] if n > 9 else frames[:4]
    total = i.sum(0)
    bad = (i == 0xFFFF).any(0) | (total == 0)
    m = np.trunc(131070 * np.sqrt((i[0] - i[2]) ** 2 + (i[1] - i[3]) ** 2) / np.where(bad, 1, total))
    want = np.where(bad, NO_DATA, m).astype(np.int64)
    print(int((want != got).sum()))


def profile(path):
    raw = open(path, 'rb').read()
    fx, fy, fw, fh = np.frombuffer(raw[:16], '<i4')
    img = np.frombuffer(raw[16:16 + 2 * fw * fh], '<u2').reshape(fh, fw)
    off = 16 + 2 * fw * fh
    px, py, pw, ph = np.frombuffer(raw[off:off + 16], '<i4')
    got = np.frombuffer(raw[off + 16:], '<f8').reshape(ph, pw)
    x0, y0 = fx // 4 * 4, fy // 4 * 4
    want_w, want_h = -(-(fx + fw) // 4) * 4 - x0, -(-(fy + fh) // 4) * 4 - y0
    if (px, py, pw, ph) != (x0, y0, want_w, want_h):
        print('window', px, py, pw, ph)
        return
    ok = img != 0xFFFF
    want = np.zeros((ph, pw))
    want[fy - y0:fy - y0 + fh, fx - x0:fx - x0 + fw] = np.where(ok, img / img[ok].max(), 0)
    data = open(path + '.dat', 'rb').read()
    header_size = struct.unpack_from('>i', data, 6)[0]
    ac_bytes = struct.unpack_from('>i', data, 60)[0]
    sx, sy, sw, sh = struct.unpack_from('>hhhh', data, 64)
    saved = np.frombuffer(data, '>i4', sw * sh, header_size + ac_bytes).reshape(sh, sw)
    raw_want = np.zeros((ph, pw), np.int64)
    raw_want[fy - y0:fy - y0 + fh, fx - x0:fx - x0 + fw] = img
    bad = -1 if (sx, sy, sw, sh) != (x0, y0, pw, ph) else int((saved != raw_want).sum())
    print(np.abs(got - want).max(), bad)


# (name, offset, struct format with its byte order) of the data-file header table.
HEADER = [
    ('magic_number', 0, '>I'), ('header_format', 4, '>h'), ('header_size', 6, '>i'),
    ('cn_org_x', 64, '>h'), ('cn_org_y', 66, '>h'), ('cn_width', 68, '>h'), ('cn_height', 70, '>h'),
    ('cn_n_bytes', 72, '>i'), ('time_stamp', 76, '>i'), ('comment', 80, '82s'), ('source', 162, '>h'),
    ('intf_scale_factor', 164, '>f'), ('wavelength_in', 168, '>f'), ('num_aperture', 172, '>f'),
    ('obliquity_factor', 176, '>f'), ('magnification', 180, '>f'), ('lateral_res', 184, '>f'),
    ('acq_type', 188, '>h'), ('intens_avg_cnt', 190, '>h'), ('ramp_cal', 192, '>h'), ('sfac_limit', 194, '>h'),
    ('ramp_gain', 196, '>h'), ('part_thickness', 198, '>f'), ('sw_llc', 202, '>h'), ('target_range', 204, '>f'),
    ('min_mod', 210, '>i'), ('min_mod_count', 214, '>i'), ('phase_res', 218, '>h'), ('min_area', 220, '>i'),
    ('sign', 232, '>h'), ('camera_width', 234, '>h'), ('camera_height', 236, '>h'), ('sys_type', 238, '>h'),
    ('sys_board', 240, '>h'), ('sys_serial', 242, '>h'), ('inst_id', 244, '>h'), ('obj_name', 246, '12s'), ('part_name', 258, '40s'),
    ('phase_avg_cnt', 300, '>h'), ('part_ser_num', 320, '40s'), ('rem_tilt_bias', 364, '>h'),
    ('max_area', 368, '>i'), ('wrapped', 374, '>h'), ('wavelength_in_2', 380, '>f'), ('wavelength_fold', 384, '>h'),
    ('wavelength_in_1', 386, '>f'), ('wavelength_in_3', 390, '>f'), ('wavelength_in_4', 394, '>f'),
    ('wavelen_select', 398, '8s'), ('fda_res', 406, '>h'), ('scan_descr', 408, '20s'),
    ('pixel_width', 486, '>f'), ('light_level_pct', 498, '>f'), ('coherence_mode', 530, '<h'),
    ('surface_type', 670, '<h'), ('z_position', 674, '<f'),
    ('min_mod_pct', 710, '<f'), ('mod_full_scale', 714, '<i'), ('ring_spot_mode', 718, '<h'),
    ('sys_serial2', 798, '<i'), ('efi_sigma_center', 802, '<f'), ('efi_sigma_alias', 806, '<f'),
    ('efi_sigma_main_peak', 810, '<f'), ('scan_direction', 814, 'B'), ('fda_prefilter_mode', 816, '>h'), ('awm_valid', 1218, '<i'), ('awm_vacuum_wavelength', 1222, '<f'),
    ('awm_input_power', 1246, '<f'),
]


def avgcount(path):
    raw = open(path, 'rb').read()
    fw, fh, frames = np.frombuffer(raw[:12], '<i4')
    v = np.frombuffer(raw[12:12 + 2 * fw * fh * frames], '<u2')
    n = int(0.01 * v.size) - 1
    ref = np.sort(v[v != 0xFFFF])[::-1][n]
    print(40000 // int(ref))


def header(path):
    raw = open(path, 'rb').read()
    for name, offset, fmt in HEADER:
        if offset + struct.calcsize(fmt) > len(raw):
            continue
        (v,) = struct.unpack_from(fmt, raw, offset)
        if isinstance(v, bytes):
            end = v.find(b'\0')
            v = ('%d:' % end) + v[:end].decode('latin-1') if end >= 0 else 'unterminated'
        elif isinstance(v, float):
            v = '%.9g' % v
        print('%s=%s' % (name, v))
    print('file_size=%d' % len(raw))


def wrapped(path, truth_path, counts):
    raw = open(path, 'rb').read()
    size, = struct.unpack_from('>i', raw, 6)
    ac, = struct.unpack_from('>i', raw, 60)
    x0, y0, w, h = struct.unpack_from('>hhhh', raw, 64)
    m = np.frombuffer(raw, '>i4', w * h, size + ac).reshape(h, w)
    t = open(truth_path, 'rb').read()
    tw, th = np.frombuffer(t[:8], '<i4')
    truth = np.frombuffer(t[8:], '<f8').reshape(th, tw)[y0:y0 + h, x0:x0 + w]
    valid = m < NO_DATA
    z = np.exp(1j * (m[valid] * 2 * np.pi / float(counts) - truth[valid]))
    offset = np.angle(z.mean())
    print(np.abs(np.angle(z * np.exp(-1j * offset))).max(), valid.sum())


def pupil_value(m, x, y):
    h, w = m.shape
    if x < 0 or y < 0 or np.ceil(x) >= w or np.ceil(y) >= h:
        return None
    x0, y0, x1, y1 = int(x), int(y), int(np.ceil(x)), int(np.ceil(y))
    corners = [(x0, y0), (x1, y0), (x0, y1), (x1, y1)]
    good = [(cx, cy) for cx, cy in corners if m[cy, cx] < NO_DATA]
    fx, fy = x - x0, y - y0
    local = [(cx - x0, cy - y0) for cx, cy in good]
    if len(good) < 3:
        return None
    if len(good) == 3:
        # inside the triangle of the three (boundary included), by barycentric coordinates
        (ax, ay), (bx, by), (qx, qy) = local
        t = np.array([[bx - ax, qx - ax], [by - ay, qy - ay]], float)
        if abs(np.linalg.det(t)) < 1e-12:
            return None
        u, v = np.linalg.solve(t, [fx - ax, fy - ay])
        if u < -1e-9 or v < -1e-9 or u + v > 1 + 1e-9:
            return None
    a = np.array([[1.0, lx, ly] for lx, ly in local])
    z = np.array([float(m[cy, cx]) for cx, cy in good])
    coef, *_ = np.linalg.lstsq(a, z, rcond=None)
    return float(half_away(coef[0] + coef[1] * fx + coef[2] * fy))


def pupil(path):
    raw = open(path, 'rb').read()
    w, h, flag = np.frombuffer(raw[:12], '<i4')
    cx, cy, s, cal, radius = np.frombuffer(raw[12:52], '<f8')
    m = np.frombuffer(raw[52:52 + 4 * w * h], '<i4').reshape(h, w)
    got = np.frombuffer(raw[52 + 4 * w * h:], '<i4').reshape(h, w)
    if cx < 0 or cy < 0:
        cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    ys, xs = np.nonzero(m < NO_DATA)
    d = 2 * np.sqrt(((xs - cx) ** 2 + (ys - cy) ** 2).max())
    s2 = s * d / cal
    g = np.arcsin(s2)
    want = np.full((h, w), float(NO_DATA))
    ii, jj = np.mgrid[0:h, 0:w]
    r = np.hypot(jj - cx, ii - cy)
    th = np.arctan2(ii - cy, jj - cx)
    rho = np.sin(2 * r * g / d) * (d / 2) / s2
    px, py = cx + rho * np.cos(th), cy + rho * np.sin(th)
    inside = (px >= 0) & (py >= 0) & (np.ceil(px) < w) & (np.ceil(py) < h)
    x0 = np.where(inside, np.floor(px), 0).astype(int)
    y0 = np.where(inside, np.floor(py), 0).astype(int)
    x1, y1 = np.minimum(x0 + 1, w - 1), np.minimum(y0 + 1, h - 1)
    z = np.stack([m[y0, x0], m[y0, x1], m[y1, x0], m[y1, x1]], axis=-1)
    four = inside & (z < NO_DATA).all(axis=-1)
    # the least-squares plane through the unit square's corners, by numpy's pseudo-inverse
    pinv = np.linalg.pinv(np.array([[1.0, 0, 0], [1, 1, 0], [1, 0, 1], [1, 1, 1]]))
    coef = np.einsum('kc,ijc->ijk', pinv, z.astype(float))
    fx, fy = px - x0, py - y0
    want[four] = half_away(coef[..., 0] + coef[..., 1] * fx + coef[..., 2] * fy)[four]
    for i, j in zip(*np.nonzero(inside & ~four)):
        v = pupil_value(m, px[i, j], py[i, j])
        if v is not None:
            want[i, j] = v
    vw, vg = want < NO_DATA, got < NO_DATA
    both = vw & vg
    if flag:
        a = remove_fit(want, both, True)
        b = remove_fit(got, both, True)
        diff = min(np.abs(a - b)[both].max(), np.abs(a + b)[both].max())
    else:
        diff = np.abs(want - got)[both].max()
    print(diff, int((vw != vg).sum()), repr(s2), repr(2 * radius * g / d))


def load_window(raw, at):
    x, y, w, h = np.frombuffer(raw[at:at + 16], '<i4')
    m = np.frombuffer(raw[at + 16:at + 16 + 4 * w * h], '<i4').reshape(h, w)
    return (x, y, w, h), m, at + 16 + 4 * w * h


def modcorr(path):
    raw = open(path, 'rb').read()
    (px, py, pw, ph), p, at = load_window(raw, 0)
    (mx, my, mw, mh), m, _ = load_window(raw, at)
    x0, y0 = max(px, mx), max(py, my)
    x1, y1 = min(px + pw, mx + mw), min(py + ph, my + mh)
    P = p[y0 - py:y1 - py, x0 - px:x1 - px]
    M = m[y0 - my:y1 - my, x0 - mx:x1 - mx]
    ok = (P < NO_DATA) & (M < NO_DATA)
    a, b = np.polyfit(M[ok].astype(float), P[ok].astype(float), 1)
    spread = float(M[ok].max()) - float(M[ok].min())
    print(abs(a) * spread, abs(b), int(ok.sum()))


def regions(path):
    from scipy import ndimage
    raw = open(path, 'rb').read()
    (x0, y0, w, h), m, at = load_window(raw, 0)
    ids = np.frombuffer(raw[at:at + 2 * w * h], '<i2').reshape(h, w)
    at += 2 * w * h
    n = int(np.frombuffer(raw[at:at + 4], '<i4')[0])
    rows = np.frombuffer(raw[at + 4:at + 4 + 24 * n], '<i4').reshape(n, 6)
    valid = m < NO_DATA
    labels, count = ndimage.label(valid)
    bad = int((ids[~valid] != -32768).sum())
    pairs = set(zip(labels[valid].tolist(), ids[valid].tolist()))
    by_id = {}
    for lab, rid in pairs:
        by_id.setdefault(rid, set()).add(lab)
    by_label = {}
    for lab, rid in pairs:
        by_label.setdefault(lab, set()).add(rid)
    for lab, rid in pairs:
        if len(by_id[rid]) > 1 or len(by_label[lab]) > 1:
            bad += int(((labels == lab) & (ids == rid)).sum())
    wrong = 0
    for npoints, rid, xmin, ymin, xmax, ymax in rows:
        labs = by_id.get(int(rid), set())
        if len(labs) != 1:
            wrong += 1
            continue
        ys, xs = np.nonzero(labels == next(iter(labs)))
        box = (xs.min() + x0, ys.min() + y0, xs.max() + x0, ys.max() + y0)
        wrong += int(npoints != len(xs) or tuple(int(v) for v in (xmin, ymin, xmax, ymax)) != box)
    print(count, bad, wrong + abs(n - count))


def sphere(path):
    sys.path.insert(0, __file__.rsplit('/', 1)[0])
    from zernike_reference import basis
    raw = open(path, 'rb').read()
    w, h = np.frombuffer(raw[:8], '<i4')
    cx, cy, r2, phi, s, g, n = np.frombuffer(raw[8:64], '<f8')
    coef = np.frombuffer(raw[64:64 + 37 * 8], '<f8').copy()
    at = 64 + 37 * 8
    plain = np.frombuffer(raw[at:at + 4 * w * h], '<i4').reshape(h, w)
    corrected = np.frombuffer(raw[at + 4 * w * h:at + 8 * w * h], '<i4').reshape(h, w)
    coef[int(n):] = 0
    coef[[4, 5, 11, 12, 20, 21, 31, 32]] *= s * s
    coef[[6, 7, 13, 14, 22, 23, 33, 34]] *= s
    coef *= g
    radius = np.sqrt(r2)
    a = 0.785398006439209 - phi
    y, x = np.mgrid[0:h, 0:w].astype(float)
    xs = cx + np.cos(a) * (x - cx) - np.sin(a) * (y - cy)
    ys = cy + np.sin(a) * (x - cx) + np.cos(a) * (y - cy)
    rho = np.hypot(xs - cx, ys - cy) / radius
    theta = np.arctan2(-(ys - cy), xs - cx)
    surf = np.trunc(basis(np.minimum(rho, 1), theta) @ coef)
    both = (plain < NO_DATA) & (corrected < NO_DATA)
    inner = both & (rho <= 1 - 2 / radius)
    removed = plain.astype(np.int64) - corrected
    d = np.abs(removed[inner] - surf[inner])
    away = (corrected < NO_DATA) & (np.hypot(x - cx, y - cy) > radius + 1.5)
    print(d.max() if d.size else -1, np.abs(surf[inner]).max() if d.size else 0, inner.sum(), away.sum())


def steperror(buckets, epsilon):
    n, a = int(buckets), np.pi / 2 * (1 + float(epsilon))
    phi = np.linspace(0, 2 * np.pi, 7200, endpoint=False)
    c = (n - 1) // 2
    i = [np.cos(phi + (k - c) * a) for k in range(n)]
    if n == 5:
        num, den = 2 * (i[1] - i[3]), 2 * i[2] - i[0] - i[4]
    else:
        num, den = 7 * (i[2] - i[4]) + i[6] - i[0], 8 * i[3] - 4 * i[1] - 4 * i[5]
    e = np.angle(np.exp(1j * (np.arctan2(num, den) - phi)))
    print(e.max() - e.min())


if __name__ == '__main__':
    {'surface': surface, 'average': average, 'header': header, 'frame': frame,
     'modulation': modulation, 'profile': profile, 'avgcount': avgcount, 'pupil': pupil,
     'wrapped': wrapped, 'modcorr': modcorr, 'regions': regions, 'sphere': sphere,
     'steperror': steperror}[sys.argv[1]](*sys.argv[2:])
