#include "analysis/kernels/resampling.h"

#include <cmath>

#include "core/numeric/numeric_util.h"

namespace {

constexpr int64_t kLine = 32768;  // longest line of the grid resampling

// Steps a resampling position i + f / q by (n - 1) / q, keeping 0 <= f < q: a position that falls
// on a source point is that point with no fraction, so equal sizes copy the grid and a point next
// to a hole keeps its value on every side alike.
inline void step_position(int64_t n, int64_t q, int64_t& i, int64_t& f) {
  f += n - 1;
  if (f >= q) {
    i += f / q;
    f %= q;
  }
}

// One resampled edge line of n source points (src(i), the i-th) to m points dst[k]: ends copied,
// the interior truncated. Only the points the result needs are read: a map's edge column is
// taken without walking its every row.
template <class Src, class Dst>
void resample_edge_of(Src src, int32_t n, Dst dst, int32_t m) {
  if (m <= 0) return;
  if (n < 2 || m < 2) {
    for (int32_t k = 0; k < m; ++k) dst(k) = src(0);
    if (m >= 2) dst(m - 1) = src(n - 1);
    return;
  }
  dst(0) = src(0);
  dst(m - 1) = src(n - 1);
  int64_t i = 0, f = 0;
  for (int32_t k = 1; k < m - 1; ++k) {
    step_position(n, m - 1, i, f);
    const int32_t a = src(i);
    if (f == 0) {
      dst(k) = a;
      continue;
    }
    const int32_t b = src(i + 1);
    dst(k) = (a >= kNoDataMin || b >= kNoDataMin) ? kNoData : int32_t(a + (int64_t(b) - a) * f / (m - 1));
  }
}

void resample_edge(const int32_t* src, int32_t n, int32_t* dst, int32_t m) {
  resample_edge_of([src](int64_t i) { return src[i]; }, n, [dst](int32_t k) -> int32_t& { return dst[k]; }, m);
}

// p / q rounded half away from zero, q > 0.
int64_t div_round(int64_t p, int64_t q) { return p >= 0 ? (p + q / 2) / q : (p - q / 2) / q; }

}  // namespace

void u_resample_linear(const int32_t* src, int32_t* dst, int32_t s, int32_t m) {
  if (m <= 0) return;
  if (m == 1 || s < 2) {  // a single destination point takes the first source point
    for (int32_t k = 0; k < m; ++k) dst[k] = src[0];
    return;
  }
  const int64_t den = m - 1;
  int64_t i = 0, r = 0;
  for (int32_t k = 0; k < m; ++k) {
    dst[k] = r == 0 ? src[i] : int32_t(src[i] + (int64_t(src[i + 1]) - src[i]) * r / den);
    r += s - 1;
    if (r > den) {
      i += r / den;
      r %= den;
    }
  }
}

int32_t u_resample_2d(int32_t src_rows, int32_t src_cols, int32_t dst_rows, int32_t dst_cols,
                      const int32_t* const* src, int32_t* const* dst) {
  if (src_rows <= 0 || src_cols <= 0 || dst_rows <= 0 || dst_cols <= 0) return 0;
  if (src_rows > kLine || src_cols > kLine || dst_rows > kLine || dst_cols > kLine) return 0;
  static_assert(kLine * 4 * 2 <= 1 << 20, "line buffers stay small");
  int32_t out[kLine];
  int32_t count = 4;
  auto valid_interior = [](const int32_t* line, int32_t m) {
    int32_t k = 0;
    for (int32_t i = 1; i < m - 1; ++i) k += line[i] < kNoDataMin;
    return k;
  };
  resample_edge(src[0], src_cols, dst[0], dst_cols);
  count += valid_interior(dst[0], dst_cols);
  resample_edge(src[src_rows - 1], src_cols, dst[dst_rows - 1], dst_cols);
  count += valid_interior(dst[dst_rows - 1], dst_cols);
  for (int side = 0; side < 2; ++side) {
    const int32_t sc = side ? src_cols - 1 : 0, dc = side ? dst_cols - 1 : 0;
    resample_edge_of([src, sc](int64_t r) { return src[r][sc]; }, src_rows,
                     [&out](int32_t k) -> int32_t& { return out[k]; }, dst_rows);
    for (int32_t r = 0; r < dst_rows; ++r) dst[r][dc] = out[r];
    count += valid_interior(out, dst_rows);
  }
  if (dst_rows <= 2 || dst_cols <= 2) return count;
  int64_t i = 0, fy = 0;
  const int64_t qy = dst_rows - 1, qx = dst_cols - 1;
  for (int32_t r = 1; r < dst_rows - 1; ++r) {
    step_position(src_rows, qy, i, fy);
    int64_t j = 0, fx = 0;
    for (int32_t c = 1; c < dst_cols - 1; ++c) {
      step_position(src_cols, qx, j, fx);
      // Neighbours of weight 0 (a position on a source row or column) are neither read nor needed.
      const int32_t i1 = int32_t(fy && i + 1 < src_rows ? i + 1 : i), j1 = int32_t(fx && j + 1 < src_cols ? j + 1 : j);
      const int64_t a = src[i][j], b = src[i][j1], d = src[i1][j], e = src[i1][j1];
      if (a >= kNoDataMin || b >= kNoDataMin || d >= kNoDataMin || e >= kNoDataMin) {
        dst[r][c] = kNoData;
        continue;
      }
      const int64_t top = a + div_round((b - a) * fx, qx);
      const int64_t bottom = d + div_round((e - d) * fx, qx);
      dst[r][c] = int32_t(top + div_round((bottom - top) * fy, qy));
      ++count;
    }
  }
  return count;
}

void mt_bilinear_at(const int32_t* const* rows, double x, double y, const windowInfo* w, int32_t* out) {
  *out = kNoData;
  if (!(x >= 0 && y >= 0 && std::ceil(x) < w->width && std::ceil(y) < w->height)) return;
  const int32_t x0 = int32_t(x), x1 = int32_t(std::ceil(x)), y0 = int32_t(y), y1 = int32_t(std::ceil(y));
  const int64_t f00 = rows[y0][x0], f01 = rows[y0][x1], f10 = rows[y1][x0], f11 = rows[y1][x1];
  if (f00 >= kNoDataMin || f01 >= kNoDataMin || f10 >= kNoDataMin || f11 >= kNoDataMin) return;
  const double dx = x - x0 - 0.5, dy = y - y0 - 0.5;
  const double v = (double(f11 + f10 - f01 - f00) * dy + double(f11 + f01 - f10 - f00) * dx) * 0.5 +
                   double(f00 + f01 + f10 + f11) / 4;
  *out = u_round_half_away<int32_t>(v);
}
