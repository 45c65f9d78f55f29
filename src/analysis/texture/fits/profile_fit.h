// Least-squares piston, line and parabola fits of a profile's valid values, the point index (0 =
// the first point, valid or not) being the abscissa, and their removal. The fitted value at index
// i is offset + x_coef i + x2_coef i^2. Re-entrant.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// Fits order 0, 1 or 2 (fewer valid points lower the degree; type stays the order asked for) and
// fills the record's positions and counts; x3_coef and x4_coef are left alone. The profile must
// have at least one point.
void sm_fit_poly(int order, const slice* profile, curvInfo* fit);
// Subtracts the rounded fitted value from every valid point (type 0: offset only, 1: line, other:
// parabola). Subtracting a copy with negated coefficients adds the fit back.
void sm_remove_fit(slice* profile, const curvInfo* fit);
