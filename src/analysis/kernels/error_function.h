// The error function through the regularised incomplete gamma function (series below a + 1,
// continued fraction above, ln Gamma by the Lanczos approximation), and the runs of finite values
// in a line of doubles where FLT_MAX marks a missing value.
#pragma once
#include <cstdint>

struct gammaParms {
  int32_t itmax;  // iteration limit
  double eps;     // relative accuracy
  double fpmin;   // smallest divisor
};

// Sets 100, 3e-7 and 1e-30; answers the record.
gammaParms* u_gamma_params_init(gammaParms* p);
double u_gamma_ln(double x);
// P(a, x) by its series (0 for x <= 0) and Q(a, x) = 1 - P by its continued fraction.
void u_gamma_series(const gammaParms* p, double* P, double a, double x, double* gln);
void u_gamma_cfrac(const gammaParms* p, double* Q, double a, double x, double* gln);
double u_erf(const gammaParms* p, double x);

// From *start up to end - 1: the first finite value becomes the start (unchanged when none), and
// *last the index before the next missing value (end - 1 when none). ERR_NOT_ENOUGH_DATA when the
// run holds fewer than 5 values.
[[nodiscard]] int u_finite_run(const double* values, int32_t end, int32_t* start, int32_t* last);
// The lowest and highest indices of finite values (0 when none). ERR_NOT_ENOUGH_DATA when they
// coincide.
[[nodiscard]] int u_finite_span(const double* values, int32_t n, int32_t* first, int32_t* last);
