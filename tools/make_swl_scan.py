#!/usr/bin/python3
"""Synthetic white-light scans of known surfaces, written as .swl files.

    make_swl_scan.py plane|sphere|step|stepN|tilt|dome|stripes|film|solid|tfilm|even|evenN|jitter|jitterN|gentle|gentle12 OUT.swl
    (the queue kinds also as KIND-down: scanned top-down, the file's sign -1)
                     [NOISE [SEED]]

"film" is a tilted transparent film: two fringe packets per pixel, the strong one of its top
surface and a weaker one 6 um lower; its file holds the whole scan (a queue of all 256 frames,
frame f in slot f), OUT.truth the top surface and OUT.truth2 the lower one.

"solid" is a whole scan (256 frames) like "film" of the tilted plane alone, for a system
characterisation. "tfilm" is a transparent film of index 1.45 over a solid substrate: the left
eighth of the window (columns 0-4) is bare substrate, one packet; elsewhere the strong packet of
the film's top and a weaker one of the film-substrate interface, delayed in the scan by the
optical thickness n t, t rising from 3 um to 4.5 um across the columns and by 0.2 um down the
rows, over a tilted plane of substrate. OUT.truth holds the top, OUT.truth2 the bottom
(top - t, the bare substrate itself) and OUT.thick t, all in height counts.

"even" and "jitter" are a plane on a larger window (64 x 48) tilted through frames 60 to 200,
whole scans like "film"; "jitter" is scanned at uneven positions: frame f stands at f + d(f) nominal
steps, d a smooth bump of 0.3 steps over frames 95 to 135 (zero elsewhere). OUT.positions holds
the frame positions (float64), OUT.truth the heights; "jitterN" (jitter1.7, ...) is "jitter" with
the right half of its plane N fringes higher, "evenN" the same of "even"; "broadN-B" (broad2.5-200,
...) is "evenN" under a broadband source, its spectrum Gaussian in wavenumber with a full width at
half maximum of B nm about the mean wavelength: each frame the sum of the fringes of 41
wavelengths weighted by the spectrum, so that the envelope and the phase under it are the
physical ones rather than a Gaussian times one cosine. "gentle" is "even" with
a plane tilted through frames 120 to 136 only; "gentle12" is "gentle" of a 12-bit camera (samples in 16-bit
words, 16 times the grey levels of the 8-bit signal before rounding) whose contrasts rise across
the columns, 16 x (5 + 3 x column), so that column 0 stays below 2 % of the full scale 4095, and
whose block at rows 10-13, columns 20-23 swings twice as far, clipped at 4095.

"stepN" (step0.3, step1.7, ...) is the gentle tilt with its right half N fringes higher, all of
one material.

"tilt" and "dome" are a plane and a sphere gentle enough (under a fifth of a fringe from a pixel
to any of its eight neighbours) for phase connection. "step" is a tilted plane whose right half stands 0.5 um higher and is of a second material,
whose phase change on reflection shifts its fringes by 0.8 rad under the same envelope.
"stripes" is "tilt" of a material whose fringes are shifted by 0.8 rad, with a block (rows 8-21,
columns 10-27 of the window) of three materials in turn, column by column, shifted by a further
0, 2 pi / 3 and 4 pi / 3 rad. NOISE
adds Gaussian noise of that many grey levels (seeded by SEED, 7 unless given, so the scan is always
the same).

Every pixel's signal is a fringe at a quarter fringe per frame under a Gaussian coherence
envelope centred on the surface: I(z) = 128 + 100 exp(-((z - h) / s)^2) cos(4 pi (z - h) / lambda),
8 bits. The file holds a 64-frame queue around each pixel's peak frame (frame f in slot f mod 64)
and the peak frames; OUT.truth holds the known surface in height counts (4096 per fringe, so
1024 per frame step), little-endian int32, row-major over the window; OUT.inten the mean of the
four frames from each peak frame, little-endian uint16.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import swl_struct  # noqa: E402

WAVELENGTH = 600e-9          # mean wavelength
BAND = 120e-9                # wavelength band
FRINGES_PER_FRAME = 0.25     # the carrier falls in bin 16 of a 64-point transform
STEP = FRINGES_PER_FRAME * WAVELENGTH / 2   # height per frame step
SIGMA = 1.5e-6               # envelope half-width (about the coherence length lambda^2 / band / 2)
NFRAMES = 256
QSIZE = 64
WINDOW = (8, 4, 40, 30)      # x, y, width, height
COUNTS_PER_FRAME = 4096 * FRINGES_PER_FRAME
# The piezo's gain and the scan calibrations the scan ran with: none of them changes the step.
SCAN_GAINS = dict(pifoc_gain=1.0, ramp_scan_cal=1.0, sys_scan_cal=1.0, slow_ramp_scaler=1.0)


def surface(kind):
    x0, y0, w, h = WINDOW
    yy, xx = np.mgrid[0:h, 0:w].astype(float)
    if kind == "plane":
        return 6e-6 + 0.12e-6 * xx + 0.05e-6 * yy
    if kind in ("tilt", "stripes"):
        return 6e-6 + 0.03e-6 * xx - 0.02e-6 * yy
    if kind == "dome":
        r = 1000e-6
        d2 = ((xx - w / 2) ** 2 + (yy - h / 2) ** 2) * 1e-12
        return 5e-6 + np.sqrt(r * r - d2) - (r - 1e-6)
    if kind.startswith("step") and len(kind) > 4:
        fringes = float(kind[4:])
        return 6e-6 + 0.03e-6 * xx - 0.02e-6 * yy + np.where(xx >= w // 2, fringes * WAVELENGTH / 2, 0.0)
    if kind == "step":
        return 6e-6 + 0.04e-6 * xx + 0.02e-6 * yy + np.where(xx >= w // 2, 0.5e-6, 0.0)
    r = 200e-6                # sphere radius, pixels 1 um apart
    d2 = ((xx - w / 2) ** 2 + (yy - h / 2) ** 2) * 1e-12
    return 5e-6 + np.sqrt(r * r - d2) - (r - 6e-6)


def signal(heights, frames, shift, noise, seed=7):
    z = frames[:, None, None] * STEP
    d = z - heights[None, :, :]
    s = 128 + 100 * np.exp(-((d / SIGMA) ** 2)) * np.cos(4 * np.pi * d / WAVELENGTH + shift[None])
    if noise:
        s = s + np.random.default_rng(seed).normal(0, noise, s.shape)
    return np.clip(np.rint(s), 0, 255).astype(np.uint8)


def film(out):
    hts = surface("tilt") + 4e-6
    low = hts - 6e-6
    frames = np.arange(NFRAMES)
    z = frames[:, None, None] * STEP
    s = 128.0
    for h, amp in ((hts, 60), (low, 35)):
        d = z - h[None]
        s = s + amp * np.exp(-((d / SIGMA) ** 2)) * np.cos(4 * np.pi * d / WAVELENGTH)
    stack = np.clip(np.rint(s), 0, 255).astype(np.uint8)
    pfn = np.rint(hts / STEP).astype(int)
    info = dict(camera_width=640, camera_height=480, wavelength_mean=WAVELENGTH, wavelength_band=BAND,
                intf_scale_factor=0.5, sign=1, n_frames=NFRAMES, fringes_per_frame=FRINGES_PER_FRAME, **SCAN_GAINS,
                lateral_res=1e-6, obj_mag=20.0, comment="film")
    contrast = (100 * np.ones(hts.shape, int)).ravel().tolist()
    swl_struct.write4(out, WINDOW, NFRAMES, 1, 8, stack.ravel().tolist(), pfn.ravel().tolist(), contrast, info)
    np.rint(hts / STEP * COUNTS_PER_FRAME).astype("<i4").tofile(out + ".truth")
    np.rint(low / STEP * COUNTS_PER_FRAME).astype("<i4").tofile(out + ".truth2")
    np.zeros(hts.shape, "<u2").tofile(out + ".inten")


INDEX = 1.45


def whole_scan(kind, out):
    x0, y0, w, h = WINDOW
    yy, xx = np.mgrid[0:h, 0:w].astype(float)
    t = np.where(xx >= 5, 3e-6 + 1.5e-6 * xx / (w - 1) + 0.2e-6 * yy / (h - 1), 0.0)
    top = surface("tilt") + 4e-6 if kind == "solid" else surface("tilt") + 0.5e-6 + 0.01e-6 * yy + t
    z = np.arange(NFRAMES)[:, None, None] * STEP
    d = z - top[None]
    s = 128 + (100 if kind == "solid" else 60) * np.exp(-((d / SIGMA) ** 2)) * np.cos(4 * np.pi * d / WAVELENGTH)
    if kind == "tfilm":
        d = z - (top - INDEX * t)[None]
        s = s + np.where(t > 0, 32, 0)[None] * np.exp(-((d / SIGMA) ** 2)) * np.cos(4 * np.pi * d / WAVELENGTH)
    stack = np.clip(np.rint(s), 0, 255).astype(np.uint8)
    pfn = np.rint(top / STEP).astype(int)
    info = dict(camera_width=640, camera_height=480, wavelength_mean=WAVELENGTH, wavelength_band=BAND,
                intf_scale_factor=0.5, sign=1, n_frames=NFRAMES, fringes_per_frame=FRINGES_PER_FRAME, **SCAN_GAINS,
                lateral_res=1e-6, obj_mag=20.0, comment=kind)
    contrast = (100 * np.ones(top.shape, int)).ravel().tolist()
    swl_struct.write4(out, WINDOW, NFRAMES, 1, 8, stack.ravel().tolist(), pfn.ravel().tolist(), contrast, info)
    counts = lambda v: np.rint(v / STEP * COUNTS_PER_FRAME).astype("<i4")
    counts(top).tofile(out + ".truth")
    counts(top - t).tofile(out + ".truth2")
    counts(t).tofile(out + ".thick")
    np.zeros(top.shape, "<u2").tofile(out + ".inten")


def uneven(kind, out, noise, seed):
    x0, y0, w, h = 8, 4, 64, 48
    yy, xx = np.mgrid[0:h, 0:w].astype(float)
    hts = (60 + 84 * xx / (w - 1) + 56 * yy / (h - 1)) * STEP
    scale, elem, res = (16, 2, 12) if kind == "gentle12" else (1, 1, 8)
    if kind.startswith("gentle"):
        hts = (120 + 10 * xx / (w - 1) + 6 * yy / (h - 1)) * STEP
    frames = np.arange(NFRAMES, dtype=float)
    d = np.zeros(NFRAMES)
    band = None
    if kind.startswith("broad"):
        fringes, band = (float(v) for v in kind[5:].split("-"))
        hts = hts + np.where(xx >= w // 2, fringes * WAVELENGTH / 2, 0.0)
    for base in ("jitter", "even"):
        if kind.startswith(base) and len(kind) > len(base):
            hts = hts + np.where(xx >= w // 2, float(kind[len(base):]) * WAVELENGTH / 2, 0.0)
    if kind.startswith("jitter"):
        bump = (frames >= 95) & (frames <= 135)
        d[bump] = 0.3 * np.sin(np.pi * (frames[bump] - 95) / 40) ** 2
    pos = frames + d
    z = pos[:, None, None] * STEP
    dz = z - hts[None]
    amp = np.full(hts.shape, 100.0)
    contrast = np.full(hts.shape, 100)
    if kind == "gentle12":
        amp[10:14, 20:24] = 200
        contrast = np.broadcast_to(5 + 3 * xx.astype(int), hts.shape)
    if band is None:
        s = scale * (128 + amp[None] * np.exp(-((dz / SIGMA) ** 2)) * np.cos(4 * np.pi * dz / WAVELENGTH))
    else:
        # Wavenumbers 1 / lambda about the mean's, the band's full width at half maximum turned
        # into a width in wavenumber.
        k0 = 1 / WAVELENGTH
        sk = (1 / (WAVELENGTH - band * 0.5e-9) - 1 / (WAVELENGTH + band * 0.5e-9)) / (2 * np.sqrt(2 * np.log(2)))
        ks = k0 + sk * np.linspace(-4, 4, 41)
        wt = np.exp(-0.5 * ((ks - k0) / sk) ** 2)
        wt /= wt.sum()
        fr = sum(wj * np.cos(4 * np.pi * kj * dz) for kj, wj in zip(ks, wt))
        s = scale * (128 + amp[None] * fr)
    if noise:
        s = s + scale * np.random.default_rng(seed).normal(0, noise, s.shape)
    stack = np.clip(np.rint(s), 0, (1 << res) - 1).astype(np.uint16)
    pfn = np.rint(hts / STEP).astype(int)
    info = dict(camera_width=640, camera_height=480, wavelength_mean=WAVELENGTH,
                wavelength_band=BAND if band is None else band * 1e-9,
                intf_scale_factor=0.5, sign=1, n_frames=NFRAMES, fringes_per_frame=FRINGES_PER_FRAME, **SCAN_GAINS,
                lateral_res=1e-6, obj_mag=20.0, comment=kind)
    contrast = (scale * contrast).ravel().tolist()
    swl_struct.write4(out, (x0, y0, w, h), NFRAMES, elem, res, stack.ravel().tolist(), pfn.ravel().tolist(),
                      contrast, info)
    np.rint(hts / STEP * COUNTS_PER_FRAME).astype("<i4").tofile(out + ".truth")
    pos.astype("<f8").tofile(out + ".positions")
    np.zeros(hts.shape, "<u2").tofile(out + ".inten")


def main():
    kind, out = sys.argv[1], sys.argv[2]
    noise = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    if kind == "film":
        film(out)
        return
    if kind in ("solid", "tfilm"):
        whole_scan(kind, out)
        return
    if kind in ("gentle", "gentle12") or kind.startswith(("even", "jitter", "broad")):
        uneven(kind, out, noise, seed)
        return
    # "KIND-down": the same scan run top-down, the focus falling a step a frame; its file says so
    # by its sign.
    down = kind.endswith("-down")
    if down:
        kind = kind[:-5]
    hts = surface(kind)
    shift = np.zeros(hts.shape)
    if kind == "step":
        shift[:, WINDOW[2] // 2:] = 0.8
    if kind == "stripes":
        shift[:] = 0.8
        shift[8:22, 10:28] += 2 * np.pi / 3 * (np.arange(10, 28) % 3)
    frames = NFRAMES - 1 - np.arange(NFRAMES) if down else np.arange(NFRAMES)  # each frame's position
    stack = signal(hts, frames, shift, noise, seed)
    env = np.exp(-(((frames[:, None, None] * STEP) - hts[None]) / SIGMA) ** 2)
    pfn = env.argmax(axis=0)
    queue = np.zeros((QSIZE,) + hts.shape, np.uint8)
    rows, cols = np.indices(hts.shape)
    for k in range(-QSIZE // 2, QSIZE // 2):
        f = np.clip(pfn + k, 0, NFRAMES - 1)
        queue[(pfn + k) % QSIZE, rows, cols] = stack[f, rows, cols]
    info = dict(camera_width=640, camera_height=480, wavelength_mean=WAVELENGTH, wavelength_band=BAND,
                intf_scale_factor=0.5, sign=-1 if down else 1, n_frames=NFRAMES,
                fringes_per_frame=FRINGES_PER_FRAME, **SCAN_GAINS, lateral_res=1e-6, obj_mag=20.0, comment=kind)
    contrast = (100 * np.ones(hts.shape, int)).ravel().tolist()
    swl_struct.write4(out, WINDOW, QSIZE, 1, 8, queue.ravel().tolist(), pfn.ravel().tolist(), contrast, info)
    truth = np.rint(hts / STEP * COUNTS_PER_FRAME).astype("<i4")
    truth.tofile(out + ".truth")
    # The intensity at the peak: the mean of the four frames from the peak frame, truncated.
    inten = sum(stack[np.clip(pfn + j, 0, NFRAMES - 1), rows, cols].astype(int) for j in range(4)) // 4
    inten.astype("<u2").tofile(out + ".inten")


if __name__ == "__main__":
    main()
