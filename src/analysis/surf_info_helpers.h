// Small operations on surface-fit records: splitting the combined fits of one pass, the
// principal-axis angle of a cylinder fit, and fits re-expressed in turned axes (the highest point
// of a quadratic fit, fi_peakval, is beside the fits themselves). Angles are radians.
#pragma once

#include "core/fit/surface_fit.h"

// Fills each given record (piston, plane, sphere, cylinder; any may be null) from the combined
// record: its own terms, the others 0, the shared centre and point count.
void all_surf_info_split(const allSurfInfo* all, surfInfo* piston, surfInfo* plane, surfInfo* sphere,
                         surfInfo* cylinder);
// The angle of the principal axes of a cylinder fit's quadratic terms, in (-pi/4, pi/4], pi/4 when
// x2_coef equals y2_coef. ERR_INVALID_PARAM for other types (angle 0).
[[nodiscard]] int fi_cyl_axis_angle(const surfInfo* fit, double* angle);
// The same surface in axes turned by the angle (new x axis along (cos a, sin a) of the old ones).
// ERR_INVALID_PARAM for a piston or unknown type, the record unchanged.
[[nodiscard]] int fi_rotate_surf_info(surfInfo* fit, double angle);
// fi_rotate_surf_info for the plane, sphere and cylinder fits of a combined record.
void fi_rotate_all_surf_info(allSurfInfo* all, double angle);
// The fit in y-mirrored (world) orientation: y_coef and xy_coef negated, center_y becomes
// a - center_y unless it is -1 (the window centre). Its own inverse.
void surf_info_flip_y(surfInfo* fit, int a);
// The same for the y terms of the plane, sphere and cylinder fits of a combined record.
void all_surf_info_flip_y(allSurfInfo* all, int a);
