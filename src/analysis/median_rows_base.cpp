// The vector median rows and the box mean's row steps, 4 lanes.
#include <cstdint>

constexpr int kLanes = 4;
#define TS_MEDIAN_ROWS median_rows_base
#define TS_MEAN_STEPS mean_steps_base
#include "analysis/median_rows.inc"
#include "analysis/mean_rows.inc"
