#!/usr/bin/python3
"""The air wavelength a wavelength meter reports: the vacuum wavelength over the index of moist
air by the instrument's formula (saturation pressure of water from its cubic fit, Edlen's moist-air
form with its dispersion fixed for one wavelength, the constants as the instrument uses them).
Written from the formula, not from the program, so a test can take its expected values from here.

    tools/air_wavelength.py VACUUM_NM T P H [T P H ...]

prints one air wavelength (nm) a line for each condition (T in degrees Celsius, P in Torr,
relative humidity in percent).
"""
import sys

import numpy as np


def index_of_air(t, p, h):
    t, p, h = (np.float64(v) for v in (t, p, h))
    s = np.polyval([0.00045785, 0.00232093, 0.44301857, 4.07859739], t)
    w = h * s / 100.0
    return 1.0 + 3.83639e-07 * p * (1.0 + p * (0.817 - 0.0133 * t) * 1e-06) / (1.0 + 0.003661 * t) - 5.607943e-08 * w


if __name__ == "__main__":
    vacuum = float(sys.argv[1])
    rest = [float(a) for a in sys.argv[2:]]
    for i in range(0, len(rest) - 2, 3):
        print("%.12f" % (vacuum / index_of_air(*rest[i:i + 3])))
