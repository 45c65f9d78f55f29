/*
 * Draws one-pixel-wide lines on a memory surface in three stages. raster::clip cuts the segment to
 * gclip_box, raster::prepare turns it into a Walk whose major coordinate rises, and walk steps a
 * pixel pointer along it. The solid and dashed drawers supply the work per pixel, and the public
 * drawing functions are thin calls to them. gclip_box has to lie within the surface, because the
 * walk itself tests no bounds.
 */
#include <cstdlib>
#include <utility>

#include "plots/raster/gline.h"
#include "plots/raster/raster_pixel.h"

namespace raster {

// a and b hold each end's signed distance inside the four box edges, negative meaning outside.
// Positions on the segment are 16.16 fractions: with x from -10 to 10 and a left edge at 0, the
// crossing is -10 * 65536 / -20 = 32768, and the start moves to x = 0. A false result leaves the
// arguments unchanged.
bool clip(int& x0, int& y0, int& z0, int& x1, int& y1, int& z1) {
  const int64_t box[4] = {gclip_box[0], gclip_box[1], gclip_box[2], gclip_box[3]};
  const int64_t a[4] = {x0 - box[0], y0 - box[1], box[2] - x0, box[3] - y0};
  const int64_t b[4] = {x1 - box[0], y1 - box[1], box[2] - x1, box[3] - y1};
  for (int k = 0; k < 4; ++k)
    if (a[k] < 0 && b[k] < 0) return false;
  int64_t t0 = 0, t1 = 65536;
  for (int k = 0; k < 4; ++k) {
    if ((a[k] < 0) == (b[k] < 0)) continue;
    // The signs differ here, so the divisor cannot be zero.
    const int64_t t = a[k] * 65536 / (a[k] - b[k]);  // truncates toward zero
    if (a[k] < 0) {
      if (t > t0) t0 = t;
    } else if (t < t1) {
      t1 = t;
    }
  }
  if (t0 >= t1) return false;
  const int64_t dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
  auto at = [](int64_t p, int64_t t, int64_t d) { return int(p + ((t * d + 32768) >> 16)); };
  const int px = x0, py = y0, pz = z0;
  x1 = at(px, t1, dx);
  y1 = at(py, t1, dy);
  z1 = at(pz, t1, dz);
  x0 = at(px, t0, dx);
  y0 = at(py, t0, dy);
  z0 = at(pz, t0, dz);
  return true;
}

// The differences come from the unclipped ends, so a cut line keeps the slope of the whole one.
// From (0,0) to (100,10) cut at x = 50, major stays 100 and minor 10 while steps becomes 50.
bool prepare(int sx, int sy, int sz, int ex, int ey, int ez, Walk& w) {
  int dx = ex - sx, dy = ey - sy, dz = ez - sz;
  if (!(inside_fast(sx, sy) && inside_fast(ex, ey)) && !clip(sx, sy, sz, ex, ey, ez)) return false;
  w.x_major = !(std::abs(dx) < std::abs(dy));
  // Remembers that the walk begins at the far end, which skipped_index needs to find the start
  // pixel.
  w.exchanged = (w.x_major ? dx : dy) < 0;
  if (w.exchanged) {
    std::swap(sx, ex);
    std::swap(sy, ey);
    std::swap(sz, ez);
    dx = -dx;
    dy = -dy;
    dz = -dz;
  }
  const int minor = w.x_major ? dy : dx;
  w.major = w.x_major ? dx : dy;
  w.minor = std::abs(minor);
  w.minor_sign = minor < 0 ? -1 : 1;
  w.steps = std::abs(w.x_major ? ex - sx : ey - sy);
  w.x = sx;
  w.y = sy;
  w.z = sz;
  w.dz = dz;
  return true;
}

}  // namespace raster

namespace {

using raster::Walk;

// Walks a prepared segment, handing each visited pixel and its walk index to visit.
template <class Visit>
inline void walk(const Walk& w, const gsurface* s, Visit&& visit) {
  uint8_t* p = gsurf_pixel(s, w.x, w.y);
  const int64_t row = s->row_bytes, col = s->bytes_per_pixel;
  const int64_t major_step = w.x_major ? col : row;
  const int64_t minor_step = (w.x_major ? row : col) * w.minor_sign;
  // For major 4 and minor 1 the error tested is -2, 0, -6, -4, so the one minor step falls between
  // the second and third pixel.
  int64_t err = 2 * int64_t(w.minor) - w.major;
  for (int i = 0;; ++i) {
    visit(p, i);
    // Leaving before the step keeps p from moving past the last pixel; a walk visits steps + 1
    // pixels.
    if (i == w.steps) break;
    if (err >= 0) {
      p += minor_step;
      err -= 2 * int64_t(w.major);
    }
    err += 2 * int64_t(w.minor);
    p += major_step;
  }
}

// The index of the pixel left out by the first-pixel rule (the clipped start end), or -1.
int skipped_index(const Walk& w, int16_t first_pixel) {
  if (first_pixel) return -1;
  return w.exchanged ? w.steps : 0;
}

void solid(gsurface* s, gdpoint start, gdpoint end, int32_t color, int mode, uint8_t mask, int skip_first) {
  if (!s || !s->bits) return;
  Walk w;
  if (!raster::prepare(gd_x(start), gd_y(start), 0, gd_x(end), gd_y(end), 0, w)) return;
  uint8_t c[3];
  gsurf_color_bytes(s, color, c);
  const int skip = skip_first ? skipped_index(w, 0) : -1;
  raster::dispatch(mode, s->bytes_per_pixel, [&]<int Mode, int Bpp>() {
    walk(w, s, [&](uint8_t* p, int i) {
      if (i != skip) raster::put<Mode, Bpp>(p, c, mask);
    });
  });
}

int32_t dashed(gsurface* s, gdpoint start, gdpoint end, int32_t color, int mode, uint32_t pattern, int32_t phase,
               uint8_t mask, int skip_first) {
  if (!s || !s->bits) return 0;
  if (phase <= 0 || phase > 32) phase = 32;
  // phase counts the pattern bits left before a reload. With phase 20, twelve bits are spent, so
  // bit 12 is tested first; sign bits shifted in at the top are not reached before the reload.
  int32_t bits = phase == 32 ? int32_t(pattern) : int32_t(pattern) >> (32 - phase);
  Walk w;
  if (!raster::prepare(gd_x(start), gd_y(start), 0, gd_x(end), gd_y(end), 0, w)) return 0;
  uint8_t c[3];
  gsurf_color_bytes(s, color, c);
  const int skip = skip_first ? skipped_index(w, 0) : -1;
  raster::dispatch(mode, s->bytes_per_pixel, [&]<int Mode, int Bpp>() {
    walk(w, s, [&](uint8_t* p, int i) {
      // The omitted pixel spends no pattern bit.
      if (i == skip) return;
      if (bits & 1) raster::put<Mode, Bpp>(p, c, mask);
      if (--phase == 0) {
        phase = 32;
        bits = int32_t(pattern);
      } else {
        bits >>= 1;
      }
    });
  });
  return phase;
}

}  // namespace

void gsurf_line_solid(gsurface* s, gdpoint start, gdpoint end, int32_t color) {
  solid(s, start, end, color, kModeReplace, 255, 0);
}

void gsurf_line(gsurface* s, gdpoint start, gdpoint end, int32_t color, int16_t mode, int16_t first_pixel) {
  solid(s, start, end, color, mode, 255, !first_pixel);
}

int32_t gsurf_line_dashed(gsurface* s, gdpoint start, gdpoint end, int32_t color, int16_t mode, uint32_t pattern,
                          int32_t phase, int16_t first_pixel) {
  return dashed(s, start, end, color, mode, pattern, phase, 255, !first_pixel);
}

void gsurf_line_masked(gsurface* s, gdpoint start, gdpoint end, int32_t color, int16_t mode, uint8_t mask) {
  solid(s, start, end, color, mode, mask, 0);
}

int32_t gsurf_line_dashed_masked(gsurface* s, gdpoint start, gdpoint end, int32_t color, int16_t mode,
                                 uint32_t pattern, int32_t phase, uint8_t mask) {
  return dashed(s, start, end, color, mode, pattern, phase, mask, 0);
}

int gsurf_clip_line(int16_t start[2], int16_t end[2]) {
  int x0 = start[0], y0 = start[1], z0 = 0, x1 = end[0], y1 = end[1], z1 = 0;
  if (!raster::clip(x0, y0, z0, x1, y1, z1)) return 1;
  start[0] = int16_t(x0);
  start[1] = int16_t(y0);
  end[0] = int16_t(x1);
  end[1] = int16_t(y1);
  return 0;
}
