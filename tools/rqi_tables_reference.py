#!/usr/bin/env python3
"""Writes a small RQI configuration (the four tables and the one-line files of an "rqi" directory)
into OUTDIR/rqi, and prints what the system matrix and the focus position of each listed
combination should be, composed with numpy from the same table values:

  S = M . P(d) [. adapters and converter as the combination needs] . T,   P(d) = [[1, d], [0, 1]]
  focus = -(A s + B) / (C s + D) + focus offset,   s = the sphere's reference distance - distance

One line per case, tab-separated: mainframe, converter ("NONE" for none), sphere, then
"A B C D focus", or "error N" for a combination the tables refuse.

Usage: rqi_tables_reference.py OUTDIR
"""
import os
import sys

MAINFRAMES = [("4in Main", 101.6, (1, 10, 0, 1)), ("6in Main", 152.4, (1, 20, -0.001, 1))]
SPHERES = [("TS 4in F3.3", 101.6, (1, 0, -0.003, 1), 330), ("TS4 alias", None, None, None),
           ("TS 25mm F1", 25, (1, 0, -0.04, 1), 25), ("TS 6in F7", 152.4, (1, 0, -0.001, 1), 1000)]
CONVERTERS = [("4 to 25 Cvtr", 101.6, 25, (0.25, 0, 0, 4)), ("6 to 4 Cvtr", 152.4, 101.6, (0.667, 5, 0, 1.5))]
ADAPTERS = [("25 mm 2 pin to FD", 25, 25, (1, 3, 0, 1)), ("6 to 4 inch", 152.4, 101.6, (1, 7, 0, 1)),
            ("4 inch to 25 mm", 101.6, 25, (1, 2, 0, 1))]
RECEPTACLE, FOCUS_OFFSET, DISTANCE = 12.5, -2.5, 30.0

# (mainframe, converter, sphere, the parts between P(d) and T, or an error number)
CASES = [
    ("4in Main", "NONE", "TS 4in F3.3", []),
    ("4in Main", "NONE", "TS4 alias", []),
    ("4in Main", "NONE", "TS 25mm F1", ["a:4 inch to 25 mm"]),
    ("4in Main", "4 to 25 Cvtr", "TS 25mm F1", ["c:4 to 25 Cvtr", "a:25 mm 2 pin to FD"]),
    ("6in Main", "4 to 25 Cvtr", "TS 25mm F1", ["a:6 to 4 inch", "c:4 to 25 Cvtr", "a:25 mm 2 pin to FD"]),
    ("6in Main", "NONE", "TS 4in F3.3", ["a:6 to 4 inch"]),
    ("6in Main", "6 to 4 Cvtr", "TS 4in F3.3", ["c:6 to 4 Cvtr"]),
    ("6in Main", "NONE", "TS 6in F7", []),
    ("4in Main", "NONE", "TS 6in F7", 418),
    ("4in Main", "6 to 4 Cvtr", "TS 4in F3.3", 19),
    ("6in Main", "6 to 4 Cvtr", "TS 25mm F1", 417),
]


def mat(abcd):
    import numpy as np  # here, so that writing the tables alone (the scenario generator) does without numpy
    return np.array(abcd, dtype=float).reshape(2, 2)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def write_tables(outdir):
    """The tables and one-line files into OUTDIR/rqi (the scenario generator writes them too)."""
    out = os.path.join(outdir, "rqi")
    os.makedirs(out, exist_ok=True)
    rows = ["Name,Aperture,A,B,C,D,Spare1,Spare2"]
    rows += ["%s,%g,%s,x,y" % (n, ap, ",".join(" %g " % v for v in m)) for n, ap, m in MAINFRAMES]
    write(os.path.join(out, "MainframeTable.csv"), "\n".join(rows) + "\n")
    rows = ["Name,Aperture,A,B,C,D,RefDist"]
    for n, ap, m, ref in SPHERES:
        rows.append(n if ap is None else "%s,%g,%s,%g" % (n, ap, ",".join("%g" % v for v in m), ref))
    write(os.path.join(out, "TransSphereTable.csv"), "\n".join(rows) + "\n")
    for name, table in (("ApertCvtrTable.csv", CONVERTERS), ("AccyAdaptTable.csv", ADAPTERS)):
        rows = ["Name,In,Out,A,B,C,D"] + ["%s,%g,%g,%s" % (n, i, o, ",".join("%g" % v for v in m)) for n, i, o, m in table]
        write(os.path.join(out, name), "\n".join(rows) + "\n")
    write(os.path.join(out, "Mainframe.txt"), "4in Main\n")
    write(os.path.join(out, "TransSphere.txt"), "TS 4in F3.3\n")
    write(os.path.join(out, "ApertCvtr.txt"), "NONE\n")
    write(os.path.join(out, "ReceptacleOffset.txt"), "%g\n" % RECEPTACLE)
    write(os.path.join(out, "FocusOffset.txt"), "%g\n" % FOCUS_OFFSET)


def main():
    write_tables(sys.argv[1])
    mainframes = {n: m for n, _, m in MAINFRAMES}
    spheres, last = {}, None
    for n, ap, m, ref in SPHERES:
        last = (m, ref) if ap is not None else last
        spheres[n] = last
    parts = {"c:" + n: m for n, _, _, m in CONVERTERS}
    parts.update({"a:" + n: m for n, _, _, m in ADAPTERS})
    for mf, cv, sp, between in CASES:
        key = "\t".join((mf, cv, sp))
        if isinstance(between, int):
            print("%s\terror %d" % (key, between))
            continue
        s = mat(mainframes[mf]) @ mat((1, RECEPTACLE, 0, 1))
        for p in between:
            s = s @ mat(parts[p])
        m, ref = spheres[sp]
        s = s @ mat(m)
        a, b, c, d = s.ravel()
        x = ref - DISTANCE
        focus = -(a * x + b) / (c * x + d) + FOCUS_OFFSET
        print(key + "\t" + " ".join("%.17g" % v for v in (a, b, c, d, focus)))


if __name__ == "__main__":
    main()
