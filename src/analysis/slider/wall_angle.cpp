#include "analysis/slider/wall_angle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/fit/normal_solve.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"

namespace {

constexpr int32_t kLimit = 2147483640;
constexpr float kNoSlope = FLT_MAX;

struct Owned {
  datamat m;
  Owned() { dm_init_data(&m); }
  ~Owned() { dm_free_data(&m); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};

bool same_window(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

int32_t round_away(double v) { return int32_t(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

int mt_row_slope(datamat* src, datamat* dst, int n, int absolute) {
  if (!same_window(src->window, dst->window)) return ERR_WINDOWS_MISMATCHED;
  const int W = src->window.width, H = src->window.height;
  if (n % 2 == 0 || n <= 2 || n > W) return ERR_INVALID_PARAM;
  mt_fill_single_holes(src);
  const int h = (n - 1) / 2;
  int64_t sq = 0;
  for (int j = 1; j <= h; ++j) sq += int64_t(j) * j;
  const double k = 2.0 / double(sq);
  for (int r = 0; r < H; ++r) {
    const int32_t* z = src->matrix + int64_t(r) * W;
    int32_t* out = dst->matrix + int64_t(r) * W;
    std::fill(out, out + W, kNoData);
    int64_t T = 0, P = 0;  // the weighted and the plain sum of the window about c
    bool full = true;
    // Outputs stay without value where their window holds a point without data: past a
    // no-data point at j the next full sum starts at j + h + 1.
    for (int c = h; c <= W - h - 1;) {
      if (full) {
        int bad = -1;
        T = P = 0;
        for (int i = -h; i <= h; ++i) {
          const int32_t v = z[c + i];
          if (!dm_valid(v)) {
            bad = c + i;
            continue;
          }
          T += int64_t(i) * v;
          P += v;
        }
        if (bad >= 0) {
          c = bad + h + 1;
          continue;
        }
        full = false;
      } else {
        const int32_t in = z[c + h];
        if (!dm_valid(in)) {
          c += 2 * h + 1;
          full = true;
          continue;
        }
        const int64_t leaving = z[c - h - 1];
        T = T - (P - leaving) + int64_t(h) * leaving + int64_t(h) * in;
        P = P - leaving + in;
      }
      const int32_t s = int32_t(std::trunc(k * double(T)));
      out[c] = absolute ? std::abs(s) : s;
      ++c;
    }
  }
  return NO_ERROR;
}

int rw_wall_crossings(const int32_t* prof, int count, int32_t level, float* p, float* q) {
  *p = *q = kNoSlope;
  for (int i = 0; i < count; ++i)
    if (!dm_valid(prof[i])) return ERR_RW_NO_WALL_ANGLE;
  // The parabola a i^2 + b i + c through all the values, as whole numbers.
  double s[5] = {}, t[3] = {};
  for (int i = 0; i < count; ++i) {
    double pw = 1;
    for (int e = 0; e < 5; ++e, pw *= i) {
      s[e] += pw;
      if (e < 3) t[e] += pw * prof[i];
    }
  }
  const double a[9] = {s[4], s[3], s[2], s[3], s[2], s[1], s[2], s[1], s[0]};
  const double rhs[3] = {t[2], t[1], t[0]};
  double coef[3];
  if (count < 3 || fi_solve_normal(3, 3, a, coef, rhs)) return ERR_NOT_ENOUGH_DATA;
  std::vector<int32_t> f(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double v = coef[0] * i * i + coef[1] * i + coef[2];
    f[size_t(i)] = std::fabs(v) > kLimit ? kNoData : round_away(v);
  }
  auto crossing = [&](int32_t lv, float* out) -> int {
    for (int k = count - 1; k >= 0; --k) {
      if (f[size_t(k)] < lv) continue;
      if (k == count - 1 || f[size_t(k)] == f[size_t(k + 1)]) return ERR_RW_NO_WALL_ANGLE;
      *out = float(k) + (float(lv) - float(f[size_t(k)])) / (float(f[size_t(k + 1)]) - float(f[size_t(k)]));
      return NO_ERROR;
    }
    return ERR_RW_NO_WALL_ANGLE;
  };
  if (int err = crossing(level, q)) return err;
  if (crossing(0, p) || *p == *q) return ERR_RW_NO_WALL_ANGLE;
  return NO_ERROR;
}
