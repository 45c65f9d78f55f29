#!/usr/bin/python3
"""Reference values for the Zernike fit and surface tests, computed with numpy from the term table
(37 Fringe terms, unnormalised; theta measured from the +column axis toward the +row axis).

Writes tests/data/zernike_reference.txt:
  fit <name> <x0> <y0> <width> <height> <aperture r2 or -1> <nterms> <step>
  order <j> <m> <rms> <c_0> ... <c_{m-1}>      (numpy lstsq of each order on the same points)
  gen <width> <height> <radius2> <n> <c_0> ... <c_{n-1}>
  value <column> <row> <surface value>          (window-relative; centre (width - 1) >> 1 etc.)

Run: /usr/bin/python3 tools/zernike_reference.py
"""
import os

import numpy as np

ORDER_TERMS = [3, 4, 9, 16, 25, 36, 37]


def basis(rho, th):
    c = lambda m: np.cos(m * th)
    s = lambda m: np.sin(m * th)
    p = rho
    t = rho * rho
    z = [np.ones_like(rho), p * c(1), p * s(1), 2 * t - 1, t * c(2), t * s(2),
         (3 * t - 2) * p * c(1), (3 * t - 2) * p * s(1), 6 * t**2 - 6 * t + 1,
         p**3 * c(3), p**3 * s(3), (4 * t - 3) * t * c(2), (4 * t - 3) * t * s(2),
         (10 * t**2 - 12 * t + 3) * p * c(1), (10 * t**2 - 12 * t + 3) * p * s(1),
         20 * t**3 - 30 * t**2 + 12 * t - 1, p**4 * c(4), p**4 * s(4),
         (5 * t - 4) * p**3 * c(3), (5 * t - 4) * p**3 * s(3),
         (15 * t**2 - 20 * t + 6) * t * c(2), (15 * t**2 - 20 * t + 6) * t * s(2),
         (35 * t**3 - 60 * t**2 + 30 * t - 4) * p * c(1), (35 * t**3 - 60 * t**2 + 30 * t - 4) * p * s(1),
         70 * t**4 - 140 * t**3 + 90 * t**2 - 20 * t + 1, p**5 * c(5), p**5 * s(5),
         (6 * t - 5) * p**4 * c(4), (6 * t - 5) * p**4 * s(4),
         (21 * t**2 - 30 * t + 10) * p**3 * c(3), (21 * t**2 - 30 * t + 10) * p**3 * s(3),
         (56 * t**3 - 105 * t**2 + 60 * t - 10) * t * c(2), (56 * t**3 - 105 * t**2 + 60 * t - 10) * t * s(2),
         (126 * t**4 - 280 * t**3 + 210 * t**2 - 60 * t + 5) * p * c(1),
         (126 * t**4 - 280 * t**3 + 210 * t**2 - 60 * t + 5) * p * s(1),
         252 * t**5 - 630 * t**4 + 560 * t**3 - 210 * t**2 + 30 * t - 1,
         924 * t**6 - 2772 * t**5 + 3150 * t**4 - 1680 * t**3 + 420 * t**2 - 42 * t + 1]
    return np.stack(z, axis=-1)


def test_map(x0, y0, w, h, ap2):
    """The test's integer map (the C++ test builds the same one); None = no data."""
    cx, cy = (w - 1) >> 1, (h - 1) >> 1
    vals = {}
    for r in range(h):
        for c in range(w):
            x, y = x0 + c, y0 + r
            u = (x * 2654435761 + y * 40503) & 0xFFFFFFFF
            dx, dy = c - cx, r - cy
            if (u >> 3) % 9 == 0 or (ap2 >= 0 and dx * dx + dy * dy > ap2):
                continue
            noise = (u >> 7) % 41 - 20
            z = 20000 + 370 * dx - 230 * dy + 3 * dx * dx - 2 * dy * dy + dx * dy + dx**3 - 2 * dx * dy * dy + noise
            vals[(c, r)] = z
    return vals


def sampled(dx, dy, step):
    b, c = max(abs(dx), abs(dy)), min(abs(dx), abs(dy))
    return c == 0 or b == c or ((b - 2) % step == 0 and (c - 1) % step == 0)


def fit_case(out, name, x0, y0, w, h, ap2, nterms, step):
    vals = test_map(x0, y0, w, h, ap2)
    cx, cy = (w - 1) >> 1, (h - 1) >> 1
    radius2 = max(((c - cx) ** 2 + (r - cy) ** 2) for (c, r) in vals)
    pts = [(c, r, z) for (c, r), z in sorted(vals.items(), key=lambda kv: (kv[0][1], kv[0][0]))
           if (c, r) != (cx, cy) and sampled(c - cx, r - cy, step)]
    dx = np.array([p[0] - cx for p in pts], float)
    dy = np.array([p[1] - cy for p in pts], float)
    z = np.array([p[2] for p in pts], float)
    B = basis(np.hypot(dx, dy) / np.sqrt(radius2), np.arctan2(dy, dx))
    out.write(f"fit {name} {x0} {y0} {w} {h} {ap2} {nterms} {step}\n")
    for j, m in enumerate(ORDER_TERMS):
        if m > nterms:
            break
        coef = np.linalg.lstsq(B[:, :m], z, rcond=None)[0]
        res = z - B[:, :m] @ coef
        rms = np.sqrt(np.sum(res * res) / (len(z) - m))
        out.write(f"order {j} {m} {rms:.17g} " + " ".join(f"{v:.17g}" for v in coef) + "\n")


def gen_case(out, w, h, radius2, coef, points):
    cx, cy = (w - 1) >> 1, (h - 1) >> 1
    out.write(f"gen {w} {h} {radius2} {len(coef)} " + " ".join(f"{v:.17g}" for v in coef) + "\n")
    for (c, r) in points:
        dx, dy = c - cx, r - cy
        rho = np.array([np.hypot(dx, dy) / np.sqrt(radius2)])
        th = np.array([np.arctan2(dy, dx)])
        v = basis(rho, th)[0, :len(coef)] @ np.array(coef)
        out.write(f"value {c} {r} {v:.17g}\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "tests", "data", "zernike_reference.txt")
    with open(path, "w") as out:
        fit_case(out, "rect36", 5, 3, 61, 47, -1, 36, 1)
        fit_case(out, "aperture37", 12, 7, 73, 69, 33 * 33, 37, 1)
        fit_case(out, "sampled25", 0, 0, 57, 57, 27 * 27, 25, 3)
        rng = np.random.default_rng(37)
        coef = list(np.round(rng.uniform(-4000, 4000, 37), 3))
        pts = [(31, 30), (10, 41), (52, 7), (3, 33), (45, 50), (30, 2), (17, 17), (44, 30)]
        gen_case(out, 61, 61, 30 * 30, coef[:36], pts)
        gen_case(out, 61, 61, 30 * 30, coef, pts)


if __name__ == "__main__":
    main()
