#!/usr/bin/python3
"""Golden text and drawing layouts of the coefficient-table windows, worked from the table formats
alone (not from the program's code), for the test cases of tests/views/coef_table_test.cpp.

  coef_table_golden.py zernike-text CASE LAYOUT      the Zernike table as text
  coef_table_golden.py zernike-draw CASE H [PREC]    the drawn pieces for font height H (and other places)
  coef_table_golden.py seidel-draw NTERMS PREC H
  coef_table_golden.py mtf-draw SPATIAL ANGULAR H    cutoffs: a number or "none"

A drawn piece is printed as "column y ink text": the column in widths of M, y in pixels.
The case inputs come from a small integer generator that the test repeats exactly: every value
is a multiple of 1/1024, so both sides hold the same doubles.
"""
import math
import struct
import sys

ORDERS = [("Plane", 3), ("Sphere", 4), ("4th", 9), ("6th", 16), ("8th", 25), ("10th", 36), ("12th", 37)]
ROWS = [4, 5, 7, 9, 11, 1]


class Gen:
    def __init__(self, seed):
        self.x = seed

    def next(self):
        self.x = (self.x * 1103515245 + 12345) % (1 << 31)
        return ((self.x >> 8) % 20001 - 10000) / 1024.0


# name: nterms, prec, factor, npoints, cx, cy, radius2, seed, overrides {(set, index): value}
CASES = {
    "sphere": (4, 2, 1.0, 812, 320, 240, 40000, None, {}),
    "plane": (3, 0, 0.25, 1500, 12, 7, 30, 7, {}),
    "full": (37, 3, 0.5, 98765, 311, 250, 45000, 11, {}),
    "huge": (9, 25, 1.0, 20, 5, 6, 2, 3, {(2, 0): 1e300, (1, 1): -1e300, (2, 8): -7.5e120}),
    "prec0": (16, 0, 2.0, 400, 100, 90, 900, 5, {}),
    "five": (5, 3, 1.0, 10, 1, 2, 4, 9, {}),
}


def zernike_case(name):
    nterms, prec, factor, npoints, cx, cy, radius2, seed, over = CASES[name]
    coef = [[0.0] * 37 for _ in range(7)]
    rms = [0.0] * 7
    if seed is None:
        # The worked example: a 4-term fit over 812 points.
        coef[1][:4] = [0.01, -0.02, 0.0, 0.15]
        rms[1] = 0.05
    else:
        g = Gen(seed)
        for k in range(7):
            for i in range(37):
                coef[k][i] = g.next()
        for k in range(7):
            rms[k] = abs(g.next()) / 8
    for (k, i), v in over.items():
        coef[k][i] = v
    return dict(nterms=nterms, prec=prec, factor=factor, npoints=npoints, cx=cx, cy=cy, radius2=radius2, coef=coef,
                rms=rms)


def blocks(n):
    if n == 3:
        return [0]
    top = {4: 1, 9: 2, 16: 3, 25: 4, 36: 5, 37: 6}.get(n)
    return [] if top is None else list(range(top, 0, -1))


def block_rows(k):
    return [3] if k == 0 else ROWS[:k]


def zernike_text(c, layout):
    b = blocks(c["nterms"])
    if not b:
        return ""
    p, f = c["prec"], c["factor"]
    q, s = ("", "") if layout == 0 else ('"', "," if layout == 1 else "\t")
    out = [q + "Zernike Coefficients from " + q + s + "%d" % c["npoints"] + s + q + " data points" + q, ""]
    for k in b:
        name, terms = ORDERS[k]
        out.append(q + "Order: " + name + q + s + q + "  Terms: " + q + s + "%d" % terms + s + q + "  rms: " + q + s +
                   "%.*f" % (p, f * c["rms"][k]))
        at = 0
        for n in block_rows(k):
            vals = [f * c["coef"][k][at + i] for i in range(n)]
            at += n
            if layout == 0:
                out.append("".join("%*.*f" % (p + 4, p, v) for v in vals))
            else:
                out.append(s.join("%.*f" % (p, v) for v in vals))
        out.append("")
    out.append(q + "Center X: " + q + s + "%d" % c["cx"] + s + q + "  Center Y: " + q + s + "%d" % c["cy"] + s + q +
               "  Radius: " + q + s + "%0.1f" % math.sqrt(c["radius2"]))
    return "\n".join(out) + "\n"


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def line_pieces(y, parts):
    col, out = 1, []
    for ink, text in parts:
        out.append((col, y, ink, text))
        col += len(text)
    return out


def zernike_draw(c, h):
    b = blocks(c["nterms"])
    if not b:
        return []
    p, f = c["prec"], c["factor"]
    # Single precision: the product of two floats is exact in a double, then rounded to a float.
    step = int(f32(f32(h) * f32(1.3)))
    lines = [[("white", "Zernike Coefficients from "), ("yellow", "%d" % c["npoints"]), ("white", " data points")]]
    for k in b:
        name, terms = ORDERS[k]
        lines.append([("white", "Order: "), ("yellow", name), ("white", "  Terms: "), ("yellow", "%d" % terms),
                      ("white", "  rms: "), ("yellow", "%.*f" % (p, f * c["rms"][k]))])
        at = 0
        for r, n in enumerate(block_rows(k)):
            text = "".join("%*.*f" % (p + 4, p, f * c["coef"][k][at + i]) for i in range(n))
            at += n
            lines.append([("cyan" if r % 2 else "green", text)])
    lines.append([("white", "Center X: "), ("cyan", "%d" % c["cx"]), ("white", "  Center Y: "), ("cyan", "%d" % c["cy"]),
                  ("white", "  Radius: "), ("cyan", "%.1f" % math.sqrt(c["radius2"]))])
    out = []
    for i, parts in enumerate(lines):
        out += line_pieces(h // 2 + i * step, parts)
    return out


def seidel_record(nterms):
    # tilt mag, tilt angle, focus, astig mag, astig angle, coma mag, coma angle, spherical
    return nterms, [0.1234, 37.6, -0.5, 2.25, -120.4, 0.0625, 179.5, -1234.5678]


def seidel_draw(nterms, prec, h):
    _, v = seidel_record(nterms)
    p = prec
    c = 21 - (p + 3) // 2
    y0, s = int(0.5 * h), int(1.3 * h)
    out = [(10, y0, "white", "From %2d term Zernike fit" % nterms), (1, y0 + 2 * h, "white", "Aberration"),
           (17, y0 + 2 * h, "white", "Magnitude"), (31, y0 + 2 * h, "white", "Angle"),
           (19, y0 + 2 * h + s, "white", "waves"), (32, y0 + 2 * h + s, "white", "degs")]
    rows = [("TILT", v[0], v[1]), ("FOCUS", v[2], None)]
    if nterms > 8:
        rows += [("ASTIGMATISM", v[3], v[4]), ("COMA", v[5], v[6]), ("SPHERICAL", v[7], None)]
    y = y0 + 4 * h + s
    for label, mag, ang in rows:
        out.append((1, y, "white", label.ljust(11)))
        out.append((c, y, "cyan", "%*.*f" % (p + 3, p, mag)))
        if ang is not None:
            out.append((31, y, "cyan", "%4.0f" % ang))
        y += s
    return out


def mtf_values():
    # Four runs of 30 samples: run d, sample i.
    return [[1.0 - 0.03125 * i - 0.0078125 * d for i in range(30)] for d in range(4)]


def mtf_draw(spatial, angular, h):
    v = mtf_values()
    scale = spatial if spatial is not None else angular if angular is not None else 1.0
    y = h // 2
    out = [(1, y, "white", "Frequency"), (14, y, "white", "  0 deg"), (24, y, "white", " 45 deg"),
           (34, y, "white", " 90 deg"), (44, y, "white", "-45 deg")]
    for j in range(11):
        y += int(1.5 * h)
        ink = "cyan" if j % 2 else "green"
        out.append((1, y, ink, "%8.2f" % (scale * j / 10)))
        for d in range(4):
            out.append((14 + 10 * d, y, ink, "%7.3f" % v[d][2 * j]))
    y += int(1.3 * h)
    if spatial is not None:
        text = "Cutoff Frequency: %.2f 1/mm" % spatial
    elif angular is not None:
        text = "Cutoff Frequency (afocal): %.2f 1/mrad" % angular
    else:
        text = "Cutoff Frequency: 1.00 Normalized"
    out.append((1, y, "white", text))
    return out


def print_pieces(pieces):
    for col, y, ink, text in pieces:
        sys.stdout.write("%d %d %s %s\n" % (col, y, ink, text))


def main(argv):
    kind = argv[1]
    if kind == "zernike-text":
        sys.stdout.write(zernike_text(zernike_case(argv[2]), int(argv[3])))
    elif kind == "zernike-draw":
        c = zernike_case(argv[2])
        if len(argv) > 4:
            c["prec"] = int(argv[4])
        print_pieces(zernike_draw(c, int(argv[3])))
    elif kind == "seidel-draw":
        print_pieces(seidel_draw(int(argv[2]), int(argv[3]), int(argv[4])))
    elif kind == "mtf-draw":
        cut = [None if a == "none" else float(a) for a in argv[2:4]]
        print_pieces(mtf_draw(cut[0], cut[1], int(argv[4])))
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main(sys.argv)
