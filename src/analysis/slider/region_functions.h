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

// Invalidates the map's outliers: on a copy levelled by the robust plane (trim passes 0) or by a
// fit of the type over a copy trimmed that many passes, n passes that keep the values within
// +-trunc(clip x rms) of the current fit (refitted from the second pass on); the map then loses
// the points the copy lost and keeps its own values.
[[nodiscard]] int mt_sigma_filter(datamat* m, int32_t type, int32_t trim, double clip, int32_t passes);
// Levels the slider map on its air-bearing surface: the left and right rails (ids 130 and 144)
// and the centre rail (136) are copied from the slider map into their maps (trimmed, filtered and
// re-connected by the settings), the whole surface joins the rails (the centre one with the
// includes-centre flag), and a plane fitted over the whole surface is removed from the slider
// map and from every one of those maps. ERR_INVALID_PARAM when neither side rail map has storage.
struct AbsPlaneSettings {
  int32_t passes = 0;
  double clip = 0, centreClip = 0;
  int32_t trim = 0, centreTrim = 0, minArea = 0, includesCentre = 0, type = 1;
};
[[nodiscard]] int mt_remove_abs_plane(datamat* slider, const shortmat* regions, datamat* whole, datamat* left,
                                      datamat* right, datamat* centre, const AbsPlaneSettings& s);
// Removes low outliers and spikes from each connected part of a pad map: the part's values
// between its 67th and 85th percentiles give a mean m and an rms s; values below m - 6 s go, and
// spikes beyond 6 s. ERR_NOT_ENOUGH_DATA without valid data.
[[nodiscard]] int mt_clean_pad(datamat* m);
