// Least-squares polynomials y(x) through lists of float point pairs, reported in a profile-fit
// record: a constant, line or parabola that skips pairs with a missing coordinate, and a line
// through every pair. Sums are accumulated in double precision.
#pragma once

#include "core/records.h"
#include "core/result_records.h"

// type 0 piston, 1 line, 2 parabola over the pairs whose x and y are both below the largest
// float. One usable pair gives a constant, two a line, whatever the type asked for; a singular
// system leaves the coefficients 0, and so does a list without a usable pair. The record is
// zeroed first; type is the type asked for, npoints the pairs used.
void u_fit_parabola(int type, const flt_pnt2_ary* pairs, curvInfo* fit);
// A line through all pairs, missing values not tested (type 1).
void u_fit_line_pnt2(const flt_pnt2_ary* pairs, curvInfo* fit);
