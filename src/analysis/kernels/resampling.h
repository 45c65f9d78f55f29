// Linear resampling of an int32 array and of a grid, and four-point interpolation in a map. Values
// at or above the no-data threshold are invalid. All are re-entrant.
#pragma once
#include <cstdint>

#include "core/records.h"

// Resamples s source values to m destination values by linear interpolation in integers.
void u_resample_linear(const int32_t* src, int32_t* dst, int32_t s, int32_t m);
// Resamples an R x C grid to r x c: edges linearly (truncating), the interior bilinearly
// (rounding); a point whose interpolation gives weight to an invalid source value has none, and a
// point falling on a source point is that point (equal sizes copy the grid). Lines of at most
// 32768 points.
// Answers the number of destination points that received a value.
int32_t u_resample_2d(int32_t src_rows, int32_t src_cols, int32_t dst_rows, int32_t dst_cols,
                      const int32_t* const* src, int32_t* const* dst);
// The least-squares plane through the four pixels around (x, y) (relative to the window's first
// row and column), evaluated at (x, y); no-data when a neighbour is invalid or the point lies
// outside the window.
void mt_bilinear_at(const int32_t* const* rows, double x, double y, const windowInfo* w, int32_t* out);
