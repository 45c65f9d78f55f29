/*
 * Small helpers for int32 arrays and grids given as row pointers; none allocates or checks
 * indices.
 */
#include "analysis/kernels/int_arrays.h"

#include <cstring>

#include "core/numeric/numeric_util.h"

int log2_pow2(int32_t n) {
  for (int k = 0; k <= 18; ++k)
    if (n == (int32_t(1) << k)) return k;
  return -1;
}

// 300000 gives 524288, for which log2_pow2 answers -1 because it stops at 2^18.
int32_t u_next_pow2(int32_t n) { return n < 0 || n > 524288 ? -1 : int32_t(u_ceil_pow2(n)); }

// Exchanges the contents, not the pointers, so each row keeps its storage.
void u_swap_rows(int32_t* const* rows, int32_t i, int32_t j, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t t = rows[i][k];
    rows[i][k] = rows[j][k];
    rows[j][k] = t;
  }
}

void u_swap_cols(int32_t* const* rows, int32_t i, int32_t j, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const int32_t t = rows[k][i];
    rows[k][i] = rows[k][j];
    rows[k][j] = t;
  }
}

void u_fill_ints(int32_t* values, int32_t n, int32_t value) {
  for (int32_t i = 0; i < n; ++i) values[i] = value;
}

void u_copy_ints(const int32_t* src, int32_t* dst, int32_t n) {
  // memmove permits overlap; the guard stops a negative n from turning into a huge size.
  if (n > 0) std::memmove(dst, src, sizeof(int32_t) * size_t(n));
}

int is_scan_type_20_22(int32_t value) { return value >= 20 && value <= 22; }
