// Removing one connected area of valid points from a map.
#pragma once
#include <cstdint>

// Makes kNoData every valid point 4-connected to the seed (column, row of a map of `height` rows of
// `width` values, reached through the row table). ERR_PARAM_OUT_OF_RANGE when the seed lies
// outside or holds no value; ERR_NO_MEM when the fill's work list cannot grow (it grows as needed,
// so no area is too large to fill). When given, top and bottom receive the first and the last row
// the fill reached (what a caller keeping per-row figures has to pass over again).
[[nodiscard]] int u_flood_fill_invalid(int32_t** rows, int height, int width, int col, int row, int* top = nullptr,
                                       int* bottom = nullptr);
