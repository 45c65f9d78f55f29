// The twelve statistics of a numeric result ("Max", "Min", "Range", "Total", "Mean", "StdDev",
// "Cv %", "ULimit", "LLimit", "NValid", "Passed", "Failed") and the limits rule that judges a value.
// Values of no value (no_value.h) are left out of every statistic; a statistic that cannot be formed
// (StdDev of fewer than two values, Cv % of a zero mean, a limit that is not set) is no value, never
// a NaN.
#pragma once
#include <cstdint>

enum { kStatMax, kStatMin, kStatRange, kStatTotal, kStatMean, kStatStdDev, kStatCv, kStatULimit, kStatLLimit,
       kStatNValid, kStatPassed, kStatFailed, kStatCount };

// The saved bit of each statistic, in table order; the bits are not in table order (Total, fourth
// in the table, has 0x4000), and files keep them so.
extern const int32_t kStatBits[kStatCount];

// One statistic: its name, bit (kStatBits), whether it is computed, whether it is a count and
// whether it is in the result's units; value over all values, value2 over the passing ones.
struct statDescr {
  char name[8];
  int32_t bit;
  uint8_t enabled;
  uint8_t isCount;
  uint8_t hasUnits;
  double value;
  double value2;
};

// The table of the twelve, in order, with no values.
void stat_descrs_init(statDescr s[kStatCount]);

// Running sums of a set of values, added one at a time. The deviations are summed about the first
// value (a shift near the data), so a large common offset does not cost the spread its digits.
struct running_stats {
  int64_t n = 0;
  double sum = 0, shift = 0, s1 = 0, s2 = 0, min = 0, max = 0;
  void add(double x);
  double mean() const { return shift + s1 / static_cast<double>(n); }
  // Sample variance (n - 1), for n >= 2.
  double variance() const;
};

// Fills the twelve from the sums of all and of the passing values, the counts and the effective
// limits (infinite: not set).
void stat_descrs_fill(statDescr s[kStatCount], const running_stats& all, const running_stats& pass,
                      int64_t failed, double hi, double lo);

// Limits of a result, as set. A result has limits when the high or low limit is set, or the nominal
// value together with an allowance.
struct limits_values {
  double hiLimit, loLimit, nominal, hiAllowance, loAllowance;
  bool hiLimitValid, loLimitValid, nominalValid, hiAllowanceValid, loAllowanceValid;
};
// The effective limits (+/- the largest double where none applies); false when there are none.
bool effective_limits(const limits_values& l, double* hi, double* lo);
// -1 no value, 0 no limits, 1 pass (a value on a limit passes), 2 above, 3 below, 4 both (crossed
// limits).
int32_t limits_state(double value, bool hasLimits, double hi, double lo);
