#!/usr/bin/python3
"""Renders a list of mask figures with scikit-image, independently of the program.

Reads figure lists from the files named by the arguments, each:
  W H BG                    camera pixels across and up, background 1 (included) or 0
  ellipse ON CX CY W H      full axes, centre; ON 1 includes, 0 excludes
  rect ON CX CY W H THETA   a rectangle turned by THETA radians about its centre
  poly ON X1 Y1 X2 Y2 ...   corners
all in camera pixel coordinates (pixel centres on integers, y up). Later figures win.
Prints H lines, camera row 0 first, one character per pixel: 1 inside, 0 outside, ? when the
pixel's centre lies within half a pixel of an edge of any figure (either answer is right there);
then a line "--" after each list.
"""
import sys

import numpy as np
from skimage.draw import ellipse, polygon


def outline(kind, v):
    if kind == "ellipse":
        cx, cy, w, h = v
        t = np.linspace(0, 2 * np.pi, 4000)
        return np.stack([cx + w / 2 * np.cos(t), cy + h / 2 * np.sin(t)], 1)
    if kind == "rect":
        cx, cy, w, h, a = v
        c = np.array([[-w / 2, h / 2], [w / 2, h / 2], [w / 2, -h / 2], [-w / 2, -h / 2]])
        r = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
        return c @ r.T + [cx, cy]
    return np.array(v).reshape(-1, 2)


def near_edge(pts, W, H):
    yy, xx = np.mgrid[0:H, 0:W]
    p = np.stack([xx.ravel(), yy.ravel()], 1).astype(float)
    a = pts
    b = np.roll(pts, -1, axis=0)
    best = np.full(len(p), np.inf)
    for s in range(0, len(a), 64):
        A, B = a[s:s + 64], b[s:s + 64]
        lo = np.minimum(A, B).min(0) - 1
        hi = np.maximum(A, B).max(0) + 1
        near = np.nonzero(((p >= lo) & (p <= hi)).all(1))[0]
        if len(near) == 0:
            continue
        d = B - A
        L = np.maximum((d * d).sum(1), 1e-12)
        P = p[near]
        t = np.clip(((P[:, None, :] - A[None]) * d[None]).sum(2) / L, 0, 1)
        q = A[None] + t[..., None] * d[None]
        best[near] = np.minimum(best[near], np.sqrt(((P[:, None, :] - q) ** 2).sum(2)).min(1))
    return (best < 0.5).reshape(H, W)


def main(path):
    lines = [l.split() for l in open(path) if l.strip()]
    W, H, bg = int(lines[0][0]), int(lines[0][1]), int(lines[0][2])
    img = np.full((H, W), bg, np.uint8)
    unsure = np.zeros((H, W), bool)
    for l in lines[1:]:
        kind, on, v = l[0], int(l[1]), [float(x) for x in l[2:]]
        if kind == "ellipse":
            rr, cc = ellipse(v[1], v[0], v[3] / 2, v[2] / 2, shape=(H, W))
        else:
            pts = outline(kind, v)
            rr, cc = polygon(pts[:, 1], pts[:, 0], shape=(H, W))
        img[rr, cc] = on
        unsure |= near_edge(outline(kind, v), W, H)
    for r in range(H):
        print("".join("?" if unsure[r, c] else str(img[r, c]) for c in range(W)))
    print("--")


if __name__ == "__main__":
    for a in sys.argv[1:]:
        main(a)
