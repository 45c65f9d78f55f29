"""The peer of bench_stl: numpy-stl writing the same 1024 x 1024 surface (two facets per grid
square, about two million) as an ASCII STL file. Prints the peer's seconds for one write."""
import os
import sys
import tempfile
import time

import numpy as np
from stl import mesh, Mode

SIDE = 1024


def surface():
    rng = np.random.default_rng(3)
    r, c = np.mgrid[0:SIDE, 0:SIDE]
    z = (c * 37 - r * 11 + rng.integers(0, 200, (SIDE, SIDE))) * 1e-6
    v = np.dstack([c * 0.02, r * 0.02, z])
    a, b = v[:-1, :-1].reshape(-1, 3), v[:-1, 1:].reshape(-1, 3)
    cc, d = v[1:, :-1].reshape(-1, 3), v[1:, 1:].reshape(-1, 3)
    tris = np.concatenate([np.stack([a, b, cc], 1), np.stack([b, d, cc], 1)])
    m = mesh.Mesh(np.zeros(len(tris), dtype=mesh.Mesh.dtype))
    m.vectors[:] = tris
    return m


def main():
    m = surface()
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "peer.stl")
        t = time.perf_counter()
        m.save(path, mode=Mode.ASCII)
        print("numpy-stl ASCII write: %.3f s for %d facets" % (time.perf_counter() - t, len(m.vectors)))


if __name__ == "__main__":
    sys.exit(main())
