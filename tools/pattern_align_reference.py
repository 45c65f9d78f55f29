#!/usr/bin/python3
"""Least-squares rigid fit (Kabsch) of measured points to nominal ones, with numpy.

Each case is one word: ox,oy,rotDeg,n,ax1,ay1,bx1,by1,...,axn,ayn,bxn,byn (nominal a, measured b,
old origin o, the pattern's current rotation in degrees).
For each case it prints 'case k' and: the new origin (R o + t), and the total rotation in degrees
(fitted rotation plus the current one, brought into -180..180).
"""
import sys
import numpy as np


def fit(word):
    v = [float(x) for x in word.split(",")]
    o = np.array(v[0:2])
    rot, n = v[2], int(v[3])
    pts = np.array(v[4:4 + 4 * n]).reshape(n, 4)
    a, b = pts[:, 0:2], pts[:, 2:4]
    ca, cb = a.mean(axis=0), b.mean(axis=0)
    h = (a - ca).T @ (b - cb)
    u, _, vt = np.linalg.svd(h)
    d = np.sign(np.linalg.det(vt.T @ u.T))
    r = vt.T @ np.diag([1.0, d]) @ u.T
    t = cb - r @ ca
    origin = r @ o + t
    ang = np.degrees(np.arctan2(r[1, 0], r[0, 0])) + rot
    ang = (ang + 180.0) % 360.0 - 180.0
    return origin, ang


def main():
    for k, word in enumerate(sys.argv[1:]):
        origin, ang = fit(word)
        print("case", k)
        print("%.10f %.10f %.10f" % (origin[0], origin[1], ang))


if __name__ == "__main__":
    main()
