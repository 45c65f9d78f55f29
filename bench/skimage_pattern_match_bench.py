#!/usr/bin/python3
"""scikit-image's match_template on the arrays of bench_fiducial's BM_FidMatchPattern: a 64 x 64
pattern planted at row 401, column 577 of a 1024 x 1024 map. Both sides run on one core (--core,
default the last one) in alternating rounds (--rounds); prints the peer's best place (the
pattern's centre, x then y) and the medians in milliseconds. Run from the repository root after
`scripts/build release --target bench_fiducial`."""
import argparse
import os
import sys

import numpy as np
from skimage.feature import match_template

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from bench_peer import pinned_rounds  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", type=int, default=os.cpu_count() - 1)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    r, c = np.mgrid[0:1024, 0:1024]
    ground = ((r * 7919 + c * 104729) % 997).astype(np.float64)
    pr, pc = np.mgrid[0:64, 0:64]
    pattern = ((pr * 37 + pc * 91) % 1000 - 500).astype(np.float64)
    ground[401:465, 577:641] = pattern
    score = match_template(ground, pattern)
    i, j = np.unravel_index(np.argmax(score), score.shape)
    exe = os.path.join("build", "release", "bench", "bench_fiducial")
    mine, theirs = pinned_rounds(exe, "BM_FidMatchPattern", {"skimage": lambda: match_template(ground, pattern)},
                                 args.core, args.rounds)
    ours = mine["BM_FidMatchPattern/real_time"]
    print(f"core {args.core}, medians of {args.rounds} alternating rounds")
    print(f"peer best place x {j + 31.5:.1f} y {i + 31.5:.1f}")
    print(f"ours {ours:.1f} ms, skimage match_template {theirs['skimage']:.1f} ms, ratio {theirs['skimage'] / ours:.2f}")


if __name__ == "__main__":
    main()
