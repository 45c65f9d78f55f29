// What the single-frame processing needs of the first intensity frame: the circle of the
// illuminated field, found from edge points on rays from the map centre, and the orientation,
// number and spacing of the fringes.
#pragma once
#include <cstdint>

#include "core/records.h"

// Angles in radians, 0 <= first < last <= pi/2, step > 0; the four rays of each angle are searched
// for an edge and a circle fitted through the edge points, then again through those whose
// distance falls in the most common band. Outputs HUGE_VAL when not found. ERR_BAD_PARAM, or the
// error of a step.
[[nodiscard]] int efi_find_field_circle(const datamat* m, double first, double last, double step, double width, double* cx,
                          double* cy, double* radius);
// The outermost rise of at least `threshold` in the derivative of the wide profile from the start
// to the end point; its profile point's position, HUGE_VAL when there is none.
[[nodiscard]] int efi_line_edge_point(const datamat* m, int x1, int y1, int x2, int y2, slice* work, double width, double* x,
                        double* y, float threshold);
[[nodiscard]] int efi_fringe_angle_count(const datamat* m, double* angle, int32_t* count, double* per_pixel);
// The direction (radians) of the strongest spectral peak of the bright part of the map.
// ERR_ALL_BAD_DATA when nothing is brighter than twice the mean.
[[nodiscard]] int efi_fringe_angle(const datamat* m, double* angle);
// Fringes counted along the angle on the map's column profile after turning it, and fringes per
// pixel over the span they cover.
[[nodiscard]] int efi_fringe_count(const datamat* m, double angle, int32_t* count, double* per_pixel);
