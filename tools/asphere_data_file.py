#!/usr/bin/python3
"""Writes a binary data file (header format 3) for the asphere tests, its header filled by field
name from the layout of tools/datafile_header_fixtures.py (kept apart from the C++ table), and
prints the valid window, the peak-to-valley, the rms about the mean and about zero of its heights
in nanometres as numpy computes them, and the number of valid points.

The map is W x H phase counts with valid points only in the window [X0, X0+MW) x [Y0, Y0+MH): a
smooth ripple, so that a reader that keeps the whole window or the wrong phase context shows up.

  /usr/bin/python3 tools/asphere_data_file.py OUT [name=value ...]

Each name=value sets a header field (a number, or text for text fields); the phase context
defaults to wavelength 632.8 nm, scale factor 0.5, obliquity 1, phase resolution 1 (32768
counts a fringe).
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from datafile_header_fixtures import LAYOUT, SIZES  # noqa: E402

W, H = 48, 40
X0, Y0, MW, MH = 9, 6, 25, 22
NO_DATA = 0x7FFFFFF8
COUNTS = {0: 4096, 1: 32768, 2: 131072}


def main():
    out = sys.argv[1]
    values = {
        'magic_number': 0x881B0371, 'header_format': 3, 'header_size': 4096, 'swinfo.type': 1,
        'cn_width': W, 'cn_height': H, 'time_stamp': 1766016000, 'intf_scale_factor': 0.5,
        'wavelength_in': 632.8e-9, 'obliquity_factor': 1.0, 'lateral_res': 20e-6, 'phase_res': 1,
        'camera_width': W, 'camera_height': H,
    }
    codes = {name: code for _, name, code, _, _ in LAYOUT if name}
    elements = {}
    for arg in sys.argv[2:]:
        name, text = arg.split('=', 1)
        base, _, index = name.partition('[')
        if base not in codes:
            raise SystemExit('no field ' + name)
        value = text.encode() if codes[base] == 's' else (
            int(text) if codes[base] in 'hiI' else float(text))
        if index:
            elements[(base, int(index.rstrip(']')))] = value
        else:
            values[name] = value
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    z = np.rint(3000 * np.sin(x / 3.0) + 2000 * np.cos(y / 4.0) + 40 * x).astype(np.int64)
    valid = (x >= X0) & (x < X0 + MW) & (y >= Y0) & (y < Y0 + MH)
    z = np.where(valid, z, NO_DATA).astype(np.int32)
    data = z.astype('>i4').tobytes()
    values['cn_n_bytes'] = len(data)
    header = bytearray(4096)
    for off, name, code, count, order in LAYOUT:
        if name not in values:
            continue
        v = values[name]
        if code == 's':
            header[off:off + len(v)] = v
        elif count == 1:
            header[off:off + SIZES[code]] = struct.pack(order + code, v)
    for off, name, code, count, order in LAYOUT:
        for (base, i), v in elements.items():
            if base == name and 0 <= i < count:
                at = off + i * SIZES[code]
                header[at:at + SIZES[code]] = struct.pack(order + code, v)
    with open(out, 'wb') as f:
        f.write(bytes(header) + data)
    nm = (values['wavelength_in'] * values['intf_scale_factor'] * values['obliquity_factor']
          / COUNTS[int(values['phase_res'])] * 1e9)
    v = z[valid].astype(np.float64) * nm
    print('%d %d %d %d %.9f %.9f %.9f %d' % (X0, Y0, MW, MH, v.max() - v.min(),
                                             np.sqrt(np.mean((v - v.mean()) ** 2)), np.sqrt(np.mean(v ** 2)),
                                             valid.sum()))


if __name__ == '__main__':
    main()
