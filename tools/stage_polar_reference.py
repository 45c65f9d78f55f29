#!/usr/bin/python3
"""Reference conversions between Cartesian and polar stage coordinates in single precision,
computed with numpy float32 arithmetic: radius = sqrt(float32(y*y + x*x)), angle = float32(
float32(arctan2(y, x)) * 57.2957795131), folded into (-90, 90] with a signed radius unless
unfolded; back: a = float32(angle / 57.2957795131), x = float32(cos a) * r, y = float32(sin a) * r.
Writes tests/data/stage/polar_reference.txt: one line per vector, every value as the hex bits of
its float32: x y | folded radius, angle | unfolded radius, angle; then lines "P r angle x y" for
the polar-to-Cartesian direction."""
import os
import numpy as np

K = 57.2957795131
f32 = np.float32


def bits(v):
    return "%08x" % np.array([v], dtype=np.float32).view(np.uint32)[0]


def to_polar(x, y, unfolded):
    x, y = f32(x), f32(y)
    if x == 0 and y == 0:
        return f32(0), f32(0)
    s = f32(y * y) + f32(x * x)
    r = f32(np.sqrt(f32(s)))
    a = f32(np.arctan2(np.float64(y), np.float64(x)))
    ang = f32(np.float64(a) * K)
    if not unfolded:
        if ang > f32(90) or ang < f32(-90):
            ang = f32(ang + f32(180))
            r = f32(-r)
        if ang > f32(180):
            ang = f32(ang - f32(360))
    return r, ang


def to_cart(r, ang):
    r, ang = f32(r), f32(ang)
    if r == 0:
        return f32(0), f32(0)
    a = f32(np.float64(ang) / K)
    c, s = f32(np.cos(np.float64(a))), f32(np.sin(np.float64(a)))
    return f32(c * r), f32(s * r)


rng = np.random.default_rng(20261230)
xs = list(rng.uniform(-3, 3, 60).astype(np.float32)) + [f32(-1), f32(0), f32(1), f32(0), f32(-2.5), f32(0)]
ys = list(rng.uniform(-3, 3, 60).astype(np.float32)) + [f32(0), f32(0), f32(0), f32(-1.5), f32(-1e-7), f32(2)]
out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "stage", "polar_reference.txt")
with open(out, "w") as f:
    f.write("# x y folded(r a) unfolded(r a), float32 bits; P r angle x y\n")
    for x, y in zip(xs, ys):
        fr, fa = to_polar(x, y, False)
        ur, ua = to_polar(x, y, True)
        f.write(" ".join(bits(v) for v in (x, y, fr, fa, ur, ua)) + "\n")
    rs = list(rng.uniform(-3, 3, 40).astype(np.float32)) + [f32(0), f32(1), f32(-1)]
    angs = list(rng.uniform(-180, 180, 40).astype(np.float32)) + [f32(123), f32(180), f32(90)]
    for r, a in zip(rs, angs):
        x, y = to_cart(r, a)
        f.write("P " + " ".join(bits(v) for v in (r, a, x, y)) + "\n")
