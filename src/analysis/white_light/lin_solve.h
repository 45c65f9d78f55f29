// Solving A X = B for a square A and any number of right-hand sides by Gauss-Jordan elimination
// with full pivoting.
#pragma once
#include <cstdint>

// a: n row pointers of n doubles, replaced by A^-1; b: n row pointers of m doubles, replaced by
// the solutions. 0; ERR_BAD_PARAM for a missing matrix, n or m of 0, or no pivot candidate (only
// with entries that are not numbers); ERR_NO_MEM; ERR_NO_UNIQUE_SOLUTION for a singular matrix.
// After a failure a and b hold partial results.
[[nodiscard]] int fi_lin_solve(double** a, int32_t n, double** b, int32_t m);
