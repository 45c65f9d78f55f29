"""The benchmarks' 1024 x 1024 height map (bench/aperture_map.h builds the same one): a circular
aperture, a tilted paraboloid, noise of +-100 units and 5 % scattered holes."""
import numpy as np

SIDE = 1024
NO_DATA = 0x7FFFFFF8
M32 = 0xFFFFFFFF


def make_aperture_map(scale=1, side=SIDE, whole=False):
    """Other sides than 1024 scale the aperture and centre with the side; whole: every point has
    data (no aperture, no holes), as bench/aperture_map.h."""
    y, x = np.mgrid[0:side, 0:side].astype(np.uint64)
    u = (x * 0x9E3779B1 + y * 0x85EBCA77) & M32
    u ^= u >> 15
    u = (u * 0x2C1B3C6D) & M32
    u ^= u >> 12
    xi, yi = x.astype(np.int64), y.astype(np.int64)
    centre, radius = side // 2 - 1, side * 15 // 16
    dx, dy = xi - centre, yi - centre
    noise = ((u >> 8) % 201).astype(np.int64) - 100
    z = scale * (2000 + 3 * dx - 2 * dy + (dx * dx + dy * dy) // 250 + noise)
    inside = (2 * xi - (side - 1)) ** 2 + (2 * yi - (side - 1)) ** 2 <= radius * radius
    return np.where(whole | (inside & (u % 20 != 0)), z, NO_DATA).astype(np.int32)
