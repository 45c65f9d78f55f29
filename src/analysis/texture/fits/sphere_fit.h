// Spheres fitted to height maps through the Levenberg-Marquardt minimiser, and sphere surfaces
// generated into maps.
//
// The sphere record is three floats: centre x and y in camera pixels (window origin included) and
// centre z in counts. Radii are in the caller's length unit (metres), as are the pixel size
// (length per pixel) and the scale (length per count). The fits work in micrometres and minimise
// the residuals R^2 - |P - C|^2 over the valid points P, first over every G-th point, the stride
// halving down to every point. The point set is process-wide: one fit of each kind at a time.
#pragma once

#include "core/records.h"

// Centre and radius (*radius in: start value; out: the fit). Prints "TIMING_START(0)" and, after
// the window and radius checks, the closing timing line. ERR_IMPROPER_WINDOW, ERR_PARAM_OUT_OF_RANGE
// when the pixel size exceeds |radius|, ERR_ALL_BAD_DATA for a window without valid points,
// ERR_NO_MEM, ERR_TIDEBASE_ABORTED (sphere and radius then not written).
[[nodiscard]] int fi_conic(const datamat* m, const windowInfo* w, float* radius, float sphere[3], double pixel, double scale);
// Centre only, for a fixed radius (|radius| below 1e-6: ERR_PARAM_OUT_OF_RANGE).
[[nodiscard]] int fi_sphere_fixed_radius(const datamat* m, const windowInfo* w, float radius, float sphere[3], double pixel,
                           double scale);
// Every valid point of the window becomes the sphere's height there, (h + sqrt(q)) / scale for a
// positive radius and (h - sqrt(q)) / scale for a negative one (h = cz scale, q = R^2 - u^2 - v^2),
// rounded half away from zero; points beyond the footprint (q < 0) become no data.
// ERR_IMPROPER_WINDOW, ERR_PARAM_OUT_OF_RANGE for |radius| <= 1e-6.
[[nodiscard]] int gen_sphere_surface(datamat* m, const windowInfo* w, float radius, const float sphere[3], double pixel,
                       double scale);
int gen_sphere(datamat* m, const windowInfo* w, float radius, const float sphere[3], double pixel, double scale);
