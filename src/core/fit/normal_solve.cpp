#include "core/fit/normal_solve.h"

#include <cmath>
#include <utility>

#include "core/errors.h"

int fi_solve_normal(int n, int lda, const double* a, double* x, const double* b) {
  constexpr int kCols = kNormalMax + 1;  // the right-hand side sits in the last column
  if (n <= 0) return 0;
  if (n > kNormalMax) return ERR_PARAM_OUT_OF_RANGE;
  // Only the n columns of the system and the right-hand side's are used.
  double w[kNormalMax][kCols];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) w[i][j] = a[i * lda + j];
    w[i][kNormalMax] = b[i];
  }
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    double best = std::fabs(w[k][k]);
    for (int r = k + 1; r < n; ++r)
      if (std::fabs(w[r][k]) > best) {
        best = std::fabs(w[r][k]);
        pivot = r;
      }
    if (pivot != k) {
      for (int j = 0; j < n; ++j) std::swap(w[k][j], w[pivot][j]);
      std::swap(w[k][kNormalMax], w[pivot][kNormalMax]);
    }
    // Not-greater rather than below, so that a NaN pivot is refused as well.
    if (!(std::fabs(w[k][k]) >= 1e-10)) return ERR_NO_UNIQUE_SOLUTION;
    for (int r = k + 1; r < n; ++r) {
      double f = w[r][k] / w[k][k];
      w[r][k] = 0;
      for (int j = k + 1; j < n; ++j) w[r][j] -= f * w[k][j];
      w[r][kNormalMax] -= f * w[k][kNormalMax];
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = w[i][kNormalMax];
    for (int j = i + 1; j < n; ++j) s -= w[i][j] * x[j];
    x[i] = s / w[i][i];
  }
  return 0;
}
