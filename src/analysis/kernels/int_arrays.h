// Powers of two, row and column exchanges in a grid, and int32 fill and copy.
#pragma once
#include <cstdint>

// 2^k for k = 0..18 gives k; anything else -1.
int log2_pow2(int32_t n);
// The smallest power of two >= n (0 and 1 give 1), up to 2^19; -1 beyond or for a negative n.
int32_t u_next_pow2(int32_t n);
void u_swap_rows(int32_t* const* rows, int32_t i, int32_t j, int32_t n);
void u_swap_cols(int32_t* const* rows, int32_t i, int32_t j, int32_t n);
void u_fill_ints(int32_t* values, int32_t n, int32_t value);
void u_copy_ints(const int32_t* src, int32_t* dst, int32_t n);
int is_scan_type_20_22(int32_t value);
