#!/usr/bin/python3
"""Writes the bundled sample data file: a tilted sphere of 320 x 240 points with a few holes,
50 um per pixel, as a binary data file straight from the header table, and records next to it
the peak-to-valley and rms (about the mean, and about zero) of its valid points, in counts and in
nanometres, and those of what is left after piston and tilt (the least-squares plane) are removed.

Run it from anywhere: /usr/bin/python3 tools/make_sample_data.py [FILE.dat]. It writes FILE.dat
(TiltedSphere.dat in the current directory when none is given; the bundled sample is
cfg/TiltedSphere.dat) and FILE.expected beside it. It reads the header's layout from
datafile_header_fixtures.py beside its own file (a link to the script finds it beside the
script's target): a copy made elsewhere to edit surface() takes that file along.
"""
import os
import struct
import sys

import numpy as np

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)
try:
    from datafile_header_fixtures import LAYOUT, SIZES  # noqa: E402
except ImportError:
    sys.exit('make_sample_data.py: datafile_header_fixtures.py is not beside it in %s '
             '(copy tools/datafile_header_fixtures.py there too)' % HERE)

W, H = 320, 240
NO_DATA = 0x7FFFFFF8
WAVELENGTH = 632.8e-9
SCALE = 0.5          # interferometer scale factor: reflection, half a wave per fringe
COUNTS = 32768       # counts per fringe at phase resolution 1
OUT = 'TiltedSphere.dat'


def surface():
    """Heights in counts: a sphere sag plus a tilt, inside a circular aperture, with holes."""
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    cx, cy = (W - 1) / 2, (H - 1) / 2
    r2 = (x - cx) ** 2 + (y - cy) ** 2
    sag = 0.8 * COUNTS * r2 / (110.0 ** 2)          # 0.8 fringe at radius 110 pixels
    tilt = 0.004 * COUNTS * (x - cx) + 0.002 * COUNTS * (y - cy)
    z = np.rint(sag + tilt).astype(np.int64)
    valid = r2 <= 115.0 ** 2
    for hx, hy, hr in ((120, 90, 6), (200, 150, 9), (160, 60, 4)):
        valid &= (x - hx) ** 2 + (y - hy) ** 2 > hr ** 2
    return np.where(valid, z, NO_DATA).astype(np.int32), valid


def header(n_bytes):
    values = {
        'magic_number': 0x881B0371, 'header_format': 3, 'header_size': 4096, 'swinfo.type': 1,
        'cn_width': W, 'cn_height': H, 'cn_n_bytes': n_bytes, 'time_stamp': 1766016000,
        'comment': b'Tilted sphere sample', 'intf_scale_factor': SCALE, 'wavelength_in': WAVELENGTH,
        'obliquity_factor': 1.0, 'lateral_res': 50e-6, 'phase_res': 1, 'camera_width': W,
        'camera_height': H, 'part_name': b'Sphere', 'num_aperture': 0.1,
    }
    out = bytearray(4096)
    for off, name, code, count, order in LAYOUT:
        if name not in values:
            continue
        v = values[name]
        if code == 's':
            out[off:off + len(v)] = v
        else:
            out[off:off + SIZES[code]] = struct.pack(order + code, v)
    return bytes(out)


def main(out=OUT):
    z, valid = surface()
    data = z.astype('>i4').tobytes()
    with open(out, 'wb') as f:
        f.write(header(len(data)) + data)
    v = z[valid].astype(np.float64)
    nm = WAVELENGTH * SCALE / COUNTS * 1e9
    pv = v.max() - v.min()
    rms = np.sqrt(np.mean((v - v.mean()) ** 2))
    rms_zero = np.sqrt(np.mean(v ** 2))
    with open(os.path.splitext(out)[0] + '.expected', 'w') as f:
        f.write('# written by tools/make_sample_data.py\n')
        f.write('points=%d\npv_counts=%d\nrms_counts=%.6f\npv_nm=%.6f\nrms_nm=%.6f\n'
                % (valid.sum(), pv, rms, pv * nm, rms * nm))
        # The rms about zero: a surface map that removes nothing (not even the piston) shows it.
        f.write('rms_zero_counts=%.6f\nrms_zero_nm=%.6f\n' % (rms_zero, rms_zero * nm))
        # Piston and tilt removed, as the demonstration's map does: the residual of the
        # least-squares plane over the valid points, its rms about zero.
        y, x = np.nonzero(valid)
        a = np.column_stack([np.ones(x.size), x, y]).astype(np.float64)
        res = v - a @ np.linalg.lstsq(a, v, rcond=None)[0]
        pv_plane = res.max() - res.min()
        rms_plane = np.sqrt(np.mean(res ** 2))
        f.write('pv_plane_counts=%.6f\npv_plane_nm=%.6f\nrms_plane_counts=%.6f\nrms_plane_nm=%.6f\n'
                % (pv_plane, pv_plane * nm, rms_plane, rms_plane * nm))


if __name__ == '__main__':
    if len(sys.argv) > 2:
        sys.exit('usage: make_sample_data.py [FILE.dat]')
    main(sys.argv[1] if len(sys.argv) == 2 else OUT)
