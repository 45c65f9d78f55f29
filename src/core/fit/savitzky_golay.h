// Savitzky-Golay smoothing and derivative filters of curves and of the rows, columns and gradient
// magnitude of height maps. Kind 0 smooths, kinds 1..3 give the first to third derivative with
// respect to the sample index; windows have 3 to 15 points (odd). A curve's y of FLT_MAX has no
// value and spreads to every output whose window holds it. All are re-entrant.
#pragma once
#include <cstdint>

#include "core/records.h"

// The integer coefficients of the m-point filter of one kind (left end first) and its
// normalisation factor; null when the pair is not in the table.
const int16_t* sm_savgol_coefs(int m, int kind, int32_t* factor);
// Filters the curve's y in place. ERR_INVALID_PARAM for an even m, ERR_PARAM_OUT_OF_RANGE for m
// outside 3..15, a third derivative with fewer than 5 points or a kind outside 0..3 (the curve is
// then unchanged). A curve of m points or fewer becomes all FLT_MAX. ERR_NO_MEM.
int sm_savgol_filter(flt_pnt2_ary* curve, int m, int kind);
// Every row (column) of the destination becomes the filtered source row (column), rounded to
// whole units; the first c = (m - 1) / 2 and last c points of each line have no value. The
// destination must have the source's window size. The first filter error ends the loop.
int mt_savgol_rows(const datamat* src, datamat* dst, int m, int kind);
int mt_savgol_cols(const datamat* src, datamat* dst, int m, int kind);
// Magnitude of the row and column results, rounded; no value where either has none.
int mt_savgol_gradient(const datamat* src, datamat* dst, int m, int kind);

// A map row or column into the curve's y (no value as FLT_MAX; x = the index), and back rounded
// half away from zero (a y outside the int32 range, FLT_MAX included, becomes the no-data value).
// The curve must hold the line's points.
void mt_row_to_curve(int32_t* const* rows, int row, flt_pnt2_ary* curve);
void mt_col_to_curve(int32_t* const* rows, int col, flt_pnt2_ary* curve);
void mt_curve_to_row(int32_t* const* rows, int row, const flt_pnt2_ary* curve);
void mt_curve_to_col(int32_t* const* rows, int col, const flt_pnt2_ary* curve);
