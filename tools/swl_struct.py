#!/usr/bin/python3
"""White-light scan files (.swl) read and written with struct alone, from the format's tables.

    swl_struct.py dump FILE          every header field as name=value, then each section's values
    swl_struct.py fixtures DIR       writes the hand-made fixtures of the four layouts into DIR

Layout 4 and 3: magic big-endian, everything else little-endian. Layouts 1 and 2: big-endian.
The fixtures' values follow the rules in fixture_values() so that a test can state them.
"""
import struct
import sys

MAGIC = {1: 0x0B57959E, 2: 0x0B57959F, 3: 0x0B5795A0, 4: 0x0B5795A1}

# (offset, format, name) of layout 4; "s" fields are texts of the given width.
HEADER4 = [
    (4, "i", "hdr_format"), (8, "i", "hdr_size"), (12, "i", "sw_type"), (16, "32s", "sw_date"),
    (48, "i", "sw_maj_vers"), (52, "i", "sw_min_vers"), (56, "i", "sw_bug_vers"),
    (124, "i", "window_x"), (128, "i", "window_y"), (132, "i", "window_width"), (136, "i", "window_height"),
    (200, "i", "pxfbuf_offs"), (204, "i", "pxfbuf_size"), (208, "i", "pxfbuf_qsize"),
    (212, "i", "pxfbuf_elem_size"), (216, "i", "pxfbuf_elem_res"),
    (300, "i", "pfn_offs"), (304, "i", "pfn_size"), (308, "i", "contrast_offs"), (312, "i", "contrast_size"),
    (388, "i", "mask_offs"), (392, "i", "mask_size"), (396, "i", "mask_bits"),
    (480, "i", "disp_rgn_map_offs"), (484, "i", "disp_rgn_map_size"),
]
# The acquisition block, offsets within the block (it starts at 568).
INFO = [
    (0, "i", "source"), (84, "i", "sys_type"), (88, "i", "sys_board"), (92, "i", "sys_serial"),
    (96, "i", "inst_id"), (180, "i", "time_stamp"), (264, "i", "camera_width"), (268, "i", "camera_height"),
    (272, "f", "pixel_width"), (276, "f", "pixel_height"), (280, "f", "lateral_res"), (360, "f", "obj_mag"),
    (364, "12s", "obj_name"), (376, "40s", "lot_num"), (416, "40s", "part_num"), (456, "40s", "part_ser_num"),
    (496, "84s", "comment"), (660, "f", "wavelength_mean"), (664, "f", "wavelength_band"),
    (668, "f", "intf_scale_factor"), (672, "i", "sign"), (676, "f", "scan_length"), (680, "i", "motor_scan"),
    (684, "i", "n_frames"), (688, "f", "fringes_per_frame"), (692, "f", "pifoc_gain"),
    (696, "f", "ramp_scan_cal"), (700, "f", "sys_scan_cal"), (704, "f", "slow_ramp_scaler"),
    (708, "f", "light_level_pct"), (712, "i", "num_disper"),
]
# Layouts 1 and 2: header fields and the old information block (at 112).
HEADER_OLD = [
    (4, "i", "hdr_format"), (8, "i", "hdr_size"), (12, "i", "sw_type"), (16, "32s", "sw_date"),
    (48, "i", "sw_maj_vers"), (52, "i", "sw_min_vers"), (56, "i", "sw_bug_vers"),
    (60, "i", "pxfbuf_offs"), (64, "i", "pxfbuf_size"), (68, "i", "pxfbuf_qsize"),
    (72, "i", "window_x"), (76, "i", "window_y"), (80, "i", "window_width"), (84, "i", "window_height"),
    (88, "i", "pfnc_offs"), (92, "i", "pfnc_size"),
    (96, "i", "pfnc_x"), (100, "i", "pfnc_y"), (104, "i", "pfnc_width"), (108, "i", "pfnc_height"),
]
OLD_INFO = [
    (0, "i", "source"), (4, "i", "sys_type"), (8, "i", "sys_board"), (12, "i", "sys_serial"), (16, "i", "inst_id"),
    (20, "i", "time_stamp"), (24, "i", "camera_width"), (28, "i", "camera_height"), (40, "f", "lateral_res"),
    (44, "f", "wavelength_mean"), (48, "f", "intf_scale_factor"), (52, "i", "sign"), (56, "f", "pifoc_gain"),
    (64, "f", "scan_length"), (68, "i", "n_frames"), (76, "12s", "obj_name"), (88, "40s", "lot_num"),
    (128, "40s", "part_num"), (168, "40s", "part_ser_num"), (208, "84s", "comment"), (292, "f", "wavelength_band"),
]
OLD2_INFO = [(296, "f", "fringes_per_frame"), (300, "f", "sys_scan_cal"), (304, "f", "ramp_scan_cal")]


def field(buf, order, off, fmt):
    v = struct.unpack_from(order + fmt, buf, off)[0]
    return v.split(b"\0")[0].decode("latin-1") if isinstance(v, bytes) else v


def read(path):
    data = open(path, "rb").read()
    magic = struct.unpack_from(">I", data, 0)[0]
    layout = {v: k for k, v in MAGIC.items()}[magic]
    order = "<" if layout >= 3 else ">"
    h = {"magic_number": magic, "layout": layout}
    if layout >= 3:
        for off, fmt, name in HEADER4:
            h[name] = field(data, order, off, fmt)
        for off, fmt, name in INFO:
            h[name] = field(data, order, 568 + off, fmt)
    else:
        for off, fmt, name in HEADER_OLD:
            h[name] = field(data, order, off, fmt)
        for off, fmt, name in OLD_INFO + (OLD2_INFO if layout == 2 else []):
            h[name] = field(data, order, 112 + off, fmt)
        h["pxfbuf_elem_size"] = field(data, order, 804, "i") if layout == 2 else 1
        h["pxfbuf_elem_res"] = field(data, order, 808, "i") if layout == 2 else 8
    pixels = h["window_width"] * h["window_height"]
    sections = {}

    def values(offs, size, fmt):
        n = size // struct.calcsize(fmt)
        return list(struct.unpack_from(order + fmt * n, data, offs)) if size else []

    sections["pxfbuf"] = values(h["pxfbuf_offs"], h["pxfbuf_size"], "B" if h["pxfbuf_elem_size"] == 1 else "H")
    if layout == 4:
        sections["pfn"] = values(h["pfn_offs"], h["pfn_size"], "i")
        sections["contrast"] = values(h["contrast_offs"], h["contrast_size"], "h")
    elif layout == 3:
        sections["pfnc"] = values(h["pfn_offs"], h["pfn_size"], "i")
    else:
        sections["pfnc"] = values(h["pfnc_offs"], h["pfnc_size"], "i")
    if layout >= 3:
        sections["mask"] = values(h["mask_offs"], h["mask_size"], "B")
        sections["region"] = values(h["disp_rgn_map_offs"], h["disp_rgn_map_size"], "h")
    assert all(len(v) in (0, pixels) for k, v in sections.items() if k != "pxfbuf")
    return h, sections


def dump(path):
    h, sections = read(path)
    for k, v in h.items():
        print(f"{k}={v!r}" if isinstance(v, float) else f"{k}={v}")
    for k, v in sections.items():
        print(f"{k}=" + ",".join(str(x) for x in v))


# ---- Fixtures of the older layouts.

def fixture_values(layout):
    """Window, frames, element size and packed values of the fixture of one layout."""
    window = (3, 2, 5, 3) if layout != 3 else (4, 1, 6, 2)
    w, h = window[2], window[3]
    n = w * h
    qsize = 4
    elem = 2 if layout == 2 else 1
    frames = [((k * 7 + i * 3) % 251) * (257 if elem == 2 else 1) for k in range(qsize) for i in range(n)]
    # Peak frame in the upper half (signed), contrast in the lower: the first two pixels carry the
    # format's own examples (18 with 0xFFF0, -2 with 5).
    pairs = [(18, 0xFFF0), (-2, 5)] + [(i * 3 - 10, 100 + i) for i in range(2, n)]
    packed = [struct.unpack("<i", struct.pack("<HH", c, p & 0xFFFF))[0] for p, c in pairs]
    return window, qsize, elem, frames, packed


def write_old(path, layout):
    window, qsize, elem, frames, packed = fixture_values(layout)
    n = window[2] * window[3]
    hdr_bytes = 1004 if layout == 2 else 1024
    h = bytearray(hdr_bytes)
    struct.pack_into(">I", h, 0, MAGIC[layout])
    queue_offs = hdr_bytes
    queue_size = elem * qsize * n
    pfnc_offs = queue_offs + queue_size
    struct.pack_into(">iii32siii", h, 4, layout, hdr_bytes, 1, b"Mon Mar  3 10:00:00 2003", 2, 5, 7)
    struct.pack_into(">iii4i", h, 60, queue_offs, queue_size, qsize, *window)
    struct.pack_into(">ii4i", h, 88, pfnc_offs, 4 * n, *window)
    o = 112
    struct.pack_into(">iiiiiiiii", h, o, 1, 55, 3, 1234, 9, 1000200, 640, 480, 0)
    struct.pack_into(">i", h, o + 36, 77)
    struct.pack_into(">fffif", h, o + 40, 1.25e-6, 6.0e-7, 0.5, -1, 0.99)
    struct.pack_into(">ff", h, o + 60, 40.0, 3.5)  # the first is not carried over
    struct.pack_into(">i", h, o + 68, 512)
    struct.pack_into(">12s40s40s40s84s", h, o + 76, b"20X", b"LOT-7", b"PART-12", b"SER-99", b"old scan")
    struct.pack_into(">f", h, o + 292, 1.2e-7)
    if layout == 2:
        struct.pack_into(">fff", h, o + 296, 0.25, 1.01, 0.98)
        struct.pack_into(">ii", h, 804, elem, 12)
    body = struct.pack(">" + ("H" if elem == 2 else "B") * len(frames), *frames)
    body += struct.pack(">" + "i" * len(packed), *packed)
    open(path, "wb").write(bytes(h) + body)


def write_new(path, layout):
    """Layout 3 (packed peak-frame/contrast section) or 4 (separate sections)."""
    window, qsize, elem, frames, packed = fixture_values(3)
    n = window[2] * window[3]
    h = bytearray(2000)
    struct.pack_into(">I", h, 0, MAGIC[layout])
    struct.pack_into("<iii32siii", h, 4, layout, 2000, 1, b"Tue Apr  1 09:30:00 2008", 4, 0, 2)
    struct.pack_into("<4i", h, 124, *window)
    queue_size = qsize * n
    struct.pack_into("<5i", h, 200, 2000, queue_size, qsize, 1, 8)
    struct.pack_into("<2i", h, 300, 2000 + queue_size, 4 * n)
    maps = struct.pack("<" + "i" * n, *packed)
    if layout == 4:
        struct.pack_into("<2i", h, 308, 2000 + queue_size + 4 * n, 2 * n)
        maps = struct.pack("<" + "i" * n, *[v >> 16 for v in packed])
        maps += struct.pack("<" + "H" * n, *[v & 0xFFFF for v in packed])
    mask_offs = 2000 + queue_size + len(maps)
    struct.pack_into("<3i", h, 388, mask_offs, n, 0x1FF)
    struct.pack_into("<2i", h, 480, mask_offs + n, 2 * n)
    struct.pack_into("<i", h, 568, 1)
    struct.pack_into("<ii", h, 568 + 264, 640, 480)
    struct.pack_into("<f12s", h, 568 + 360, 10.0, b"10X")
    struct.pack_into("<84s", h, 568 + 496, b"layout three")
    struct.pack_into("<fffifiif", h, 568 + 660, 6.0e-7, 1.2e-7, 0.5, 1, 20.0, 0, 256, 0.25)
    struct.pack_into("<i", h, 568 + 712, 2)
    mask = [0x1FF & 0xFF if i % 3 else 0 for i in range(n)]
    region = [i % 2 for i in range(n)]
    body = bytes(frames) + maps + bytes(mask) + struct.pack("<" + "h" * n, *region)
    open(path, "wb").write(bytes(h) + body)


if __name__ == "__main__":
    if sys.argv[1] == "dump":
        dump(sys.argv[2])
    elif sys.argv[1] == "fixtures":
        d = sys.argv[2]
        write_old(d + "/layout1.swl", 1)
        write_old(d + "/layout2.swl", 2)
        write_new(d + "/layout3.swl", 3)
        write_new(d + "/layout4.swl", 4)


def write4(path, window, qsize, elem, res, frames, pfn=None, contrast=None, info=None):
    """A layout-4 file from flat lists: frames (qsize planes of the window, row-major), optional
    peak frames and contrasts, and a dict of acquisition-block fields."""
    n = window[2] * window[3]
    h = bytearray(2000)
    struct.pack_into(">I", h, 0, MAGIC[4])
    struct.pack_into("<ii", h, 4, 4, 2000)
    struct.pack_into("<4i", h, 124, *window)
    qbytes = elem * qsize * n
    struct.pack_into("<5i", h, 200, 2000, qbytes, qsize, elem, res)
    body = struct.pack("<" + ("B" if elem == 1 else "H") * len(frames), *frames)
    at = 2000 + qbytes
    if pfn is not None:
        struct.pack_into("<2i", h, 300, at, 4 * n)
        body += struct.pack("<" + "i" * n, *pfn)
        at += 4 * n
    if contrast is not None:
        struct.pack_into("<2i", h, 308, at, 2 * n)
        body += struct.pack("<" + "h" * n, *contrast)
        at += 2 * n
    fmt = {name: (off, f) for off, f, name in INFO}
    for name, value in (info or {}).items():
        off, f = fmt[name]
        struct.pack_into("<" + f, h, 568 + off, value.encode() if isinstance(value, str) else value)
    open(path, "wb").write(bytes(h) + body)
