#!/usr/bin/python3
"""numpy transcription of the top-surface analysis: the system characterisation, the template
set-up and the per-pixel evaluation, on synthetic white-light signals.

    top_surface_reference.py gen DIR
        writes DIR/sys.f64 (solid-surface signals, 256 samples each, padded from 240 frames with
        the last sample) and DIR/pix.f64 (240-frame signals of films, solid surfaces and a flat
        pixel) and DIR/truth.txt (per pixel: top frame, bottom frame or -1)
    top_surface_reference.py eval DIR LSQ WIDTH FINDTHICK PEAKMODE STEP RECT
        prints the set-up (kMin kMax k0 zmin zmax leftLimit rightLimit templateEnergy
        windowEnergy) and one line per pixel of DIR/pix.f64: validMask_1 validMask_2 zbest1Fine
        zbest2Fine normSurf highSurf normThick highThick intenPosition

The signals are a fringe at a quarter fringe a frame under a Gaussian envelope,
128 + A exp(-((z - h) / s)^2) cos(4 pi (z - h) / lambda), the film's lower packet weaker.
"""
import sys

import numpy as np

WAVELENGTH = 600e-9
STEP = 0.25 * WAVELENGTH / 2
SIGMA = 1.5e-6
NEX = 240
NSYS = 256
TWO_PI = 2 * np.pi


def rnd(x):
    return np.trunc(x + np.copysign(0.5, x))


def packet(z, h, amp):
    d = z - h
    return amp * np.exp(-((d / SIGMA) ** 2)) * np.cos(4 * np.pi * d / WAVELENGTH)


def gen(d):
    rng = np.random.default_rng(11)
    z = np.arange(NEX) * STEP
    sys_sig = []
    for i in range(40):
        h = (110 + 0.37 * i) * STEP
        s = 128 + packet(z, h, 100) + rng.normal(0, 0.5, NEX)
        sys_sig.append(np.concatenate([s, np.full(NSYS - NEX, s[-1])]))
    np.array(sys_sig).astype("<f8").tofile(d + "/sys.f64")
    pix, truth = [], []
    for i in range(24):
        top = 170 + 0.41 * i
        low = top - (60 + 1.3 * i)
        s = 128 + packet(z, top * STEP, 60) + packet(z, low * STEP, 32 + (i % 3) * 6)
        pix.append(s)
        truth.append((top, low))
    for i in range(6):
        top = 60 + 23.3 * i
        pix.append(128 + packet(z, top * STEP, 90))
        truth.append((top, -1))
    # Thin film: the two packets closer than the template's half width.
    pix.append(128 + packet(z, 150 * STEP, 60) + packet(z, 148 * STEP, 40))
    truth.append((150, 148))
    # Flat.
    pix.append(np.full(NEX, 128.0))
    truth.append((-1, -1))
    # Second packet stronger than the top one.
    pix.append(128 + packet(z, 180 * STEP, 30) + packet(z, 130 * STEP, 80))
    truth.append((180, 130))
    np.array(pix).astype("<f8").tofile(d + "/pix.f64")
    np.savetxt(d + "/truth.txt", np.array(truth))


class Analysis:
    def __init__(self, lsq, width, findthick, peakmode, mstep, rect):
        self.LSQ, self.templateWidth, self.findThick = lsq, width, findthick
        self.peakMode, self.meritStep, self.rect = peakmode, mstep, rect
        self.centre = 0
        self.bandThreshold, self.bandEdge, self.bandExtend = 0.3, 0.0625, 2.0
        self.envelopeEdge, self.patternThreshold = 0.0625, 0.4
        self.minMod, self.G, self.scanStep = 0.03, 255.0, STEP
        self.h = 1 if lsq else mstep

    def characterise(self, sigs):
        n = sigs.shape[1]
        half = n // 2
        amps, phs = [], []
        for s in sigs:
            b = n * np.fft.ifft(s)              # sum x_j e^(+2 pi i j k / n)
            b[1::2] *= -1
            b = b[: half + 1] * 2 / n
            a = np.abs(b)
            p = np.arctan2(b.imag, b.real)
            if not (a > 0).any():
                continue
            k = int(np.argmax(a))
            for j in range(k + 1, half + 1):
                p[j] -= TWO_PI * rnd((p[j] - p[j - 1]) / TWO_PI)
            for j in range(k - 1, -1, -1):
                p[j] -= TWO_PI * rnd((p[j] - p[j + 1]) / TWO_PI)
            amps.append(a)
            phs.append(p)
        A = np.zeros(n)
        P = np.zeros(n)
        A[: half + 1] = np.sum(amps, axis=0) / len(amps)
        P[: half + 1] = np.sum(phs, axis=0) / len(phs)
        self.N, self.A, self.P = n, A, P

    def setup(self, nex):
        N, A, P, dz = self.N, self.A, self.P, self.scanStep
        self.nex = nex
        lo, hi = int(rnd(N * self.bandEdge / 2)), int(rnd((1 - self.bandEdge) * N / 2))
        band = A[lo: hi + 1]
        thr = self.bandThreshold * band.max()
        above = np.nonzero(band > thr)[0] + lo
        kmin, kmax = above[0], above[-1]
        ext_f = self.bandExtend * (1 if self.rect else 2)
        width = 2 * int(np.trunc((kmax - kmin) * 0.5 + 0.5))
        ext = int(rnd(width * ext_f / 4))
        kmin, kmax = max(kmin - ext, lo), min(kmax + ext, hi)
        k = np.arange(kmin, kmax + 1)
        K = TWO_PI * k / (N * dz)
        w = A[k] ** 2
        # phi ~ s K + c, weighted by w: the normal equations solved by numpy.
        M = np.array([[np.sum(w * K * K), np.sum(w * K)], [np.sum(w * K), np.sum(w)]])
        s, c = np.linalg.solve(M, [np.sum(w * K * P[k]), np.sum(w * P[k])])
        psi = P[k] - (s * K + c)
        psi -= TWO_PI * rnd(psi.mean() / TWO_PI)
        X = np.zeros(N, complex)
        X[k] = A[k] * np.exp(1j * psi)
        X[1::2] *= -1
        x = np.fft.fft(X)                      # sum X_k e^(-2 pi i j k / N)
        env = np.abs(x)
        if self.templateWidth >= 10:
            zw = self.templateWidth
            zmin = N // 2 if self.centre else (N - zw) // 2 + 1
            zmax = zmin + zw - 1
        else:
            elo, ehi = int(rnd(self.envelopeEdge * N)), int(rnd((1 - self.envelopeEdge) * N))
            e = env[elo: ehi + 1]
            idx = np.nonzero(e > self.patternThreshold * e.max())[0] + elo
            zmin, zmax = idx[0], idx[-1]
            zw = zmax - zmin + 1
        self.left = N // 2 - zmin + 1
        self.right = N // 2 + nex - zmax - 1
        j = np.arange(zmin, zmax + 1)
        xt = x[j]
        if self.LSQ:
            xt = xt / np.sqrt(np.max(np.abs(xt) ** 2))
        wts = np.ones(zw) if self.rect else 0.5 - 0.5 * np.cos(TWO_PI * (j - zmin) / (zmax - zmin))
        self.windowEnergy = self.G ** 2 / 4 * np.sum(wts ** 2)
        E, F = xt.real, xt.imag
        design = np.stack([np.ones(zw), E, -F], axis=1)   # s ~ a + b E - c F
        self.lsqInv = np.linalg.inv(design.T @ (wts[:, None] * design))
        y = wts * xt
        self.T = xt if self.LSQ else y - y.mean()
        self.w = wts
        self.templateEnergy = np.sum(np.abs(y) ** 2)
        yfull = np.zeros(N, complex)
        yfull[j] = y
        Y = N * np.fft.ifft(yfull) / N
        Pk = np.abs(Y) ** 2
        Pk[1::2] *= -1
        R = np.fft.fft(Pk)
        ph = np.arctan2(R.imag, R.real)[[N // 2 - 1, N // 2, N // 2 + 1]]
        p1 = ph[1] - TWO_PI * rnd((ph[1] - ph[0]) / TWO_PI)
        p2 = ph[2] - TWO_PI * rnd((ph[2] - p1) / TWO_PI)
        self.k0 = (ph[0] - p2) / (2 * dz)
        self.offset = zmin - N // 2
        self.kmin, self.kmax, self.zmin, self.zmax, self.zw = kmin, kmax, zmin, zmax, zw
        fpf = TWO_PI / (dz * self.k0)
        step = TWO_PI / fpf
        self.c1, self.c2 = 1 / np.sin(step) ** 2, 1 / (1 - np.cos(2 * step)) ** 2
        self.minThick = 1e-6 * self.k0
        te, we = self.templateEnergy / nex, self.windowEnergy / nex
        self.meritScale = 1 / (te * we)
        self.MinModGL = self.G ** 2 * self.minMod ** 2
        self.MinMod2 = self.G ** 2 / 4 * self.minMod ** 2 if self.LSQ else self.minMod ** 2

    # Merit and complex amplitude at every position from left to right, vectorised.
    def merits(self, s):
        pos = np.arange(self.left, self.right + 1)
        win = np.lib.stride_tricks.sliding_window_view(s, self.zw)[pos + self.offset]
        if not self.LSQ:
            z = (2 / self.nex) * (win @ np.conj(self.T))   # C + iS, S = -corrScale sum s Im T
            u = np.abs(z) ** 2 * self.meritScale
            ok = u >= self.MinMod2
            return pos, np.where(ok, u, 0), np.where(ok, z, 0), ok
        ws = win * self.w
        s1, se, sf = ws.sum(1), ws @ self.T.real, ws @ self.T.imag
        a, b, c = self.lsqInv @ np.stack([s1, se, -sf])     # s ~ a + b E - c F
        u = b ** 2 + c ** 2
        v = 1 + (ws * win).sum(1)
        ok = u >= self.MinMod2
        m = np.where(ok, u / (v - a * s1 - b * se + c * sf), 0)
        return pos, m, np.where(ok, b + 1j * c, 0), ok

    def prescan(self, s, p):
        if p < 2 or p + 2 >= self.nex:
            return 0.0
        return self.c2 * (2 * s[p] - s[p - 2] - s[p + 2]) ** 2 + self.c1 * (s[p - 1] - s[p + 1]) ** 2

    def evaluate(self, s):
        n, h, L, R = self.nex, self.h, self.left, self.right
        pos_all, m_all, z_all, ok_all = self.merits(s)
        merit = np.zeros(n)
        corr = np.zeros(n, complex)
        out = dict(v1=0, v2=0, z1=-1.0, z2=-1.0, ns=1.7e308, hs=1.7e308, nt=1.7e308, ht=1.7e308, ip=-1)
        grid = np.arange(L, R + 1, h)
        pre = np.array([self.prescan(s, p) for p in grid])
        flags = pre > self.MinModGL
        pos_of = lambda x: (x - n // 2) * self.scanStep * self.k0
        def fine(p):
            idx = min(n - 1 - h, max(p, L + h))
            y = merit[[idx - h, idx, idx + h]]
            if self.LSQ:
                y = 1 / y
            return idx + h * (y[0] - y[2]) / (2 * (y[0] - 2 * y[1] + y[2]))
        def phase(p, x):
            p1, p2 = np.angle(corr[p - h]), np.angle(corr[p + h])
            p2 -= TWO_PI * rnd((p2 - p1 + 2 * h * self.k0 * self.scanStep) / TWO_PI)
            ph = ((p2 - p1) * (x - p) / h + p2 + p1) / 2
            ph -= TWO_PI * np.trunc(ph / TWO_PI)
            return ph + TWO_PI if ph < 0 else ph
        if not self.findThick and self.peakMode == 1:
            if self.LSQ:
                run, found = 0, 0
                for i in range(R, L - 1, -1):
                    if not self.prescan(s, i) > self.MinModGL:
                        run = 0
                        continue
                    k = i - L
                    if ok_all[k]:
                        merit[i], corr[i], run = m_all[k], z_all[k], run + 1
                    else:
                        run = 0
                    if run > 4 and merit[i] < merit[i + 1] < merit[i + 2] > merit[i + 3] > merit[i + 4]:
                        found = i + 2
                        break
            else:
                found = self.peak_scan(grid, flags, pos_all, m_all, z_all, ok_all, merit, corr, first_only=True)
            if found <= 0:
                return out
            x = fine(found)
            out.update(v1=1, z1=x, ip=int(rnd(x)), ns=pos_of(x))
            out["hs"] = out["ns"] + phase(found, x)
            return out
        trim = np.zeros(n)
        self.peak_scan(grid, flags, pos_all, m_all, z_all, ok_all, merit, corr, trim=trim)
        if not (trim[L:n:h] > 0).any():
            return out
        e = L + h * ((R - L) // h - 1)
        cands = list(range(e, L, -h))
        def find():
            if self.peakMode == 1:
                return next((p for p in cands if trim[p] > 0), 0)
            best, top = 0, 0.0
            for p in cands:
                if trim[p] > 0 and trim[p] > top:
                    best, top = p, trim[p]
            return best
        def suppress(p, q):
            k = p
            while k < e:
                if not merit[k + h] < merit[k] and not merit[k + h] < merit[k - h]:
                    break
                trim[k] = 0
                k += h
            if k < p + q // 2 < e:
                trim[k: p + q // 2: h] = 0
            k = p - h
            while k > L:
                if not merit[k - h] < merit[k] and not merit[k - h] < merit[k + h]:
                    break
                trim[k] = 0
                k -= h
            if k > p - q // 2 > L:
                trim[k: p - q // 2: -h] = 0
        q = self.zw // 2
        z1 = find()
        z2 = 0
        if z1 > 0:
            out["v1"] = 1
            suppress(z1, q)
        if self.findThick and out["v1"]:
            z2 = find()
            if z2 > 0:
                out["v2"] = 1
                suppress(z2, q)
                if z1 < z2:
                    z1, z2 = z2, z1
        if out["v1"]:
            x1 = fine(z1)
            g1 = phase(z1, x1)
            out.update(z1=x1, ip=int(rnd(x1)), ns=pos_of(x1), hs=pos_of(x1) + g1)
            if self.findThick and out["v2"]:
                x2 = fine(z2)
                g2 = phase(z2, x2)
                nt = (x1 - x2) * self.scanStep * self.k0
                out.update(z2=x2, nt=nt, ht=nt + g1 - g2)
                if nt < self.minThick:
                    out["v2"] = 0
        if not out["v2"]:
            out["nt"] = out["ht"] = 1.7e308
        return out

    # The merit from the last flagged position down to the first, keeping the peaks of
    # uninterrupted runs of five accepted positions.
    def peak_scan(self, grid, flags, pos_all, m_all, z_all, ok_all, merit, corr, trim=None, first_only=False):
        h, L = self.h, self.left
        fl = grid[flags]
        if len(fl) == 0:
            return 0
        first, last = fl[0], fl[-1]
        run = 0
        for p in range(last, first - 1, -h):
            k = p - L
            ok = bool(flags[(p - L) // h]) and bool(ok_all[k])
            if ok:
                merit[p], corr[p] = m_all[k], z_all[k]
            run = run + 1 if ok else 0
            if run > 4 and merit[p + h] > merit[p] and merit[p + 2 * h] > merit[p + h] and \
                    merit[p + 3 * h] < merit[p + 2 * h] and merit[p + 3 * h] > merit[p + 4 * h]:
                if first_only:
                    return p + 2 * h
                trim[p + 2 * h] = merit[p + 2 * h]
        return 0


def main():
    if sys.argv[1] == "gen":
        gen(sys.argv[2])
        return
    d = sys.argv[2]
    lsq, width, findthick, peakmode, mstep, rect = (int(v) for v in sys.argv[3:9])
    an = Analysis(lsq, width, findthick, peakmode, mstep, rect)
    an.characterise(np.fromfile(d + "/sys.f64", "<f8").reshape(-1, NSYS))
    an.setup(NEX)
    print(an.kmin, an.kmax, repr(an.k0), an.zmin, an.zmax, an.left, an.right, repr(an.templateEnergy),
          repr(an.windowEnergy))
    for s in np.fromfile(d + "/pix.f64", "<f8").reshape(-1, NEX):
        o = an.evaluate(s)
        print(o["v1"], o["v2"], repr(float(o["z1"])), repr(float(o["z2"])), repr(float(o["ns"])),
              repr(float(o["hs"])), repr(float(o["nt"])), repr(float(o["ht"])), o["ip"])


if __name__ == "__main__":
    main()
