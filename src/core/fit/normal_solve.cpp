#include "core/fit/normal_solve.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/errors.h"

namespace {

// Below this, what is left of a column after elimination is rounding: measured with rows and
// columns scaled to a unit diagonal, a normal matrix's entries lie within [-1, 1].
constexpr double kVanishedColumn = 1e-12;

// True when what is left of column k in rows k .. n - 1 is negligible next to the diagonals of
// the rows and the column: the column depends on the ones before it, however large the sums.
// A fixed threshold alone cannot see this, since the rounding left of a dependent column grows
// with the sums (a cylinder through points on two rows keeps pivots far above any fixed one).
template <typename Rows>
bool column_vanished(const Rows& w, const double* row_diag, double column_diag, int k, int n) {
  if (!(column_diag > 0)) return false;
  for (int r = k; r < n; ++r) {
    const double scale = std::sqrt(row_diag[r] * column_diag);
    if (!(scale > 0) || std::fabs(w[r][k]) > kVanishedColumn * scale) return false;
  }
  return true;
}

}  // namespace

int fi_solve_normal(int n, int lda, const double* a, double* x, const double* b) {
  constexpr int kCols = kNormalMax + 1;  // the right-hand side sits in the last column
  if (n <= 0) return 0;
  if (n > kNormalMax) return ERR_PARAM_OUT_OF_RANGE;
  // Only the n columns of the system and the right-hand side's are used.
  double w[kNormalMax][kCols];
  // The diagonal as given, by column and by row (rows move with the exchanges), for the
  // scale-free test of the columns below.
  double column_diag[kNormalMax], diag[kNormalMax];
  for (int i = 0; i < n; ++i) {
    // A call rather than the string move compilers make of the loop, slow to start for the few
    // values of a row.
    std::memcpy(w[i], a + i * lda, size_t(n) * sizeof(double));
    w[i][kNormalMax] = b[i];
    diag[i] = column_diag[i] = std::fabs(a[i * lda + i]);
  }
  for (int k = 0; k < n; ++k) {
    if (column_vanished(w, diag, column_diag[k], k, n)) return ERR_NO_UNIQUE_SOLUTION;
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
      std::swap(diag[k], diag[pivot]);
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
