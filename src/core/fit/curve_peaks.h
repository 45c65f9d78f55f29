// Peak location on histogram-like curves (flt_pnt2_ary, y read as a function of the point index):
// a slope filter, the zero crossing of the slope next to the steepest rise, the main peak with
// its level refined at that crossing, the choice between two dominant peaks and the extent of a
// peak in standard deviations. In the searches for the largest value a y of 2^31 or more (FLT_MAX
// included) takes no part. All are re-entrant.
#pragma once
#include <cstdint>

#include "core/records.h"

// The destination (empty) gets n points {i, 0}; y[k + c] = sum of (j - c) * src y[k + j] over the
// window of 2c + 1 = width points (an even width acts as width - 1), unnormalised: the slope,
// positive on a rising flank. ERR_PARAM_OUT_OF_RANGE for a width outside 1..n - 1 or too wide
// for the curve (the destination stays allocated with zero y). Allocation errors.
int sm_profile_smooth(const flt_pnt2_ary* src, flt_pnt2_ary* dst, int32_t width);
// Index of the zero crossing of a slope curve (at least 3 points) next to its steepest rise.
void sm_slope_zero_crossing(const flt_pnt2_ary* slope, int32_t* index);
// The main peak of a curve whose first and last points stand for the levels start and end: its
// first index, the crossing index of the slope curve, the level of the mean index of its highest
// points, and the level refined by interpolating the slope's zero near the crossing.
void sm_profile_find_peak(const flt_pnt2_ary* curve, const flt_pnt2_ary* slope, int32_t width,
                          int32_t start, int32_t end, int32_t* peak_index, int32_t* cross_index,
                          float* peak_level, float* refined_level);
// When a second rise of the slope curve is above factor times the steepest one and lies on the
// preferred side (flag 1: higher indexes, 0: lower), the steepest rise is zeroed over +-(width +
// 1) / 2 points so that the search takes the other. Allocation errors.
int sm_suppress_peak(flt_pnt2_ary* slope, int32_t width, int32_t side, double factor);
// Grows a window about centre until its half-width exceeds factor times the weighted standard
// deviation inside it; the window's ends, kept within the curve. ERR_ALL_BAD_DATA when the curve
// is not positive at the centre.
int sm_peak_extent(const flt_pnt2_ary* curve, int32_t centre, double factor, int32_t* low, int32_t* high);
