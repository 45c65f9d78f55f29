// Row-wise measures of slider rails: the median difference of two rails' cross slopes as an angle,
// and the side-edge trims that take points off one side of every run of data in each row.
#pragma once
#include <cstdint>

#include "core/records.h"

// slopes[r] (one per window row): the least-squares slope of row r's valid values against their
// column (height units per column), or the largest float when the fit fails or uses fewer values
// than 75 % of the rail's average width.
void rw_row_slopes(const datamat* rail, double* slopes);
// The ascending order of two doubles for qsort: -1, 0 or 1.
int cmp_double_asc(const void* a, const void* b);
// atan2(median over the rows both rails have of (slope of a - slope of b), pixel), written to angle
// and returned. Without any row where both rails have a slope the angle has no value (the largest
// double): there is no difference to take the median of.
double rw_median_profile_diff(const datamat* a, const datamat* b, double* angle, double pixel);

// Each pass takes, in every row, the first (left) or the last (right) point off every run of
// consecutive valid points in the window (null: the data's own); a point taken in a pass does not
// start or end a run in the same pass. ERR_IMPROPER_WINDOW for a window outside the data's,
// ERR_NO_MEM.
[[nodiscard]] int rw_trim_left_edges(datamat* m, const windowInfo* w, int passes);
[[nodiscard]] int rw_trim_right_edges(datamat* m, const windowInfo* w, int passes);
