#!/usr/bin/python3
"""Reference conversions for the unit converter tests.

Writes tests/data/units/conversions.txt: one line per quantity, unit system and unit,
  <quantity> <system> <internal code> <code> <value in internal units> <expected value>
with "none" where the conversion has no value. Every factor here is written from the unit
definitions (1 in = 0.0254 m, 1 ft = 12 in, 1 mil = 0.001 in, ...), not from the program's table.

The stand-in context of the phase-based quantities: phase resolution 4096 counts per fringe, scale
0.5, input wavelength 632.8 nm, output wavelength 550 nm; lateral resolution 1.25 um per pixel;
part thickness 2 mm; disk speed 3000 rpm.
"""
import math
import os

INCH = 0.0254
METRES = {  # metres per unit, lengths
    "A": 1e-10, "cm": 0.01, "ft": 12 * INCH, "in": INCH, "m": 1.0, "uin": INCH * 1e-6,
    "um": 1e-6, "mm": 1e-3, "mil": INCH / 1000, "nin": INCH * 1e-9, "nm": 1e-9,
}
LEN_CODE = {"A": 11, "cm": 12, "ft": 13, "in": 14, "m": 15, "uin": 16, "um": 17, "mm": 19,
            "mil": 20, "nin": 21, "nm": 22}
LEN_ENGLISH = ["nin", "uin", "mil", "in", "ft"]
LEN_METRIC = ["A", "nm", "um", "mm", "cm", "m"]
RADIANS = {31: math.pi / (180 * 60), 32: math.pi / (180 * 3600), 33: math.pi / 180, 34: 1e-6, 35: 1e-3, 36: 1.0}
DEGREE, RADIAN = [32, 31, 33], [34, 35, 36]

CPF, SCALE, LAM_IN, LAM_OUT = 4096.0, 0.5, 632.8e-9, 550e-9
RES, THICK, RPM = 1.25e-6, 2e-3, 3000.0
M_PER_COUNT = SCALE * LAM_IN / CPF


def rows():
    v = 1234.5
    # quantity, system, internal code, code, expected value of v internal units in that code
    for sysname, units in (("English", LEN_ENGLISH), ("Metric", LEN_METRIC)):
        for u in units:
            c = LEN_CODE[u]
            yield "length", sysname, 15, c, v, v / METRES[u]
            yield "lateral", sysname, 101, c, v, v * RES / METRES[u]
            yield "height", sysname, 102, c, v, v * M_PER_COUNT / METRES[u]
            yield "area", sysname, 107, c + 30, v, v * RES ** 2 / METRES[u] ** 2
            yield "volume", sysname, 65, c + 50, v, v / METRES[u] ** 3
            yield "spatialfreq", sysname, 115, c + 100, v, v * METRES[u]
            yield "lateralsf", sysname, 106, c + 100, v, v / RES * METRES[u]
            yield "invarea", sysname, 108, c + 160, v, v / RES ** 2 * METRES[u] ** 2
            yield "velocity", sysname, 104, c + 120, v, v * RPM * math.pi / 120 * M_PER_COUNT / METRES[u]
            yield "acceleration", sysname, 105, c + 140, v, v * (2 * math.pi * RPM / 60) ** 2 * M_PER_COUNT / METRES[u]
            yield "heightratio", sysname, 102, c, v, v * M_PER_COUNT / METRES[u]
    for c in (101, 107, 108, 106):
        q = {101: "lateral", 107: "area", 108: "invarea", 106: "lateralsf"}[c]
        yield q, "Camera", c, c, v, v
    for sysname, codes in (("Radian", RADIAN), ("Degree", DEGREE)):
        for c in codes:
            yield "angle", sysname, 36, c, 0.25, 0.25 / RADIANS[c]
            yield "invangle", sysname, 196, c + 160, 0.25, 0.25 * RADIANS[c]
    optical = {23: v * M_PER_COUNT / LAM_OUT, 103: v / CPF, 102: v}
    for c, e in optical.items():
        yield "height", "Optical", 102, c, v, e
        yield "heightratio", "Optical", 102, c, v, e
    for c, k in ((1001, 1.0), (1002, 100.0), (1003, 1e6), (1004, 1e9)):
        yield "heightratio", "Ratio", 102, c, v, v * M_PER_COUNT / THICK * k
    rise = v / 4 * M_PER_COUNT / RES
    for sysname, codes in (("Radian", RADIAN), ("Degree", DEGREE)):
        for c in codes:
            yield "slope", sysname, 85, c, v, math.atan(rise) / RADIANS[c]
    yield "slope", "English", 85, 81, v, rise * (INCH / 1000) / (INCH * 1e-6)
    yield "slope", "Metric", 85, 82, v, rise * 1e-3 / 1e-6
    yield "slope", "Optical", 85, 83, v, rise * 0.01 / LAM_OUT
    yield "slope", "Optical", 85, 84, v, None
    for c, hz in zip(range(1101, 1106), (1.0, 1e3, 1e6, 1e9, 1e12)):
        yield "frequency", "Frequency", 1101, c, v, v / hz
    yield "voltage", "Voltage", 1201, 1201, v, v
    yield "voltage", "Voltage", 1201, 1202, v, v * 1000
    yield "powerdensity", "Metric", 303, 303, v, v


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "units", "conversions.txt")
    with open(out, "w") as f:
        for q, s, internal, code, value, expected in rows():
            e = "none" if expected is None else "%.17g" % expected
            f.write("%s %s %d %d %.17g %s\n" % (q, s, internal, code, value, e))


if __name__ == "__main__":
    main()
