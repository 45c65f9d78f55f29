#!/usr/bin/env python3
"""Lit colour of one surface point, written out with numpy from the renderer's stated model.

Each input line: camera position (3), focal point (3), roll (degrees), point (3), normal (3),
palette colour r g b (0..255), ambient, diffuse, specular, power, follow, headlight, then seven
lights as on, elevation, azimuth (degrees), intensity, red, green, blue. Output per line: the
colour's three components 0..1.

The camera looks from its position to the focal point with the world's z as the upright (y when
it looks straight along z), leaning by the roll towards its right. A light of elevation e
and azimuth a shines along (cos e sin a, sin e, cos e cos a) in the camera's axes (x right, y up,
z towards the viewer) when it follows the camera, else along (cos e sin a, cos e cos a, sin e) in
the world's. colour = ka C + sum I L (kd max(0, n.l) C + ks max(0, r.v)^power), clamped, with r
the mirror of l about n and v the unit vector to the camera; the normal is turned to face it.
"""
import sys

import numpy as np


def camera_axes(pos, focal, roll):
    d = focal - pos
    d = d / np.linalg.norm(d)
    up = np.array([0.0, 0.0, 1.0])
    if np.linalg.norm(np.cross(d, up)) < 1e-6:
        up = np.array([0.0, 1.0, 0.0])
    r0 = np.cross(d, up)
    r0 /= np.linalg.norm(r0)
    u0 = np.cross(r0, d)
    t = np.radians(roll)
    # The upright leans by the roll towards the unrolled right.
    u = u0 * np.cos(t) + r0 * np.sin(t)
    return np.cross(d, u), u, d


def shade(v):
    pos, focal, roll = v[0:3], v[3:6], v[6]
    p, n = v[7:10], v[10:13]
    c = v[13:16] / 255.0
    ka, kd, ks, power, follow, head = v[16:22]
    right, up, d = camera_axes(pos, focal, roll)
    view = pos - p
    view /= np.linalg.norm(view)
    n = n / np.linalg.norm(n)
    if n @ view < 0:
        n = -n
    lights = []
    if head:
        lights.append((-d, 1.0, np.ones(3)))
    else:
        for k in range(7):
            on, e, a, i, lr, lg, lb = v[22 + 7 * k:29 + 7 * k]
            if not on:
                continue
            e, a = np.radians(e), np.radians(a)
            if follow:
                l = right * np.cos(e) * np.sin(a) + up * np.sin(e) - d * np.cos(e) * np.cos(a)
            else:
                l = np.array([np.cos(e) * np.sin(a), np.cos(e) * np.cos(a), np.sin(e)])
            lights.append((l, i, np.array([lr, lg, lb])))
    out = ka * c
    for l, i, colour in lights:
        nl = n @ l
        mirror = 2 * nl * n - l
        rv = mirror @ view
        spec = ks * rv ** power if rv > 0 else 0.0
        out = out + i * colour * (kd * max(0.0, nl) * c + spec)
    return np.clip(out, 0, 1)


for line in sys.stdin:
    if line.strip():
        print(" ".join("%.9f" % x for x in shade(np.array([float(t) for t in line.split()]))))
