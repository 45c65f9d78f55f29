/*
 * Evaluates the error function as P(1/2, x^2), by a series or a continued fraction depending on
 * x^2, and finds the usable index range in lines with gaps. The settings record must be filled
 * before use, since both expansions take their iteration limit and accuracy from it.
 */
#include "analysis/kernels/error_function.h"

#include <cfloat>
#include <cmath>

#include "core/errors.h"

gammaParms* u_gamma_params_init(gammaParms* p) {
  p->itmax = 100;
  p->eps = 3e-7;
  p->fpmin = 1e-30;
  return p;
}

double u_gamma_ln(double x) {
  static const double cof[6] = {76.18009172947146,     -86.50532032941678,    24.01409824083091,
                                -1.231739572450155,    0.001208650973866179, -5.395239384953e-6};
  double y = x, t = x + 5.5;
  t -= (x + 0.5) * std::log(t);
  double s = 1.000000000190015;
  for (double c : cof) s += c / ++y;
  return -t + std::log(2.5066282746310007 * s / x);
}

void u_gamma_series(const gammaParms* p, double* P, double a, double x, double* gln) {
  *gln = u_gamma_ln(a);
  // Leaves before the logarithm of x is taken; gln is already set.
  if (x <= 0) {
    *P = 0;
    return;
  }
  double ap = a, del = 1 / a, sum = del;
  for (int n = 1; n <= p->itmax; ++n) {
    del *= x / ++ap;
    sum += del;
    // If itmax is reached first, the sum so far is used and no error is reported.
    if (std::fabs(del) < std::fabs(sum) * p->eps) break;
  }
  *P = sum * std::exp(-x + a * std::log(x) - *gln);
}

void u_gamma_cfrac(const gammaParms* p, double* Q, double a, double x, double* gln) {
  *gln = u_gamma_ln(a);
  double b = x + 1 - a, c = 1 / p->fpmin, d = 1 / b, h = d;
  for (int i = 1; i <= p->itmax; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    // Keeps the next division away from zero.
    if (std::fabs(d) < p->fpmin) d = p->fpmin;
    c = b + an / c;
    if (std::fabs(c) < p->fpmin) c = p->fpmin;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < p->eps) break;
  }
  *Q = std::exp(-x + a * std::log(x) - *gln) * h;
}

double u_erf(const gammaParms* p, double x) {
  const double a = 0.5, y = x * x;
  double P, gln;
  // x = 1 gives y = 1 and takes the series; x = 1.5 gives 2.25 and takes the fraction.
  if (y < a + 1) {
    u_gamma_series(p, &P, a, y, &gln);
  } else {
    double Q;
    u_gamma_cfrac(p, &Q, a, y, &gln);
    P = 1 - Q;
  }
  // Squaring lost the sign; the function is odd, so it is put back here.
  return x >= 0 ? P : -P;
}

int u_finite_run(const double* v, int32_t end, int32_t* start, int32_t* last) {
  for (int32_t i = *start; i < end; ++i)
    if (v[i] < FLT_MAX) {
      *start = i;
      break;
    }
  *last = end - 1;
  for (int32_t i = *start; i < end; ++i)
    if (v[i] >= FLT_MAX) {
      *last = i - 1;
      break;
    }
  // Indices 2 to 5 differ by 3, so four values fail and five pass.
  return *last - *start < 4 ? ERR_NOT_ENOUGH_DATA : 0;
}

int u_finite_span(const double* v, int32_t n, int32_t* first, int32_t* last) {
  *first = *last = 0;
  bool seen = false;
  for (int32_t i = 0; i < n; ++i)
    if (v[i] < FLT_MAX) {
      if (!seen) *first = i;
      seen = true;
      *last = i;
    }
  // Equal indices mean one finite value or none; gaps inside the span are not looked at.
  return *first == *last ? ERR_NOT_ENOUGH_DATA : 0;
}
