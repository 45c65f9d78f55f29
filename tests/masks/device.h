// A memory device of the graphics kernel whose coordinates are its pixels (x the column, y the
// row), and the count of pixels drawn on it, for the mask shape tests.
#pragma once
#include "plots/gkernel/gdevice.h"

inline int memoryDevice(int w, int h) {
  const int dev = gopen("/dev/null", 0, "SMDpixel", kOpenMatrices3d, 8);
  const int32_t size[2] = {w, h};
  gescape_out out{1, nullptr, 0};
  gescape(dev, SMD_DEFINE_XY, size, &out);
  vdc_extent(dev, 0, 0, 0, float(w), float(h), 1);
  return dev;
}

inline int inked(int dev) {
  const gsurface* s = gdev_surface(dev);
  int n = 0;
  for (int r = 0; r < s->height; ++r)
    for (int x = 0; x < s->width; ++x) n += s->bits[r * s->row_bytes + x] != 0;
  return n;
}
