// Lines between projected 3-D points. Lines drawn in OR, exclusive-or and AND are tested and
// stored with their depth reduced by a bias (32 on all planes, 4 under a partial write mask), so
// that an outline drawn over a surface at its own depth wins against it, and drawing the same
// exclusive-or line twice passes the test both times and restores the pixels.
#include <cstdlib>

#include "plots/raster/gline.h"
#include "plots/raster/raster_pixel.h"

namespace {

using raster::Walk;

enum class DepthRule {
  None,        // combined with no test; the z-buffer is not changed
  Strict,      // drawn when z < stored; stored = z
  Biased,      // drawn when z - bias <= stored; stored = z - bias
};

template <int Mode, int Bpp>
void walk3d(const Walk& w, gsurface* s, const uint8_t* c, uint8_t mask, DepthRule rule, int bias) {
  uint8_t* p = gsurf_pixel(s, w.x, w.y);
  int16_t* zp = s->zbuffer ? s->zbuffer + int64_t(w.y) * s->width + w.x : nullptr;
  if (!zp && rule != DepthRule::None) rule = DepthRule::None;  // no z-buffer could be made
  const int64_t row = s->row_bytes, col = Bpp;
  const int64_t major_step = w.x_major ? col : row;
  const int64_t minor_step = (w.x_major ? row : col) * w.minor_sign;
  const int64_t zmajor = w.x_major ? 1 : s->width;
  const int64_t zminor = (w.x_major ? s->width : 1) * w.minor_sign;
  int64_t err = 2 * int64_t(w.minor) - w.major;
  // Depth along the walk: an integer quotient and an error term over the major difference.
  const int n = w.major > 0 ? w.major : 1;
  const int zsign = w.dz < 0 ? -1 : 1;
  const int q = std::abs(w.dz) / n * zsign, r = std::abs(w.dz) % n;
  int64_t zerr = 2 * int64_t(r) - n;
  int z = w.z;
  for (int i = 0;; ++i) {
    switch (rule) {
      case DepthRule::None: raster::put<Mode, Bpp>(p, c, mask); break;
      case DepthRule::Strict:
        if (z < *zp) {
          *zp = int16_t(z);
          raster::put<Mode, Bpp>(p, c, mask);
        }
        break;
      case DepthRule::Biased:
        if (z - bias <= *zp) {
          *zp = int16_t(z - bias);
          raster::put<Mode, Bpp>(p, c, mask);
        }
        break;
    }
    if (i == w.steps) break;
    if (err >= 0) {
      p += minor_step;
      if (zp) zp += zminor;
      err -= 2 * int64_t(w.major);
    }
    err += 2 * int64_t(w.minor);
    p += major_step;
    if (zp) zp += zmajor;
    if (zerr >= 0) {
      zerr -= 2 * int64_t(n);
      z += q + zsign;
    } else {
      z += q;
    }
    zerr += 2 * int64_t(r);
  }
}

// single: the rule for a one-pixel line; longer: the rule and bias for every other.
void draw(gsurface* s, gdpoint3* a, gdpoint3* b, int32_t color, int mode, uint8_t mask, bool clip, DepthRule single,
          DepthRule longer, int bias) {
  if (!s || !s->bits || !a || !b) return;
  if (mode < 0 || mode > 3) return;
  if (!s->zbuffer) (void)gsurf_alloc_zbuffer(s);
  Walk w;
  if (clip) {
    if (!raster::prepare(a->x, a->y, a->z, b->x, b->y, b->z, w)) return;
  } else {
    auto on = [&](const gdpoint3* p) { return p->x >= 0 && p->x < s->width && p->y >= 0 && p->y < s->height; };
    if (!on(a) || !on(b)) return;
    const int16_t keep[4] = {gclip_box[0], gclip_box[1], gclip_box[2], gclip_box[3]};
    // Both ends lie on the surface: the walk needs no clipping.
    gclip_box[0] = 0;
    gclip_box[1] = 0;
    gclip_box[2] = int16_t(s->width);
    gclip_box[3] = int16_t(s->height);
    (void)raster::prepare(a->x, a->y, a->z, b->x, b->y, b->z, w);
    for (int k = 0; k < 4; ++k) gclip_box[k] = keep[k];
  }
  const bool one_pixel = a->x == b->x && a->y == b->y;
  if (one_pixel) {
    w.steps = 0;
    w.z = a->z;
  }
  uint8_t c[3];
  gsurf_color_bytes(s, color, c);
  raster::dispatch(mode, s->bytes_per_pixel, [&]<int Mode, int Bpp>() {
    walk3d<Mode, Bpp>(w, s, c, mask, one_pixel ? single : longer, one_pixel ? 0 : bias);
  });
}

}  // namespace

void gsurf_line3d(gsurface* s, gdpoint3* start, gdpoint3* end, int32_t color) {
  draw(s, start, end, color, kModeReplace, 255, true, DepthRule::Strict, DepthRule::None, 0);
}

void gsurf_line3d_mode(gsurface* s, gdpoint3* start, gdpoint3* end, int32_t color, int16_t mode) {
  draw(s, start, end, color, mode, 255, true, DepthRule::Biased, DepthRule::Biased, 32);
}

void gsurf_line3d_masked(gsurface* s, gdpoint3* start, gdpoint3* end, int32_t color, int16_t mode, uint8_t mask) {
  if (mode == kModeReplace)
    draw(s, start, end, color, mode, mask, false, DepthRule::None, DepthRule::None, 0);
  else
    draw(s, start, end, color, mode, mask, false, DepthRule::Biased, DepthRule::Biased, 4);
}

int gsurf_clip_line3d(gdpoint3* start, gdpoint3* end) {
  int x0 = start->x, y0 = start->y, z0 = start->z, x1 = end->x, y1 = end->y, z1 = end->z;
  if (!raster::clip(x0, y0, z0, x1, y1, z1)) return 1;
  *start = gdpoint3{int16_t(x0), int16_t(y0), int16_t(z0)};
  *end = gdpoint3{int16_t(x1), int16_t(y1), int16_t(z1)};
  return 0;
}
