#!/usr/bin/python3
"""Reference masks for the framebuffer's ellipse test, computed independently with exact
fractions: a pixel of the box [l, r) x [t, b) belongs to the ellipse when its centre lies inside
the ellipse inscribed in the box. Run it and paste the printed rows into the test."""
from fractions import Fraction as F


def ellipse_rows(w, h):
    rows = []
    for y in range(h):
        row = ""
        for x in range(w):
            dx = (F(x) + F(1, 2) - F(w, 2)) / F(w, 2)
            dy = (F(y) + F(1, 2) - F(h, 2)) / F(h, 2)
            row += "#" if dx * dx + dy * dy <= 1 else "."
        rows.append(row)
    return rows


for w, h in ((9, 6), (4, 4), (3, 3), (12, 5)):
    print(f"// {w} x {h}")
    for r in ellipse_rows(w, h):
        print(f'"{r}",')
