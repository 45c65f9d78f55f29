// Straight-line profiles cut from maps, and the count of the points of a profile that hold data.
#pragma once
#include <cstdint>

#include "core/records.h"

// Fills the profile with the max(|dx|, |dy|) + 1 pixels of the Bresenham line from (x1, y1) to
// (x2, y2) (absolute pixels; the diagonal step is taken on an error term of 0): each point's x, y
// and the map's value there as it is stored, or the no-data value outside the map's window. first
// and last receive the indices of the first and last points inside the window (-1 when none). The
// profile's storage must hold the points; a profile with less room receives as many as fit.
void mt_line_slice(const datamat* m, int x1, int y1, int x2, int y2, slice* out, int* first, int* last);
// Number of points whose value is not exactly the no-data value; answers 0.
int sm_count_valid(const slice* s, int32_t* count);
