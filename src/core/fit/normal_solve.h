// The dense solver of least-squares normal equations shared by every surface and curve fit.
#pragma once

// Most unknowns a system may have, and the row length of the normal matrices the fits build.
constexpr int kNormalMax = 37;

// Solves the leading n x n system a * x = b (a's rows are lda doubles apart) by Gaussian elimination
// with partial pivoting on a private copy; a and b are only read. On equal magnitudes the upper
// row stays pivot. Answers 0, or ERR_NO_UNIQUE_SOLUTION as soon as a pivot's magnitude is below
// 1e-10 or a column is eliminated to rounding (every entry left below 1e-12 of the geometric
// mean of its row's and column's diagonals), x then being left unwritten. n = 0 writes nothing
// and answers 0.
[[nodiscard]] int fi_solve_normal(int n, int lda, const double* a, double* x, const double* b);
