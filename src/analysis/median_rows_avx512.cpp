// The vector median rows and the box mean's row steps, 16 lanes.
#include <cstdint>

constexpr int kLanes = 16;
#define TS_MEDIAN_ROWS median_rows_avx512
#define TS_MEAN_STEPS mean_steps_avx512
#include "analysis/median_rows.inc"
#include "analysis/mean_rows.inc"
