#!/usr/bin/python3
"""Savitzky-Golay reference coefficients for the curve filters' tests.

Writes tests/data/analysis/savgol_coeffs.txt: one line per (points, kind) with the coefficients
scipy.signal.savgol_coeffs gives in dot order (the window's left end first), and prints the
integer rows of the library's table (scipy's coefficients times the normalisation factor).
Run with /usr/bin/python3 (numpy and scipy).
"""
import os
from scipy.signal import savgol_coeffs

FACTORS = {3: (1, 2, 1, None), 5: (35, 10, 7, 2), 7: (21, 28, 42, 6), 9: (231, 60, 462, 198),
           11: (429, 110, 429, 858), 13: (143, 182, 1001, 572), 15: (1105, 280, 6188, 7956)}
ORDER = {0: 2, 1: 2, 2: 2, 3: 3}  # polynomial order of the fit behind each kind

def main():
    out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "analysis", "savgol_coeffs.txt")
    with open(out, "w") as f:
        f.write("# points kind coefficients... (scipy.signal.savgol_coeffs, use='dot')\n")
        for m, facs in FACTORS.items():
            for kind in range(4):
                if facs[kind] is None:
                    continue
                c = savgol_coeffs(m, ORDER[kind], deriv=kind, use="dot")
                f.write("%d %d %s\n" % (m, kind, " ".join("%.17g" % v for v in c)))
                ints = [round(v * facs[kind]) for v in c]
                assert max(abs(v * facs[kind] - i) for v, i in zip(c, ints)) < 1e-9, (m, kind)
                print(m, kind, facs[kind], ints)

if __name__ == "__main__":
    main()
