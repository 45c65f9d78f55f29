// The boundary points and convex hull of the valid area of a map. Points are (column, row) pairs
// of floats within the map's window.
#pragma once
#include <cstdint>

#include "core/records.h"

// The valid points with at least one of their four neighbours missing (outside the window counts as
// missing), sorted by x, then y, into out (room for width x height pairs). Answers their number.
int32_t mt_boundary_points(const datamat* m, flt_pnt2* out);
// Andrew's monotone chain over points sorted by x, then y. out needs room for count + 1 pairs: the
// hull vertices follow each other around the hull and the first is repeated after the last. Answers
// the number of distinct vertices (1 or 2 when every point shares one x), 0 for no points, or -1 for
// a null output or a negative count.
int32_t mt_convex_hull(const flt_pnt2* points, int32_t count, flt_pnt2* out);
// Reverses elements 1 .. count - 1 in place, so a closed vertex list runs the other way round from
// the same first vertex.
void u_reverse_tail(flt_pnt2* items, int32_t count);
double pt_distance(flt_pnt2 a, flt_pnt2 b);
