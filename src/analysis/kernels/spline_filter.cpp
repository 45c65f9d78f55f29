/*
 * Smooths equally spaced lines by solving one symmetric pentadiagonal system per line, and builds
 * low-pass, roughness and band filters for profiles on top of that. spline_coefficients turns a
 * cut-off into penalty weights, spline_line assembles the matrix, and u_solve_pentadiagonal turns
 * the right-hand side into the smooth line in place. The robust variant repeats this with biweight
 * weights taken from the latest residuals. The profile filters copy the valid span into doubles
 * with its gaps bridged, filter that copy and write the integer profile last, so an earlier error
 * leaves it as it was.
 */
#include "analysis/kernels/spline_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <utility>

#include "analysis/kernels/error_function.h"
#include "analysis/kernels/spline_line.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/numeric/numeric_util.h"

namespace {


// With dx in micrometres and lc in millimetres, the cut-off must span at least three samples: dx =
// 100 with lc = 0.25 is refused because 0.1 > 0.083. The second test stops zero and negative
// cut-offs before spline_coefficients divides by them.
bool cutoff_refused(double dx, double lc) { return dx / 1000.0 > lc / 3.0 || lc <= DBL_EPSILON; }

}  // namespace

// ---- line kernels shared with the areal filter ----

SplineCoefficients spline_coefficients(double dx, double lc, double beta) {
  // For dx = 100 and lc = 0.6 the sine is sin(pi / 6) = 0.5, so alpha = 1, and beta = 0.25 then
  // gives g = 0.75 and f = 0.25.
  const double alpha = 1.0 / (2.0 * std::sin(std::numbers::pi * dx / (1000.0 * lc)));
  const double a2 = alpha * alpha;
  return {a2 * a2 * (1.0 - beta), a2 * beta};
}

void spline_line(const double* z, double* out, int n, const SplineCoefficients& k, const double* w,
                 double* work) {
  double* d = work;
  double* c = work + n;
  double* a = work + 2 * size_t(n);
  double* e = work + 3 * size_t(n);
  const double g = k.g, f = k.f;
  if (n >= 4) {
    // g D2'D2 + f D1'D1, written out: the interior rows of both operators and their ends.
    for (int i = 0; i < n; ++i) d[i] = 6 * g + 2 * f;
    // Rows of the penalty matrix sum to zero (the first is g + f, -2g - f, g), so a constant line
    // passes unchanged once the weights are added. At n = 3 both ends would claim d[1], whose
    // value there is 4g + 2f, hence the limit of 4 samples.
    d[0] = d[n - 1] = g + f;
    d[1] = d[n - 2] = 5 * g + 2 * f;
    for (int i = 0; i < n - 1; ++i) c[i] = -4 * g - f;
    c[0] = c[n - 2] = -2 * g - f;
    // e[n - 2], e[n - 1] and c[n - 1] stay unset here; the solver does not read them.
    for (int i = 0; i < n - 2; ++i) e[i] = g;
  } else {
    // Too short for the written-out ends to stay apart: add up the difference rows that fit.
    for (int i = 0; i < n; ++i) d[i] = c[i] = e[i] = 0;
    for (int i = 0; i + 2 < n; ++i) {
      d[i] += g, d[i + 1] += 4 * g, d[i + 2] += g;
      c[i] += -2 * g, c[i + 1] += -2 * g;
      e[i] += g;
    }
    for (int i = 0; i + 1 < n; ++i) {
      d[i] += f, d[i + 1] += f;
      c[i] += -f;
    }
  }
  if (w) {
    for (int i = 0; i < n; ++i) {
      // The weight goes on the diagonal and on the right-hand side, so a point of weight 0 exerts
      // no pull and gets its value from its neighbours through the penalty terms.
      d[i] += w[i];
      out[i] = w[i] * z[i];
    }
  } else {
    for (int i = 0; i < n; ++i) {
      d[i] += 1.0;
      out[i] = z[i];
    }
  }
  // The solver overwrites the two inner diagonals differently, so the symmetric matrix needs a
  // second copy of c. e is only read and can serve as both outer diagonals.
  std::copy(c, c + std::max(n - 1, 0), a);
  u_solve_pentadiagonal(n, e, c, d, a, e, out, out);
}

void spline_runs(const double* z, double* out, int n, const SplineCoefficients& k, const double* w,
                 double* work) {
  int32_t first = 0, last = 0;
  if (u_finite_span(z, n, &first, &last) != 0) return;
  // Each run of finite values in turn; its "not enough data" answer (under five) is not the
  // filter's limit: a run of four is filtered.
  for (int32_t start = first; start <= last;) {
    int32_t end = last;
    (void)u_finite_run(z, last + 1, &start, &end);
    const int len = end - start + 1;
    if (len >= 4) spline_line(z + start, out + start, len, k, w ? w + start : nullptr, work);
    start = std::max(end, start) + 1;
  }
}

double robust_scale_into(const double* a, const double* b, int n, double k, double* scratch) {
  for (int i = 0; i < n; ++i) scratch[i] = std::fabs(a[i] - b[i]);
  // The element a full sort would put at n / 2; partial ordering finds the same value.
  std::nth_element(scratch, scratch + n / 2, scratch + n);
  // For even n this is the upper of the two middle values: residuals 0, 1, 2, 3 give 2, not 1.5. n
  // must be at least 1.
  return k * scratch[n / 2];
}

// ---- public kernels ----

void u_solve_pentadiagonal(int n, const double* e, double* c, double* d, double* a, const double* b,
                           double* x, const double* rhs) {
  if (n <= 0) return;
  if (x != rhs) std::copy(rhs, rhs + n, x);
  // Step k clears column k from the two rows below it. Pivots are not tested, so the matrix must
  // keep them nonzero; the spline matrix with unit weights and nonnegative g and f is positive
  // definite and does. With d = {2, 2}, c = a = {1} and rhs = {3, 3}, d[1] and x[1] both become
  // 1.5 and the solution is {1, 1}.
  for (int k = 0; k + 1 < n; ++k) {
    const double inv = 1.0 / d[k];
    const double m1 = c[k] * inv;
    d[k + 1] -= m1 * a[k];
    x[k + 1] -= m1 * x[k];
    if (k + 2 < n) {
      a[k + 1] -= m1 * b[k];
      const double m2 = e[k] * inv;
      c[k + 1] -= m2 * a[k];
      d[k + 2] -= m2 * b[k];
      x[k + 2] -= m2 * x[k];
    }
  }
  x[n - 1] /= d[n - 1];
  // This row has no second superdiagonal entry; the general formula would read x[n].
  if (n >= 2) x[n - 2] = (x[n - 2] - a[n - 2] * x[n - 1]) / d[n - 2];
  for (int k = n - 3; k >= 0; --k) x[k] = (x[k] - a[k] * x[k + 1] - b[k] * x[k + 2]) / d[k];
}

void u_biweight(const double* a, const double* b, double* w, int n, double c) {
  const double c2 = c * c;
  if (c2 < DBL_EPSILON) {
    std::fill(w, w + n, 0.0);
    return;
  }
  for (int i = 0; i < n; ++i) {
    const double r = a[i] - b[i];
    if (std::fabs(r) > c) {
      w[i] = 0;
    } else {
      // The weight falls smoothly to 0 at the limit: with c = 2, a residual of 1 gives t = 0.75
      // and weight 0.5625, and a residual of 2 gives 0.
      const double t = 1.0 - r * r / c2;
      w[i] = t * t;
    }
  }
}

void u_sort_doubles(double* v, int lo, int hi) {
  while (lo < hi) {
    // The pivot is held by value because swaps may move its element. The strict comparisons stop
    // both scans at equal elements, which keeps them inside lo .. hi without index tests.
    const double pivot = v[lo + (hi - lo) / 2];
    int i = lo, j = hi;
    while (i <= j) {
      while (v[i] < pivot) ++i;
      while (v[j] > pivot) --j;
      if (i <= j) std::swap(v[i++], v[j--]);
    }
    // Recurse into the smaller part and loop on the larger, so the depth stays logarithmic.
    if (j - lo < hi - i) {
      u_sort_doubles(v, lo, j);
      lo = i;
    } else {
      u_sort_doubles(v, i, hi);
      hi = j;
    }
  }
}

double u_median_doubles(double* v, int n) {
  u_sort_doubles(v, 0, n - 1);
  return v[n / 2];
}

double u_robust_scale(const double* a, const double* b, int n, double k) {
  WorkArray<double> s(size_t(std::max(n, 1)));
  if (!s.p) return -1.0;
  return robust_scale_into(a, b, n, k, s.p);
}

bool sm_spline_filter(const double* z, double* out, double dx, int n, double lc, double beta,
                      const double* w) {
  if (cutoff_refused(dx, lc)) return false;
  if (n <= 0) return true;
  WorkArray<double> work(4 * size_t(n));
  if (!work.p) return false;
  spline_line(z, out, n, spline_coefficients(dx, lc, beta), w, work.p);
  return true;
}

bool sm_robust_spline_filter(const double* z, double* out, double dx, int n, double lc, double beta,
                             double k) {
  if (cutoff_refused(dx, lc)) return false;
  if (n <= 0) return true;
  WorkArray<double> work(6 * size_t(n));
  if (!work.p) return false;
  // The first 4 n doubles belong to spline_line; the weights and the residual scratch follow, so
  // the passes allocate nothing.
  double* weights = work.p + 4 * size_t(n);
  double* scratch = weights + n;
  const SplineCoefficients coef = spline_coefficients(dx, lc, beta);
  spline_line(z, out, n, coef, nullptr, work.p);
  double c = robust_scale_into(z, out, n, k, scratch);
  for (int pass = 0; pass < 25; ++pass) {
    // A vanishing scale would give every point weight 0 and a singular system: the line already
    // follows the data, so the last result stands.
    if (c * c < DBL_EPSILON) break;
    u_biweight(z, out, weights, n, c);
    // Each pass fits the original z again, not the previous result, which is why out must be a
    // separate array.
    spline_line(z, out, n, coef, weights, work.p);
    const double next = robust_scale_into(z, out, n, k, scratch);
    // The first test also guards the division. Going from c = 2 to next = 2.0015 is a relative
    // change of 0.00075, so the loop ends, and out already holds this pass's line.
    if (next < DBL_EPSILON || std::fabs(next - c) / next <= 0.001) break;
    c = next;
  }
  return true;
}

bool sm_spline_filter_runs(const double* z, double* out, double dx, int n, double lc, double beta,
                           const double* w) {
  // A refused cut-off and missing memory also answer true, with out left as the caller filled it.
  if (n <= 0 || cutoff_refused(dx, lc)) return true;
  WorkArray<double> work(4 * size_t(n));
  if (!work.p) return true;
  spline_runs(z, out, n, spline_coefficients(dx, lc, beta), w, work.p);
  return true;
}

// ---- profile filters ----

int sm_valid_values(const slice* s, int32_t* dst, int32_t* first, int32_t* last) {
  int32_t f = -1, l = -1;
  for (int32_t i = 0; i < s->count; ++i)
    if (s->items[i].z < kNoDataMin) {
      if (f < 0) f = i;
      l = i;
    }
  *first = f < 0 ? 0 : f;
  *last = l < 0 ? 0 : l;
  // No data at all (0 and 0) and a single valid point both end here, so a successful caller has a
  // span of at least two points.
  if (*first == *last) return ERR_NOT_ENOUGH_DATA;
  for (int32_t i = 0; i <= *last; ++i) dst[i] = s->items[i].z;
  return 0;
}

void u_fill_gaps_linear(int32_t* values, int32_t first, int32_t last) {
  int32_t b = first;
  for (int32_t i = first + 1; i <= last; ++i) {
    if (values[i] >= kNoDataMin) continue;
    if (i - b > 1) {
      // values[b] is the last point with data, so values[first] must be valid. Between 10 and 20
      // with two gaps the slope is 10 / 3 = 3 and the gaps become 13 and 16. The 64-bit difference
      // cannot overflow.
      const int32_t s = int32_t((int64_t(values[i]) - values[b]) / (i - b));
      for (int32_t t = 1; t < i - b; ++t) values[b + t] = values[b] + t * s;
    }
    b = i;
  }
}

namespace {

// Copies the valid span into doubles with its gaps bridged. The span's bounds come back through
// first and last; the gap-free integer copy is not needed afterwards.
int load_span(const slice* s, WorkArray<double>& span, int32_t* first, int32_t* last) {
  WorkArray<int32_t> copy(size_t(std::max(s->count, 1)));
  if (!copy.p) return ERR_NO_MEM;
  if (int err = sm_valid_values(s, copy.p, first, last)) return err;
  u_fill_gaps_linear(copy.p, *first, *last);
  const int32_t m = *last - *first + 1;
  span.p = static_cast<double*>(dm_alloc(size_t(m) * sizeof(double)));
  if (!span.p) return ERR_NO_MEM;
  for (int32_t i = 0; i < m; ++i) span.p[i] = copy.p[*first + i];
  return 0;
}

bool filter_line(const double* z, double* out, int n, double dx, double lc, double beta, int type) {
  if (type == SPLINE_PLAIN) return sm_spline_filter(z, out, dx, n, lc, beta, nullptr);
  if (type == SPLINE_ROBUST) return sm_robust_spline_filter(z, out, dx, n, lc, beta, kRobustSplineK);
  return false;
}

// Writes the filtered span back: keep = 1 stores it, otherwise it is subtracted. Points without
// data are written as the one no-data value.
void store_span(slice* s, const double* v, int32_t first, int32_t last, bool keep) {
  for (int32_t i = 0; i < s->count; ++i) {
    int32_t& z = s->items[i].z;
    if (z >= kNoDataMin || i < first || i > last) {
      if (z >= kNoDataMin) z = kNoData;
      continue;
    }
    // z still holds the original value, since gaps were bridged in a copy. With z = 100 and a
    // smooth value of 97.6, r is 98: keep stores 98, otherwise 2 remains.
    const int32_t r = u_round_half_away<int32_t>(v[i - first]);
    z = keep ? r : z - r;
  }
}

}  // namespace

int sm_filter_spline(slice* s, double dx, double lc, double beta, int mode, int type) {
  // dx * 0.001 * count is the profile length in millimetres, counting points without data: 4000
  // points at dx = 1 make 4 mm.
  if (lc > dx * 0.001 * s->count) return ERR_CANT_CALCULATE;
  WorkArray<double> span;
  int32_t first = 0, last = 0;
  if (int err = load_span(s, span, &first, &last)) return err;
  const int32_t m = last - first + 1;
  // The braces matter: with parentheses this line would declare a function named smooth.
  WorkArray<double> smooth{size_t(m)};
  if (!smooth.p) return ERR_NO_MEM;
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  if (!filter_line(span.p, smooth.p, m, dx, lc, beta, type)) return ERR_CANT_CALCULATE;
  // Last exit before the profile is modified; store_span cannot fail.
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  store_span(s, smooth.p, first, last, mode != 1);
  return 0;
}

int u_spline_pass(double* p, int32_t first, int32_t last, double dx, double lc, double beta, int mode,
                  int type) {
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  const int32_t m = last - first + 1;
  WorkArray<double> smooth(size_t(std::max(m, 1)));
  if (!smooth.p) return ERR_NO_MEM;
  if (!filter_line(p + first, smooth.p, m, dx, lc, beta, type)) return ERR_CANT_CALCULATE;
  for (int32_t i = 0; i < m; ++i) p[first + i] = mode == 1 ? p[first + i] - smooth.p[i] : smooth.p[i];
  return 0;
}

int sm_filter_spline_band(slice* s, double dx, double lc, double ls, double beta, int pass, int type) {
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  if (lc < ls) return ERR_CANT_CALCULATE;
  WorkArray<double> span;
  int32_t first = 0, last = 0;
  if (int err = load_span(s, span, &first, &last)) return err;
  const int32_t m = last - first + 1;
  // The pass with ls keeps the smooth line and so drops the short waves; the pass with lc then
  // subtracts the long ones. What stays in span is the band itself, which store_span stores or
  // subtracts.
  if (int err = u_spline_pass(span.p, 0, m - 1, dx, ls, beta, 0, type)) return err;
  if (int err = u_spline_pass(span.p, 0, m - 1, dx, lc, beta, 1, type)) return err;
  store_span(s, span.p, first, last, pass == 1);
  return 0;
}
