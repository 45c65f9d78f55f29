#!/usr/bin/python3
"""The index of air from the modified Edlen equation (the revision published in 1993 and corrected
in 1994), at 632.8 nm, for a sanity check of the index of air from outside the program. Pressure in
Torr is turned into pascals; the saturation pressure of water comes from the Magnus form over water,
independent of the fit the instrument uses.

    tools/modified_edlen.py 20 760 50
"""
import math
import sys

PA_PER_TORR = 101325.0 / 760.0


def saturation_pa(t):
    return 611.2 * math.exp(17.62 * t / (243.12 + t))


def modified_edlen(t, p_torr, h, wavelength_um=0.6328):
    s2 = (1.0 / wavelength_um) ** 2
    ns1 = (8342.54 + 2406147.0 / (130.0 - s2) + 15998.0 / (38.9 - s2)) * 1e-8
    p = p_torr * PA_PER_TORR
    ntp1 = p * ns1 / 96095.43 * (1 + 1e-8 * (0.601 - 0.00972 * t) * p) / (1 + 0.0036610 * t)
    f = h / 100.0 * saturation_pa(t)
    return 1 + ntp1 - f * (3.7345 - 0.0401 * s2) * 1e-10


if __name__ == "__main__":
    t, p, h = (float(a) for a in sys.argv[1:4])
    print("%.10f" % modified_edlen(t, p, h))
