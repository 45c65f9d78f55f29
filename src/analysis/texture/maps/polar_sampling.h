// Sampling maps at fractional positions, along circles, segments and rays, and between a map and
// its polar image (row r: radius r pixels; column j: direction j x 360 / width degrees from +x
// towards +y). Positions are absolute pixel coordinates unless said otherwise; values at or above
// the no-data value are skipped and no-data is written where no value can be formed.
#pragma once
#include <cstdint>

#include "core/records.h"

// The least-squares plane through the four pixels around (x, y) (window-relative), or through
// three of them when the position lies in their triangle; rounded half away from zero. No data
// outside the window or with fewer than three valid neighbours.
void mt_plane_interp_at(const int32_t* const* rows, double x, double y, const windowInfo* w, int32_t* out);
// Fills every point of the slice with samples on the circle (centre -1: the window centre),
// starting at angle 0. The map's row table must be filled.
void mt_circle_samples(const datamat* m, double cx, double cy, double radius, slice* s);
// Row r of dst = the circle of radius r around (cx, cy), dst width samples. ERR_CANT_CALCULATE
// when the source's row table cannot be allocated.
[[nodiscard]] int mt_polar_resample(datamat* src, datamat* dst, double cx, double cy);
// Angular profiles over radii first .. end - 1 (end < 1 or beyond half the diagonal R: R) of the
// polar image (2 count - 2 columns) around the map centre: the largest value per direction and
// the mean of value x radius; `largest` receives the overall largest (>= 0). Profiles are resized
// to count points with x = i step.
[[nodiscard]] int mt_polar_max_mean(const datamat* m, float step, flt_pnt2_ary* largest, flt_pnt2_ary* means, int count,
                      int first, int end, float* overall);
// The largest value x scale and the sum of value x radius x scale per direction.
[[nodiscard]] int mt_polar_max_sum(const datamat* m, float step, flt_pnt2_ary* largest, flt_pnt2_ary* sums, int count,
                     int first, int end, float scale);
// The shortest and longest radius of the data around (size/2, size/2) over the directions of
// half a turn.
[[nodiscard]] int mt_polar_extent(const datamat* m, int size, float step, int* shortest, int* longest);
// n = the slice's count samples from (x0, y0) to (x1, y1); first and last are the indices of the
// first and last samples inside the window (-1 when none).
void mt_line_samples(const datamat* m, double x0, double y0, double x1, double y1, slice* s, int* first, int* last);
// The polar image back onto dst's pixels around (cx, cy). ERR_NO_MEM.
[[nodiscard]] int mt_polar_to_cartesian(const datamat* polar, datamat* dst, double cx, double cy);
// Where mt_polar_to_cartesian gives data on the points of window d around (cx, cy) from a polar
// image of width columns and height rows that holds data exactly at the columns flagged in
// `columns` within rows first .. last: keep (d's points row by row) gets 1 there, 0 elsewhere.
// The same points as that sampling, found without a direction per point but where one lies within
// rounding of a column boundary.
void mt_polar_band_mask(const uint8_t* columns, int width, int height, int first, int last, const windowInfo* d,
                        double cx, double cy, uint8_t* keep);
