#!/usr/bin/python3
"""The slider finder on a 2048 x 480 bar of five turned sliders (bench/bench_slider_find.cpp,
BM_SliderFindBar) beside the same search in OpenCV: for each slider the finder's search window
(the first 1.5 template widths, then around the previous centre plus the spacing), levels 16, 8,
4 and 2 under-sampled by block means, at the coarsest level every angle from -5 to 5 degrees in
steps of atan(16 / model height), at the finer levels a climb over angles around the best one
(steps of atan(level / model height), 0.1 degree at the last level) within two pixels (one at
level 2) of the place found, each template turned about its centre and scored by
cv2.matchTemplate(TM_CCOEFF_NORMED). The bar and the model are the benchmark's formulas (the
sliders are turned here by cv2.warpAffine). Both sides run on one core (--core, default the last
one; OpenCV on one thread) in alternating rounds (--rounds), medians reported; ratio = peer / ours
(above 1: ours is faster).

Run from the repository root after scripts/build release --target bench_slider_find:
  /usr/bin/python3 bench/opencv_slider_find_bench.py
"""
import argparse
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import pinned_rounds  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opencv_hot_kernels_bench import opencv  # noqa: E402

MW, MH, BW, BH = 320, 360, 2048, 480
SLIDERS = [(220, 240, 0.5), (620, 238, -1.0), (1020, 242, 1.5), (1420, 240, -2.0), (1820, 241, 0.8)]
SPACING = 400


def model():
    ys, xs = np.mgrid[0:MH, 0:MW]
    ids = np.full((MH, MW), 2048)
    for k in range(3):
        x0 = 20 + 115 * k
        ids[(xs >= x0) & (xs < x0 + 50)] = 130 + 7 * k
        if k < 2:
            ids[(ys >= 100) & (ys < 160) & (xs >= x0 + 10) & (xs < x0 + 40)] = 8194 + 6 * k
    ids[ys < 25] = 260
    base = np.where(ids == 260, 400, np.where(ids == 2048, -2000, np.where(ids >= 8192, 1300, 1000)))
    return (base + (xs * 7 + ys * 13) % 11 - 5).astype(np.float32)


def turned(cv2, img, angle):
    h, w = img.shape
    m = cv2.getRotationMatrix2D((w / 2 - 0.5, h / 2 - 0.5), -angle, 1.0)
    return cv2.warpAffine(img, m, (w, h), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)


def bar(cv2, tpl):
    ys, xs = np.mgrid[0:BH, 0:BW]
    b = (-3000 + (xs * 5 + ys * 3) % 9 - 4).astype(np.float32)
    for cx, cy, a in SLIDERS:
        x0, y0 = int(round(cx - MW / 2)), int(round(cy - MH / 2))
        b[y0:y0 + MH, x0:x0 + MW] = turned(cv2, tpl, a)
    return b


def down(img, g):
    h, w = img.shape[0] // g * g, img.shape[1] // g * g
    return img[:h, :w].reshape(h // g, g, w // g, g).mean(axis=(1, 3)).astype(np.float32)


def search(cv2, image, tpl, lo, hi, fine):
    best = None
    g = 16
    prev = None
    while g >= 2:
        img, t = down(image, g), down(tpl, g)
        m = math.degrees(math.atan(g / tpl.shape[0]))
        last = g // 2 < 2

        def score(a, window):
            r = cv2.matchTemplate(window[0], turned(cv2, t, a), cv2.TM_CCOEFF_NORMED)
            _, s, _, loc = cv2.minMaxLoc(r)
            return s, loc[0] + window[1] + t.shape[1] / 2, loc[1] + window[2] + t.shape[0] / 2, a

        if prev is None:
            angles = []
            a = lo
            while a <= hi:
                angles.append(a)
                a += m
            best = max(score(a, (img, 0, 0)) for a in angles)
        else:
            ratio = prev // g
            margin = 1 if g < 3 else 2
            px, py = best[1] * ratio, best[2] * ratio
            x0 = max(0, int(round(px - t.shape[1] / 2 - margin)))
            y0 = max(0, int(round(py - t.shape[0] / 2 - margin)))
            win = (img[y0:y0 + t.shape[0] + 2 * margin, x0:x0 + t.shape[1] + 2 * margin], x0, y0)
            step = fine if last else m
            top = score(best[3], win)
            for direction in (-1, 1):
                a = best[3] + direction * step
                while abs(a - best[3]) <= hi - lo:
                    s = score(a, win)
                    if s[0] < top[0]:
                        break
                    top = s
                    a += direction * step
            best = top
        prev = g
        if last:
            return best[0], best[1] * g, best[2] * g, best[3]
        g //= 2
    return best


def find_all(cv2, b, tpl):
    found = []
    for j in range(len(SLIDERS)):
        if j == 0:
            x0, width = 0, MW + MW // 2
        else:
            x0, width = int(found[-1][1] + SPACING - MW // 2 - MW // 10), MW + MW // 5
        s, x, y, a = search(cv2, b[:, x0:x0 + width], tpl, -5.0, 5.0, 0.1)
        found.append((s, x + x0, y, a))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    cv2 = opencv()
    cv2.setNumThreads(1)
    tpl = model()
    b = bar(cv2, tpl)
    for s, x, y, a in find_all(cv2, b, tpl):
        print(f"peer found x {x:7.1f} y {y:6.1f} angle {a:5.2f} score {s:.4f}")
    peers = {"BM_SliderFindBar/real_time": lambda: find_all(cv2, b, tpl)}
    exe = os.path.join("build", "release", "bench", "bench_slider_find")
    mine, theirs = pinned_rounds(exe, "BM_SliderFindBar", peers, args.core, args.rounds, calls=3)
    print(f"core {args.core}, medians of {args.rounds} alternating rounds; ratio = peer / ours (above 1: ours is faster)")
    for key in peers:
        t, ref = mine[key], theirs[key]
        print(f"{key:30s} ours {t:8.2f} ms   OpenCV {ref:8.2f} ms  ratio {ref / t:5.2f}")


if __name__ == "__main__":
    main()
