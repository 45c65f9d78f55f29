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
