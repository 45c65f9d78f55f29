#include "core/map/map_statistics.h"

#include <cstdlib>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"
#include "core/numeric/sort.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

using mt_loops::rows_of;

namespace {

int examined(const datamat* m, const windowInfo** w) {
  if (!m) return ERR_BAD_PARAM;
  if (!*w) *w = &m->window;
  else if (!wn_inside(*w, &m->window)) return ERR_IMPROPER_WINDOW;
  return 0;
}

bool empty(const windowInfo& w) { return w.width <= 0 || w.height <= 0; }

// body(first, end) over the window's rows: in bands on the shared workers from 2^18 points, each
// row on its own, so that what a caller keeps per row and then adds in row order has the same bits
// on any number of threads.
template <typename F>
void in_row_bands_of(const windowInfo& w, F&& body) {
  if (int64_t(w.width) * w.height >= (int64_t(1) << 18) && u_parallel_threads() > 1)
    u_parallel_bands(w.height, 16, body);
  else
    body(0, w.height);
}

// The valid points of each row of the window.
std::vector<int32_t> row_counts(const datamat* m, const windowInfo& w) {
  std::vector<int32_t> out(size_t(w.height));
  auto rows = rows_of(m, &w);
  in_row_bands_of(w, [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const int32_t* p = rows.row(r);
      int32_t n = 0;
      for (int c = 0; c < w.width; ++c) n += int32_t(p[c] < kNoDataMin);
      out[size_t(r)] = n;
    }
  });
  return out;
}

}  // namespace

int u_compare_int(const void* a, const void* b) {
  int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return (x > y) - (x < y);
}

int mt_count_valid(const datamat* m, const windowInfo* w, int32_t* count) {
  *count = 0;
  if (int err = examined(m, &w)) return err;
  if (empty(*w)) return 0;
  int32_t n = 0;
  for (int32_t k : row_counts(m, *w)) n += k;
  *count = n;
  return 0;
}

int mt_mean(const datamat* m, const windowInfo* w, double* mean) {
  *mean = 0;
  if (int err = examined(m, &w)) return err;
  if (empty(*w)) return ERR_ALL_BAD_DATA;
  auto rows = rows_of(m, w);
  // A row's sum is exact in 64 bits; the rows are then added up in double, in row order.
  std::vector<int64_t> row_sum(size_t(w->height)), row_n(size_t(w->height));
  in_row_bands_of(*w, [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const int32_t* p = rows.row(r);
      int64_t sum = 0, n = 0;
      for (int c = 0; c < w->width; ++c) {
        bool ok = p[c] < kNoDataMin;
        sum += ok ? p[c] : 0;
        n += ok;
      }
      row_sum[size_t(r)] = sum, row_n[size_t(r)] = n;
    }
  });
  double sum = 0;
  int64_t n = 0;
  for (size_t r = 0; r < row_sum.size(); ++r) sum += double(row_sum[r]), n += row_n[r];
  if (n == 0) return ERR_ALL_BAD_DATA;
  *mean = sum / double(n);
  return 0;
}

int mt_sorted_valid_values(const datamat* m, const windowInfo* w, uint8_t sort_flag, int32_t** values,
                           int32_t* n) {
  *values = nullptr;
  if (int err = examined(m, &w)) return err;
  const std::vector<int32_t> counts = row_counts(m, *w);
  *n = 0;
  for (int32_t k : counts) *n += k;
  if (*n == 0) return ERR_ALL_BAD_DATA;
  // The radix sort wants a second array of the same size; below a few thousand values the
  // comparison sorts are as quick.
  const bool radix = *n >= 4096;
  int32_t* v = static_cast<int32_t*>(dm_alloc(sizeof(int32_t) * size_t(*n) * (radix ? 2 : 1)));
  const bool have_scratch = v != nullptr && radix;
  if (!v && radix) v = static_cast<int32_t*>(dm_alloc(sizeof(int32_t) * size_t(*n)));
  if (!v) return ERR_NO_MEM;
  // Each row's values go to their place after the rows before it, in bands as they were counted.
  std::vector<int64_t> at(counts.size());
  for (size_t r = 0, k = 0; r < counts.size(); k += size_t(counts[r]), ++r) at[r] = int64_t(k);
  auto rows = rows_of(m, w);
  in_row_bands_of(*w, [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      const int32_t* p = rows.row(r);
      int32_t* out = v + at[size_t(r)];
      for (int c = 0; c < w->width; ++c)
        if (p[c] < kNoDataMin) *out++ = p[c];
    }
  });
  if (have_scratch) u_radix_sort_int_spread(v, *n, v + *n);
  else if (sort_flag) u_sort_int(v, *n);
  else std::qsort(v, size_t(*n), sizeof(int32_t), u_compare_int);
  *values = v;
  return 0;
}

int mt_percentile_heights(const datamat* m, const windowInfo* w, double first_pct, int32_t* first,
                          double second_pct, int32_t* second, uint8_t sort_flag) {
  *first = *second = 0;
  if (int err = examined(m, &w)) return err;
  auto inside = [](double p) { return p > 0 && p < 100; };
  if (!inside(first_pct) || !inside(second_pct)) return ERR_PARAM_OUT_OF_RANGE;
  int32_t n, *values;
  if (int err = mt_sorted_valid_values(m, w, sort_flag, &values, &n)) return err;
  auto at = [&](double pos) {
    int64_t i = int64_t(pos) - 1;
    return values[i < 0 ? 0 : i >= n ? n - 1 : i];
  };
  *first = at((100 - first_pct) / 100 * n);
  *second = at(second_pct / 100 * n);
  dm_free(values);
  return 0;
}
