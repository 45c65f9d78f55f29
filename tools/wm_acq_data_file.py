#!/usr/bin/python3
"""Wavelength-tuning acquisition data files written with numpy, their peak references and a reader.

The file layout is transcribed here from the format's description, independently of the C++
writer (tests/app):
    wm_acq_data_file.py write OUT N SAMPLES
        N frames of a 32 x 16 window at (96, 36) of a 160 x 64 camera, 8 bits; two cavities of OPD
        20 mm (amplitude 40) and 35 mm (amplitude 60) over a monitor OPD scale S = 0.1 m, seen
        against uneven monitor phases phi_i = 200 pi (u + 0.15 u (u - 1)), u = i / (N - 1):
            I = 10 + P_i (90 + 40 cos(f1 phi + t1) + 60 cos(f2 phi + t2)),  f = 2 OPD / S,
        t1 = 0.1 x + 0.2 y, t2 = 0.3 x - 0.1 y (camera x, y), rounded; laser power P_i = 1 + 0.2
        sin(2 pi i / N), stored per frame as 1000 P_i; SAMPLES sensor samples with channel C all
        zero and channel B above 32767 (unsigned); no mask and no pedestal.
    wm_acq_data_file.py reference FILE X Y LO HI WIN OPD
        At camera pixel (X, Y): the trace less its trapezoid-weighted mean, the amplitude spectrum
        |sum v w D exp(i f phi)| (D the Fourier trapezoid weights, w the window WIN: 4 Hamming-like,
        5 Blackman, else 1) at K = max(100, int(2.5 N)) frequencies f_j = lo + j (hi - lo) / K from
        lo = 2 LO / S to hi = 2 HI / S; prints "strongest" and the OPD of the strongest frequency
        refined by scipy's bounded minimiser of -A^2 within one step, "peaks" and the refined OPDs
        of the two highest local maxima in increasing order, and "power" re^2 + im^2 at OPD.
    wm_acq_data_file.py pixel FILE X Y WIN NORMALISE
        At camera pixel (X, Y): "trace" and its values over the frames, then "fft_x" and "fft_y",
        the FFT magnitudes of that trace as the point trace's FFT plot shows them
        (pt_trace_reference.py's fft case with window WIN, normalised when NORMALISE is 1).
    wm_acq_data_file.py attr FILE
        The wave-monitor data attributes stored in the file's header, a "name value" line each
        (the record's byte layout: acquisition time, final wavelength, frames, frame rate, tuning
        range, cavity and monitor OPDs, camera size, setup type, surfaces, cavities, ring mode and
        the wavelength meter's flag).
    wm_acq_data_file.py same A B
        "same" when the two files hold equal frames, attributes, per-frame arrays and sensor
        samples, else the first difference.
"""
import os
import struct
import sys

import numpy as np
from scipy.optimize import minimize_scalar

HEADER = 4096
ATTR = 976
CAM_W, CAM_H = 160, 64
X0, Y0, W, H = 96, 36, 32, 16
S = 0.1
OPD1, OPD2 = 0.020, 0.035


def phases(n):
    u = np.arange(n) / (n - 1)
    return 200 * np.pi * (u + 0.15 * u * (u - 1))


def build(n, samples):
    phi = phases(n)
    power = 1 + 0.2 * np.sin(2 * np.pi * np.arange(n) / n)
    ys, xs = np.mgrid[Y0:Y0 + H, X0:X0 + W]
    t1 = 0.1 * xs + 0.2 * ys
    t2 = 0.3 * xs - 0.1 * ys
    f1, f2 = 2 * OPD1 / S, 2 * OPD2 / S
    p = phi[:, None, None]
    frames = 10 + power[:, None, None] * (90 + 40 * np.cos(f1 * p + t1) + 60 * np.cos(f2 * p + t2))
    frames = np.clip(np.floor(frames + 0.5), 0, 255).astype(np.uint8)
    i = np.arange(samples)
    sensors = np.zeros((samples, 4), np.uint16)
    sensors[:, 0] = 1000 + i % 97
    sensors[:, 1] = 60000 - i % 5000
    sensors[:, 3] = (i * 37) % 5000 + 1
    blocks = {
        "frames": frames.tobytes(),
        "vsync": (np.arange(n, dtype="<i4") * 16667).tobytes(),
        "ppf": phi.astype("<f8").tobytes(),
        "ipf": (1000 * power).astype("<f8").tobytes(),
        "phase": (0.5 * phi).astype("<f8").tobytes(),
        "sensors": sensors.astype("<u2").tobytes(),
    }
    h = bytearray(HEADER)

    def put(off, fmt, v):
        struct.pack_into("<" + fmt, h, off, v)

    put(0, "I", 0x0C37A5B0)
    put(4, "i", 1)
    put(8, "i", HEADER)
    for off, v in zip((140, 144, 148, 152), (X0, Y0, W, H)):
        put(off, "i", v)
    offset = HEADER
    layout = {"frames": (236, None), "vsync": (516, 4), "ppf": (608, 8), "ipf": (700, 8), "phase": (792, 8),
              "sensors": (884, 8)}
    for name in ("frames", "vsync", "ppf", "ipf", "phase", "sensors"):
        at, elem = layout[name]
        put(at, "i", offset)
        put(at + 4, "i", len(blocks[name]))
        if elem:
            put(at + 8, "i", len(blocks[name]) // elem)
        offset += len(blocks[name])
    put(244, "i", n)
    put(248, "i", 1)
    put(252, "i", 8)
    a = ATTR
    put(a + 340, "i", CAM_W)
    put(a + 344, "i", CAM_H)
    put(a + 748, "i", n)
    put(a + 752, "d", 60.0)
    put(a + 760, "d", 0.2e-9)
    put(a + 800, "d", OPD1)
    put(a + 808, "d", S)
    put(a + 820, "i", 1)
    put(a + 824, "i", 2)
    put(a + 828, "i", 1)
    return bytes(h) + b"".join(blocks[k] for k in ("frames", "vsync", "ppf", "ipf", "phase", "sensors"))


def read(path):
    raw = open(path, "rb").read()
    g = lambda off, fmt="i": struct.unpack_from("<" + fmt, raw, off)[0]
    x, y, w, h = (g(o) for o in (140, 144, 148, 152))
    n, elem = g(244), g(248)
    out = {"window": (x, y, w, h), "attr": raw[ATTR:ATTR + 1736]}
    size = g(240)
    dtype = "<u1" if elem == 1 else "<u2"
    out["frames"] = np.frombuffer(raw, dtype, size // elem, g(236)).reshape(n, h, w) if size else None
    for name, at, dt in (("vsync", 516, "<i4"), ("ppf", 608, "<f8"), ("ipf", 700, "<f8"), ("phase", 792, "<f8"),
                         ("sensors", 884, "<u2")):
        size = g(at + 4)
        out[name] = np.frombuffer(raw, dt, size // np.dtype(dt).itemsize, g(at)) if size else None
    return out


def window(kind, n):
    x = 2 * np.pi * np.arange(n) / (n - 1)
    return {4: 0.53856 - 0.46144 * np.cos(x), 5: 0.42 - 0.5 * np.cos(x) + 0.08 * np.cos(2 * x)}.get(kind, np.ones(n))


def reference(path, px, py, lo_opd, hi_opd, kind, opd):
    d = read(path)
    x0, y0, _, _ = d["window"]
    phi = d["ppf"]
    n = len(phi)
    v = d["frames"][:, py - y0, px - x0].astype(float)
    t = np.empty(n)
    t[0], t[-1] = (phi[1] - phi[0]) / 2, (phi[-1] - phi[-2]) / 2
    t[1:-1] = (phi[2:] - phi[:-2]) / 2
    v = v - (v * t).sum() / t.sum()
    dw = t.copy()
    dw[1:-1] /= 2
    vw = v * window(kind, n) * dw

    def dft(f):
        return np.exp(1j * np.outer(np.atleast_1d(f), phi)) @ vw

    k = max(100, int(2.5 * n))
    lo, hi = 2 * lo_opd / S, 2 * hi_opd / S
    f = lo + np.arange(k) * (hi - lo) / k
    a = np.abs(dft(f))
    step = (hi - lo) / k

    def refine(j):
        r = minimize_scalar(lambda q: -np.abs(dft(q)[0]) ** 2, bounds=(f[j] - step, f[j] + step), method="bounded",
                            options={"xatol": 1e-13})
        return r.x * S / 2

    print("strongest", repr(refine(int(np.argmax(a)))))
    tops = [j for j in range(1, k - 1) if a[j] > a[j - 1] and a[j] >= a[j + 1]]
    best = sorted(tops, key=lambda j: -a[j])[:2]
    print("peaks", " ".join(repr(refine(j)) for j in sorted(best)))
    z = dft(2 * opd / S)[0]
    print("power", repr(z.real ** 2 + z.imag ** 2))


def pixel(path, px, py, kind, normalise):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import pt_trace_reference

    d = read(path)
    x0, y0, _, _ = d["window"]
    v = d["frames"][:, py - y0, px - x0].astype(float)
    x, mag = pt_trace_reference.fft_case(kind, normalise, len(v), v)
    print("trace", " ".join("%d" % a for a in v))
    print("fft_x", " ".join(repr(float(a)) for a in x))
    print("fft_y", " ".join(repr(float(a)) for a in mag))


# Name, offset within the attribute record and struct type of the fields "attr" prints.
ATTR_FIELDS = (("time", 4, "i"), ("camera_width", 340, "i"), ("camera_height", 344, "i"),
               ("final_wavelength", 728, "d"), ("frames", 748, "i"), ("frame_rate", 752, "d"),
               ("tune_range", 760, "d"), ("cavity_opd", 800, "d"), ("monitor_opd", 808, "d"),
               ("setup_type", 820, "i"), ("surfaces", 824, "i"), ("cavities", 828, "i"), ("ring_mode", 868, "i"),
               ("meter_results", 896, "i"))


def attr(path):
    a = read(path)["attr"]
    for name, off, fmt in ATTR_FIELDS:
        print(name, repr(struct.unpack_from("<" + fmt, a, off)[0]))


def same(a, b):
    da, db = read(a), read(b)
    for key in ("window", "attr", "frames", "vsync", "ppf", "ipf", "phase", "sensors"):
        va, vb = da[key], db[key]
        if va is None or vb is None:
            if va is not vb:
                print("differ", key, "present in one only")
                return
            continue
        if isinstance(va, np.ndarray):
            if va.shape != vb.shape or not np.array_equal(va, vb):
                print("differ", key)
                return
        elif va != vb:
            print("differ", key)
            return
    print("same")


def main():
    cmd = sys.argv[1]
    if cmd == "write":
        with open(sys.argv[2], "wb") as f:
            f.write(build(int(sys.argv[3]), int(sys.argv[4])))
    elif cmd == "reference":
        reference(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]),
                  int(sys.argv[7]), float(sys.argv[8]))
    elif cmd == "pixel":
        pixel(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]))
    elif cmd == "attr":
        attr(sys.argv[2])
    elif cmd == "same":
        same(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
