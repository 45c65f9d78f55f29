// The form of single profiles: the radius and the sag of a profile's parabola fit.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// The radius of curvature of the parabola fit, spacing^2 / (2 (-x2_coef)) with the point spacing
// in the unit wanted; 0 for a straight fit.
double sm_curv_radius(const curvInfo* fit, double spacing);
// The sag of the parabola fit across the profile's points: -(x2_coef L^2) / 4.
double sm_curv_sag(const curvInfo* fit);

