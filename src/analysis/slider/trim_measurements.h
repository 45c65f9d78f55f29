// Measurements of a trimmed pole tip once its regions are known (1 unetched glass, 2 unetched
// pole, 3 etched glass, 4 etched pole, 5 ABS band): the pole's height against the two glass
// references, the wall angle of the ten steepest steps, and the poles' relative geometry.
#pragma once
#include <cstdint>

#include "core/records.h"

// u: the pole map's mean above the plane of the unetched glass (its columns, the pole's rows);
// e: the same against the plane of the etched glass. The errors of the window search and fits.
[[nodiscard]] int rw_trim_glass_references(const datamat* m, const datamat* pole, const shortmat* regions,
                                           double* to_etched, double* to_unetched);
// The mean of atan(|dz| / s) over the ten steepest steps to the right or lower neighbour within
// the window (fewer when there are fewer; 0 with none). pixel: the pixel size in phase counts;
// below 1 is ERR_LATERAL_RES_UNKNOWN.
[[nodiscard]] int rw_trim_wall_angle(const datamat* m, const windowInfo* w, int32_t pixel, double* angle);

// Top of poles offset, top and bottom pole widths, alignment x and y, and the pole mill depth
// (by the means and by the etched pole's median), pixels and phase counts.
struct polesGeometry {
  double top_offset, top_width, bottom_width, align_x, align_y, mill_depth, mill_depth_median;
};
[[nodiscard]] int rw_poles_geometry(const datamat* m, const shortmat* regions, polesGeometry* out);

// The rms (about zero, after a cylinder fit) of the ABS band's heights on its pixels brighter than
// half the intensity's 10-90 % spread above the fitted intensity; the largest double on failure.
// ERR_IMPROPER_WINDOW when the band, the map and the intensity do not nest.
[[nodiscard]] int rw_abs_roughness(const datamat* m, const datamat* intensity, const windowInfo* band, double* rms);
// rw_trim_wall_angle over a map of regions 3, 4 and 2 with their enclosed holes filled.
[[nodiscard]] int rw_trim_wall_angle_composite(const datamat* m, const shortmat* regions, const windowInfo* w,
                                               int32_t pixel, double* angle);

// The write gap: the darkest row of the pole in the intensity levelled by a nine-term Zernike fit.
// Track width -1 when no row qualifies. The gap row is invalidated in the pole map.
struct poleGapInfo {
  int32_t track_width;
  double alignment;
  double band_rms;
};
[[nodiscard]] int rw_pole_gap(datamat* pole, const datamat* intensity, poleGapInfo* out);
