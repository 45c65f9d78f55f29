#!/usr/bin/python3
"""Reference phases on reflection at oblique incidence for the phase-change test, from the Fresnel
coefficients in complex arithmetic (numpy): incident medium air (index 1.0002714), the material's
complex index N = n (1 + i k). Each phase is the argument of its coefficient brought into
(-90, 90) degrees, as the program reports it."""
import math

import numpy as np

NA = 1.0002714


def phases(n, k, degrees):
    th = math.radians(degrees)
    st, ct = math.sin(th), math.cos(th)
    N = n * (1 + 1j * k)
    w = np.sqrt(N * N - (NA * st) ** 2)
    rs = (NA * ct - w) / (NA * ct + w)
    rp = (N * N * ct - NA * w) / (N * N * ct + NA * w)
    s, p = (math.degrees(math.atan(math.tan(np.angle(r)))) for r in (rs, rp))
    return s, p, (s + p) / 2


for n, k, a in ((1.2, 7.26, 30.0), (1.2, 7.26, 60.0)):
    print(f"n {n} k {k} angle {a}: s %.12f p %.12f mean %.12f" % phases(n, k, a))
