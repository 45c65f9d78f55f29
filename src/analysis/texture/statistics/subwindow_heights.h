// The sub-window heights of a map window (the ISO areal peak and valley values): the window is cut
// into n x n sub-windows and the peak-to-valley statistics of the sub-windows are averaged.
//
// Definition. With q = width / n, r = width mod n, p = height / n, s = height mod n (integer
// division), sub-window (k, j), k the column and j the row, both 0 .. n-1, starts at
// (x + k q, y + j p). It is p + 1 rows tall when j < s, else p rows. It is q + 1 columns wide when
// it is among the first r sub-windows taken in row order (j n + k < r: all of them in row 0),
// else q columns. So when width is not a multiple of n the widened sub-windows overlap their right
// neighbour by one column and the last r columns of the window are in no sub-window; when height
// is not a multiple of n the taller rows overlap the row below by one row and the last s rows are
// in none. A sub-window without a valid point is left out of every mean; one with fewer than three
// valid points is left out of the third-height mean only.
//
// Per sub-window: its peak P, valley V and P - V, and its third height: the third-highest valid
// value minus the third-lowest (duplicates count as separate points).
#pragma once
#include "core/records.h"

// Outputs, each written only when given and set to no value (HUGE_VAL) first: mean P, magnitude
// of the mean V, mean P - V (into both pvMean and pvMean2), largest P - V (into both pvMax and
// pvMax2), mean third height. ERR_IMPROPER_WINDOW when w does not lie inside the map's window (a
// null w is the map's own), ERR_BAD_PARAM for n below 1, ERR_ALL_BAD_DATA when no sub-window has
// a valid point (outputs stay no value).
[[nodiscard]] int mt_subwindow_heights(const datamat* m, const windowInfo* w, int n, double* peakMean,
                                       double* valleyMean, double* pvMean, double* pvMean2, double* pvMax,
                                       double* thirdMean, double* pvMax2);
