// The vector median rows, 8 lanes.
#include <cstdint>

constexpr int kLanes = 8;
#define TS_MEDIAN_ROWS median_rows_avx2
#include "analysis/median_rows.inc"
