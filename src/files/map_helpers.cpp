#include "files/map_helpers.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/matrix_arith.h"

namespace df_detail {

int peak_valley(const datamat* m, PeakValley* out) {
  int32_t lo, hi;
  if (int err = mt_min_max(m, &lo, &hi)) return err;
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

}  // namespace df_detail
