// Low-order polynomial surfaces z(x, y) fitted by least squares to float triples, about the
// origin of x and y (not about the points' centre).
#pragma once
#include "core/records.h"
#include "core/result_records.h"

// Type 0 piston (1), 1 plane (1, y, x), 2 plane and x^2 + y^2, 3 full quadratic (1, y, x, xy, y^2,
// x^2). A point with any coordinate at or above the largest float is left out. The record is
// cleared, then type, npoints, the coefficients and rms = sqrt((sum z^2 - sum c_i b_i) / n) (0 when
// not positive) are set. ERR_PARAM_OUT_OF_RANGE for another type, ERR_NO_UNIQUE_SOLUTION when the
// normal equations are singular (no points, collinear points for a plane, ...).
[[nodiscard]] int fi_fit_poly_surf_to_flt_pnt3_ary(const flt_pnt3_ary* points, int type, surfInfo* out);
