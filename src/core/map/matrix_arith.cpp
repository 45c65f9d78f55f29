#include "core/map/matrix_arith.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <climits>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/system/timer.h"
#include "core/window.h"

using namespace mt_loops;

namespace {

// 32-bit wrapping arithmetic without signed-overflow undefined behaviour.
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrap_neg(int32_t a) { return int32_t(0u - uint32_t(a)); }

// a - b does not fit in 32 bits exactly when the operands differ in sign and the wrapped
// difference differs in sign from a.
inline bool sub_overflows(int32_t a, int32_t b, int32_t d) { return ((a ^ b) & (a ^ d)) < 0; }

// The difference check of both subtractions: the true difference leaves [lo, hi].
inline bool diff_out_of_range(int32_t a, int32_t b, int32_t lo, int32_t hi) {
  int32_t d = wrap_sub(a, b);
  return sub_overflows(a, b, d) | (d < lo) | (d > hi);
}

// Maps of fewer points stay on the calling thread, where waking the workers costs more than they
// save; larger ones are cut into bands of about this many points.
constexpr int64_t kThreadedArithPoints = int64_t(1) << 18;
constexpr int32_t kThreadedArithBand = 1 << 15;

int32_t rows_per_band(int32_t cols) { return std::max<int32_t>(1, kThreadedArithBand / std::max<int32_t>(cols, 1)); }

// Whether b's points lie over a's points at other places (a record seen through two windows).
bool overlaps_elsewhere(const datamat* a, const datamat* b) {
  if (a->matrix == b->matrix) return a->window.width != b->window.width || a->window.x != b->window.x ||
                                       a->window.y != b->window.y;
  const int32_t *a0 = a->matrix, *a1 = a0 + area(a->window), *b0 = b->matrix, *b1 = b0 + area(b->window);
  return a0 < b1 && b0 < a1;
}

// The least and greatest valid value of n points, on the shared workers; false when none is valid.
bool valid_extremes(const int32_t* p, int64_t n, int32_t* least, int32_t* greatest) {
  std::atomic<int32_t> lo{INT32_MAX}, hi{INT32_MIN};
  std::atomic<bool> any{false};
  auto body = [&](int32_t first, int32_t end) {
    int32_t l = INT32_MAX, h = INT32_MIN;
    bool seen = false;
    for (int64_t i = first; i < end; ++i) {
      const int32_t v = p[i];
      const bool ok = dm_valid(v);
      seen |= ok;
      l = ok && v < l ? v : l;
      h = ok && v > h ? v : h;
    }
    if (!seen) return;
    any.store(true, std::memory_order_relaxed);
    for (int32_t cur = lo.load(); l < cur && !lo.compare_exchange_weak(cur, l);) {
    }
    for (int32_t cur = hi.load(); h > cur && !hi.compare_exchange_weak(cur, h);) {
    }
  };
  u_parallel_bands(int32_t(n), kThreadedArithBand, body);
  *least = lo.load(), *greatest = hi.load();
  return any.load();
}

}  // namespace

int mt_add(const datamat* a, const datamat* b, datamat* out) {
  if (!has_storage(a) || !has_storage(b) || !has_storage(out)) return ERR_BAD_PARAM;
  if (!same_window(a->window, b->window) || !same_window(a->window, out->window))
    return ERR_WINDOWS_MISMATCHED;
  if (area(a->window) == 0) return 0;
  const int h = a->window.height, w = a->window.width;
  RowTables<int32_t> t(3, h);
  if (!t.ok()) return ERR_NO_MEM;
  int32_t **ra = t.table(0), **rb = t.table(1), **ro = t.table(2);
  mt_get_data_rows(a, nullptr, ra);
  mt_get_data_rows(b, nullptr, rb);
  mt_get_data_rows(out, nullptr, ro);
  for (int r = 0; r < h; ++r) {
    const int32_t* pa = ra[r];
    const int32_t* pb = rb[r];
    int32_t* po = ro[r];
    for (int i = 0; i < w; ++i) {
      int32_t x = pa[i], y = pb[i];
      po[i] = ((x == kNoData) | (y == kNoData)) ? kNoData : wrap_add(x, y);
    }
  }
  return 0;
}

int mt_add_to(const datamat* a, datamat* b) {
  if (!has_storage(a) || !has_storage(b)) return ERR_BAD_PARAM;
  if (!same_window(a->window, b->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = area(a->window);
  const int32_t* pa = a->matrix;
  int32_t* pb = b->matrix;
  for (int64_t i = 0; i < n; ++i) {
    int32_t x = pa[i], y = pb[i];
    pb[i] = (dm_valid(x) & dm_valid(y)) ? wrap_add(x, y) : kNoData;
  }
  return 0;
}

int mt_add_into(const datamat* src, datamat* dst) {
  if (!has_storage(src) || !has_storage(dst)) return ERR_BAD_PARAM;
  Overlap o;
  if (!overlap_of(src->window, dst->window, &o)) return ERR_WINDOWS_DISJOINT;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    int32_t* pd = dst->matrix + o.b_first + int64_t(r) * dst->window.width;
    for (int32_t i = 0; i < o.cols; ++i) {
      int32_t x = ps[i], y = pd[i];
      pd[i] = (dm_valid(x) & dm_valid(y)) ? wrap_add(x, y) : kNoData;
    }
  }
  fill_outside(dst->matrix, dst->window, o, kNoData);
  return 0;
}

int mt_add_merge(const datamat* src, datamat* dst) {
  if (!has_storage(src) || !has_storage(dst)) return ERR_BAD_PARAM;
  Overlap o;
  if (!overlap_of(src->window, dst->window, &o)) return ERR_WINDOWS_DISJOINT;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    int32_t* pd = dst->matrix + o.b_first + int64_t(r) * dst->window.width;
    for (int32_t i = 0; i < o.cols; ++i) {
      int32_t x = ps[i], y = pd[i];
      int32_t merged = dm_valid(y) ? wrap_add(x, y) : x;
      pd[i] = dm_valid(x) ? merged : y;
    }
  }
  return 0;
}

int mt_subtract(const datamat* a, const datamat* b, datamat* out, int32_t lo, int32_t hi) {
  if (!has_storage(a) || !has_storage(b) || !has_storage(out)) return ERR_BAD_PARAM;
  if (!same_window(a->window, b->window) || !same_window(a->window, out->window))
    return ERR_WINDOWS_MISMATCHED;
  if (area(a->window) == 0) return 0;
  const int h = a->window.height, w = a->window.width;
  RowTables<int32_t> t(3, h);
  if (!t.ok()) return ERR_NO_MEM;
  int32_t **ra = t.table(0), **rb = t.table(1), **ro = t.table(2);
  mt_get_data_rows(a, nullptr, ra);
  mt_get_data_rows(b, nullptr, rb);
  mt_get_data_rows(out, nullptr, ro);
  for (int r = 0; r < h; ++r) {
    const int32_t* pa = ra[r];
    const int32_t* pb = rb[r];
    int32_t* po = ro[r];
    // The limit applies to every difference that is stored, so also to values at or above
    // kNoDataMin that are not exactly kNoData.
    auto compute = [=](int64_t i, int32_t* out) {
      int32_t x = pa[i], y = pb[i];
      bool nd = (x == kNoData) | (y == kNoData);
      *out = nd ? kNoData : wrap_sub(x, y);
      return int32_t(!nd & diff_out_of_range(x, y, lo, hi));
    };
    if (store_until_bad(po, w, compute) >= 0) return ERR_SUBTRACT_OVERFLOW;
  }
  return 0;
}

int mt_subtract_in_place(datamat* a, const datamat* b, int32_t lo, int32_t hi) {
  if (!has_storage(a) || !has_storage(b)) return ERR_BAD_PARAM;
  Overlap o;
  if (!overlap_of(a->window, b->window, &o)) return ERR_WINDOWS_DISJOINT;
  std::atomic<int> failed{0};
  auto rows = [&](int32_t r0, int32_t r1) {
    int any = 0;
    for (int32_t r = r0; r < r1; ++r) {
      int32_t* pa = a->matrix + o.a_first + int64_t(r) * a->window.width;
      const int32_t* pb = b->matrix + o.b_first + int64_t(r) * b->window.width;
      for (int32_t i = 0; i < o.cols; ++i) {
        int32_t x = pa[i], y = pb[i];
        bool ok = dm_valid(x) & dm_valid(y);
        any |= int(ok & diff_out_of_range(x, y, lo, hi));
        pa[i] = ok ? wrap_sub(x, y) : kNoData;
      }
    }
    if (any) failed.store(1, std::memory_order_relaxed);
  };
  // Every point is written from its own two values, so bands of rows on the shared workers give
  // the one thread's map, unless the second record lies over the first at another place.
  if (int64_t(o.rows) * o.cols >= kThreadedArithPoints && !overlaps_elsewhere(a, b))
    u_parallel_bands(o.rows, rows_per_band(o.cols), rows);
  else
    rows(0, o.rows);
  fill_outside(a->matrix, a->window, o, kNoData);
  return failed.load() ? ERR_SUBTRACT_OVERFLOW : 0;
}

int mt_multiply(datamat* m, double factor, int32_t lo, int32_t hi) {
  if (!has_storage(m)) return ERR_BAD_PARAM;
  const int64_t n = area(m->window);
  int32_t* p = m->matrix;
  // Results that do not fit in 32 bits are out of any [lo, hi] and are reported as such.
  auto result = [=](int32_t v, bool* fits) {
    return round_checked(double(v) * factor, kInt32LoExcl, kInt32HiExcl, fits);
  };
  auto bad = [=](int32_t v) {
    bool fits;
    const int32_t r = result(v, &fits);
    return !fits | (r < lo) | (r > hi);
  };
  // The rounded product is monotonic in the value, so the values that fail form the two ends of
  // the valid range: when neither the least nor the greatest valid value fails, none does, and a
  // large map is then multiplied on the shared workers with no point left to check.
  if (n >= kThreadedArithPoints && n <= INT32_MAX && std::isfinite(factor) && u_parallel_threads() > 1) {
    int32_t least, greatest;
    const bool any = valid_extremes(p, n, &least, &greatest);
    if (!any) return 0;
    if (!bad(least) && !bad(greatest)) {
      auto body = [&](int32_t first, int32_t end) {
        bool fits;
        for (int64_t i = first; i < end; ++i) {
          const int32_t v = p[i];
          const int32_t r = result(v, &fits);
          p[i] = dm_valid(v) ? r : v;
        }
      };
      u_parallel_bands(int32_t(n), kThreadedArithBand, body);
      return 0;
    }
  }
  auto compute = [=](int64_t i, int32_t* out) {
    bool fits;
    int32_t v = p[i];
    int32_t r = result(v, &fits);
    *out = dm_valid(v) ? r : v;
    return int32_t(dm_valid(v) & (!fits | (r < lo) | (r > hi)));
  };
  int64_t at = store_until_bad(p, n, compute);
  if (at < 0) return 0;
  bool fits;
  int32_t r = result(p[at], &fits);
  if (!fits) r = double(p[at]) * factor > 0 ? INT32_MAX : INT32_MIN;
  tb_printf("mt_multiply: %d out of range [%d,%d]\n", r, lo, hi);
  return ERR_MULTIPLY_OVERFLOW;
}

int mt_divide(datamat* m, int32_t divisor) {
  if (!has_storage(m)) return ERR_BAD_PARAM;
  if (divisor == 0) return ERR_PARAM_OUT_OF_RANGE;
  const int64_t n = area(m->window);
  int32_t* p = m->matrix;
  // The rounded quotient sign(v) * ((|v| + d/2) / d), formed in double: numerator and divisor
  // are exact there and the quotient never comes close enough to an integer to round onto it,
  // so truncation gives the integer quotient, and the loop vectorises where idiv would not.
  // A negative divisor divides by its magnitude and negates (rounding is symmetric).
  const int64_t d = divisor < 0 ? -int64_t(divisor) : int64_t(divisor);
  const double dd = double(d), half = double(d / 2);
  const bool negate = divisor < 0;
  for (int64_t i = 0; i < n; ++i) {
    int32_t v = p[i];
    double num = double(v) + (v < 0 ? -half : half);
    int32_t q = int32_t(num / dd);
    q = negate ? wrap_neg(q) : q;
    p[i] = dm_valid(v) ? q : kNoData;
  }
  return 0;
}

int mt_negate(datamat* m) {
  if (!has_storage(m)) return ERR_BAD_PARAM;
  const int64_t n = area(m->window);
  int32_t* p = m->matrix;
  for (int64_t i = 0; i < n; ++i) p[i] = dm_valid(p[i]) ? wrap_neg(p[i]) : p[i];
  return 0;
}

int mt_add_const(datamat* m, int32_t value) {
  if (!has_storage(m)) return ERR_BAD_PARAM;
  const int64_t n = area(m->window);
  int32_t* p = m->matrix;
  for (int64_t i = 0; i < n; ++i) p[i] = dm_valid(p[i]) ? wrap_add(p[i], value) : p[i];
  return 0;
}

int mt_add_const_masked(datamat* m, const windowInfo* window, const mask* msk, int32_t value) {
  if (!has_storage(m) || (msk && !msk->matrix)) return ERR_BAD_PARAM;
  const windowInfo& w = window ? *window : m->window;
  auto holds = [&](const windowInfo& outer) {
    int rel = wn_compare(&outer, &w);
    return rel == WN_B_IN_A || rel == WN_EQUAL;
  };
  if (!holds(m->window) || (msk && !holds(msk->window))) return ERR_IMPROPER_WINDOW;
  for (int32_t r = 0; r < w.height; ++r) {
    int16_t y = int16_t(w.y + r);
    int32_t* p = mt_data_elem(m, w.x, y);
    if (!msk) {
      for (int32_t i = 0; i < w.width; ++i) p[i] = dm_valid(p[i]) ? wrap_add(p[i], value) : p[i];
      continue;
    }
    const uint8_t* mk = mt_mask_elem(msk, w.x, y);
    const uint8_t bits = msk->bits;
    for (int32_t i = 0; i < w.width; ++i) {
      bool inside = (mk[i] & bits) != 0;
      p[i] = (dm_valid(p[i]) & inside) ? wrap_add(p[i], value) : p[i];
    }
  }
  return 0;
}

int mt_min_max(const datamat* m, int32_t* min, int32_t* max) {
  if (!has_storage(m) || !min || !max) return ERR_BAD_PARAM;
  const int64_t n = area(m->window);
  const int32_t* p = m->matrix;
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int64_t i = 0; i < n; ++i) {
    // Every invalid value lies above every valid one, so the plain minimum is the valid one when
    // there is one; the maximum needs invalid values replaced by INT32_MIN, done with a mask
    // because that form vectorises where a select feeding the maximum does not.
    int32_t v = p[i];
    int32_t invalid = int32_t(dm_valid(v)) - 1;
    lo = std::min(lo, v);
    hi = std::max(hi, (v & ~invalid) | (INT32_MIN & invalid));
  }
  if (!dm_valid(lo)) {
    *min = INT32_MAX;
    *max = INT32_MIN;
    return ERR_ALL_BAD_DATA;
  }
  *min = lo;
  *max = hi;
  return 0;
}

uint32_t mt_sum_values(const datamat* m) {
  const int64_t n = area(m->window);
  const int32_t* p = m->matrix;
  uint32_t sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += uint32_t(p[i]);
  return sum;
}

uint32_t mt_checksum(const datamat* m) {
  if (!m || !m->matrix) return 0;
  const int64_t bytes = area(m->window) * int64_t(sizeof(int32_t));
  // The CRC takes a 32-bit length; a map of more than 2^29 points has no checksum.
  if (bytes == 0 || bytes > INT32_MAX) return 0;
  return u_crc32_buffer(int32_t(bytes), m->matrix);
}
