#!/usr/bin/python3
"""The camera view's picture by numpy, independently of the program.

Run as: picture_reference.py DATA PICTURE W H OX OY VW VH ZOOM PW PH SET_START SET_SIZE BLACK PLANE
  [CX CY R] [ignore X Y HALF] [screen SCREEN PALETTE]
DATA: the map, W x H little-endian int32, matrix rows from the top (camera y = H - 1 - row), no data
at 0x7FFFFFF8 and above. PICTURE: the picture's memory image, PW x PH bytes, rows bottom-up padded
to 4. The shown part starts at camera pixel (OX, OY) and is VW x VH; ZOOM is the view's zoom code.
Grey levels: 2000 levels stretched over the valid values of the shown part, entry i of the table
being SET_START + floor(i * SET_SIZE / 2000), a value taking entry
floor((value - valley) * 2000 / (peak - valley + 1)); no data BLACK. With PLANE, a filled
circle of centre (CX, CY) and radius R (camera pixels) sets that bit and the rest of the picture
has it cleared; view pixels within 2 camera pixels of its edge are not compared (the outline).
With ignore, view pixels within HALF camera pixels of camera point (X, Y) across or up are not
compared either (a fiducial's cross and numbers). With screen, the picture as the X server shows it
is compared too: SCREEN holds PW x PH little-endian 0x00RRGGBB words, rows from the top (0xFFFFFFFF
where something else stands over the picture), and PALETTE the 256 colour indexes' 0x00RRGGBB words.
With masks after them, the mask scales' indexes are held to the colours of their builders in place
of PALETTE's: 64 black, 65-126 greys (red = green = blue) from 0.2 to 0.95, 192-254 golds from
(0.55, 0, 0) to (1, 1, 0), both ends included, each component taken as floor(255 v) within 1.
Prints 1 when the picture equals, else the count of differing pixels and the first of them.
"""
import sys

import numpy as np


def main(a):
    data = np.fromfile(a[0], "<i4")
    pic = np.fromfile(a[1], np.uint8)
    W, H, ox, oy, vw, vh, z, pw, ph, start, size, black, plane = map(int, a[2:15])
    data = data.reshape(H, W)
    part = data[H - vh - oy:H - oy, ox:ox + vw].astype(np.int64)
    valid = part < 0x7FFFFFF8
    peak, valley = part[valid].max(), part[valid].min()
    hi = peak + 1 if peak == valley else peak
    table = start + np.arange(2000, dtype=np.int64) * size // 2000
    idx = np.clip((np.clip(part, valley, hi) - valley) * 2000 // (hi - valley + 1), 0, 1999)
    grey = np.where(valid, table[idx], black)
    buf = np.flipud(grey)  # bottom-up, as the plot buffer holds it
    if z >= 2:
        img = np.repeat(np.repeat(buf, z, 0), z, 1)
    elif z <= -2:
        img = buf[::-z, ::-z]
    else:
        img = buf
    img = img[:ph, :pw].astype(np.int64)
    ignore = np.zeros(img.shape, bool)
    f = z if z >= 2 else 1.0 / (-z if z <= -2 else 1)
    jj, ii = np.mgrid[0:img.shape[0], 0:img.shape[1]]
    camx = (ii - (f - 1) / 2) / f + ox
    camy = (jj - (f - 1) / 2) / f + oy
    rest = a[15:]
    if plane:
        cx, cy, r = map(float, rest[:3])
        rest = rest[3:]
        d = np.hypot(camx - cx, camy - cy)
        img = np.where(d < r, img | plane, img & ~plane)
        ignore = np.abs(d - r) < 2
    if rest[:1] == ["ignore"]:
        x, y, half = map(float, rest[1:4])
        ignore |= (np.abs(camx - x) <= half) & (np.abs(camy - y) <= half)
        rest = rest[4:]
    rb = (pw + 3) & ~3
    got = pic.reshape(ph, rb)[:, :pw].astype(np.int64)
    if img.shape != (ph, pw):
        print("shape", img.shape, (ph, pw))
        return
    bad = (got != img) & ~ignore
    if bad.sum():
        y, x = np.argwhere(bad)[0]
        print(int(bad.sum()), "first at row", y, "column", x, "got", got[y, x], "want", img[y, x])
        return
    if rest[:1] == ["screen"]:
        screen = np.fromfile(rest[1], "<u4").reshape(ph, pw).astype(np.int64)
        palette = np.fromfile(rest[2], "<u4").astype(np.int64)
        index = np.flipud(img & 255)  # the screen's rows run from the top
        want = palette[index]
        off = (screen != want) & ~np.flipud(ignore) & (screen != 0xFFFFFFFF)
        if rest[3:4] == ["masks"]:
            rgb = np.stack([(palette >> 16) & 255, (palette >> 8) & 255, palette & 255], 1)
            k = np.arange(62)
            low = np.floor((0.2 + k * (0.95 - 0.2) / 61) * 255)
            rgb[64] = 0
            rgb[65:127] = low[:, None]
            k = np.arange(63)
            rgb[192:255, 0] = np.floor((0.55 + k * 0.45 / 62) * 255)
            rgb[192:255, 1] = np.floor(k / 62 * 255)
            rgb[192:255, 2] = 0
            got = np.stack([(screen >> 16) & 255, (screen >> 8) & 255, screen & 255], -1)
            scale = ((index >= 64) & (index <= 126)) | ((index >= 192) & (index <= 254))
            near = (np.abs(got - rgb[index]) <= 1).all(-1)
            grey = (got[..., 0] == got[..., 1]) & (got[..., 1] == got[..., 2])
            near &= np.where((index >= 64) & (index <= 126), grey, True)
            off = np.where(scale, ~near, off) & ~np.flipud(ignore) & (screen != 0xFFFFFFFF)
            want = (rgb[index, 0] << 16) | (rgb[index, 1] << 8) | rgb[index, 2]
        if off.sum():
            y, x = np.argwhere(off)[0]
            print(int(off.sum()), "on the screen, first at row", y, "column", x, "got %06x want %06x" % (screen[y, x], want[y, x]))
            return
    print(1)


if __name__ == "__main__":
    main(sys.argv[1:])
