/*
 * Turns plain ranges into round axis limits and tick steps. The widening of a range rests on the
 * rounding of single numbers, while the two tick routines work straight from the range they are
 * given. Bad input prints a line to stderr and returns a code; the range tests are written negated
 * so that a NaN fails them too.
 */
#include "plots/tidegraph/tg_nice.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/errors.h"

// Splits x into f * p with f from 1 up to 10 and rounds f. For x = 23, f is 2.3: nearest 1 gives
// 20, as 2.3 is below 3.16, and nearest 0 gives 50.
double tg_nice_num(double x, int nearest) {
  if (!(x > 0)) {
    std::fprintf(stderr, "tg_nice_num: number <= 0\n");
    return HUGE_VAL;
  }
  const int e = int(std::floor(std::log10(x)));
  const double p = std::pow(10.0, e), f = x / p;
  double nice;
  if (nearest == 1)
    nice = f <= 1.414 ? 1 : f <= 3.16 ? 2 : f <= 7.07 ? 5 : 10;
  else
    nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
  return nice * p;
}

int tg_nice_axis(double range[2], int n) {
  if (!(range[0] < range[1])) {
    std::fprintf(stderr, "tg_nice_axis: max <= min\n");
    return ERR_BAD_PARAM;
  }
  if (n < 2) {
    std::fprintf(stderr, "tg_nice_axis: ticks < 2\n");
    return ERR_BAD_PARAM;
  }
  // The span is rounded up first, then its step to the nearest. Range 3..47 with n = 5 gives 50,
  // then 12.5 and a step of 10, so the range becomes 0..50 and holds six multiples, not five.
  const double nice_range = tg_nice_num(range[1] - range[0], 0);
  if (nice_range == HUGE_VAL || nice_range <= 0) {
    std::fprintf(stderr, "tg_nice_axis: niceRange = %g\n", nice_range);
    return ERR_BAD_PARAM;
  }
  const double incr = tg_nice_num(nice_range / (n - 1), 1);
  if (incr == HUGE_VAL || incr <= 0) {
    std::fprintf(stderr, "tg_nice_axis: niceIncr = %g\n", incr);
    return ERR_BAD_PARAM;
  }
  range[0] = std::floor(range[0] / incr) * incr;
  range[1] = std::ceil(range[1] / incr) * incr;
  return 0;
}

int tg_nice_ticks(const double range[2], double* first_major, double* first_minor, double* major_step,
                  double* minor_step, int* major_count) {
  const double lo = range[0], hi = range[1];
  if (!(lo < hi)) {
    std::fprintf(stderr, "tg_nice_ticks: axis max <= min\n");
    return ERR_BAD_PARAM;
  }
  const double r = hi - lo, p = std::pow(10.0, std::floor(std::log10(r))), f = r / p;
  double major, minor;
  if (f == 1)
    major = 0.2 * p, minor = 0.1 * p;
  else if (f < 3)
    major = 0.5 * p, minor = 0.1 * p;
  else if (f < 4)
    major = p, minor = 0.1 * p;
  else if (f < 7)
    major = p, minor = 0.2 * p;
  else
    major = 2 * p, minor = 0.5 * p;
  const double fm = std::ceil(lo / major) * major;
  // Walks back from the first major tick to the first minor tick inside the range. Range 3..53 has
  // steps 10 and 2, so fm is 10 and fn goes 8, 6, 4.
  double fn = fm;
  while (fn > lo + minor) fn -= minor;
  if (first_major) *first_major = fm;
  if (first_minor) *first_minor = fn;
  if (major_step) *major_step = major;
  if (minor_step) *minor_step = minor;
  if (major_count) *major_count = int(std::floor(std::fabs(hi - fm) / major)) + 1;
  return 0;
}

int tg_minor_ticks(const double range[2], int n, int* divisions) {
  if (divisions) *divisions = 0;
  if (!(range[0] < range[1])) {
    std::fprintf(stderr, "tg_minor_ticks: max <= min\n");
    return ERR_BAD_PARAM;
  }
  if (n < 2) {
    std::fprintf(stderr, "tg_minor_ticks: major ticks < 2\n");
    return ERR_BAD_PARAM;
  }
  const double step = (range[1] - range[0]) / (n - 1);
  const int16_t e = int16_t(std::floor(std::log10(step)));
  const double s = step * std::fabs(std::pow(10.0, 2 - e));  // three significant digits, 100..999
  const int16_t d = int16_t(int(s + 0.5));
  if (s - d > 0.001) return 0;
  static constexpr struct {
    int divisor, divisions;
  } kRules[] = {{250, 5}, {150, 3}, {125, 5}, {100, 4}, {75, 3}};
  // The first match wins, so the order matters: a step of 3 gives d = 300, which takes 3 divisions
  // from 150 before 100 is tried.
  for (const auto& rule : kRules)
    if (d % rule.divisor == 0) {
      if (divisions) *divisions = rule.divisions;
      break;
    }
  return 0;
}
