// The spherical distortion correction calibration of a measured calibration sphere: the centre of
// its measured area (the centroid of the valid points), its numerical aperture and the lateral
// resolution along the sphere's surface.
#pragma once

#include "core/records.h"

// *diamPix: in, the measured diameter in camera pixels; when it is not above 0 it becomes twice
// the largest distance of a valid point from the centroid. *ctrX, *ctrY: the centroid in camera
// pixels (the window origin added). *na = (diamM / 2) / radCrvM; *latRes = 2 radCrvM asin(na) /
// diamPix, metres per pixel. Answers 0; ERR_INVALID_PARAM without a matrix or an output;
// ERR_PARAM_OUT_OF_RANGE when the radius is not above half the diameter; ERR_ALL_BAD_DATA without
// a valid point.
[[nodiscard]] int mt_sdc_calibration(const datamat* m, double* diamPix, double* ctrX, double* ctrY, double* na,
                                     double radCrvM, double diamM, double* latRes);

// Remaps src into dst (an allocated map of the same window, not src) so that the image radius
// about the pupil centre grows with the arc along the sphere rather than with its sine. cx, cy:
// the centre in camera pixels (either negative: the window's centre). *s: in, the calibration's
// sine of the edge angle; out, that sine scaled to this map's pupil (twice its farthest valid
// point from the centre) against calDiam, the calibrated pupil diameter in pixels. *k: the length
// along the sphere of radius radius per pixel. A point whose source falls between fewer than three
// valid neighbours, or outside the window, has no data. *s of 0 or less copies the map. Answers
// 0; ERR_PARAM_OUT_OF_RANGE for *s of 1 or more or calDiam of 0 or less; ERR_INVALID_PARAM without
// a map or with the same map twice; ERR_IMPROPER_WINDOW for different windows; ERR_ALL_BAD_DATA
// when src has no valid point.
[[nodiscard]] int mt_pupil_distortion_correct(const datamat* src, datamat* dst, double cx, double cy, double* s,
                                              double radius, double calDiam, double* k);
