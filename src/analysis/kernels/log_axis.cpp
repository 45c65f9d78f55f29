/*
 * Logarithms and powers for axis scaling that answer HUGE_VAL instead of failing near zero.
 */
#include "analysis/kernels/log_axis.h"

#include <cfloat>
#include <cmath>

#include "core/hooks.h"

namespace {
bool too_small(const char* name, double x) {
  // A NaN fails this test too, so it is reported and the logarithm becomes HUGE_VAL.
  if (x >= DBL_EPSILON) return false;
  tb_printf("%s: %g < min of %g\n", name, x, DBL_EPSILON);
  return true;
}
// exp_10(-16) is below DBL_EPSILON and so gives HUGE_VAL.
double or_huge(double v) { return v < DBL_EPSILON || v == 0 ? HUGE_VAL : v; }
}  // namespace

double log_10(double x) { return too_small("log_10", x) ? HUGE_VAL : std::log10(x); }
double log_e(double x) { return too_small("log_e", x) ? HUGE_VAL : std::log(x); }
double log_2(double x) { return too_small("log_2", x) ? HUGE_VAL : std::log(x) / kLn2Axis; }
double exp_10(double p) { return or_huge(std::pow(10.0, p)); }
double exp_e(double p) { return or_huge(std::exp(p)); }
double exp_2(double p) { return or_huge(std::exp(p * kLn2Axis)); }
