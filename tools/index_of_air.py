#!/usr/bin/python3
"""The index of air from Edlen's 1966 formula for moist air, written from the published form
(refractivity of standard air, its density correction, the water-vapour term), with the dispersion
evaluated at the He-Ne line. Prints the index for the conditions given (T in degrees Celsius,
P in Torr, relative humidity in percent), so a test can take its expected values from here rather
than from the program. The saturation pressure of water uses the cubic fit the instrument uses.

    tools/index_of_air.py 20 760 50
"""
import sys


def saturation_torr(t):
    return 4.07859739 + 0.44301857 * t + 0.00232093 * t ** 2 + 0.00045785 * t ** 3


def edlen(t, p, h, wavelength_um=0.6328):
    sigma2 = (1.0 / wavelength_um) ** 2
    # Edlen 1966: (n_s - 1) * 1e8 of standard air (15 C, 760 Torr, dry, 0.03 % CO2).
    ns1 = (8342.13 + 2406030.0 / (130.0 - sigma2) + 15997.0 / (38.9 - sigma2)) * 1e-8
    # Density correction to t, p (p in Torr).
    ntp1 = p * ns1 / 720.775 * (1 + p * (0.817 - 0.0133 * t) * 1e-6) / (1 + 0.0036610 * t)
    # Water vapour, partial pressure f in Torr.
    f = h * saturation_torr(t) / 100.0
    return 1 + ntp1 - f * (5.7224 - 0.0457 * sigma2) * 1e-8


if __name__ == "__main__":
    t, p, h = (float(a) for a in sys.argv[1:4])
    print("%.12f" % edlen(t, p, h))
