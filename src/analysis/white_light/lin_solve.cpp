/*
 * Solves a x = b for m right-hand sides by Gauss-Jordan elimination with full pivoting. It works
 * in place: b ends as the solutions and a as its inverse.
 */
#include "analysis/white_light/lin_solve.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/errors.h"
#include "core/hooks.h"

namespace {

int solve(double** a, int32_t n, double** b, int32_t m, int32_t* count, int32_t* rows, int32_t* cols) {
  // count[k] becomes 1 once column k has supplied a pivot.
  std::memset(count, 0, size_t(n) * sizeof(int32_t));
  for (int32_t step = 0; step < n; ++step) {
    double big = 0;
    int32_t r = -1, c = -1;
    for (int32_t j = 0; j < n; ++j) {
      if (count[j] == 1) continue;
      for (int32_t k = 0; k < n; ++k) {
        if (count[k] > 1) return ERR_NO_UNIQUE_SOLUTION;
        // With >= an all-zero remainder still yields a pivot, which the zero test below reports as
        // singular. Only NaN entries leave c at -1.
        if (count[k] == 0 && std::fabs(a[j][k]) >= big) {
          big = std::fabs(a[j][k]);
          r = j, c = k;
        }
      }
    }
    if (c < 0) return ERR_BAD_PARAM;
    ++count[c];
    if (r != c) {
      for (int32_t k = 0; k < n; ++k) std::swap(a[r][k], a[c][k]);
      for (int32_t k = 0; k < m; ++k) std::swap(b[r][k], b[c][k]);
    }
    rows[step] = r, cols[step] = c;
    if (a[c][c] == 0) return ERR_NO_UNIQUE_SOLUTION;
    const double inv = 1.0 / a[c][c];
    // Storing 1 before the scaling leaves the inverse's entry here, so no second matrix is needed.
    a[c][c] = 1;
    for (int32_t k = 0; k < n; ++k) a[c][k] *= inv;
    for (int32_t k = 0; k < m; ++k) b[c][k] *= inv;
    for (int32_t l = 0; l < n; ++l) {
      if (l == c) continue;
      const double d = a[l][c];
      a[l][c] = 0;
      for (int32_t k = 0; k < n; ++k) a[l][k] -= d * a[c][k];
      for (int32_t k = 0; k < m; ++k) b[l][k] -= d * b[c][k];
    }
  }
  // The row swaps left the inverse's columns permuted; they are undone last swap first.
  for (int32_t step = n - 1; step >= 0; --step)
    if (rows[step] != cols[step])
      for (int32_t k = 0; k < n; ++k) std::swap(a[k][rows[step]], a[k][cols[step]]);
  return 0;
}

}  // namespace

int fi_lin_solve(double** a, int32_t n, double** b, int32_t m) {
  if (!a || !b || n <= 0 || m <= 0) return ERR_BAD_PARAM;
  // One block serves as three arrays of n: count, rows and cols.
  auto* work = static_cast<int32_t*>(dm_alloc(size_t(n) * 3 * sizeof(int32_t)));
  if (!work) return ERR_NO_MEM;
  int e = solve(a, n, b, m, work, work + n, work + 2 * n);
  dm_free(work);
  return e;
}
