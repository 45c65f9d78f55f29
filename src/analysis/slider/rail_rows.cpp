/*
 * Measures rails row by row and trims the side edges of their data. The angle comes from one slope
 * per row of either rail, paired by row index; FLT_MAX stands for a row without a slope and is
 * carried through the differences until the sort sets it apart. The two trims are one template run
 * in either direction, and they write no-data straight into the map, so a repeated call takes
 * further points.
 */
#include "analysis/slider/rail_rows.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/kernels/least_squares.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"

// slopes must have room for window.height doubles. An average width of 10 gives 7.5, rounded to 8,
// so a row fitted on 7 points has no slope. If the size info fails, the limit is 0 and a
// successful fit is enough.
void rw_row_slopes(const datamat* rail, double* slopes) {
  const windowInfo& w = rail->window;
  sizeInfo size{};
  if (mt_size_info(rail, nullptr, &size)) size.avg_width = 0;
  const double least = std::round(size.avg_width * 0.75);
  for (int r = 0; r < w.height; ++r) {
    const int32_t* row = rail->matrix + int64_t(r) * w.width;
    int32_t n = 0;
    double slope = 0;
    const bool fitted = u_fit_line(row, nullptr, 0, w.width, &n, &slope, nullptr) == 0;
    slopes[r] = fitted && n >= least ? slope : double(FLT_MAX);
  }
}

// Compares instead of returning a difference cut to int, which would make 0.3 and 0.6 equal.
int cmp_double_asc(const void* a, const void* b) {
  const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

double rw_median_profile_diff(const datamat* a, const datamat* b, double* angle, double pixel) {
  std::vector<double> sa(size_t(std::max<int>(a->window.height, 0))), sb(size_t(std::max<int>(b->window.height, 0)));
  rw_row_slopes(a, sa.data());
  rw_row_slopes(b, sb.data());
  const size_t n = std::min(sa.size(), sb.size());
  std::vector<double> d(n);
  for (size_t i = 0; i < n; ++i)
    d[i] = sa[i] < FLT_MAX && sb[i] < FLT_MAX ? sa[i] - sb[i] : double(FLT_MAX);
  // The sort moves the FLT_MAX entries behind the real differences, so the median needs only the
  // first k: k = 5 takes d[2], k = 4 the mean of d[1] and d[2].
  std::qsort(d.data(), n, sizeof(double), cmp_double_asc);
  const size_t k = size_t(std::count_if(d.begin(), d.end(), [](double v) { return v < FLT_MAX; }));
  if (k == 0) return *angle = DBL_MAX;
  const double median = k % 2 ? d[(k - 1) / 2] : (d[k / 2 - 1] + d[k / 2]) / 2;
  return *angle = std::atan2(median, pixel);
}

namespace {

// One block of marks, one byte a point of the window, released on every way out.
struct Marks {
  uint8_t** rows;
  explicit Marks(const windowInfo& w) : rows(static_cast<uint8_t**>(dm_alloc_rows(w.height, w.width, 1))) {}
  ~Marks() {
    if (rows) dm_free(rows);
  }
  Marks(const Marks&) = delete;
  Marks& operator=(const Marks&) = delete;
};

// Runs are judged inside the window only: one that continues past its side counts as starting or
// ending there.
template <bool Left>
int trim_edges(datamat* m, const windowInfo* win, int passes) {
  const windowInfo w = win ? *win : m->window;
  if (!wn_inside(&w, &m->window)) return ERR_IMPROPER_WINDOW;
  if (w.width < 1 || w.height < 1) return NO_ERROR;
  Marks marks(w);
  if (!marks.rows) return ERR_NO_MEM;
  std::vector<int32_t*> rows(size_t(w.height));
  mt_get_data_rows(m, &w, rows.data());
  const int W = w.width;
  for (int pass = 0; pass < passes; ++pass) {
    // A mark left from the pass before would shield the run's new end, and later passes would take
    // nothing there.
    for (int r = 0; r < w.height; ++r) std::fill(marks.rows[r], marks.rows[r] + W, uint8_t(0));
    for (int r = 0; r < w.height; ++r) {
      int32_t* z = rows[size_t(r)];
      uint8_t* mark = marks.rows[r];
      const int end = Left ? 0 : W - 1;
      bool inside;
      if (Left) {
        inside = dm_valid(z[end]);
        if (inside) z[end] = kNoData, mark[end] = 1;
      } else {
        if (dm_valid(z[end])) z[end] = kNoData, mark[end] = 1;
        inside = dm_valid(z[0]);
      }
      for (int j = 0; j + 1 < W; ++j) {
        const bool next = dm_valid(z[j + 1]);
        if (Left) {
          if (!inside && next) {
            if (!mark[j]) z[j + 1] = kNoData, mark[j + 1] = 1;
            inside = true;
          } else if (inside && !next) {
            inside = false;
          }
        } else {
          if (!inside && next) {
            inside = true;
          } else if (inside && !next) {
            // The last column was taken before this walk and now looks like a gap. Its mark stops
            // the run from losing a second point: three valid points in a row of three leave two,
            // not one.
            if (!mark[j + 1]) z[j] = kNoData, mark[j] = 1;
            inside = false;
          }
        }
      }
    }
  }
  return NO_ERROR;
}

}  // namespace

int rw_trim_left_edges(datamat* m, const windowInfo* w, int passes) { return trim_edges<true>(m, w, passes); }
int rw_trim_right_edges(datamat* m, const windowInfo* w, int passes) { return trim_edges<false>(m, w, passes); }
