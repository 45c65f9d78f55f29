"""The benchmarks' 1024 x 1024 height map (bench/aperture_map.h builds the same one): a circular
aperture, a tilted paraboloid, noise of +-100 units and 5 % scattered holes."""
import numpy as np

SIDE = 1024
NO_DATA = 0x7FFFFFF8
M32 = 0xFFFFFFFF


def make_aperture_map(scale=1):
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.uint64)
    u = (x * 0x9E3779B1 + y * 0x85EBCA77) & M32
    u ^= u >> 15
    u = (u * 0x2C1B3C6D) & M32
    u ^= u >> 12
    xi, yi = x.astype(np.int64), y.astype(np.int64)
    dx, dy = xi - 511, yi - 511
    noise = ((u >> 8) % 201).astype(np.int64) - 100
    z = scale * (2000 + 3 * dx - 2 * dy + (dx * dx + dy * dy) // 250 + noise)
    inside = (2 * xi - 1023) ** 2 + (2 * yi - 1023) ** 2 <= 960 * 960
    return np.where(inside & (u % 20 != 0), z, NO_DATA).astype(np.int32)
