/*
 * Computes count, mean and spread of integer and double arrays, passing over missing entries. The
 * integer functions form a chain in which each runs the one before and adds its result to the
 * shared record, whose count the caller sets beforehand. The double version stands alone and
 * answers the number of values used.
 */
#include "analysis/texture/statistics/array_statistics.h"

#include <cfloat>
#include <cmath>

#include "core/errors.h"

int u_int_stats_mean(const int32_t* values, intStatsInfo* s) {
  double sum = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < s->count; ++i)
    if (dm_valid(values[i])) {
      sum += values[i];
      ++n;
    }
  // Stored before the test, so on failure nvalid is 0 while the mean keeps its old content.
  s->nvalid = n;
  if (!n) return ERR_ALL_BAD_DATA;
  s->mean = sum / n;
  return 0;
}

int u_int_stats_var(const int32_t* values, intStatsInfo* s) {
  if (int err = u_int_stats_mean(values, s)) return err;
  double sum = 0;
  for (int32_t i = 0; i < s->count; ++i)
    if (dm_valid(values[i])) {
      const double d = s->mean - values[i];
      sum += d * d;
    }
  // Divides by n, not n - 1: values 2 and 4 give variance 1.
  s->variance = sum / s->nvalid;
  return 0;
}

int u_int_stats_sd(const int32_t* values, intStatsInfo* s) {
  if (int err = u_int_stats_var(values, s)) return err;
  s->std_dev = std::sqrt(s->variance);
  return 0;
}

int u_int_stats_cv(const int32_t* values, intStatsInfo* s) {
  if (int err = u_int_stats_sd(values, s)) return err;
  // The magnitude keeps cv non-negative: mean -4 with deviation 2 gives 0.5.
  s->cv = s->mean == 0 ? 0 : s->std_dev / std::fabs(s->mean);
  return 0;
}

int dbl_ary_stats(const dbl_ary* a, double* min, double* max, double* mean, double* std_dev) {
  *min = *max = *mean = *std_dev = HUGE_VAL;
  if (!a || a->count <= 0 || !a->items) return 0;
  double lo = DBL_MAX, hi = -DBL_MAX, sum = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < a->count; ++i) {
    const double v = a->items[i];
    if (v == HUGE_VAL) continue;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
    sum += v;
    ++n;
  }
  if (!n) return 0;
  *min = lo;
  *max = hi;
  // Float holds counts exactly up to 16777216; larger ones may be rounded here.
  const double m = sum / double(float(n));
  double ss = 0;
  for (int32_t i = 0; i < a->count; ++i) {
    const double v = a->items[i];
    if (v != HUGE_VAL) ss += (m - v) * (m - v);
  }
  *mean = m;
  *std_dev = std::sqrt(ss / n);
  return n;
}
