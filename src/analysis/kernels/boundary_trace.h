// Following the outline of the valid area of a map (Moore-neighbour tracing).
#pragma once
#include <cstdint>

#include "core/records.h"

// From (start_x, start_y) (camera pixels) the walk goes left to the first point with a value; the
// outline through that point is followed, each step searching the eight neighbours from the one
// after the way back, until the trace returns to its first point. Points go into the slice as
// (x, y, value): every step with all_steps set, else each point once. The slice is sized to
// 10 (width + height) points. ERR_CANT_CALCULATE when the walk leaves the window (the slice is
// then empty) or the trace fills the slice (the points so far are kept); ERR_NO_MEM.
[[nodiscard]] int mt_trace_boundary(const datamat* m, slice* out, int32_t start_x, int32_t start_y, int32_t all_steps);
