/*
 * Gathers the statistics of a numeric result and judges values against its limits. Values are
 * added to two running_stats, one for all and one for the passing values, and stat_descrs_fill
 * turns both into the table that stat_descrs_init has laid out. effective_limits supplies the
 * limits and the flag that limits_state takes; stat_descrs_fill shows its infinite limits as no
 * value.
 */
#include "results/numeric/result_stats.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "units/no_value.h"

const int32_t kStatBits[kStatCount] = {0x1, 0x2, 0x4, 0x4000, 0x10, 0x20, 0x100, 0x40, 0x80, 0x800, 0x1000, 0x2000};

void stat_descrs_init(statDescr s[kStatCount]) {
  static const char* const kNames[kStatCount] = {"Max",    "Min",    "Range",  "Total",  "Mean",   "StdDev",
                                                 "Cv %",   "ULimit", "LLimit", "NValid", "Passed", "Failed"};
  for (int i = 0; i < kStatCount; ++i) {
    std::memset(&s[i], 0, sizeof s[i]);
    std::strncpy(s[i].name, kNames[i], sizeof s[i].name - 1);
    s[i].bit = kStatBits[i];
    s[i].enabled = 1;
    s[i].isCount = i >= kStatNValid;
    s[i].hasUnits = i != kStatCv && i < kStatNValid;
    s[i].value = s[i].value2 = kNoValue;
  }
}

// The first value must set shift before a deviation is taken. For 1000001, 1000002, 1000003 the
// deviations are 0, 1, 2, so s1 is 3, s2 is 5 and the variance is (5 - 9/3) / 2 = 1.
void running_stats::add(double x) {
  if (n == 0) {
    min = max = shift = x;
  } else {
    if (x < min) min = x;
    if (x > max) max = x;
  }
  ++n;
  sum += x;
  double d = x - shift;
  s1 += d;
  s2 += d * d;
}

double running_stats::variance() const {
  double nn = static_cast<double>(n);
  double v = (s2 - s1 * s1 / nn) / (nn - 1);
  // Rounding can leave a tiny negative result for nearly equal values, whose square root would be
  // a NaN.
  return v > 0 ? v : 0.0;
}

namespace {

void fill_one(const running_stats& r, double out[kStatCount]) {
  for (int i = 0; i < kStatCount; ++i) out[i] = kNoValue;
  if (r.n > 0) {
    out[kStatMax] = r.max;
    out[kStatMin] = r.min;
    out[kStatRange] = r.max - r.min;
    out[kStatTotal] = r.sum;
    out[kStatMean] = r.mean();
  }
  if (r.n > 1) {
    double sd = std::sqrt(r.variance());
    out[kStatStdDev] = sd;
    if (r.mean() != 0.0) out[kStatCv] = 100.0 * sd / std::fabs(r.mean());
  }
}

}  // namespace

void stat_descrs_fill(statDescr s[kStatCount], const running_stats& all, const running_stats& pass, int64_t failed,
                      double hi, double lo) {
  double a[kStatCount], p[kStatCount];
  fill_one(all, a);
  fill_one(pass, p);
  a[kStatULimit] = p[kStatULimit] = hi >= DBL_MAX ? kNoValue : hi;
  a[kStatLLimit] = p[kStatLLimit] = lo <= -DBL_MAX ? kNoValue : lo;
  a[kStatNValid] = static_cast<double>(all.n);
  p[kStatNValid] = static_cast<double>(pass.n);
  a[kStatPassed] = p[kStatPassed] = static_cast<double>(pass.n);
  a[kStatFailed] = static_cast<double>(failed);
  p[kStatFailed] = 0;
  for (int i = 0; i < kStatCount; ++i) {
    s[i].value = s[i].enabled ? a[i] : kNoValue;
    s[i].value2 = s[i].enabled ? p[i] : kNoValue;
  }
}

bool effective_limits(const limits_values& l, double* hi, double* lo) {
  *hi = l.hiLimitValid ? l.hiLimit : DBL_MAX;
  *lo = l.loLimitValid ? l.loLimit : -DBL_MAX;
  // Allowances are added with their sign and only tighten: nominal 10 with allowances 1.5 and -0.5
  // turns limits 12 and 9 into 11.5 and 9.5.
  if (l.nominalValid && l.hiAllowanceValid && l.nominal + l.hiAllowance < *hi) *hi = l.nominal + l.hiAllowance;
  if (l.nominalValid && l.loAllowanceValid && l.nominal + l.loAllowance > *lo) *lo = l.nominal + l.loAllowance;
  return l.hiLimitValid || l.loLimitValid || (l.nominalValid && (l.hiAllowanceValid || l.loAllowanceValid));
}

int32_t limits_state(double value, bool hasLimits, double hi, double lo) {
  // A NaN fails both comparisons below and would otherwise count as a pass.
  if (is_no_value(value) || std::isnan(value)) return -1;
  if (!hasLimits) return 0;
  bool above = value > hi, below = value < lo;
  if (above && below) return 4;
  if (above) return 2;
  if (below) return 3;
  return 1;
}
