#!/usr/bin/python3
"""The part a scenario's [world] describes (tools/scenarios/README), worked out in numpy from the
keys alone: the outside reference of the simulated camera's surfaces.

    scenario_world_reference.py SCENARIO WIDTH HEIGHT OUT [--pixel METRES] [--dir DIR]

Writes OUT: the heights (metres), the reflectivity share and the fringe term at a reference phase
of 0 of every pixel of a WIDTH x HEIGHT camera, three float64 arrays one after the other, rows from
the top. The part's pitch is [world] pitch, else the camera's pixel (--pixel, default 7.4e-6)
over the calibration's first "SysMag" value; a surface_file is read relative to DIR (default the
scenario's folder). The random texture is no formula: it is left out.
"""
import argparse
import configparser
import os

import numpy as np

WAVELENGTH = 632.8e-9


def system_magnification(cp):
    lines = cp.get("calibration", "lines", fallback="")
    for line in lines.splitlines():
        words = line.split()
        if len(words) > 1 and words[0].lower() == "sysmag":
            return float(words[1])
    return 1.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario")
    ap.add_argument("width", type=int)
    ap.add_argument("height", type=int)
    ap.add_argument("out")
    ap.add_argument("--pixel", type=float, default=7.4e-6)
    ap.add_argument("--dir")
    a = ap.parse_args()
    cp = configparser.ConfigParser(interpolation=None)
    cp.read(a.scenario)
    w = {k: v for k, v in cp["world"].items()}
    num = lambda k, d=0.0: float(w.get(k, d))
    pitch = num("pitch", a.pixel / system_magnification(cp))
    deg = np.pi / 180
    ys, xs = np.mgrid[0:a.height, 0:a.width].astype(np.float64)
    px = (xs - (a.width - 1) / 2) * pitch
    py = (ys - (a.height - 1) / 2) * pitch
    h = num("piston") + num("tilt_x") * px + num("tilt_y") * py
    if num("radius"):
        h += (px * px + py * py) / (2 * num("radius"))
    refl = np.ones_like(h)
    if any(k in w for k in ("step_height", "step_position", "step_angle")):
        t = num("step_angle") * deg
        beyond = px * np.cos(t) + py * np.sin(t) >= num("step_position")
        h += np.where(beyond, num("step_height"), 0.0)
        refl = np.where(beyond, num("step_reflectivity", 1.0), 1.0)
    if num("ripple_amplitude") and num("ripple_period"):
        t = num("ripple_angle") * deg
        h += num("ripple_amplitude") * np.sin(2 * np.pi * (px * np.cos(t) + py * np.sin(t)) / num("ripple_period"))
    if "surface_file" in w:
        folder = a.dir or os.path.dirname(os.path.abspath(a.scenario))
        grid = np.loadtxt(os.path.join(folder, w["surface_file"]), ndmin=2)
        gy, gx = grid.shape
        y0, x0 = (a.height - gy) // 2, (a.width - gx) // 2
        h[y0:y0 + gy, x0:x0 + gx] += grid
    if num("aperture_radius") > 0:
        outside = np.hypot(px - num("aperture_x"), py - num("aperture_y")) > num("aperture_radius")
        refl = np.where(outside, refl * num("aperture_outside"), refl)
    if num("gauge_part"):
        # The gauge's split view: face A in the left half of the columns, face B (seen from the
        # other side) in the right, each about its own half's centre; the part rests with face A
        # on the reference, so face B is the thickness nearer its interferometer, and the
        # reference's focus is where the axes stand at the zero points (inches; the axes stand at
        # 0 without a stage).
        split = a.width // 2
        left = xs < split
        x0 = np.where(left, 0, split)
        hw = np.where(left, split, a.width - split)
        gx = (xs - x0 - (hw - 1) / 2) * pitch
        wedge, turn = num("gauge_wedge"), num("gauge_wedge_angle") * deg
        tx = num("gauge_tilt_x") + np.where(left, 0.0, wedge * np.cos(turn))
        # Face B's half sees the part from behind, mirrored across the columns: the part's tilt
        # along y turns there.
        ty = np.where(left, num("gauge_tilt_y"), -num("gauge_tilt_y") + wedge * np.sin(turn))
        radius = np.where(left, num("gauge_radius_a"), num("gauge_radius_b"))
        sag = np.divide(gx * gx + py * py, 2 * radius, out=np.zeros_like(gx), where=radius != 0)
        zero = np.where(left, num("gauge_zero_left"), num("gauge_zero_right")) * 0.0254
        h = np.where(left, 0.0, num("gauge_thickness")) + zero + tx * gx + ty * py + sag
    fringe = np.cos(4 * np.pi * h / WAVELENGTH)
    if num("second_reflectivity"):
        fringe += num("second_reflectivity") * np.cos(4 * np.pi * (h + num("second_height")) / WAVELENGTH)
    with open(a.out, "wb") as f:
        for m in (h, refl, fringe):
            f.write(np.ascontiguousarray(m, dtype="<f8").tobytes())


if __name__ == "__main__":
    main()
