#!/usr/bin/python3
"""Writes a binary data file (header format 3) holding a sinusoidal grating for the BRDF tests:
N x N phase counts, heights A sin(2 pi x / P) along x, 1 um pixels, 632.8 nm, scale factor 0.5,
phase resolution 1, the header filled by field name from tools/datafile_header_fixtures.py.

  /usr/bin/python3 tools/grating_data_file.py OUT PERIOD_PIXELS AMPLITUDE_COUNTS [N]
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from datafile_header_fixtures import LAYOUT, SIZES  # noqa: E402


def main():
    out, period, amplitude = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    n = int(sys.argv[4]) if len(sys.argv) > 4 else 256
    x = np.arange(n, dtype=np.float64)
    row = np.rint(amplitude * np.sin(2 * np.pi * x / period)).astype(np.int32)
    z = np.tile(row, (n, 1))
    data = z.astype('>i4').tobytes()
    values = {
        'magic_number': 0x881B0371, 'header_format': 3, 'header_size': 4096, 'swinfo.type': 1,
        'cn_width': n, 'cn_height': n, 'cn_n_bytes': len(data), 'time_stamp': 1766016000,
        'intf_scale_factor': 0.5, 'wavelength_in': 632.8e-9, 'obliquity_factor': 1.0,
        'lateral_res': 1e-6, 'phase_res': 1, 'camera_width': n, 'camera_height': n,
    }
    header = bytearray(4096)
    for off, name, code, count, order in LAYOUT:
        if name in values:
            header[off:off + SIZES[code]] = struct.pack(order + code, values[name])
    with open(out, 'wb') as f:
        f.write(bytes(header) + data)


if __name__ == '__main__':
    main()
