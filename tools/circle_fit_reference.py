#!/usr/bin/python3
"""Reference of the circle-fit test: eleven integer points near a circle of 50 about (320, 240),
and numpy's least squares of x^2 + y^2 + D x + E y + F = 0 over them (centre (-D/2, -E/2),
radius sqrt(cx^2 + cy^2 - F))."""
import math

import numpy as np

pts = []
for k in range(11):
    r = 50 + ((k * 7) % 5 - 2) * 0.9
    a = math.radians(k * 29 + 3)
    pts.append((int(round(320 + r * math.cos(a))), int(round(240 + r * math.sin(a)))))
x = np.array([p[0] for p in pts], float)
y = np.array([p[1] for p in pts], float)
D, E, F = np.linalg.lstsq(np.c_[x, y, np.ones_like(x)], -(x * x + y * y), rcond=None)[0]
cx, cy = -D / 2, -E / 2
print(pts)
print("centre %.10f %.10f radius %.10f" % (cx, cy, math.sqrt(cx * cx + cy * cy - F)))
