// The bidirectional reflectance distribution function in the plane of incidence, turned by an
// azimuth, predicted from a height map's power spectrum by the Rayleigh-Rice formula for
// s-polarised light.
#pragma once

#include "core/records.h"

// out's count M (set by the caller) points of (scatter angle in degrees, BRDF >= 1e-15) over the
// scatter angles the map's sampling resolves. Wavelengths and the pixel size in metres; angles in
// degrees. ERR_PARAM_OUT_OF_RANGE, ERR_LATERAL_RES_UNKNOWN, ERR_CANT_CALCULATE (with a line on
// the standard error stream), the transform's errors.
[[nodiscard]] int br_brdf(const datamat* m, double measure_wavelength, int phase_res, double scale, double pixel,
            double wavelength, double index, double incidence_deg, double azimuth_deg, flt_pnt2_ary* out);
