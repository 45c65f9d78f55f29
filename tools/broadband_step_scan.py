#!/usr/bin/python3
"""A white-light scan of a step, made from the physics alone, written as the scan file the analysis
reads.

    broadband_step_scan.py N-B[-T] OUT.swl [NOISE [SEED]]

The surface is a plane 32 x 16 pixels; its right half stands N fringes (N half mean wavelengths)
higher. T is the plane's tilt in fringes across the window (0 unless given: two flat halves).
The source's spectrum is Gaussian in wavelength about 600 nm with a full width at half maximum of B
nm; each pixel's interferogram is the spectrum's sum of the two-beam fringes of 401 wavelengths
over +-3 widths: I(z) = 128 + 100 sum_j S_j cos(4 pi (z - h) / lambda_j) / sum_j S_j, rounded to
8 bits after Gaussian noise of NOISE grey levels (seeded by SEED, 3 unless given). The scan moves a
quarter of a mean fringe (75 nm) a frame over 128 frames, the surface's lower half about frame 50.

The peak frame of each pixel is the acquisition's: the first frame b at which the rise
I(b) - I(b - 2), with its lowest three bits cleared, is largest, and the contrast that rise.

The file holds the whole scan (a queue of 128 frames, frame f in slot f), the peak frames and the
contrasts; OUT.truth the surface in height counts (4096 a fringe), little-endian int32, row-major;
OUT.positions the frame positions (float64); OUT.inten zeros (uint16)."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import swl_struct  # noqa: E402

LAMBDA0 = 600e-9
FRAME = LAMBDA0 / 8          # a quarter fringe of the mean wavelength
FRAMES = 128
W, H = 32, 16
X0, Y0 = 8, 4


def scan(fringes, band, tilt, noise, seed):
    yy, xx = np.mgrid[0:H, 0:W].astype(float)
    hts = 50 * FRAME + tilt * (xx / (W - 1) + 0.5 * yy / (H - 1)) * LAMBDA0 / 2
    hts = hts + np.where(xx >= W // 2, fringes * LAMBDA0 / 2, 0.0)
    sigma = band / (2 * np.sqrt(2 * np.log(2)))
    lam = LAMBDA0 + sigma * np.linspace(-3, 3, 401)
    s = np.exp(-0.5 * ((lam - LAMBDA0) / sigma) ** 2)
    s /= s.sum()
    z = np.arange(FRAMES) * FRAME
    d = z[:, None, None] - hts[None]
    fr = np.zeros(d.shape)
    for lj, sj in zip(lam, s):
        fr += sj * np.cos(4 * np.pi * d / lj)
    sig = 128 + 100 * fr
    if noise:
        sig = sig + np.random.default_rng(seed).normal(0, noise, sig.shape)
    stack = np.clip(np.rint(sig), 0, 255).astype(np.int32)
    rise = np.full(stack.shape, -1)
    rise[2:] = (stack[2:] - stack[:-2]) & ~7
    pfn = rise.argmax(axis=0)          # the first of equal rises
    contrast = rise.max(axis=0)
    return hts, stack.astype(np.uint8), pfn, contrast


def main():
    spec, out = sys.argv[1], sys.argv[2]
    noise = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    parts = [float(v) for v in spec.split("-")]
    fringes, band = parts[0], parts[1] * 1e-9
    tilt = parts[2] if len(parts) > 2 else 0.0
    hts, stack, pfn, contrast = scan(fringes, band, tilt, noise, seed)
    info = dict(camera_width=640, camera_height=480, wavelength_mean=LAMBDA0, wavelength_band=band,
                intf_scale_factor=0.5, sign=1, n_frames=FRAMES, fringes_per_frame=0.25,
                lateral_res=1e-6, obj_mag=20.0, comment="step " + spec)
    swl_struct.write4(out, (X0, Y0, W, H), FRAMES, 1, 8, stack.ravel().tolist(), pfn.ravel().tolist(),
                      contrast.ravel().tolist(), info)
    np.rint(hts / FRAME * 1024).astype("<i4").tofile(out + ".truth")
    np.arange(FRAMES, dtype="<f8").tofile(out + ".positions")
    np.zeros(hts.shape, "<u2").tofile(out + ".inten")


if __name__ == "__main__":
    main()
