// The cubic spline filter with tension for lines of equally spaced samples, its robust
// (biweight-reweighted) variant, and the profile filters built on them.
//
// The smooth line s minimises sum w(i) (z(i) - s(i))^2 + g sum (second difference of s)^2
// + f sum (first difference of s)^2, with g = a^4 (1 - beta), f = a^2 beta and
// a = 1 / (2 sin(pi dx / lc)). Its transmission for a sine of wavelength l on an unbounded line is
// 1 / (1 + 4 beta a^2 s2 + 16 (1 - beta) a^4 s2^2), s2 = sin^2(pi dx / l): exactly one half at the
// cut-off, whatever the tension, and 1 for constants.
//
// Units: sample spacing dx in micrometres, cut-off wavelengths in millimetres.
#pragma once
#include <cstdint>

#include "core/records.h"

// The robust filter's scale factor: the scale is this times the median absolute residual.
constexpr double kRobustSplineK = 4.447806654;

// Profile filter kinds.
enum : int { SPLINE_PLAIN = 1, SPLINE_ROBUST = 2 };

// Low pass of z[0 .. n-1] into out (which may not be z), with weights w (null: all 1). False,
// with out untouched, when dx / 1000 > lc / 3 or lc <= DBL_EPSILON, or when no memory is left for
// the band matrix. n >= 2; lines of 2 or 3 samples use the difference operators that fit in them.
bool sm_spline_filter(const double* z, double* out, double dx, int n, double lc, double beta,
                      const double* w);
// Low pass that gives outliers no weight: a plain pass, then up to 25 passes weighted by Tukey's
// biweight of the residuals with scale k * median |residual|, until the scale changes by at most
// 0.1 %. A scale that reaches zero ends the iteration with the last result. False as above.
bool sm_robust_spline_filter(const double* z, double* out, double dx, int n, double lc, double beta,
                             double k);
// Filters each run of at least 4 consecutive values below FLT_MAX on its own (with that run's
// weights); out is not written outside such runs. Always true.
bool sm_spline_filter_runs(const double* z, double* out, double dx, int n, double lc, double beta,
                           const double* w);

// Solves the pentadiagonal system by elimination without pivoting. e[k] = A(k+2, k),
// c[k] = A(k+1, k), d[k] = A(k, k), a[k] = A(k, k+1), b[k] = A(k, k+2). c, d and a are used as
// working storage and overwritten; e and b are only read. x and rhs may be the same array.
void u_solve_pentadiagonal(int n, const double* e, double* c, double* d, double* a,
                           const double* b, double* x, const double* rhs);
// Tukey's biweight of the residuals a - b with limit c: (1 - r^2/c^2)^2 within c, else 0; all 0
// when c^2 < DBL_EPSILON.
void u_biweight(const double* a, const double* b, double* w, int n, double c);
// Sorts v[lo .. hi] ascending in place (quicksort on the middle element).
void u_sort_doubles(double* v, int lo, int hi);
// Sorts v ascending in place and answers v[n / 2].
double u_median_doubles(double* v, int n);
// k times the median of |a(i) - b(i)|; -1 when no scratch memory can be had.
double u_robust_scale(const double* a, const double* b, int n, double k);

// dst[0 .. last] = the profile's values; first and last = the first and last points with data
// (0 when there are none). ERR_NOT_ENOUGH_DATA when first == last.
[[nodiscard]] int sm_valid_values(const slice* s, int32_t* dst, int32_t* first, int32_t* last);
// Bridges every run of no-data values inside first .. last by a line between its neighbours with
// an integer slope truncated toward zero.
void u_fill_gaps_linear(int32_t* values, int32_t first, int32_t last);

// Filters the profile with cut-off lc (type SPLINE_PLAIN or SPLINE_ROBUST); mode 1 leaves the
// roughness (value minus smooth line), any other mode the smooth line. Gaps inside the valid span
// are bridged for the filtering and stay no data. ERR_CANT_CALCULATE for a cut-off longer than the
// profile or refused by the filter, or an unknown type; ERR_NOT_ENOUGH_DATA, ERR_NO_MEM,
// ERR_TIDEBASE_ABORTED. On failure the profile is unchanged.
[[nodiscard]] int sm_filter_spline(slice* s, double dx, double lc, double beta, int mode, int type);
// Filters p[first .. last] in place: mode 1 subtracts the smooth line, others replace p by it.
[[nodiscard]] int u_spline_pass(double* p, int32_t first, int32_t last, double dx, double lc, double beta,
                  int mode, int type);
// Band between the short cut-off ls and the long cut-off lc: pass 1 keeps it, others remove it.
// ERR_CANT_CALCULATE when lc < ls; otherwise as sm_filter_spline.
[[nodiscard]] int sm_filter_spline_band(slice* s, double dx, double lc, double ls, double beta, int pass, int type);
