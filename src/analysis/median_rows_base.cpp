// The vector median rows, 4 lanes.
#include <cstdint>

constexpr int kLanes = 4;
#define TS_MEDIAN_ROWS median_rows_base
#include "analysis/median_rows.inc"
