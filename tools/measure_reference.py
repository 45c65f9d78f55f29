#!/usr/bin/python3
"""Outside references for the measurement sequence's tests, in numpy.

surface FILE: a connected phase map (int32, 0x7FFFFFF8 and above invalid) of width x height and
  the true surface phase (float64 radians) of the same points; prints the largest difference
  (radians) left after a least-squares piston and tilt, and the number of valid points.
average FILE: N maps of the N iterations, min_n, the program's average and standard-deviation
  maps; prints the largest differences of the average and of the deviation from numpy's, and the
  number of points whose validity differs.
header FILE: a saved data file; prints its header fields named by the header table, one
  "name=value" line each, read with struct at their offsets and byte orders.
File layout (surface, average): int32 header words, then the arrays, all little-endian.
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


def surface(path):
    raw = open(path, 'rb').read()
    w, h, counts = np.frombuffer(raw[:12], '<i4')
    m = np.frombuffer(raw[12:12 + 4 * w * h], '<i4').reshape(h, w)
    truth = np.frombuffer(raw[12 + 4 * w * h:], '<f8').reshape(h, w)
    valid = m < NO_DATA
    d = m[valid] * 2 * np.pi / counts - truth[valid]
    ys, xs = np.nonzero(valid)
    a = np.stack([np.ones(d.size), xs, ys], axis=1)
    coef, *_ = np.linalg.lstsq(a, d, rcond=None)
    print(np.abs(d - a @ coef).max(), valid.sum())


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
    ('sys_board', 240, '>h'), ('sys_serial', 242, '>h'), ('obj_name', 246, '12s'), ('part_name', 258, '40s'),
    ('phase_avg_cnt', 300, '>h'), ('part_ser_num', 320, '40s'), ('rem_tilt_bias', 364, '>h'),
    ('max_area', 368, '>i'), ('wrapped', 374, '>h'), ('wavelength_in_1', 386, '>f'), ('wavelen_select', 398, '8s'),
    ('pixel_width', 486, '>f'), ('light_level_pct', 498, '>f'), ('coherence_mode', 530, '<h'),
    ('min_mod_pct', 710, '<f'), ('mod_full_scale', 714, '<i'), ('ring_spot_mode', 718, '<h'),
    ('sys_serial2', 798, '<i'), ('awm_valid', 1218, '<i'), ('awm_vacuum_wavelength', 1222, '<f'),
    ('awm_input_power', 1246, '<f'),
]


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


if __name__ == '__main__':
    {'surface': surface, 'average': average, 'header': header}[sys.argv[1]](sys.argv[2])
