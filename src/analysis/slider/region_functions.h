// Measures of one slider's regions: the spread of a pad's parts, crown and camber from a cylinder
// fit, and the corner flatness of the two air-bearing rails against the whole surface.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// The sample standard deviation of the means of the map's connected parts; no value (the largest
// double) for a single part. ERR_NOT_ENOUGH_DATA without valid data.
[[nodiscard]] int mt_part_means_stdev(const datamat* m, double* s);
// Mean, rms, tilts (radians, world y) and points of the map over w (null: the map's window) within
// the map; the rms, tilts and points from the given fit or a plane fitted here. Any output may be
// null; a map without a matrix writes nothing.
[[nodiscard]] int mt_region_stats(const datamat* m, const windowInfo* w, double pixel, const surfInfo* fit,
                                  double* mean, double* rms, double* tiltX, double* tiltY, double* points);
// Plane, sphere and cylinder fits over the map's valid data, from one pass (any may be null).
[[nodiscard]] int fi_fit_surf_infos(const datamat* m, surfInfo* plane, surfInfo* sphere, surfInfo* cylinder);
// -y2_coef L^2 / 4 of the cylinder fit, L the nominal length over the lateral resolution, or the
// height of the map's valid data when the nominal length is 0. A fit of no points writes nothing.
[[nodiscard]] int fi_crown(const datamat* m, const surfInfo* cyl, double nominal, double res, double* crown);
// The same across: -x2_coef W^2 / 4 with the nominal width or the valid data's width.
[[nodiscard]] int fi_camber(const datamat* m, const surfInfo* cyl, double nominal, double res, double* camber);
// One rail's crown with its fit's rms and points.
[[nodiscard]] int fi_rail_crown(const datamat* m, const surfInfo* cyl, double res, double nominal, double* crown,
                                double* rms, double* points);
// The rails' planes against the whole plane at the eight corners of their windows, in world y
// orientation (extent e = the camera's height - 1): the highest and lowest differences, each
// counted from 0, and their span.
[[nodiscard]] int fi_corner_flatness(const surfInfo* whole, const surfInfo* left, const windowInfo* leftWindow,
                                     const surfInfo* right, const windowInfo* rightWindow, int32_t e, double* high,
                                     double* low, double* flatness);
