// The vector median rows, 16 lanes.
#include <cstdint>

constexpr int kLanes = 16;
#define TS_MEDIAN_ROWS median_rows_avx512
#include "analysis/median_rows.inc"
