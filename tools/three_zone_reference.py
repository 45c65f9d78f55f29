#!/usr/bin/python3
"""The three-zone radius reduction in numpy, step by step as the measurements come.

    three_zone_reference.py F D1 D2 D3 EVENT...

EVENT is "zone,position,sag" (zone 0 the cat's eye, 1 to 3 inner, middle, outer; metres): the
zone is measured there (its state back to 1) and the reduction runs. Prints one line per event:
the reduction's answer (0, 171 no value, 878 part not moved) and the three radii ("nan" for
none).
"""
import sys

import numpy as np


def focus_error(s, n):
    inside = 1 - 1 / (4 * n * n)
    if inside < 0 or 1 - np.sqrt(inside) == 0:
        return None
    return s / (1 - np.sqrt(inside))


def centre(b, c, h):
    if c * c - h * h < 0:
        return None
    sign = -1.0 if b < 0 else 1.0
    q = sign * np.sqrt(c * c - h * h)
    g = b - (c - q)
    return sign * np.hypot(g, h)


class Series:
    def __init__(self, F, D):
        self.F, self.D = F, D
        self.pos = [0.0] * 4
        self.sag = [0.0] * 4
        self.radius = [np.nan] * 4
        self.state = [0] * 4
        self.kept = {}

    def again(self, first):
        for k in range(first, 4):
            if self.state[k] == 2:
                self.state[k] = 1

    def reduce(self):
        st, F, D = self.state, self.F, self.D
        if st[0] == 0:
            return 0
        if st[0] == 1:
            e = focus_error(self.sag[0], F)
            if e is None:
                return 171
            self.kept['vertex'] = self.pos[0] - e
            st[0] = 2
            self.again(1)
        if st[1] == 0:
            return 0
        if st[1] == 1:
            b = self.pos[1] - self.kept['vertex']
            if abs(b) < 1e-4:
                return 878
            e = focus_error(self.sag[1], max(F, abs(b) / D[0]))
            if e is None:
                return 171
            self.kept['c1'], self.kept['h1'] = b - e, D[0] / 2
            self.radius[1] = -(b - e)
            st[1] = 2
            self.again(2)
        if st[2] == 0:
            return 0
        if st[2] == 1:
            b = self.pos[2] - self.kept['vertex']
            if abs(b) < 1e-4:
                return 878
            f = centre(b, self.kept['c1'], self.kept['h1'])
            if f is None:
                return 171
            e = focus_error(self.sag[2], max(F, abs(f) / D[1]))
            if e is None:
                return 171
            self.kept['offset'], self.kept['c2'], self.kept['h2'] = b - f, f - e, D[1] / 2
            self.radius[2] = -(f - e)
            st[2] = 2
            self.again(3)
        if st[3] == 1:
            b = self.pos[3] - self.kept['offset']
            if abs(b) < 1e-4:
                return 878
            f = centre(b, self.kept['c2'], self.kept['h2'])
            if f is None:
                return 171
            e = focus_error(self.sag[3], max(F, abs(f) / D[2]))
            if e is None:
                return 171
            self.radius[3] = -(f - e)
            st[3] = 2
        return 0


def main():
    F = float(sys.argv[1])
    series = Series(F, [float(v) for v in sys.argv[2:5]])
    for event in sys.argv[5:]:
        zone, pos, sag = event.split(',')
        z = int(zone)
        series.pos[z], series.sag[z], series.state[z] = float(pos), float(sag), 1
        answer = series.reduce()
        print(answer, ' '.join('%.17g' % r for r in series.radius[1:]))


if __name__ == '__main__':
    main()
