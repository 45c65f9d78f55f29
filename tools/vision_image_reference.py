#!/usr/bin/python3
"""Checks an 8-bit grey picture of the vision export against a numpy transcription of the scaling.

Usage: vision_image_reference.py IMAGE VALUES MODE W H OX OY IMG_W IMG_H HI LO UPPER LOWER

IMAGE is a BMP file (its header is checked byte by byte and its pixels read with Pillow) or a
"P5" PGM file (a picture the stand-in vision server took). VALUES holds the map's W x H values as
little-endian 32-bit integers, rows from the top; 2147483640 and above mean no data. MODE 1 scales
between the levels HI and LO (0 without data or below LO, 250 above HI, else
floor(250 / (HI - LO) * (v - LO)), 0 everywhere between when HI equals LO); MODE 2 is 250 where
there is data. The map lands at (OX, OY) of an IMG_W x IMG_H picture, what falls outside is cut,
everything else is 0. With UPPER or LOWER above 0 the levels are also checked against
numpy.percentile of the valid values and the share of valid points at 250 and below the lower
level against UPPER and LOWER percent, both within 0.2 percentage points.

Prints "ok" or what differs."""
import struct
import sys

import numpy as np
from PIL import Image


def check_bmp_header(data, w, h):
    errs = []
    if data[:2] != b"BM":
        errs.append("magic")
    size, offset = struct.unpack_from("<I", data, 2)[0], struct.unpack_from("<I", data, 10)[0]
    hs, bw, bh, planes, bpp, comp, isize, xppm, yppm, used, important = struct.unpack_from("<IiiHHIIiiII", data, 14)
    stride = (w + 3) // 4 * 4
    want = dict(offset=1078, hs=40, bw=w, bh=h, planes=1, bpp=8, comp=0, xppm=2835, yppm=2835, used=256,
                important=256, size=1078 + stride * h, filelen=1078 + stride * h)
    got = dict(offset=offset, hs=hs, bw=bw, bh=bh, planes=planes, bpp=bpp, comp=comp, xppm=xppm, yppm=yppm,
               used=used, important=important, size=size, filelen=len(data))
    errs += ["%s %s != %s" % (k, got[k], want[k]) for k in want if got[k] != want[k]]
    pal = np.frombuffer(data[54:1078], dtype=np.uint8).reshape(256, 4)
    if not (pal[:, 0] == np.arange(256)).all() or not (pal[:, 1] == pal[:, 0]).all() or \
            not (pal[:, 2] == pal[:, 0]).all() or pal[:, 3].any():
        errs.append("palette")
    # The padding bytes of every row are zero.
    rows = np.frombuffer(data[1078:1078 + stride * h], dtype=np.uint8).reshape(h, stride)
    if rows[:, w:].any():
        errs.append("padding")
    return errs


def main():
    a = sys.argv[1:]
    path, values = a[0], a[1]
    mode, w, h, ox, oy, iw, ih = (int(x) for x in a[2:9])
    hi, lo = int(a[9]), int(a[10])
    upper, lower = float(a[11]), float(a[12])
    errs = []
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"BM":
        errs += check_bmp_header(data, iw, ih)
        im = Image.open(path)
        if im.mode not in ("L", "P"):
            errs.append("mode " + im.mode)
        got = np.asarray(im.convert("L") if im.mode == "P" else im).astype(np.int64)
    else:
        got = np.asarray(Image.open(path)).astype(np.int64)
    if got.shape != (ih, iw):
        print("shape", got.shape, "!=", (ih, iw))
        return
    v = np.fromfile(values, dtype="<i4").reshape(h, w).astype(np.int64)
    ok = v < 0x7FFFFFF8
    if mode == 2:
        m = np.where(ok, 250, 0)
    else:
        s = np.floor(250.0 / (hi - lo) * (v - lo)) if hi > lo else np.zeros(v.shape)
        m = np.where(~ok | (v < lo), 0, np.where(v > hi, 250, s))
    want = np.zeros((ih, iw), dtype=np.int64)
    cw, ch = min(w, iw - ox), min(h, ih - oy)
    want[oy:oy + ch, ox:ox + cw] = m[:ch, :cw]
    bad = np.argwhere(got != want)
    if len(bad):
        y, x = bad[0]
        errs.append("%d pixels differ, first at (%d, %d): %d != %d" % (len(bad), x, y, got[y, x], want[y, x]))
    if mode == 1 and (upper > 0 or lower > 0) and ok.any() and v[ok].min() < v[ok].max():
        valid = v[ok]
        # The levels come from a 10000-bin histogram that shares a value's weight between
        # neighbouring bins: they may miss the exact percentile by a few bins' worth of points.
        slack = 0.2
        hi_range = np.percentile(valid, [100 - upper - slack, min(100, 100 - upper + slack)])
        lo_range = np.percentile(valid, [max(0, lower - slack), lower + slack])
        if not hi_range[0] <= hi <= hi_range[1]:
            errs.append("upper level %d outside the percentiles %s" % (hi, hi_range))
        if not lo_range[0] <= lo <= lo_range[1]:
            errs.append("lower level %d outside the percentiles %s" % (lo, lo_range))
        placed = got[oy:oy + ch, ox:ox + cw][ok[:ch, :cw]]
        vals = v[:ch, :cw][ok[:ch, :cw]]
        top = 100.0 * (placed == 250).sum() / placed.size
        low = 100.0 * (vals < lo).sum() / placed.size
        if abs(top - upper) > slack:
            errs.append("%.3f %% at 250, not %.3f" % (top, upper))
        if abs(low - lower) > slack:
            errs.append("%.3f %% below the lower level, not %.3f" % (low, lower))
    print("; ".join(errs) if errs else "ok")


main()
