#!/usr/bin/python3
"""Writes system error maps and intensity field-flattening files as binary data files.

The data-file layout is written here from its own field table (format 1, an 834-byte header,
big-endian except the coherence fields), independently of the program's writer, so that the
program's reader and its checks are tested against files it did not make. The map and the
intensities follow closed formulas that the tests repeat:

  system error map, phase counts:  v(x, y) = 3 x^2 - 2 y^2 + 5 x y - 700, no data at (0, 0)
  dark reference counts:           d(x, y) = 20 + (x + y) % 5
  intensity system error counts:   s(x, y) = d(x, y) + 1000 + 10 x + 5 y
  dispersion region ids:           r(x, y) = x * regions // width, ids from gap on one higher

  tools/make_calibration_maps.py syserr PATH WIDTH HEIGHT [key=value ...]
  tools/make_calibration_maps.py dark|ise|empty PATH WIDTH HEIGHT [key=value ...]
  tools/make_calibration_maps.py regions PATH WIDTH HEIGHT [regions=N] [gap=G]

Keys: phase_res, coherence_mode, surface_filter, rem_fringes (integers), pixel (float, metres,
both pixel sizes), pixel_width, pixel_height (one of them), wavelength (float, metres, the map's wavelength; 6.328e-7 unless given), obj_name, zoom_descr (texts), range (intensity range, default 4095).
The simulated instrument's acquisitions subtract such a map; a map for any camera size is made
by one call. Run from the repository root without arguments to rewrite the test fixtures.
"""
import struct
import sys

NO_DATA = 0x7FFFFFF8

# (file offset, struct code with byte order) of the header fields written here.
FIELDS = {
    'magic_number': (0, '>I'), 'header_format': (4, '>h'), 'header_size': (6, '>i'),
    'ac_org_x': (48, '>h'), 'ac_org_y': (50, '>h'), 'ac_width': (52, '>h'), 'ac_height': (54, '>h'),
    'ac_n_buckets': (56, '>h'), 'ac_range': (58, '>h'), 'ac_n_bytes': (60, '>i'),
    'cn_org_x': (64, '>h'), 'cn_org_y': (66, '>h'), 'cn_width': (68, '>h'), 'cn_height': (70, '>h'),
    'cn_n_bytes': (72, '>i'), 'wavelength_in': (168, '>f'), 'phase_res': (218, '>h'),
    'camera_width': (234, '>h'), 'camera_height': (236, '>h'), 'rem_fringes': (366, '>h'),
    'pixel_width': (486, '>f'), 'pixel_height': (490, '>f'),
    'coherence_mode': (530, '<h'), 'surface_filter': (532, '<h'),
}
TEXTS = {'obj_name': (246, 12), 'zoom_descr': (562, 8)}
HEADER_SIZE = 834


def sys_err_value(x, y):
    return NO_DATA if (x, y) == (0, 0) else 3 * x * x - 2 * y * y + 5 * x * y - 700


def dark_value(x, y):
    return 20 + (x + y) % 5


def ise_value(x, y):
    return dark_value(x, y) + 1000 + 10 * x + 5 * y


def region_value(x, width, regions, gap):
    r = x * regions // width
    return r + 1 if gap is not None and r >= gap else r


def data_file(kind, width, height, opts):
    header = bytearray(HEADER_SIZE)
    values = dict(magic_number=0x881B036F, header_format=1, header_size=HEADER_SIZE,
                  camera_width=width, camera_height=height, wavelength_in=6.328e-7)
    body = b''
    if kind == 'syserr':
        cells = [sys_err_value(x, y) for y in range(height) for x in range(width)]
        body = struct.pack('>%di' % len(cells), *cells)
        values.update(cn_width=width, cn_height=height, cn_n_bytes=len(body))
    elif kind == 'regions':
        regions, gap = int(opts.pop('regions', 3)), opts.pop('gap', None)
        gap = None if gap is None else int(gap)
        cells = [region_value(x, width, regions, gap) for y in range(height) for x in range(width)]
        body = struct.pack('>%di' % len(cells), *cells)
        values.update(cn_width=width, cn_height=height, cn_n_bytes=len(body))
    elif kind in ('dark', 'ise'):
        f = dark_value if kind == 'dark' else ise_value
        cells = [f(x, y) for y in range(height) for x in range(width)]
        body = struct.pack('>%dH' % len(cells), *cells)
        values.update(ac_width=width, ac_height=height, ac_n_buckets=1,
                      ac_range=int(opts.pop('range', 4095)), ac_n_bytes=len(body))
    for key in ('phase_res', 'coherence_mode', 'surface_filter', 'rem_fringes'):
        if key in opts:
            values[key] = int(opts.pop(key))
    if 'pixel' in opts:
        values['pixel_width'] = values['pixel_height'] = float(opts.pop('pixel'))
    for key in ('pixel_width', 'pixel_height'):
        if key in opts:
            values[key] = float(opts.pop(key))
    if 'wavelength' in opts:
        values['wavelength_in'] = float(opts.pop('wavelength'))
    for name, value in values.items():
        offset, code = FIELDS[name]
        struct.pack_into(code, header, offset, value)
    for name, (offset, size) in TEXTS.items():
        text = opts.pop(name, '').encode()[:size - 1]
        header[offset:offset + len(text)] = text
    if opts:
        raise SystemExit('unknown keys: %s' % ', '.join(opts))
    return bytes(header) + body


def write(kind, path, width, height, **opts):
    with open(path, 'wb') as f:
        f.write(data_file(kind, width, height, {k: str(v) for k, v in opts.items()}))


def fixtures():
    d = 'tests/data/app/'
    write('syserr', d + 'syserr_32x24.dat', 32, 24)
    write('syserr', d + 'syserr_hires.dat', 32, 24, phase_res=1)
    write('syserr', d + 'syserr_40x24.dat', 40, 24)
    write('syserr', d + 'syserr_32x30.dat', 32, 30)
    write('syserr', d + 'syserr_coherent.dat', 32, 24, coherence_mode=1)
    write('syserr', d + 'syserr_filtered.dat', 32, 24, surface_filter=2)
    write('empty', d + 'syserr_nomap.dat', 32, 24)
    flat = dict(rem_fringes=1, pixel=2.2e-5, obj_name='10X', zoom_descr='1.0X')
    write('dark', d + 'ff_dark.dat', 32, 24, **flat)
    write('ise', d + 'ff_ise.dat', 32, 24, **flat)
    write('empty', d + 'ff_dark_noint.dat', 32, 24, **flat)
    write('ise', d + 'ff_ise_range.dat', 32, 24, range=1023, **flat)
    write('ise', d + 'ff_ise_zoom.dat', 32, 24, **dict(flat, zoom_descr='2.0X'))
    write('ise', d + 'ff_ise_32x30.dat', 32, 30, **flat)
    write('ise', d + 'ff_ise_pixel_w.dat', 32, 24, **dict(flat, pixel_width=2.3e-5))
    write('ise', d + 'ff_ise_pixel_h.dat', 32, 24, **dict(flat, pixel_height=2.3e-5))
    write('ise', d + 'ff_ise_objective.dat', 32, 24, **dict(flat, obj_name='20X'))
    write('regions', d + 'regions_32x24.dat', 32, 24, regions=4)
    write('regions', d + 'regions_gap.dat', 32, 24, regions=3, gap=1)
    write('regions', d + 'regions_16x12.dat', 16, 12, regions=2)


if __name__ == '__main__':
    if len(sys.argv) == 1:
        fixtures()
    else:
        kind, path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
        write(kind, path, width, height, **dict(a.split('=', 1) for a in sys.argv[5:]))
