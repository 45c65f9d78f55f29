// The line kernels of the spline filter, shared by the profile filters and the areal filter,
// which keeps its work arrays for a whole pass instead of allocating per line.
#pragma once

struct SplineCoefficients {
  double g;  // weight of the squared second differences
  double f;  // weight of the squared first differences
};
SplineCoefficients spline_coefficients(double dx_um, double lc_mm, double beta);

// Smooth line of z[0 .. n-1] (n >= 1) into out; w null for unit weights; work holds 4 n doubles.
void spline_line(const double* z, double* out, int n, const SplineCoefficients& k, const double* w,
                 double* work);
// Each run of at least 4 values below FLT_MAX filtered on its own; out untouched elsewhere.
void spline_runs(const double* z, double* out, int n, const SplineCoefficients& k, const double* w,
                 double* work);
// k times the element a full ascending sort of |a - b| would put at n / 2; scratch holds n doubles.
double robust_scale_into(const double* a, const double* b, int n, double k, double* scratch);
