#!/usr/bin/env python3
"""The PMAC controller program's variable map, written out from the program's variable lists,
as an outside reference for the driver's map.

Prints one line per family, code, motor and program version:
    family code motor major minor letter number type result
with letter and type "-" and number 65535 when the map fails, and result 0, 294 (code outside the
family), 296 (not in this version: letter, number and type still given) or 333 (motor outside
1..8). The versions are every side of every version bound of the lists.
"""
import re
import sys

NOT_DEFINED, WRONG_VERSION, OUT_OF_RANGE = 294, 296, 333

# Each list: "code variable [D|S] [from a.b] [before c.d]", variables as written in the lists; in
# the per-motor lists Inn, Mnn, Pnn stand for the variable numbered 100 x m + nn, and I(10m+n),
# P(m+n) for 10 x m + n and m + n.
ACTION = "0 P30, 1 P31, 2 P32, 3 P950, 4 P951, 5 P952, 6 P953, 7 P954, 8 P955"
GENERAL = """0 P938, 1 P27, 2 P12, 3 P38, 4 P39, 5 P965, 6 P966, 7 Q107, 8 P89, 9 P88,
10 P87 before 2.0, 11 P86 before 2.0, 12 P85, 13 P77, 14 P80 before 2.0, 15 P79, 16 P78, 17 P67,
18 P56 before 2.0, 19 P21, 20 P22, 21 P23, 22 P24, 23 P25, 24 P26, 25 P28, 26 P29, 27 P912,
28 P913, 29 P914, 30 P915, 31 P946, 32 P947, 33 P1, 34 P2, 35 P90, 36 P91, 37 P92, 38 I51,
39 P958, 40 P962, 41 P963, 42 P964, 43 M999, 44 M1010 from 0.7, 45 M1011 from 0.7,
46 M1012 from 0.7, 47 M1013 from 0.7, 48 I64, 49 I900, 50 I901, 51 I902, 52 I903, 53 I907,
54 I905, 55 I909, 56 P73 from 2.2, 57 P74 from 2.2, 58 P87 from 3.0, 59 P93 from 3.0,
60 P86 from 3.0, 61 M1009 from 3.1, 62 M986 from 3.2, 63 M987 from 3.2"""
# Code 8, the host-interrupt flag, is listed apart: it moves with the version.
INTERRUPT = """0 M112, 1 M111, 2 P995, 3 P996, 4 P997, 5 P987, 6 P975, 7 P976, 8 HOSTFLAG,
9 M1002 from 2.0"""
JOYSTICK = """0 P71, 1 P72, 2 P73 before 2.0, 3 P74 before 2.0, 4 P75, 5 P76 before 2.0,
6 P68 before 2.0, 7 P69 before 2.0, 8 P60 before 2.0, 9 P59 before 2.0, 10 P58 before 2.0,
11 P57 before 2.0, 12 P949 D before 2.0, 13 P956 D before 2.0, 14 P70 before 2.0,
15 P65 before 2.0, 16 P929 D before 2.0, 17 P930 D before 2.0, 18 P931 D before 2.0,
19 P932 D before 2.0, 20 P62 before 2.0, 21 P52"""
PENDANT = """0 P989, 1 P990, 2 P991, 3 P992, 4 P993, 5 P994, 6 P988, 7 P84 before 2.0,
8 P83 before 2.0, 9 P82, 10 P81, 11 P63, 12 P64, 13 P61, 14 P916, 15 P919, 16 P960, 17 P961"""
CONFIG = """0 P3 S, 1 P4 S, 2 P5 S, 3 P6 S, 4 P7, 5 P8, 6 P9, 7 P10, 8 P33, 9 P34, 10 P35, 11 P36,
12 P37, 13 P62 from 3.0, 14 P80 from 3.0, 15 M1008 from 3.0"""
MOTOR = """0 I07, 1 I08, 2 I09, 3 M01, 4 M20, 5 M21, 6 M22, 7 M30, 8 M31, 9 M32,
10 M33, 11 M35, 12 M40, 13 M42, 14 M45, 15 M62, 16 M64, 17 M66, 18 M69, 19 M67, 20 M75, 21 M72 D,
22 I13, 23 I14, 24 I22 D, 25 I25, 26 I26, 27 I23 D, 28 I(10m+902), 29 I(10m+903), 30 I(10m+908),
31 I30, 32 I31, 33 I32, 34 I33, 35 I34, 36 I35, 37 I38 D, 38 I39 D, 39 I36 D, 40 I37 D, 41 I00,
42 I16 D, 43 I17 D, 44 I15 D, 45 I19 D, 46 I86, 47 I03, 48 I04, 49 I(10m+900),
50 P50 D, 51 P51, 52 P52, 53 P53 D, 54 P54 D, 55 P55 D, 56 P56, 57 P57, 58 P58, 59 P59, 60 P60 D,
61 P61, 62 P62, 63 P63, 64 P64, 65 P65, 66 P66, 67 P67 D, 68 P68, 69 P69,
70 P28 D, 71 P29 D, 72 P30, 73 P31, 74 P32, 75 P40, 76 P41, 77 P42, 78 P70, 79 P71, 80 P33,
81 P34, 82 P35, 83 P36 D, 84 P37 D, 85 P38 D, 86 P39 D, 87 P43, 88 P44, 89 P45, 90 P46 D,
91 P47 D, 92 P48 D, 93 P49 D,
94 I11, 95 I12, 96 P(m+966), 97 I65, 98 M37 from 1.4, 99 P07 from 1.0 before 1.4,
100 P07 from 1.4, 101 P12 from 1.4,
102 I69, 103 I(10m+904), 104 I(10m+905), 105 I(10m+906), 106 I(10m+907), 107 I64, 108 I01,
109 I02, 110 I29, 111 I79, 112 I70, 113 I71, 114 I72, 115 I80, 116 I81, 117 I83, 118 M97 from 2.2"""
MOTOR_CONFIG = """0 P00, 1 P01, 2 P02, 3 P03 D, 4 P04 D, 5 P05, 6 P06 before 1.0, 7 P07 before 1.0,
8 P08, 9 P09, 10 P10, 11 P11, 12 P12 before 1.0, 13 P13 before 1.0,
14 P16, 15 P17, 16 P18, 17 P19, 18 P20, 19 P21, 20 P22 D, 21 P23 D, 22 P24 D, 23 P25 D, 24 P26 D,
25 P14 before 1.0, 26 P15 D, 27 P27,
28 P77 before 1.0, 29 P78 before 1.0, 30 P79 before 1.0, 31 P80 before 1.0, 32 P81,
33 P82 before 1.0, 34 P83, 35 P84 before 3.0, 36 P85 D, 37 P86, 38 P87, 39 P88, 40 P89, 41 P90,
42 P91 D, 43 P92 D, 44 P93,
45 P73 D, 46 P74 D, 47 P72 D, 48 P06 D from 1.0, 49 P82 from 1.0, 50 P14 D from 2.1"""

FAMILIES = [("action", ACTION, False), ("general", GENERAL, False), ("interrupt", INTERRUPT, False),
            ("joystick", JOYSTICK, False), ("pendant", PENDANT, False), ("config", CONFIG, False),
            ("motor", MOTOR, True), ("motor_config", MOTOR_CONFIG, True)]

ENTRY = re.compile(r"^(\d+) (\S+)(?: ([DS]))?(?: from (\d+)\.(\d+))?(?: before (\d+)\.(\d+))?$")
VARIABLE = re.compile(r"^([PQIM])(?:(\d+)|\((\d*)m\+(\d+)\))$")


def parse(text):
    rows = {}
    for item in text.replace("\n", " ").split(","):
        m = ENTRY.match(item.strip())
        if not m:
            sys.exit("unreadable entry: " + item)
        code, name, kind = int(m.group(1)), m.group(2), m.group(3) or "L"
        lo = (int(m.group(4)), int(m.group(5))) if m.group(4) else None
        hi = (int(m.group(6)), int(m.group(7))) if m.group(6) else None
        rows[code] = (name, kind, lo, hi)
    assert sorted(rows) == list(range(len(rows))), "codes must run from 0 without gaps"
    return rows


def number_of(name, motor, per_motor):
    m = VARIABLE.match(name)
    letter = m.group(1)
    if m.group(2) is not None:
        n = int(m.group(2))
        return letter, (100 * motor + n) if per_motor else n
    factor = int(m.group(3)) if m.group(3) else 1
    return letter, factor * motor + int(m.group(4))


def lookup(rows, code, motor, per_motor, version):
    if code not in rows:
        return "-", 65535, "-", NOT_DEFINED
    if per_motor and not 1 <= motor <= 8:
        return "-", 65535, "-", OUT_OF_RANGE
    name, kind, lo, hi = rows[code]
    if name == "HOSTFLAG":
        # M113 for 2.0 to 2.3, M513 from 2.4 up to 3.0, M813 from 3.0; none before 2.0.
        number = 813 if version >= (3, 0) else 513 if version >= (2, 4) else 113
        return "M", number, "L", 0 if version >= (2, 0) else WRONG_VERSION
    letter, number = number_of(name, motor, per_motor)
    ok = (lo is None or version >= lo) and (hi is None or version < hi)
    return letter, number, kind, 0 if ok else WRONG_VERSION


def versions():
    bounds = {(2, 0), (2, 4), (3, 0)}  # the host-interrupt flag's
    for _, text, _ in FAMILIES:
        for _, _, lo, hi in parse(text).values():
            for b in (lo, hi):
                if b:
                    bounds.add(b)
    found = {(0, 0)}
    for major, minor in bounds:
        found.add((major, minor))
        found.add((major, minor - 1) if minor > 0 else (major - 1, 9))
    found.add((3, 3))
    return sorted(v for v in found if v[0] >= 0)


def main():
    for family, text, per_motor in FAMILIES:
        rows = parse(text)
        motors = (0, 1, 8, 9) if per_motor else (0,)
        for version in versions():
            for code in range(-1, len(rows) + 1):
                for motor in motors:
                    letter, number, kind, result = lookup(rows, code, motor, per_motor, version)
                    print(family, code, motor, version[0], version[1], letter, number, kind, result)


if __name__ == "__main__":
    main()
