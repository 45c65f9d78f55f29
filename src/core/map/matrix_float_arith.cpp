/*
 * Performs element-wise arithmetic on float and double maps, mostly in place. The scalings, the
 * square, the float sum and the double product give store_until_bad a lambda that forms one
 * point's result and its failure flag, then turn the index it answers into 0 or ERR_FP_OVERFLOW.
 * The two subtractions walk row tables and do not stop at a bad point; they store the no-value
 * marker there and go on. Conditions are joined with & and | rather than && and || so that the
 * inner loops stay free of branches.
 */
#include "core/map/matrix_float_arith.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/matrix_loops.h"
#include "core/row_access.h"

using namespace mt_loops;

namespace {


// The largest double that still rounds to a float below FLT_MAX: the midpoint between FLT_MAX
// and the float under it (the tie goes to that even neighbour).
constexpr double kFloatRoundsBelowMax = kNoDouble - 0x1p103;

// A double result destined for a float map fails when it is at or below -FLT_MAX or would round
// to FLT_MAX (the no-value marker) or beyond.
inline bool float_result_fails(double p) { return (p <= -kNoDouble) | (p > kFloatRoundsBelowMax); }
// A double result destined for a double map fails at or beyond +-FLT_MAX.
inline bool double_result_fails(double p) { return (p <= -kNoDouble) | (p >= kNoDouble); }

// The comparison is strict, so the smallest normal float itself is kept; a tiny negative result
// becomes plain 0.
inline double flush_tiny(double p) { return std::fabs(p) < kFlushBelow ? 0.0 : p; }

// Bit patterns 0x7FFFFFF8 .. 0x80000008: the no-data range and the conversion-failure pattern.
inline bool special(int32_t v) { return uint32_t(v) - uint32_t(kNoData) <= 16u; }

// Truncation toward zero to 32 bits; a value that does not fit (NaN included) gives 0x80000000,
// the pattern a failed hardware conversion yields, which the caller treats as special.
inline int32_t trunc_to_int32(double v) {
  // The range is tested first because converting a double that does not fit is undefined in C++.
  // The bounds lie one outside the integer range since the fraction is dropped: 2147483647.9 still
  // fits and gives 2147483647.
  bool fits = (v > -2147483649.0) & (v < 2147483648.0);
  int32_t t = int32_t(fits ? v : 0.0);
  return fits ? t : INT32_MIN;
}

}  // namespace

int mt_float_mult_mat(const floatmat* a, floatmat* b) {
  if (!has_storage(a) || !has_storage(b)) return ERR_BAD_PARAM;
  if (!same_window(a->window, b->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = area(a->window);
  const float* pa = a->matrix;
  float* pb = b->matrix;
  // The no-value marker is multiplied like any other number: FLT_MAX times 0.5 stores about
  // 1.7e38, an ordinary value.
  for (int64_t i = 0; i < n; ++i) pb[i] = pa[i] * pb[i];
  return 0;
}

int mt_float_scale(floatmat* m, double factor) {
  if (!has_storage(m)) return ERR_BAD_PARAM;
  float* p = m->matrix;
  // This may run twice for one point, since a chunk holding a failure is redone point by point. It
  // must therefore read only index i, which is not overwritten until its own result has been
  // accepted.
  auto compute = [=](int64_t i, float* out) {
    float v = p[i];
    double r = double(v) * factor;
    *out = dm_valid(v) ? float(r) : v;
    // The flag is masked with validity because a marker times a factor of 1 or more would itself
    // count as an overflow and end the operation.
    return int32_t(dm_valid(v) & float_result_fails(r));
  };
  // If point 1500 of 3000 fails, the first chunk (0 to 1023) is already stored, the second is
  // redone up to 1499, and everything from 1500 on is left alone.
  return store_until_bad(p, area(m->window), compute) < 0 ? 0 : ERR_FP_OVERFLOW;
}

int mt_float_add(const floatmat* a, floatmat* b) {
  if (!has_storage(a) || !has_storage(b)) return ERR_BAD_PARAM;
  if (!same_window(a->window, b->window)) return ERR_WINDOWS_MISMATCHED;
  const float* pa = a->matrix;
  float* pb = b->matrix;
  auto compute = [=](int64_t i, float* out) {
    float x = pa[i], y = pb[i];
    // Two finite floats cannot overflow a double, so the check sees the true size of the sum: 3e38
    // + 3e38 gives 6e38 and fails.
    double s = double(x) + double(y);
    bool ok = dm_valid(x) & dm_valid(y);
    *out = ok ? float(flush_tiny(s)) : kNoFloat;
    return int32_t(ok & float_result_fails(s));
  };
  return store_until_bad(pb, area(a->window), compute) < 0 ? 0 : ERR_FP_OVERFLOW;
}

int mt_float_square(floatmat* m) {
  if (!has_storage(m)) return ERR_BAD_PARAM;
  float* p = m->matrix;
  auto compute = [=](int64_t i, float* out) {
    float v = p[i];
    // The square is formed in double for the same reason: 2e19 gives 4e38, which is caught, while
    // 1e19 gives 1e38 and is stored.
    double r = double(v) * v;
    *out = dm_valid(v) ? float(r) : v;
    return int32_t(dm_valid(v) & float_result_fails(r));
  };
  return store_until_bad(p, area(m->window), compute) < 0 ? 0 : ERR_FP_OVERFLOW;
}

void mt_float_sqrt(floatmat* m) {
  const int64_t n = area(m->window);
  float* p = m->matrix;
  for (int64_t i = 0; i < n; ++i) {
    float v = p[i];
    // Replacing negative values by 0 before the root keeps NaN out of the map. The root of an
    // invalid value is computed too, then dropped below.
    float r = std::sqrt(v > 0.0f ? v : 0.0f);
    p[i] = dm_valid(v) ? r : v;
  }
}

int mt_double_scale(doublemat* m, double factor) {
  if (!has_storage(m)) return ERR_BAD_PARAM;
  double* p = m->matrix;
  auto compute = [=](int64_t i, double* out) {
    double v = p[i], r = v * factor;
    *out = dm_valid(v) ? r : v;
    // A double could hold far more, but FLT_MAX is the marker in double maps as well, so 1e30
    // scaled by 1e10 fails although 1e40 is finite.
    return (dm_valid(v) & double_result_fails(r)) ? 1.0 : 0.0;
  };
  return store_until_bad(p, area(m->window), compute) < 0 ? 0 : ERR_FP_OVERFLOW;
}

int mt_double_mult_mat(const doublemat* a, doublemat* b) {
  if (!has_storage(a) || !has_storage(b)) return ERR_BAD_PARAM;
  if (!same_window(a->window, b->window)) return ERR_WINDOWS_MISMATCHED;
  const double* pa = a->matrix;
  double* pb = b->matrix;
  auto compute = [=](int64_t i, double* out) {
    double x = pa[i], y = pb[i], prod = x * y;
    bool ok = dm_valid(x) & dm_valid(y);
    *out = ok ? flush_tiny(prod) : kNoDouble;
    return (ok & double_result_fails(prod)) ? 1.0 : 0.0;
  };
  return store_until_bad(pb, area(a->window), compute) < 0 ? 0 : ERR_FP_OVERFLOW;
}

int mt_double_subtract(const doublemat* a, const doublemat* b, doublemat* out) {
  if (!has_storage(a) || !has_storage(b) || !has_storage(out)) return ERR_BAD_PARAM;
  if (!same_window(a->window, b->window) || !same_window(a->window, out->window))
    return ERR_WINDOWS_MISMATCHED;
  // Returning early for an empty window keeps the table size above zero, so a null table can only
  // mean that memory ran out.
  if (area(a->window) == 0) return 0;
  const int h = a->window.height, w = a->window.width;
  RowTables<double> t(3, h);
  if (!t.ok()) return ERR_NO_MEM;
  double **ra = t.table(0), **rb = t.table(1), **ro = t.table(2);
  mt_get_double_rows(a, nullptr, ra);
  mt_get_double_rows(b, nullptr, rb);
  mt_get_double_rows(out, nullptr, ro);
  for (int r = 0; r < h; ++r) {
    const double* pa = ra[r];
    const double* pb = rb[r];
    double* po = ro[r];
    for (int i = 0; i < w; ++i) {
      // Both operands are read before the point is stored, so out may be the same record as a or
      // b.
      double x = pa[i], y = pb[i], d = x - y;
      // A NaN difference fails both comparisons and so becomes the marker too.
      bool ok = dm_valid(x) & dm_valid(y) & (d > -kNoDouble) & (d < kNoDouble);
      po[i] = ok ? d : kNoDouble;
    }
  }
  return 0;
}

int mt_subtract_double_mat(const doublemat* d, datamat* m) {
  if (!has_storage(d) || !has_storage(m)) return ERR_BAD_PARAM;
  if (!same_window(d->window, m->window)) return ERR_WINDOWS_MISMATCHED;
  if (area(d->window) == 0) return 0;
  const int h = d->window.height, w = d->window.width;
  RowTables<double> td(1, h);
  RowTables<int32_t> tm(1, h);
  // Each table frees its own block on destruction, so one failed allocation does not leak the
  // other.
  if (!td.ok() || !tm.ok()) return ERR_NO_MEM;
  double** rd = td.table(0);
  int32_t** rm = tm.table(0);
  mt_get_double_rows(d, nullptr, rd);
  mt_get_data_rows(m, nullptr, rm);
  for (int r = 0; r < h; ++r) {
    const double* pd = rd[r];
    int32_t* pm = rm[r];
    for (int i = 0; i < w; ++i) {
      double dv = pd[i];
      int32_t v = pm[i];
      int32_t t = trunc_to_int32(dv);
      // Unsigned subtraction wraps where a signed one would be undefined on overflow. For v = 100
      // and d = -2.7, t is -2 and the result 102.
      int32_t diff = int32_t(uint32_t(v) - uint32_t(t));
      // diff is formed even from invalid inputs, so it must not be used before these tests have
      // been combined.
      bool bad = !dm_valid(dv) | special(t) | (v >= kNoDataMin) | special(diff);
      pm[i] = bad ? kNoData : diff;
    }
  }
  return 0;
}
