#!/usr/bin/python3
"""Golden images for the memory-device raster writers, computed from the drawing rules alone.

Each case is a small 8-bit picture and the kernel operations that draw it. This script models
the rules independently of the C++ code (Bresenham walk with its tie rule, the 16.16 clipper,
the first-pixel flag, line patterns and their phase, pixel-centre polygon fill with the even-odd
rule, z-buffered lines with their biases, the 3-D scan-line fill, the midpoint ellipse) and
writes the expected stored rows (row 0 = bottom of the picture) to
tests/data/graphics/golden.txt, which tests/plots/raster_golden_test.cpp replays.

Run: /usr/bin/python3 tools/graphics_golden.py
"""
import math
import os
import numpy as np

F = np.float32
PATTERNS = [0xFFFFFFFF, 0x33333333, 0x07FF07FF, 0x18FF18FF, 0x7E667E66, 0x000FFFFF, 0x00FFFF00, 0x1FF01FF0]
FAR = 0x7F7F


def trunc(v):
    return int(float(v))


def to_px(v):
    """A mapped coordinate to a pixel: + 0.25 in single precision, truncated toward zero."""
    return trunc(F(F(v) + F(0.25)))


class Model:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0] * w for _ in range(h)]
        self.z = None
        self.mode, self.mask = 0, 255
        self.lcolor = self.fcolor = self.pcolor = 0
        self.style, self.pattern, self.phase = 0, PATTERNS[0], 32
        self.first = 0
        self.width = 0.0
        self.interior = 3
        self.dc = (0, 0)
        self.vdc = [0.0, 0.0, 0.0]
        self.box = (0, 0, w - 1, h - 1)
        self.sz = F(4 * max(w, h)) / F(w)

    # --- pixel rule --------------------------------------------------------------------
    def combine(self, x, y, c, mode, m):
        d = self.px[y][x]
        if mode == 0:
            d = (d & ~m & 255) | (c & m)
        elif mode == 1:
            d = d | (c & m)
        elif mode == 2:
            d = d ^ (c & m)
        elif mode == 3:
            d = d & ((c | (~m & 255)) & 255)
        self.px[y][x] = d & 255

    def zbuf(self):
        if self.z is None:
            self.z = [[FAR] * self.w for _ in range(self.h)]
        return self.z

    # --- clipping and the walk ---------------------------------------------------------
    def clip(self, p, q):
        x1, y1, x2, y2 = self.box
        dims = len(p)
        a = [p[0] - x1, p[1] - y1, x2 - p[0], y2 - p[1]]
        b = [q[0] - x1, q[1] - y1, x2 - q[0], y2 - q[1]]
        for k in range(4):
            if a[k] < 0 and b[k] < 0:
                return None
        t0, t1 = 0, 65536
        for k in range(4):
            if (a[k] < 0) != (b[k] < 0):
                num, den = a[k] * 65536, a[k] - b[k]
                t = abs(num) // abs(den) * (1 if (num >= 0) == (den > 0) else -1)
                if a[k] < 0:
                    t0 = max(t0, t)
                else:
                    t1 = min(t1, t)
        if t0 >= t1:
            return None
        e = tuple(p[i] + ((t1 * (q[i] - p[i]) + 32768) >> 16) for i in range(dims))
        s = tuple(p[i] + ((t0 * (q[i] - p[i]) + 32768) >> 16) for i in range(dims))
        return s, e

    def visits(self, p, q):
        """Pixels of the walk (with z when the points carry it), the unclipped differences and
        whether the walk runs from the end; None when clipped away."""
        dx, dy = q[0] - p[0], q[1] - p[1]
        dz = (q[2] - p[2]) if len(p) > 2 else 0
        x1, y1, x2, y2 = self.box
        fast = all(x1 <= r[0] < x2 and y1 <= r[1] < y2 for r in (p, q))
        if not fast:
            c = self.clip(p, q)
            if c is None:
                return None
            p, q = c
        xmajor = not (abs(dx) < abs(dy))
        major = dx if xmajor else dy
        exchanged = major < 0
        if exchanged:
            p, q = q, p
            dx, dy, dz = -dx, -dy, -dz
        major = dx if xmajor else dy
        minor = dy if xmajor else dx
        sgn = -1 if minor < 0 else 1
        steps = abs((q[0] - p[0]) if xmajor else (q[1] - p[1]))
        x, y = p[0], p[1]
        err = 2 * abs(minor) - major
        out = [(x, y)]
        for _ in range(steps):
            if err >= 0:
                if xmajor:
                    y += sgn
                else:
                    x += sgn
                err -= 2 * major
            err += 2 * abs(minor)
            if xmajor:
                x += 1
            else:
                y += 1
            out.append((x, y))
        zs = None
        if len(p) > 2:
            n = major if major > 0 else 1
            zsign = -1 if dz < 0 else 1
            qz, rz = abs(dz) // n * zsign, abs(dz) % n
            zerr = 2 * rz - n
            z = p[2]
            zs = [z]
            for _ in range(steps):
                if zerr >= 0:
                    zerr -= 2 * n
                    z += qz + zsign
                else:
                    z += qz
                zerr += 2 * rz
                zs.append(z)
        return out, zs, exchanged

    # --- thin lines ----------------------------------------------------------------------
    def line(self, a, b):
        v = self.visits(a, b)
        if self.style != 0:
            if v is None:
                self.phase = 0
                return
            pts, _, exch = v
            masked = self.mask != 255
            skip = None if (masked or self.first) else (len(pts) - 1 if exch else 0)
            phase = self.phase if 0 < self.phase <= 32 else 32
            bits = self.pattern if phase == 32 else (self.pattern - (1 << 32) if self.pattern >> 31 else self.pattern) >> (32 - phase)
            if self.mode not in (0, 1, 2, 3):
                self.phase = phase
                return
            for i, (x, y) in enumerate(pts):
                if i == skip:
                    continue
                if bits & 1:
                    self.combine(x, y, self.lcolor, self.mode, self.mask)
                phase -= 1
                if phase == 0:
                    phase = 32
                    bits = self.pattern - (1 << 32) if self.pattern >> 31 else self.pattern
                else:
                    bits >>= 1
            self.phase = phase
            return
        if v is None:
            return
        pts, _, exch = v
        uses_flag = self.mask == 255 and self.mode != 0
        skip = (len(pts) - 1 if exch else 0) if (uses_flag and not self.first) else None
        if self.mode not in (0, 1, 2, 3):
            return
        for i, (x, y) in enumerate(pts):
            if i != skip:
                self.combine(x, y, self.lcolor, self.mode, self.mask)

    def line3(self, a, b, color, mode, mask):
        zb = self.zbuf()
        if mask != 255:
            if not all(0 <= r[0] < self.w and 0 <= r[1] < self.h for r in (a, b)):
                return
            keep, self.box = self.box, (0, 0, self.w, self.h)
            v = self.visits(a, b)
            self.box = keep
        else:
            v = self.visits(a, b)
        if v is None or mode not in (0, 1, 2, 3):
            return
        pts, zs, _ = v
        single = a[0] == b[0] and a[1] == b[1]
        if single:
            pts, zs = pts[:1], [a[2]]
        for (x, y), z in zip(pts, zs):
            if mask == 255 and mode == 0:
                if single:
                    if z < zb[y][x]:
                        zb[y][x] = z
                        self.combine(x, y, color, 0, 255)
                else:
                    self.combine(x, y, color, 0, 255)
                continue
            if mask != 255 and mode == 0:
                self.combine(x, y, color, 0, mask)
                continue
            bias = 0 if single else (32 if mask == 255 else 4)
            if z - bias <= zb[y][x]:
                zb[y][x] = z - bias
                self.combine(x, y, color, mode, mask)

    # --- 2-D fill ------------------------------------------------------------------------
    def fill2d(self, v):
        n = len(v)
        if n > 700:  # the 2-D fill takes at most 700 vertices
            return
        order = sorted(range(n), key=lambda i: v[i][1])
        aet = []

        def insert(i, y):
            a, b = v[i], v[(i + 1) % n]
            p, q = (a, b) if a[1] < b[1] else (b, a)
            dx = F(F(q[0] - p[0]) / F(q[1] - p[1]))
            aet.append([F(dx * F(F(F(y) + F(0.5)) - p[1]) + p[0]), dx, i])

        def delete(i):
            for k, e in enumerate(aet):
                if e[2] == i:
                    del aet[k]
                    return

        y = max(math.ceil(F(v[order[0]][1] - F(0.5))), 0)
        yend = min(math.floor(F(v[order[-1]][1] + F(0.5))), self.h)
        k = 0
        c = self.fcolor & self.mask
        while y < yend:
            lo, hi = F(F(y) - F(0.5)), F(F(y) + F(0.5))
            while k < n and v[order[k]][1] <= hi:
                i = order[k]
                prev, nxt = (i - 1) % n, (i + 1) % n
                if v[prev][1] <= lo:
                    delete(prev)
                elif v[prev][1] > hi:
                    insert(prev, y)
                if v[nxt][1] <= lo:
                    delete(i)
                elif v[nxt][1] > hi:
                    insert(i, y)
                k += 1
            aet.sort(key=lambda e: e[0])
            for j in range(0, len(aet) - 1, 2):
                left = max(math.ceil(F(aet[j][0] - F(0.5))), 0)
                right = min(math.floor(F(aet[j + 1][0] - F(0.5))), self.w - 1)
                for x in range(left, right + 1):
                    d = self.px[y][x]
                    if self.mode == 2:
                        d ^= c
                    elif self.mask == 255:
                        d = c
                    else:
                        d = c | (d & ~self.mask & 255)
                    self.px[y][x] = d
                aet[j][0] = F(aet[j][0] + aet[j][1])
                aet[j + 1][0] = F(aet[j + 1][0] + aet[j + 1][1])
            y += 1

    def edges2d(self, v):
        pts = [(trunc(x), trunc(y)) for x, y in v]
        keep_first, keep_color, keep_mask = self.first, self.lcolor, self.mask
        self.lcolor, self.first, self.mask = self.pcolor, 0, 255
        style, self.style = self.style, 0
        mode = self.mode
        for k in range(len(pts)):
            a, b = pts[k - 1] if k else pts[-1], pts[k]
            if k == 0:
                continue
            self._edge(pts[k - 1], pts[k], mode)
        self._edge(pts[-1], pts[0], mode)
        self.first, self.lcolor, self.mask, self.style = keep_first, keep_color, keep_mask, style

    def _edge(self, a, b, mode):
        v = self.visits(a, b)
        if v is None or mode not in (0, 1, 2, 3):
            return
        pts, _, exch = v
        skip = len(pts) - 1 if exch else 0
        for i, (x, y) in enumerate(pts):
            if i != skip:
                self.combine(x, y, self.pcolor, mode, 255)

    # --- 3-D fill ------------------------------------------------------------------------
    def fill3d(self, poly, interior, masked=False):
        zb = self.zbuf()
        n = len(poly)
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        minx, maxx, miny, maxy = min(xs), max(xs), min(ys), max(ys)
        top = ys.index(miny)
        cx1, cy1, cx2, cy2 = self.box if not masked else (0, 0, self.w - 1, self.h - 1)
        if maxx < cx1 or minx > cx2 or maxy < cy1 or miny > cy2 or max(p[2] for p in poly) < 0:
            return
        color, mode, mask = self.fcolor, (self.mode if masked else 0), (self.mask if masked else 255)
        if masked:
            color &= mask
        if maxx == minx and maxy == miny:
            return  # no single-pixel cases here
        big = maxx - minx > 32 or maxy - miny > 32
        if interior & 1 and n >= 4 and big:
            for j in range(2, n):
                self.fill3d([poly[0], poly[j - 1], poly[j]], 1, masked)
        elif interior & 1:
            sx = sum((poly[k][1] - poly[(k + 1) % n][1]) * (poly[k][2] + poly[(k + 1) % n][2]) for k in range(n))
            sz = -sum((poly[k][0] - poly[(k + 1) % n][0]) * (poly[k][1] + poly[(k + 1) % n][1]) for k in range(n))
            steps = [0] * (maxx - minx + 1)
            if sz != 0:
                sign = -1 if (sx < 0) != (sz < 0) else 1
                q, r = abs(sx) // abs(sz) * sign, abs(sx) % abs(sz)
                err = 2 * r - abs(sz)
                for k in range(1, len(steps)):
                    if err < 0:
                        steps[k] = q
                    else:
                        err -= 2 * abs(sz)
                        steps[k] = q + sign
                    err += 2 * r

            def stepper(a, b, row):
                dy = b[1] - a[1] or 1
                st = {}
                for key, idx in (("x", 0), ("z", 2)):
                    d = b[idx] - a[idx]
                    s = -1 if d < 0 else 1
                    st[key] = [a[idx], abs(d) // dy * s, abs(d) % dy, s, 2 * (abs(d) % dy) - dy]
                st["dy"] = dy
                for _ in range(a[1], row):
                    step(st)
                return st

            def step(st):
                for key in ("x", "z"):
                    v, q, r, s, e = st[key]
                    if e < 0:
                        v += q
                    else:
                        e -= 2 * st["dy"]
                        v += q + s
                    e += 2 * r
                    st[key] = [v, q, r, s, e]

            chains = [[(top - k) % n for k in range(n + 1)], [(top + k) % n for k in range(n + 1)]]
            pos = [0, 0]
            y = miny
            st = [stepper(poly[c[0]], poly[c[1]], y) for c in chains]
            while y <= maxy:
                for ci, c in enumerate(chains):
                    while pos[ci] + 1 < n and poly[c[pos[ci] + 1]][1] <= y and poly[c[pos[ci] + 2]][1] >= poly[c[pos[ci] + 1]][1]:
                        pos[ci] += 1
                        st[ci] = stepper(poly[c[pos[ci]]], poly[c[pos[ci] + 1]], y)
                if cy1 <= y <= cy2:
                    (xa, za), (xb, zb_) = (st[0]["x"][0], st[0]["z"][0]), (st[1]["x"][0], st[1]["z"][0])
                    if xa > xb:
                        xa, za, xb, zb_ = xb, zb_, xa, za
                    z = za
                    for x in range(xa, min(xb, cx2) + 1):
                        if x >= cx1:
                            ok = z <= zb[y][x] if masked else z < zb[y][x]
                            if ok:
                                zb[y][x] = z
                                self.combine(x, y, color, mode, mask)
                        k = x + 1 - minx
                        if 0 <= k < len(steps):
                            z += steps[k]
                step(st[0])
                step(st[1])
                y += 1
        if interior & 2:
            if masked and maxx - minx <= 1 and maxy - miny <= 1:
                return
            for k in range(1, n + 1):
                self.line3(poly[k - 1], poly[k % n], self.pcolor, 0, 255)

    # --- ellipse -------------------------------------------------------------------------
    def ellipse(self, a, b, cx, cy):
        color = self.fcolor if self.interior == 1 else self.pcolor
        A, B = F(a * a), F(b * b)
        x, y = 0, b
        pts = [(0, b)]
        d1 = F(F(4) * F(B - F(A * F(b))) + A)
        while F(B * F(x + 1)) < F(A * F(y)):
            u, v = F(B * F(2 * x + 3)), F(A * F(2 - 2 * y))
            if d1 >= 0:
                d1 = F(d1 + F(F(4) * F(u + v)))
                x, y = x + 1, y - 1
            else:
                d1 = F(d1 + F(F(4) * u))
                x += 1
            pts.append((x, y))
        d2 = F(F(F(B * F(x)) * F(x)) + F(F(A * F(y - 1)) * F(y - 1))) - F(A * B)
        d2 = F(d2)
        while y > 0:
            u, v = F(B * F(2 * x + 2)), F(A * F(3 - 2 * y))
            if d2 >= 0:
                d2 = F(d2 + v)
                y -= 1
            else:
                d2 = F(d2 + F(u + v))
                x, y = x + 1, y - 1
            pts.append((x, y))
        p = 255 if color else 0
        m = self.mask

        def put(x, row):
            d = self.px[row][x]
            self.px[row][x] = (d ^ (p & m)) if self.mode == 2 else ((d & ~m & 255) | (p & m))

        right, left = min(cx + pts[-1][0], self.w - 1), max(cx - pts[-1][0], 0)
        upper, lower = min(cy + pts[0][1], self.h - 1), max(cy - pts[0][1], 0)

        def row(i, r_):
            px_, _ = pts[i]
            r = cx + px_
            if r < left:
                return
            if r > right:
                r = right
            else:
                put(r, r_)
                r -= 1
            if i == 0:
                return
            l = cx - px_
            if l > right:
                return
            if l < left:
                l = left
            else:
                put(l, r_)
                l += 1
            if self.interior & 1:
                for xx in range(l, r + 1):
                    put(xx, r_)

        for i, (px_, py) in enumerate(pts):
            if cy + py < lower:
                break
            if cy + py <= upper:
                row(i, cy + py)
            if i == len(pts) - 1:
                break
            if lower <= cy - py <= upper:
                row(i, cy - py)

    # --- kernel operations ---------------------------------------------------------------
    def zmap(self, z):
        return to_px(F(F(z) * self.sz) + F(100))

    def run(self, op, args):
        a = args
        if op == "lcolor": self.lcolor = int(a[0])
        elif op == "fcolor": self.fcolor = int(a[0])
        elif op == "pcolor": self.pcolor = int(a[0])
        elif op == "mode":
            m = int(a[0])
            self.mode = {1: 3, 4: 3, 5: 5, 6: 2, 7: 1}.get(m, 0) if m else self.mode
        elif op == "mask": self.mask = int(a[0]) & 255
        elif op == "ltype":
            s = int(a[0])
            self.style = {0: 0, 1: 2, 2: 1}.get(s, s if 3 <= s <= 7 else self.style)
            self.pattern, self.phase = PATTERNS[self.style], 32
        elif op == "lwidth": self.width = float(a[0])
        elif op == "interior": self.interior = (1 if int(a[0]) else 0) | (2 if int(a[1]) else 0)
        elif op == "fill": self.px = [[int(a[0])] * self.w for _ in range(self.h)]
        elif op == "clip":
            x1, y1, x2, y2 = (to_px(float(t)) for t in a)
            self.box = (max(x1, 0), max(y1, 0), min(x2, self.w - 1), min(y2, self.h - 1))
        elif op == "move":
            self.vdc[:2] = [float(a[0]), float(a[1])]
            self.dc = (to_px(float(a[0])), to_px(float(a[1])))
            self.phase, self.first = 32, 1
        elif op == "draw":
            end = (to_px(float(a[0])), to_px(float(a[1])))
            if not (self.style == 0 and self.width and end != self.dc and self.wide(float(a[0]), float(a[1]))):
                self.line(self.dc, end)
            self.dc, self.vdc[:2], self.first = end, [float(a[0]), float(a[1])], 0
        elif op == "dcmove":
            self.dc, self.first = (int(a[0]), self.h - int(a[1])), 1
        elif op == "dcdraw":
            end = (int(a[0]), self.h - int(a[1]))
            self.line(self.dc, end)
            self.dc, self.first = end, 0
        elif op == "move3":
            self.vdc = [float(t) for t in a]
            self.dc, self.first = (to_px(float(a[0])), to_px(float(a[1]))), 1
        elif op == "draw3":
            s = (to_px(self.vdc[0]), to_px(self.vdc[1]), self.zmap(self.vdc[2]))
            e = (to_px(float(a[0])), to_px(float(a[1])), self.zmap(float(a[2])))
            if self.mask != 255:
                self.line3(s, e, self.lcolor, self.mode, self.mask)
            elif self.mode == 0:
                self.line3(s, e, self.lcolor, 0, 255)
            else:
                self.line3_mode(s, e)
            self.vdc, self.dc, self.first = [float(t) for t in a], e[:2], 0
        elif op == "poly2":
            v = [(F(float(a[i])), F(float(a[i + 1]))) for i in range(0, len(a), 2)]
            if len(v) >= 3:
                if self.interior & 1:
                    self.fill2d(v)
                if self.interior & 2:
                    self.edges2d(v)
        elif op == "poly3":
            v = [(to_px(float(a[i])), to_px(float(a[i + 1])), self.zmap(float(a[i + 2]))) for i in range(0, len(a), 3)]
            self.fill3d(v, self.interior, masked=self.mask != 255)
        elif op == "ellipse":
            rx, ry, cx, cy = (float(t) for t in a)
            X, Y = to_px(cx), to_px(cy)
            h, v = abs(to_px(rx) - to_px(0)), abs(to_px(ry) - to_px(0))
            self.ellipse(h, v, X, Y)
        else:
            raise ValueError(op)

    def line3_mode(self, s, e):
        """A depth-tested line in OR, exclusive-or or AND on all planes (bias 32)."""
        zb = self.zbuf()
        v = self.visits(s, e)
        if v is None:
            return
        pts, zs, _ = v
        single = s[0] == e[0] and s[1] == e[1]
        if single:
            pts, zs = pts[:1], [s[2]]
        bias = 0 if single else 32
        for (x, y), z in zip(pts, zs):
            if z - bias <= zb[y][x]:
                zb[y][x] = z - bias
                self.combine(x, y, self.lcolor, self.mode, 255)

    def wide(self, x1, y1):
        x0, y0 = self.vdc[0], self.vdc[1]
        dx, dy = x1 - x0, y1 - y0
        if dx == 0 and dy == 0:
            return False
        L = 2 * math.sqrt(dx * dx + dy * dy)
        ox, oy = self.width * dy / L, -self.width * dx / L
        c = [(to_px(F(x0 - ox)), to_px(F(y0 - oy))), (to_px(F(x0 + ox)), to_px(F(y0 + oy))),
             (to_px(F(x1 + ox)), to_px(F(y1 + oy))), (to_px(F(x1 - ox)), to_px(F(y1 - oy)))]
        if c[0] == c[1]:
            return False
        if self.mode == 0 and self.mask == 255 and (c[0][1] == c[1][1] or c[0][0] == c[1][0]):
            key = 0 if c[0][1] == c[1][1] else 1
            a, b = (c[1], c[3]) if c[0][key] > c[1][key] else (c[0], c[2])
            xa, xb = sorted((a[0], b[0]))
            ya, yb = sorted((a[1], b[1]))
            for y in range(max(ya, self.box[1]), min(yb, self.box[3]) + 1):
                for x in range(max(xa, self.box[0]), min(xb, self.box[2]) + 1):
                    self.px[y][x] = self.lcolor
            return True
        z = trunc(self.vdc[2])
        keep = self.fcolor
        self.fcolor = self.lcolor
        self.fill3d([(x, y, z) for x, y in c], 1)
        self.fcolor = keep
        return True


CASES = [
    ("bresenham_ties_and_octants", 12, 8, [
        "lcolor 7", "move 0 0", "draw 5 2", "move 0 7", "draw 3 4", "move 11 7", "draw 8 0",
        "move 11 0", "draw 6 2", "move 6 6", "draw 6 6",
        # even runs put a pixel exactly half-way: the tie steps the minor axis, also when reversed
        "move 1 3", "draw 5 4", "move 11 1", "draw 10 5", "move 5 7", "draw 1 6"]),
    ("first_pixel_xor_polyline", 12, 8, [
        "fill 0", "lcolor 5", "mode 6", "move 1 1", "draw 6 1", "draw 10 1", "draw 10 5", "draw 2 5", "draw 2 2",
        "dcmove 0 1", "dcdraw 11 1"]),
    ("dash_phase_carries", 24, 6, [
        "lcolor 9", "ltype 1", "move 0 1", "draw 20 1", "draw 20 5", "draw 3 5",
        "ltype 2", "move 23 0", "draw 23 4"]),
    ("clipped_lines", 16, 12, [
        "lcolor 3", "clip 2 2 13 9", "move -5 -3", "draw 20 14", "move 0 6", "draw 2 6",
        "move 0 4", "draw 13 4", "move 15 11", "draw 5 11", "move 8 0", "draw 8 11"]),
    ("write_masks_and_modes", 10, 6, [
        "fill 170", "lcolor 255", "mask 1", "move 0 1", "draw 9 1", "mask 15", "mode 1", "lcolor 0",
        "move 0 3", "draw 9 3", "mask 255", "mode 7", "lcolor 64", "move 0 5", "draw 9 5"]),
    ("wide_lines", 20, 16, [
        "lcolor 11", "lwidth 2", "move 1 2", "draw 12 2", "move 16 1", "draw 16 12", "lwidth 3",
        "move 2 6", "draw 11 14", "lwidth 0.2", "move 18 14", "draw 12 14"]),
    ("polygon_pixel_centres", 12, 10, [
        "fcolor 4", "interior 1 0", "poly2 0.5 0.5 4.5 0.5 0.5 4.5",
        "poly2 6 1 11.5 1 6 6.5 11.5 6.5", "poly2 0 9.5 3.7 6.2 6.2 9.5 3.1 8"]),
    ("polygon_xor_outline", 12, 10, [
        "fill 1", "fcolor 6", "pcolor 2", "mode 6", "interior 1 1", "poly2 1 1 10 2 8 8 2 6",
        "interior 0 1", "poly2 -3 -3 5 -3 5 5"]),
    ("polygon_of_700_vertices", 32, 32, ["fcolor 8", "interior 1 0", "STAR 700 16 16 15"]),
    ("polygon_past_700_vertices", 32, 32, ["fill 3", "fcolor 8", "interior 1 0", "STAR 701 16 16 15"]),
    ("zbuffer_polygons_and_lines", 16, 16, [
        "fcolor 10", "interior 1 0", "poly3 1 1 20 14 2 20 8 14 20",
        "fcolor 12", "poly3 4 4 10 13 4 30 13 12 30 4 12 10",
        "fcolor 14", "poly3 2 12 40 9 2 40 14 14 40",
        "lcolor 3", "move3 0 8 20", "draw3 15 8 20", "mode 6", "lcolor 1", "move3 0 6 20", "draw3 15 6 20",
        "move3 3 3 20", "draw3 3 3 20", "mode 2", "lcolor 5", "move3 14 2 0", "draw3 14 2 0", "move3 14 2 0",
        "draw3 14 2 0"]),
    ("zbuffer_fan_and_masked", 48, 40, [
        "fcolor 9", "pcolor 15", "interior 1 1", "poly3 2 2 5 45 4 5 44 30 5 3 36 5",
        "mask 3", "mode 6", "fcolor 2", "interior 1 0", "poly3 10 10 3 30 12 3 20 25 3",
        "mask 255", "mode 2", "lcolor 7", "move3 0 20 4", "draw3 47 24 4"]),
    ("ellipses", 24, 16, [
        "pcolor 1", "interior 0 1", "ellipse 1 1 3 3", "ellipse 0 3 8 4", "ellipse 4 0 17 2",
        "fcolor 7", "interior 1 0", "ellipse 5 3 17 9", "mask 4", "mode 6", "ellipse 4 4 1 11",
        "mask 255", "fcolor 0", "ellipse 2 2 17 9"]),
]


def star(n, cx, cy, r):
    pts = []
    for k in range(n):
        t = 2 * math.pi * k / n
        rr = r if k % 2 == 0 else r * 0.45
        pts += [round(cx + rr * math.cos(t), 3), round(cy + rr * math.sin(t), 3)]
    return "poly2 " + " ".join(repr(float(p)) for p in pts)


def main():
    out = []
    for name, w, h, ops in CASES:
        m = Model(w, h)
        lines = []
        for op in ops:
            if op.startswith("STAR"):
                _, n, cx, cy, r = op.split()
                op = star(int(n), float(cx), float(cy), float(r))
            lines.append(op)
            parts = op.split()
            m.run(parts[0], parts[1:])
        out.append(f"case {name} {w} {h}")
        out += ["op " + op for op in lines]
        out.append("expect")
        out += [" ".join(f"{v:02x}" for v in row) for row in m.px]
        out.append("end")
    path = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "graphics", "golden.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
