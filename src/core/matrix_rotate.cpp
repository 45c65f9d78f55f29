#include "core/matrix_rotate.h"

#include <cmath>

#include "core/errors.h"
#include "core/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/window.h"

namespace {

constexpr double kDegPerRad = 57.2957795131;

// A coordinate within rounding of a whole pixel is taken as that pixel, so that turns by quarter
// angles read single pixels instead of their neighbours.
double snap(double v) {
  double r = std::nearbyint(v);
  return std::fabs(v - r) < 1e-9 ? r : v;
}

// Least-squares plane through the four pixels around (x, y) (window-relative), rounded half away
// from zero; no data outside the window or next to an invalid pixel.
int32_t four_point(const datamat* s, double x, double y) {
  const windowInfo& w = s->window;
  if (!(x >= 0 && y >= 0)) return kNoData;
  const double cx = std::ceil(x), cy = std::ceil(y);
  if (!(cx < w.width && cy < w.height)) return kNoData;
  const int x0 = int(x), y0 = int(y), x1 = int(cx), y1 = int(cy);
  const int32_t* row0 = s->matrix + int64_t(y0) * w.width;
  const int32_t* row1 = s->matrix + int64_t(y1) * w.width;
  const int32_t f00 = row0[x0], f01 = row0[x1], f10 = row1[x0], f11 = row1[x1];
  if (!dm_valid(f00) || !dm_valid(f01) || !dm_valid(f10) || !dm_valid(f11)) return kNoData;
  const double dx = x - x0 - 0.5, dy = y - y0 - 0.5;
  const double a = double(f00), b = double(f01), c = double(f10), d = double(f11);
  double v = ((d + c - b - a) * dy + (d + b - c - a) * dx) * 0.5 + (a + b + c + d) / 4;
  v = std::trunc(v < 0 ? v - 0.5 : v + 0.5);
  return v >= double(kNoDataMin) || v < -2147483648.0 ? kNoData : int32_t(v);
}

// The smallest window holding the window's pixel centres turned by theta about (cx, cy).
windowInfo turned_bounds(const windowInfo& w, double cx, double cy, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  const double xs[2] = {double(w.x), double(w.x) + w.width - 1};
  const double ys[2] = {double(w.y), double(w.y) + w.height - 1};
  double lo_x = HUGE_VAL, hi_x = -HUGE_VAL, lo_y = HUGE_VAL, hi_y = -HUGE_VAL;
  for (double x : xs)
    for (double y : ys) {
      const double X = snap(cx + c * (x - cx) - s * (y - cy));
      const double Y = snap(cy + s * (x - cx) + c * (y - cy));
      lo_x = std::fmin(lo_x, X), hi_x = std::fmax(hi_x, X);
      lo_y = std::fmin(lo_y, Y), hi_y = std::fmax(hi_y, Y);
    }
  const double l = std::floor(lo_x), t = std::floor(lo_y);
  return {int16_t(l), int16_t(t), int16_t(std::ceil(hi_x) - l + 1), int16_t(std::ceil(hi_y) - t + 1)};
}

}  // namespace

int mt_rotate_by_angle(datamat* m, const windowInfo* limit, double* cx, double* cy, double angle, int flags) {
  if (!m || !m->matrix || limit) return ERR_INVALID_PARAM;
  const int window_mode = flags & 0x07, centre_mode = flags & 0x18;
  if ((flags & ~0x1F) || (window_mode > 1 && window_mode != 4) || centre_mode == 0x08) return ERR_INVALID_PARAM;
  double a = std::fmod(angle, 360.0);
  if (a == 0) return 0;
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;

  double x, y;
  if (centre_mode == MT_ROT_WINDOW_CENTRE) {
    wn_center_d(&m->window, &x, &y);
    // Both coordinates whole or both halves, so that the turned grid meets the source grid.
    if (std::fmod(x, 1.0) != std::fmod(y, 1.0)) x += std::fmod(x, 1.0) == 0 ? -0.5 : 0.5;
  } else {
    if (!cx || !cy) return ERR_INVALID_PARAM;
    x = *cx;
    y = *cy;
  }
  const double theta = a / kDegPerRad;
  datamat out;
  dm_init_data(&out);
  out.window = window_mode == 4 ? turned_bounds(m->window, x, y, theta) : m->window;
  if (out.window.width <= 0 || out.window.height <= 0) return ERR_PARAM_OUT_OF_RANGE;
  int err = dm_alloc_data(&out);
  if (err) return err;

  const double c = std::cos(theta), s = std::sin(theta);
  const windowInfo& ow = out.window;
  for (int r = 0; r < ow.height; ++r) {
    int32_t* p = out.matrix + int64_t(r) * ow.width;
    const double Y = ow.y + r - y;
    for (int i = 0; i < ow.width; ++i) {
      const double X = ow.x + i - x;
      const double xs = snap(x + c * X - s * Y) - m->window.x;
      const double ys = snap(y + s * X + c * Y) - m->window.y;
      p[i] = four_point(m, xs, ys);
    }
  }
  if (window_mode == 4) out.window.x = out.window.y = 0;
  dm_free_data(m);
  *m = out;
  if (cx) *cx = x;
  if (cy) *cy = y;
  return 0;
}
