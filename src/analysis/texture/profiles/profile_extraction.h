// Profiles cut from maps: interpolated straight lines, wide lines averaged across, circles (plain
// or wide), the centre of a circular profile, and the conversions of profiles to plot curves.
// The nearest-pixel line mt_line_slice is in core/line_slice.h. Points of straight lines carry
// absolute pixel positions, points of circles positions relative to the window origin; points
// without data get the no-data value. The samplers sample as many points as the profile's count
// says, and the caller provides the storage. Re-entrant.
#pragma once
#include <cstdint>

#include "core/profile/line_slice.h"
#include "core/records.h"

struct int_pnt2 {
  int32_t x, y;
};

// One byte-per-pixel bucket of a frame buffer along the Bresenham line (values 0..255 inside).
void mt_fb_line_slice(const fbmat* f, int bucket, int x1, int y1, int x2, int y2, slice* out, int* first,
                      int* last);
// The least-squares plane through the four pixels around (x, y) (window-relative, inside the
// window), rounded half away from zero; no-data when one of them has none.
int32_t mt_interp_at(double x, double y, const int32_t* const* rows);
// A circle of the profile's count of points from angle 0 (right of the centre), turning towards
// decreasing rows first. cx or cy HUGE_VAL: the window centre (integer division).
void mt_circle_slice(const datamat* m, double cx, double cy, double radius, slice* s);
void mt_interp_line_slice(const datamat* m, double x1, double y1, double x2, double y2, slice* s, int* first,
                          int* last);
// Each sample is the truncated mean of a cross-section of 2 ceil((width - 1) / 2) + 1 samples
// when more than half of them have data.
void mt_wide_line_slice(const datamat* m, int x1, int y1, int x2, int y2, double width, slice* s, int* first,
                        int* last);
void mt_wide_circle_slice(const datamat* m, double cx, double cy, double radius, double width, slice* s);
// The centre (absolute) whose circle of the radius has the smallest peak-to-valley among circles
// with more than `percent` % valid points: a 7 x 7 search about the window centre refined in four
// rounds. ERR_NOT_ENOUGH_DATA (cx, cy HUGE_VAL) when no circle qualifies; ERR_NO_MEM.
[[nodiscard]] int mt_find_circle_center(const datamat* m, int percent, double radius, double* cx, double* cy, int* pv,
                          int* valid);
// Arc-length abscissa: point i gets x = (int)(i 2 pi r / n + 0.5), y = 0.
void sm_set_arc_positions(uint32_t radius, slice* s);
bool sm_is_horizontal(const slice* s);
bool sm_is_vertical(const slice* s);
// Plot curves: y the value (FLT_MAX without data), x the distance from the first point, the
// length along a polyline, or the x (y) position minus an offset. Unequal counts are reported and
// no more points converted than the destination holds.
void sm_convert_slice(const slice* s, flt_pnt2_ary* out);
void sm_convert_poly_slice(const slice* s, flt_pnt2_ary* out, const int_pnt2* vertices, int n_vertices);
void sm_convert_linear_x_slice(const slice* s, flt_pnt2_ary* out, int offset);
void sm_convert_linear_y_slice(const slice* s, flt_pnt2_ary* out, int offset);
// Appends the source to the destination, dropping the source's first point when it repeats the
// destination's last. ERR_INVALID_PARAM, ERR_NO_MEM.
[[nodiscard]] int sm_append(const slice* src, slice* dst);
// Point j - 1 holds the rounded mean of the circle of radius j about (cx, cy) sampled at n points.
void sm_radial_mean_profile(const datamat* m, int cx, int cy, slice* out, int n);
