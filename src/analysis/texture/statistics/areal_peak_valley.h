// Peak-to-valley parameters of a map window built from separate peaks and valleys or from
// sub-areas: the ten-point height over rows, columns and lines through the window centre, the
// areal Rz and R3z of separate peak and valley regions, the 3 x 3 grid height and the parameters
// of a window cut into k x k cells. A window argument may be null for the map's own; a given one
// must lie inside the map (ERR_IMPROPER_WINDOW).
#pragma once
#include <cstdint>

#include "core/records.h"

// Mean ten-point height of the window's rows (columns), over the lines whose height could be
// computed; HUGE_VAL (result 0) when none could. When `lines` is given it gets one entry per row
// (column): {ordinal among the computed lines, height} for each computed line, in order, and
// {index, FLT_MAX} in the entries left over.
int mt_rz_rows_pts(const datamat* m, const windowInfo* w, flt_pnt2_ary* lines, double* out);
int mt_rz_rows(const datamat* m, const windowInfo* w, double* out);
int mt_rz_cols_pts(const datamat* m, const windowInfo* w, flt_pnt2_ary* lines, double* out);
int mt_rz_cols(const datamat* m, const windowInfo* w, double* out);

// Mean of the upper half of the ten-point heights of the width + height - 2 lines through the
// window centre (edge to opposite edge). ERR_NOT_ENOUGH_DATA (out HUGE_VAL) when no line has one.
[[nodiscard]] int mt_rz_radial(const datamat* m, const windowInfo* w, double* out);

// Mean of the sorted y values (those neither FLT_MAX nor 0) from index trunc(k * low) to
// trunc((1 - high) * k) - 1; 0 for an empty range. ERR_NO_MEM.
[[nodiscard]] int sm_trimmed_mean(const flt_pnt2_ary* p, double low, double high, double* out);

// Areal Rz of n = 5 (mean of five peak-valley pairs) or n = 3 (third peak - third valley)
// separate peak and valley regions: regions of points above (below) the truncated mean, the
// highest (lowest) taken and its whole 4-connected region removed each time. ERR_INVALID_PARAM
// for another n, ERR_NOT_ENOUGH_DATA when the peaks or valleys run out, and the errors of the
// work map and the fill.
[[nodiscard]] int mt_rz_points(const datamat* m, const windowInfo* w, double* out, int32_t n);
int mt_rzi(const datamat* m, const windowInfo* w, double* out);
int mt_r3zi(const datamat* m, const windowInfo* w, double* out);

// Mean peak-to-valley of the nine cells of a 3 x 3 grid over the map's own window (the window
// argument is only checked); the last row and column of cells take the remainders. The first
// error of a cell is answered, with out 0.
[[nodiscard]] int mt_rzd(const datamat* m, const windowInfo* w, double* out);

// The map's own window cut into k x k cells (the first W mod k columns and H mod k rows of cells
// one pixel larger): mean cell peak, mean valley depth, mean pv (twice), largest pv, mean R3z and
// largest pv again, over the cells that have them. Each output may be null; those without a value
// stay HUGE_VAL. k <= 0 answers 0 with every output HUGE_VAL.
[[nodiscard]] int pv_iso_cells(const datamat* m, const windowInfo* w, int32_t k, double* mean_peak, double* mean_valley,
                 double* mean_pv, double* mean_pv2, double* max_pv, double* mean_r3z, double* max_pv2);
