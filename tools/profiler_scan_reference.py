#!/usr/bin/python3
"""What numpy reads from the files of a white-light scan measured, saved and loaded again.

    profiler_scan_reference.py reload SCAN.swl LIVE.dat RELOAD.dat
        prints the scan file's header fields the reload rests on (magic in hex, hdr_format,
        hdr_size, the window, pxfbuf_qsize, pxfbuf_elem_size, n_frames, fringes_per_frame, sign,
        wavelength_mean in nm), then "mask" and how many of the window's pixels its bytes mark
        inside by the header's mask_bits (-1 when the file has no mask), then the valid points of
        the live map, of the reloaded map, and how many points differ between the two (a point
        valid in one and not the other counts as differing)
    profiler_scan_reference.py peak DIAG_DIR STEP
        reads the dumps PEAK.dat and fda_out.dat and prints the valid points of fda_out.dat and
        how many of them differ from the peak frame times STEP (phase counts per frame),
        truncated toward zero
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_data_file  # noqa: E402
import swl_struct  # noqa: E402

NO_DATA = 0x7FFFFFF8


def header(path):
    with open(path, "rb") as f:
        data = f.read(2000)
    h = {"magic_number": struct.unpack_from(">I", data, 0)[0]}
    for off, fmt, name in swl_struct.HEADER4:
        h[name] = swl_struct.field(data, "<", off, fmt)
    for off, fmt, name in swl_struct.INFO:
        h[name] = swl_struct.field(data, "<", 568 + off, fmt)
    return h


def mask_inside(path, h):
    if not h["mask_size"]:
        return -1
    pixels = h["window_width"] * h["window_height"]
    with open(path, "rb") as f:
        f.seek(h["mask_offs"])
        m = np.frombuffer(f.read(pixels), np.uint8)
    return int(np.count_nonzero(m & (h["mask_bits"] & 0xFF)))


def reload(scan, live, again):
    h = header(scan)
    print("%08X" % h["magic_number"], h["hdr_format"], h["hdr_size"], h["window_x"], h["window_y"],
          h["window_width"], h["window_height"], h["pxfbuf_qsize"], h["pxfbuf_elem_size"], h["n_frames"],
          repr(h["fringes_per_frame"]), h["sign"], "%.3f" % (h["wavelength_mean"] * 1e9))
    print("mask", mask_inside(scan, h))
    a, _ = read_data_file.read(live)
    b, _ = read_data_file.read(again)
    va, vb = a < NO_DATA, b < NO_DATA
    differ = int(np.count_nonzero(va != vb)) + int(np.count_nonzero(a[va & vb] != b[va & vb])) if a.shape == b.shape else -1
    print(int(va.sum()), int(vb.sum()), differ)


def peak(folder, step):
    pfn, _ = read_data_file.read(os.path.join(folder, "PEAK.dat"))
    out, _ = read_data_file.read(os.path.join(folder, "fda_out.dat"))
    valid = out < NO_DATA
    want = np.trunc(pfn.astype(np.float64) * step).astype(np.int64)
    print(int(valid.sum()), int(np.count_nonzero(out[valid] != want[valid])))


if __name__ == "__main__":
    if sys.argv[1] == "reload":
        reload(*sys.argv[2:5])
    else:
        peak(sys.argv[2], float(sys.argv[3]))
