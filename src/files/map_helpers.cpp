#include "files/map_helpers.h"

#include <cmath>

#include "core/errors.h"

namespace df_detail {

int min_max(const datamat* m, int32_t* min, int32_t* max) {
  int32_t lo = kNoData, hi = kNoData;
  bool any = false;
  for (int64_t i = 0, n = int64_t(m->window.width) * m->window.height; i < n; ++i) {
    int32_t v = m->matrix[i];
    if (!dm_valid(v)) continue;
    if (!any || v < lo) lo = v;
    if (!any || v > hi) hi = v;
    any = true;
  }
  if (!any) return ERR_ALL_BAD_DATA;
  *min = lo;
  *max = hi;
  return 0;
}

int peak_valley(const datamat* m, PeakValley* out) {
  int32_t lo, hi;
  if (int err = min_max(m, &lo, &hi)) return err;
  int32_t n = 0;
  for (int64_t i = 0, size = int64_t(m->window.width) * m->window.height; i < size; ++i)
    n += dm_valid(m->matrix[i]);
  *out = {hi, lo, n};
  return 0;
}

int32_t bilinear_at(const datamat* m, double x, double y) {
  double v;
  return bilinear_value(m, x, y, &v) ? int32_t(std::round(v)) : kNoData;
}

bool bilinear_value(const datamat* m, double x, double y, double* out) {
  const int w = m->window.width, h = m->window.height;
  if (!(x >= 0 && y >= 0) || std::ceil(x) >= w || std::ceil(y) >= h) return false;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  int x1 = int(std::ceil(x)), y1 = int(std::ceil(y));
  const int32_t* r0 = m->matrix + int64_t(y0) * w;
  const int32_t* r1 = m->matrix + int64_t(y1) * w;
  int32_t v00 = r0[x0], v10 = r0[x1], v01 = r1[x0], v11 = r1[x1];
  if (!dm_valid(v00) || !dm_valid(v10) || !dm_valid(v01) || !dm_valid(v11)) return false;
  double fx = x - x0, fy = y - y0;
  *out = (1 - fy) * ((1 - fx) * v00 + fx * v10) + fy * ((1 - fx) * v01 + fx * v11);
  return true;
}

void fill(datamat* m, int32_t value) {
  for (int64_t i = 0, n = int64_t(m->window.width) * m->window.height; i < n; ++i)
    m->matrix[i] = value;
}

void copy_region(const datamat* src, const shortmat* region, int16_t id, int mode, datamat* dst) {
  auto lo = [](int a, int b, int c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); };
  auto hi = [](int a, int b, int c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); };
  const windowInfo &s = src->window, &r = region->window, &d = dst->window;
  int x0 = lo(s.x, r.x, d.x), y0 = lo(s.y, r.y, d.y);
  int x1 = hi(s.x + s.width, r.x + r.width, d.x + d.width);
  int y1 = hi(s.y + s.height, r.y + r.height, d.y + d.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      int16_t key = region->matrix[int64_t(y - r.y) * r.width + (x - r.x)];
      bool match = mode == 1 ? key == id : mode == 2 ? (key & id) == id : (key & id) != 0;
      if (match)
        dst->matrix[int64_t(y - d.y) * d.width + (x - d.x)] =
            src->matrix[int64_t(y - s.y) * s.width + (x - s.x)];
    }
}

}  // namespace df_detail
