// Powers of two, row and column exchanges in a grid, and int32 fill and copy.
#pragma once
#include <algorithm>
#include <cstddef>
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

// The quadrant exchange of a w x h grid: column x with column x + w/2 in every row, then row y
// with row y + h/2 (the exchanges of u_swap_cols and u_swap_rows, taken a half row at a time).
template <typename T>
void u_swap_quadrants(T* data, int w, int h) {
  const int hw = w / 2, hh = h / 2;
  for (int y = 0; y < h; ++y) {
    T* row = data + size_t(y) * w;
    std::swap_ranges(row, row + hw, row + hw);
  }
  for (int y = 0; y < hh; ++y)
    std::swap_ranges(data + size_t(y) * w, data + size_t(y + 1) * w, data + size_t(y + hh) * w);
}
