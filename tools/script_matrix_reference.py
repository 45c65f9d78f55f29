#!/usr/bin/python3
"""Reference determinants and inverses for the script's MAT statements, computed with numpy.

Writes tests/data/script/matrix_reference.txt: for each case a line "n", n lines of the matrix,
a line with the determinant, and n lines of the inverse (or "singular").
"""
import os

import numpy as np

rng = np.random.default_rng(36)
cases = [
    rng.uniform(-5, 5, (5, 5)),
    np.array([[0.0, 2, 1], [1, 0, 3], [4, 1, 0]]),     # a zero pivot: rows must be exchanged
    np.array([[1e-12, 1], [1, 1]]),                     # a tiny pivot
    np.array([[1.0, 2, 3], [2, 4, 6], [1, 0, 1]]),      # singular
    np.array([[3.0]]),
]
out = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "script", "matrix_reference.txt")
with open(out, "w") as f:
    for m in cases:
        n = m.shape[0]
        f.write(f"{n}\n")
        for row in m:
            f.write(" ".join(repr(float(v)) for v in row) + "\n")
        f.write(repr(float(np.linalg.det(m))) + "\n")
        if np.linalg.matrix_rank(m) < n:
            f.write("singular\n")
        else:
            for row in np.linalg.inv(m):
                f.write(" ".join(repr(float(v)) for v in row) + "\n")
