// The vector median rows and the box mean's row steps, 8 lanes.
#include <cstdint>

constexpr int kLanes = 8;
#define TS_MEDIAN_ROWS median_rows_avx2
#define TS_MEAN_STEPS mean_steps_avx2
#include "analysis/median_rows.inc"
#include "analysis/mean_rows.inc"
