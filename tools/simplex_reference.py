#!/usr/bin/python3
"""Reference optima of the simplex solver's table: scipy.optimize.minimize(method='Nelder-Mead')
on smooth objectives with a non-zero minimum (the solver's relative convergence test needs one),
from the start points of the test, to far tighter tolerances than the test compares with."""
import numpy as np
from scipy.optimize import minimize

CASES = {
    "rosenbrock": (lambda p: 1 + 100 * (p[1] - p[0] ** 2) ** 2 + (1 - p[0]) ** 2, [-1.2, 1.0]),
    "tilted bowl": (lambda p: 5 + (p[0] - 3) ** 2 + 2 * (p[1] + 2) ** 2 + (p[0] - 3) * (p[1] + 2), [0.0, 0.0]),
    "exp valley": (lambda p: np.exp(0.3 * p[0]) + np.exp(-0.5 * p[0]) + (p[1] - 0.5 * p[0]) ** 2 + 2, [4.0, -3.0]),
    "three unknowns": (lambda p: 10 + (p[0] - 1) ** 2 + 3 * (p[1] - 2) ** 2 + 0.5 * (p[2] + 1) ** 2 + 0.2 * p[0] * p[2]
                       + 0.3 * p[0] * p[1], [0.0, 0.0, 0.0]),
}
for name, (f, x0) in CASES.items():
    r = minimize(f, x0, method="Nelder-Mead", options=dict(xatol=1e-12, fatol=1e-14, maxiter=100000, maxfev=100000))
    print(f"{name:16s} x = {', '.join('%.9f' % v for v in r.x)}  f = {r.fun:.12f}")
