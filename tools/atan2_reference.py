#!/usr/bin/python3
"""numpy's arctan2 of pairs of doubles: reads y0 x0 y1 x1 ... (little-endian float64) from the
first file, writes arctan2(y, x) for each pair (float64) to the second.

  /usr/bin/python3 tools/atan2_reference.py pairs.bin angles.bin
"""
import sys

import numpy as np

pairs = np.fromfile(sys.argv[1], dtype="<f8").reshape(-1, 2)
np.arctan2(pairs[:, 0], pairs[:, 1]).astype("<f8").tofile(sys.argv[2])
