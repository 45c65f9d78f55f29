#!/usr/bin/python3
"""Forward model of the Ritchey-Common test of a flat, for the tests of the two-angle procedure.

A flat of diameter D at distance L from the focus, tilted by theta, is seen in the pupil with its
centre at (cx, cy) and `scale` length units per pixel. The flat point (X, Y) (Y along the
inclination, rows growing with Y) appears at yp = cos(theta) Y / m, xp = X / m with
m = 1 + sin(theta) Y / L, and a height h there adds 2 h cos(i) to the path, with
cos(i) = (L cos(theta) - yp sin(theta)) / sqrt(xp^2 + yp^2 + L^2). The model inverts the first
relation per pupil pixel: Y = yp / (cos(theta) - yp sin(theta) / L), X = xp m.

Writes the maps the tests read into the folder given as the argument, one text file each: a line
"x y width height" (camera pixels, the image with a margin of 3 pixels), then one line per row;
2147483640 marks a pixel without data.

Run: /usr/bin/python3 tools/ritchey_common_reference.py OUT_DIR
     /usr/bin/python3 tools/ritchey_common_reference.py camera OUT_DIR WIDTH HEIGHT METRES_PER_COUNT
         (the sphere and the two angle set-ups as the simulated camera's surfaces)
"""
import os
import sys

import numpy as np

NO_DATA = 2147483640
D, L = 60.0, 600.0


def surface(X, Y):
    """The flat the procedure must give back (the test has the same formula)."""
    u, v = X / 30, Y / 30
    return 120 * (u * u - v * v) + 80 * u * v + 60 * v + 25


def image(frame_w, frame_h, theta, cx, cy, scale, h, term=lambda dx, dy: 0 * dx):
    y, x = np.mgrid[0:frame_h, 0:frame_w].astype(np.float64)
    xp, yp = (x - cx) * scale, (y - cy) * scale
    s, c = np.sin(theta), np.cos(theta)
    Y = yp / (c - yp * s / L)
    X = xp * (1 + s * Y / L)
    inside = X * X + Y * Y <= D * D / 4
    cos_i = (L * c - yp * s) / np.sqrt(xp * xp + yp * yp + L * L)
    values = np.rint(2 * h(X, Y) * cos_i + term(x - cx, y - cy))
    rows, cols = np.nonzero(inside)
    y0, y1, x0, x1 = rows.min() - 3, rows.max() + 4, cols.min() - 3, cols.max() + 4
    out = np.where(inside, values, NO_DATA).astype(np.int64)[y0:y1, x0:x1]
    return x0, y0, out


def to_camera(x0, y0, values, letter):
    """The camera's view of a test-frame map: the test frame turned back a quarter for E (a
    quarter turn the other way for W, the rows reversed for N)."""
    h, w = values.shape
    if letter == 'E':  # column c, row r -> column r, row w - 1 - c; origin transposed
        return y0, x0, np.rot90(values)
    return x0, y0, values


def write(path, x0, y0, values):
    h, w = values.shape
    with open(path, 'w') as f:
        f.write(f"{x0} {y0} {w} {h}\n")
        for row in values:
            f.write(' '.join(str(int(v)) for v in row) + '\n')


def camera_series(out, w, h, per_count):
    """The three set-ups before a camera of w x h pixels, as surface heights in metres (little-endian
    doubles, row by row; NaN off the part): the sphere's own figure over the whole frame, and the
    flat at 30 and 55 degrees ('S') centred in the frame, each with the sphere's figure seen
    mirrored across the inclination (its rows reversed). One count of the model is per_count
    metres of height."""
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    # Piston, tilt and power alone would leave nothing to see: the procedure takes them off each
    # angle as alignment. The astigmatism (some 20 counts over the part) only the subtraction of
    # the sphere's measurement, mirrored, removes.
    dx, dy = x - w / 2, y - h / 2
    sphere = 40 + 0.08 * dx - 0.05 * dy + 2e-4 * (dx * dx + dy * dy) + 6e-3 * dx * dy + 4e-3 * (dx * dx - dy * dy)
    (sphere * per_count).astype('<f8').tofile(os.path.join(out, 'sphere.bin'))
    terms = [lambda dx, dy: 70 - 0.5 * dx + 0.3 * dy - 0.006 * (dx * dx + dy * dy),
             lambda dx, dy: -40 + 0.6 * dx - 0.9 * dy + 0.004 * (dx * dx + dy * dy)]
    rad = np.pi / 180
    for k, deg in enumerate((30, 55)):
        x0, y0, v = image(w, h, deg * rad, w / 2, h / 2, 0.5, surface, terms[k])
        frame = np.full((h, w), np.nan)
        part = v != NO_DATA
        frame[y0:y0 + v.shape[0], x0:x0 + v.shape[1]][part] = v[part]
        frame = (frame + sphere[::-1, :]) * per_count
        frame.astype('<f8').tofile(os.path.join(out, f'angle{k + 1}.bin'))


def main():
    if sys.argv[1] == 'camera':
        camera_series(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rad = np.pi / 180
    for deg in (0, 25, 45):
        write(os.path.join(out, f"rim_{deg}.txt"), *image(200, 240, deg * rad, 100, 120, 0.5, lambda X, Y: 40 + X))
    write(os.path.join(out, "centre.txt"), *image(200, 260, 30 * rad, 90, 130, 0.5, surface))
    terms = [lambda dx, dy: 70 - 0.5 * dx + 0.3 * dy - 0.006 * (dx * dx + dy * dy),
             lambda dx, dy: -40 + 0.6 * dx - 0.9 * dy + 0.004 * (dx * dx + dy * dy)]
    centres = [(98, 118), (101, 116)]
    for k, deg in enumerate((30, 55)):
        x0, y0, v = image(200, 240, deg * rad, *centres[k], 0.5, surface, terms[k])
        for letter in 'SE':
            write(os.path.join(out, f"proc_{letter}_{k + 1}.txt"), *to_camera(x0, y0, v, letter))
    # Two rims of unequal width: 120 and 130 pixels.
    write(os.path.join(out, "unequal_1.txt"), *image(200, 240, 0.5, 100, 120, 0.5, surface))
    write(os.path.join(out, "unequal_2.txt"), *image(200, 240, 0.9, 100, 120, 0.46, surface))


if __name__ == '__main__':
    main()
