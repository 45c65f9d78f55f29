#!/usr/bin/python3
"""The focus scan's fringe contrast of one 8-bit exposure (bench/bench_autofocus_kernels.cpp,
BM_FringeContrast8 at 512, 1024 and 2048 on a side) beside its dense equivalent in OpenCV: the
absolute difference from the frame two before, the sum of the differences from the threshold on,
and the per-pixel maximum and its frame index kept in a 16-bit and a 32-bit map, over every pixel
(ours takes the fringe pattern's third of them, in rows and columns of four every twelve, so the
peer does three times the pixels, in vector code of its own). The frames are the benchmark's
noise. Both sides run on one core (--core, default the last one; OpenCV on one thread) in
alternating rounds (--rounds), medians reported; ratio = peer / ours (above 1: ours is faster).

OpenCV comes from Debian's python3-opencv (see bench/opencv_hot_kernels_bench.py).

Run from the repository root after scripts/build release:
  /usr/bin/python3 bench/opencv_fringe_contrast_bench.py
"""
import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import pinned_rounds  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opencv_hot_kernels_bench import opencv  # noqa: E402


def frames(side):
    """The benchmark's two frames: a linear congruential sequence, bytes 3 and 2 of each state."""
    n = side * side
    u = np.empty(n, np.uint32)
    x = 12345
    for i in range(n):  # a once-per-run cost outside the timed calls
        x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
        u[i] = x
    return (u >> 24).astype(np.uint8).reshape(side, side), ((u >> 16) & 0xFF).astype(np.uint8).reshape(side, side)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    cv2 = opencv()
    cv2.setNumThreads(1)
    peers = {}
    for side in (512, 1024, 2048):
        a, b = frames(side)
        cm = np.zeros((side, side), np.uint16)
        fm = np.zeros((side, side), np.int32)
        state = {"frame": 0}

        def dense(a=a, b=b, cm=cm, fm=fm, state=state):
            state["frame"] += 1
            d = cv2.absdiff(a, b)
            total = cv2.sumElems(cv2.threshold(d, 9, 0, cv2.THRESH_TOZERO)[1])[0]
            d16 = d.astype(np.uint16)
            better = cv2.compare(d16, cm, cv2.CMP_GT)
            cv2.max(cm, d16, dst=cm)
            np.putmask(fm, better, state["frame"])
            return total
        peers[f"BM_FringeContrast8/side:{side}"] = dense
    exe = os.path.join("build", "release", "bench", "bench_autofocus_kernels")
    mine, theirs = pinned_rounds(exe, "BM_FringeContrast8/", peers, args.core, args.rounds, calls=20)
    print(f"core {args.core}, medians of {args.rounds} alternating rounds; ratio = peer / ours (above 1: ours is faster)")
    print(f"{'ours':30s} {'ms':>8s}   {'OpenCV dense':>12s} {'ms':>8s}  ratio")
    for key in peers:
        t, ref = mine[key], theirs[key]
        print(f"{key:30s} {t:8.3f}   {'':12s} {ref:8.3f}  {ref / t:5.2f}")


if __name__ == "__main__":
    main()
