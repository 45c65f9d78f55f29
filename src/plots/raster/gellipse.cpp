/*
 * Draws ellipses by tracing one quadrant and mirroring it, and tests pick apertures against
 * segments, rectangles and ellipses in integers. gsurf_ellipse lists points from (0, ry) towards
 * the x axis, gsurf_ellipse_spans chooses the write mode, and spans mirrors the points about the
 * centre. In that list x must not fall and y must not rise, because the clipping bounds are read
 * from its two ends. The pick functions touch no surface.
 */
#include "plots/raster/gellipse.h"

#include <algorithm>

namespace {

// Only bits set in m change: with p 0xAA, v 255 and m 0x0F, replacing gives 0xAF and exclusive-or
// gives 0xA5.
template <bool Xor>
inline void write_pixel(uint8_t* p, int bpp, uint8_t v, uint8_t m) {
  for (int k = 0; k < bpp; ++k) p[k] = Xor ? uint8_t(p[k] ^ (v & m)) : uint8_t((p[k] & ~m) | (v & m));
}

template <bool Xor>
void spans(gsurface* s, const gellipse_point* q, int cx, int cy, bool filled, uint8_t v, uint8_t m, int count) {
  const int bpp = s->bytes_per_pixel;
  const int right = std::min(cx + q[count - 1].x, s->width - 1);
  const int left = std::max(cx - q[count - 1].x, 0);
  const int upper = std::min(cy + q[0].y, s->height - 1);
  const int lower = std::max(cy - q[0].y, 0);
  auto row_of = [&](int i, int row) {
    uint8_t* base = gsurf_pixel(s, 0, row);
    int r = cx + q[i].x;
    if (r < left) return;
    if (r > right) {
      r = right;
    } else {
      write_pixel<Xor>(base + r * bpp, bpp, v, m);
      // Stepping inward, here and at the left end, keeps the fill below from writing an end pixel
      // again in this call.
      --r;
    }
    // The traced list starts at x 0, where the left and right ends are the same pixel.
    if (i == 0) return;
    int l = cx - q[i].x;
    if (l > right) return;
    if (l < left) {
      l = left;
    } else {
      write_pixel<Xor>(base + l * bpp, bpp, v, m);
      ++l;
    }
    if (filled)
      for (int x = l; x <= r; ++x) write_pixel<Xor>(base + x * bpp, bpp, v, m);
  };
  for (int i = 0; i < count; ++i) {
    const int up = cy + q[i].y, down = cy - q[i].y;
    // Both mirrored rows close in on cy, so once the higher one is below the range no later point
    // can reach it.
    if (up < lower) break;
    if (up <= upper) row_of(i, up);
    // A complete list ends at y 0, where both mirrored rows are row cy; a second write would undo
    // an exclusive-or.
    if (i == count - 1) break;
    if (down >= lower && down <= upper) row_of(i, down);
  }
}

}  // namespace

void gsurf_ellipse_spans(gsurface* s, const gellipse_point* quadrant, gdpoint centre, uint32_t interior,
                         int32_t color, int mode, uint8_t mask, int count) {
  if (!s || !s->bits || !quadrant || count <= 0) return;
  const uint8_t v = color ? 255 : 0;
  const bool filled = interior & 1;
  if (mode == 2)
    spans<true>(s, quadrant, gd_x(centre), gd_y(centre), filled, v, mask, count);
  else
    spans<false>(s, quadrant, gd_x(centre), gd_y(centre), filled, v, mask, count);
}

void gsurf_ellipse(int rx, int ry, int cx, int cy, uint32_t interior, int32_t perimeter_color, int32_t fill_color,
                   int mode, uint8_t mask, gsurface* s) {
  if (!s || !s->bits) return;
  rx = std::clamp(rx, 0, 32767);
  ry = std::clamp(ry, 0, 32767);
  // Outline and fill share one colour: interior 1 takes fill_color, while 3 also fills but with
  // perimeter_color.
  const int32_t color = interior == 1 ? fill_color : perimeter_color;
  gellipse_point list[kEllipseMaxPoints];
  int n = 0;
  auto record = [&](int x, int y) {
    if (n < kEllipseMaxPoints) list[n++] = gellipse_point{int16_t(x), int16_t(y)};
  };
  const float A = float(rx) * float(rx), B = float(ry) * float(ry);
  int x = 0, y = ry;
  // Four times the ellipse function at (1, ry - 1/2), which keeps the half out of the arithmetic.
  // A value of 0 or more means the midpoint is not inside, so y steps down too.
  float d1 = 4.0f * (B - A * float(ry)) + A;
  record(x, y);
  while (B * float(x + 1) < A * float(y)) {
    const float u = B * float(2 * x + 3), v = A * float(2 - 2 * y);
    if (d1 >= 0) {
      d1 += 4.0f * (u + v);
      ++x;
      --y;
    } else {
      d1 += 4.0f * u;
      ++x;
    }
    record(x, y);
  }
  // From here y falls at every step and x moves only while d2 is negative. For rx 4 and ry 3 the
  // list is (0,3) (1,3) (2,3) (3,2) (4,1) (4,0), with this part adding the last two.
  float d2 = B * float(x) * float(x) + A * float(y - 1) * float(y - 1) - A * B;
  while (y > 0) {
    const float u = B * float(2 * x + 2), v = A * float(3 - 2 * y);
    if (d2 >= 0) {
      d2 += v;
      --y;
    } else {
      d2 += u + v;
      ++x;
      --y;
    }
    record(x, y);
  }
  gsurf_ellipse_spans(s, list, gd_pack(cx, cy), interior, color, mode, mask, n);
}

namespace {
int region(const grect16& a, int x, int y) {
  // Regions run 1 to 3 beyond y2, 4 and 5 beside the aperture, 6 to 8 before y1, each from low x
  // to high; 0 is inside. The -1 entries need x on both sides at once, which x1 <= x2 rules out.
  static constexpr int kByCode[11] = {0, 4, 5, -1, 7, 6, 8, -1, 2, 1, 3};
  const int code = (y > a.y2 ? 8 : 0) + (y < a.y1 ? 4 : 0) + (x > a.x2 ? 2 : 0) + (x < a.x1 ? 1 : 0);
  return kByCode[code];
}
}  // namespace

int gpick_segment(const grect16& a, gdpoint start, gdpoint end) {
  int sx = gd_x(start), sy = gd_y(start), ex = gd_x(end), ey = gd_y(end);
  int g = region(a, sx, sy), h = region(a, ex, ey);
  int dx = ex - sx, dy = ey - sy;
  // Ordering the regions halves the cases below; the direction is negated so that it still runs
  // from the new start.
  if (h < g) {
    std::swap(g, h);
    std::swap(sx, ex);
    std::swap(sy, ey);
    dx = -dx;
    dy = -dy;
  }
  if (g == 0 || h == 0) return 1;
  if (g >= 6) return 0;
  auto any = [&](std::initializer_list<int> l) { return std::find(l.begin(), l.end(), h) != l.end(); };
  bool may = false;
  switch (g) {
    case 1: may = any({5, 7, 8}); break;
    case 2: may = h >= 4 && h <= 8; break;
    case 3: may = any({4, 6, 7}); break;
    case 4: may = any({5, 7, 8}); break;
    case 5: may = any({6, 7}); break;
  }
  if (!may) return 0;
  if ((g == 2 && h == 7) || (g == 4 && h == 5)) return 1;
  int ux = 0, uy = 0, wx = 0, wy = 0;
  switch (g) {
    case 1: ux = a.x2 - sx, uy = a.y2 - sy, wx = a.x1 - sx, wy = a.y1 - sy; break;
    case 2:
      if (dx < 0)
        ux = 0, uy = -1000, wx = a.x1 - sx, wy = a.y2 - sy;
      else
        ux = a.x2 - sx, uy = a.y2 - sy, wx = 0, wy = -100;
      break;
    case 3: ux = a.x2 - sx, uy = a.y1 - sy, wx = a.x1 - sx, wy = a.y2 - sy; break;
    case 4: ux = 100, uy = 0, wx = a.x1 - sx, wy = a.y1 - sy; break;
    case 5: ux = -100, uy = 0, wx = a.x1 - sx, wy = a.y2 - sy; break;
  }
  // Asks whether the direction lies between (wx, wy) and (ux, uy). For aperture 0,0,10,10 a
  // segment from (-5,12) to (15,8) gives -40 >= -60 and -20 >= -240, a hit; ending at (15,10)
  // gives -40 >= -30 and misses.
  const int64_t l1 = int64_t(dx) * uy, r1 = int64_t(dy) * ux, l2 = int64_t(dy) * wx, r2 = int64_t(dx) * wy;
  return l1 >= r1 && l2 >= r2 ? 1 : 0;
}

int gpick_rect(const grect16& r, const grect16& a) {
  if (a.y2 < r.y1 || r.y2 < a.y1 || r.x2 < a.x1 || a.x2 < r.x1) return 0;
  if ((a.y1 < r.y1 || r.y2 < a.y2) && r.x2 < a.x2 && a.x1 < r.x1) return 1;
  return 2;
}

// 64-bit products: the squared half-axes of a box a few hundred pixels wide already pass 32 bits.
int gpick_ellipse_corners(const grect16& e, const grect16& a) {
  // P and Q are the squared half-axes. Box 0,0,20,10 gives 100 and 25 about (10,5): corner (16,9)
  // yields exactly 2500 and counts as inside, (19,8) yields 2925 and does not.
  const int64_t w = e.x2 - e.x1, h = e.y2 - e.y1;
  const int64_t P = w * w / 4, Q = h * h / 4;
  const int64_t cx = (e.x1 + e.x2) / 2, cy = (e.y1 + e.y2) / 2;
  int n = 0;
  for (int px : {int(a.x1), int(a.x2)})
    for (int py : {int(a.y1), int(a.y2)}) {
      const int64_t dx = px - cx, dy = py - cy;
      if (dx * dx * Q + dy * dy * P - P * Q <= 0) ++n;
    }
  return n;
}

int gpick_ellipse(const grect16& e, const grect16& a) {
  if (a.y2 < e.y1 || e.y2 < a.y1 || e.x2 < a.x1 || a.x2 < e.x1) return 0;
  const int n = gpick_ellipse_corners(e, a);
  if (n == 4) return 2;
  if (n > 0) return 1;
  const int cx = (e.x1 + e.x2) / 2, cy = (e.y1 + e.y2) / 2;
  auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
  // With no corner inside, the aperture may still cover the tip of an axis. For box 0,0,20,10 and
  // aperture -2,2,0,8 the left tip at x 0 is covered and 2 <= 5 < 8, so the result is 1.
  if (!within(e.y1, a.y1, a.y2) && !within(e.y2, a.y1, a.y2))
    return (within(e.x1, a.x1, a.x2) || within(e.x2, a.x1, a.x2)) && a.y1 <= cy && cy < a.y2 ? 1 : 0;
  return a.x1 <= cx && cx < a.x2 ? 1 : 0;
}
