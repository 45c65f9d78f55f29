// Internal to the surface fits and removal: the subtraction kernels over a window reached by its
// first row and the step between rows, so that callers need no row-pointer table.
#pragma once
#include <cstdint>

#include "core/fit/surface_fit.h"

namespace surface_kernels {

// Subtracts the surface of the fit's type (0..3) from the window of `rows` rows; edges are relative to
// the fit centre. Answers ERR_INVALID_PARAM, touching nothing, for another type.
int subtract(int32_t* first_row, int64_t row_step, int left, int top, int right, int bottom,
             const surfInfo& fit);

}  // namespace surface_kernels
