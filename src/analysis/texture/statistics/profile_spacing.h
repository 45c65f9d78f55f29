// Horizontal and shape parameters of one profile: the mean spacing of profile elements (Sm) and of
// local peaks (S) in pixel units, the developed length against the projected length, and the
// radius and sag of a parabola fit (sm_fit_poly). Distances are Euclidean in the points' x and y.
#pragma once

#include "core/records.h"
#include "core/result_records.h"

// Sm: mean distance between successive upward crossings of the mean line; a pair of two missing
// values breaks the chain. HUGE_VAL and ERR_NOT_ENOUGH_DATA for two points or fewer or no spacing;
// the errors of sm_mean.
[[nodiscard]] int sm_mean_spacing(const slice* s, double* out);
// S: mean distance between successive local peaks rising at least pv / 100 above the valley
// before them; three missing values in a row break the chain. Errors as sm_mean_spacing, and
// those of pv_peakval_1d.
[[nodiscard]] int sm_peak_spacing(const slice* s, double* out);
// Projected and developed lengths over the neighbour pairs with both values, the point step being
// the first-to-last distance times the lateral scale over (n - 1); ratio = developed / projected.
// ERR_INVALID_PARAM without a profile; ERR_NOT_ENOUGH_DATA for no valid pair (ratio untouched).
[[nodiscard]] int sm_profile_length(const slice* s, double lateral_scale, double height_scale, double* projected,
                      double* developed, double* ratio);
// spacing^2 / (2 a) with a = -x2_coef (0 for a flat fit): positive for a profile bending down.
void sm_fit_radius(const curvInfo* fit, double spacing, double* out);
// -x2_coef length^2 / 4.
void sm_fit_sag(const curvInfo* fit, double* out);
