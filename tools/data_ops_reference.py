#!/usr/bin/python3
"""Reference values for the data operations, computed with numpy:

average.txt  three phase maps with holes and the point-wise average of the points at least
             `min` of them hold, rounded half away from zero (sums of counts near 2**26 are
             beyond what a float sum keeps).

Run from the repository root: /usr/bin/python3 tools/data_ops_reference.py
"""
import numpy as np

NO_DATA = 0x7FFFFFF8
OUT = "tests/data/data_ops/"


def average_fixture():
    rng = np.random.default_rng(79)
    w, h, n, least = 7, 5, 3, 2
    maps = rng.integers(-(2**26), 2**26, size=(n, h, w), dtype=np.int64)
    # Exact halves in both directions, and counts that a float sum loses.
    maps[:, 0, 0] = [3, 4, NO_DATA]
    maps[:, 0, 1] = [-3, -4, NO_DATA]
    maps[:, 0, 2] = [67108863, 67108861, 67108862]
    maps[:, 0, 3] = [-67108864, -67108863, -67108861]
    valid = rng.random((n, h, w)) > 0.25
    valid[:, 0, :4] = maps[:, 0, :4] != NO_DATA
    maps = np.where(valid, maps, NO_DATA)
    count = valid.sum(axis=0)
    total = np.where(valid, maps, 0).sum(axis=0)
    q = total / np.maximum(count, 1)
    avg = np.sign(q) * np.floor(np.abs(q) + 0.5)
    avg = np.where(count >= least, avg, NO_DATA).astype(np.int64)
    with open(OUT + "average.txt", "w") as f:
        f.write(f"{w} {h} {n} {least}\n")
        for m in list(maps) + [avg]:
            for row in m:
                f.write(" ".join(str(int(v)) for v in row) + "\n")


if __name__ == "__main__":
    average_fixture()
