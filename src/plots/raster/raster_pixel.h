// The pixel rule and the line walk shared by the raster writers (private to plots/raster).
#pragma once
#include <cstdint>

#include "plots/raster/gline.h"

namespace raster {

// One pixel byte d combined with colour byte c under write mask m.
template <int Mode>
inline uint8_t combine(uint8_t d, uint8_t c, uint8_t m) {
  if constexpr (Mode == kModeReplace) return uint8_t((d & ~m) | (c & m));
  if constexpr (Mode == kModeOr) return uint8_t(d | (c & m));
  if constexpr (Mode == kModeXor) return uint8_t(d ^ (c & m));
  if constexpr (Mode == kModeAnd) return uint8_t(d & (c | ~m));
  return d;
}

template <int Mode, int Bpp>
inline void put(uint8_t* p, const uint8_t* c, uint8_t m) {
  p[0] = combine<Mode>(p[0], c[0], m);
  if constexpr (Bpp == 3) {
    p[1] = combine<Mode>(p[1], c[1], m);
    p[2] = combine<Mode>(p[2], c[2], m);
  }
}

// Calls f.template operator()<Mode, Bpp>() for a run-time mode 0..3 and pixel size, so that
// every writer has one inner loop per mode and none tests the mode per pixel.
template <class F>
inline void dispatch(int mode, int bpp, F&& f) {
  const bool b3 = bpp == 3;
  switch (mode) {
    case kModeReplace: b3 ? f.template operator()<kModeReplace, 3>() : f.template operator()<kModeReplace, 1>(); break;
    case kModeOr: b3 ? f.template operator()<kModeOr, 3>() : f.template operator()<kModeOr, 1>(); break;
    case kModeXor: b3 ? f.template operator()<kModeXor, 3>() : f.template operator()<kModeXor, 1>(); break;
    case kModeAnd: b3 ? f.template operator()<kModeAnd, 3>() : f.template operator()<kModeAnd, 1>(); break;
    default: break;
  }
}

// A segment made ready to walk: clipped ends, the walk toward increasing major coordinate, the
// slope taken from the unclipped ends. Differences are 32-bit, so ends anywhere in the 16-bit
// range walk correctly.
struct Walk {
  int x, y, z;        // the first pixel visited
  int steps;          // pixels visited = steps + 1
  int major, minor;   // |major difference|, |minor difference| (unclipped)
  bool x_major;
  int minor_sign;     // +1 or -1
  bool exchanged;     // the walk runs from the segment's end to its start
  int dz;             // depth difference along the walk (unclipped)
};

// Both ends inside [x1, x2) x [y1, y2): the fast path that needs no clipping.
inline bool inside_fast(int x, int y) {
  return gclip_box[0] <= x && x < gclip_box[2] && gclip_box[1] <= y && y < gclip_box[3];
}

// Clips (x0, y0, z0)-(x1, y1, z1) in 16.16 fixed point; answers false when nothing is visible.
bool clip(int& x0, int& y0, int& z0, int& x1, int& y1, int& z1);

// Prepares the walk of start-end (depths optional); false when the clipper rejects it.
bool prepare(int sx, int sy, int sz, int ex, int ey, int ez, Walk& w);

}  // namespace raster
