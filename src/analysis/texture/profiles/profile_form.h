// The form of single profiles: the radius and the sag of a profile's parabola fit, and the
// quad test of a circular profile (the largest peak-to-valley within a quarter of the circle).
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// The radius of curvature of the parabola fit, spacing^2 / (2 (-x2_coef)) with the point spacing
// in the unit wanted; 0 for a straight fit.
double sm_curv_radius(const curvInfo* fit, double spacing);
// The sag of the parabola fit across the profile's points: -(x2_coef L^2) / 4.
double sm_curv_sag(const curvInfo* fit);

// The quad test of a circular profile of N points: every window of (N + 2) / 4 consecutive
// points, continuing past the last point at the first and skipping points without data, is
// measured; the first window with the greatest peak-to-valley wins. The record gets its pv, peak,
// valley, the mean of its valid points, the peak and valley positions (the points' x and y) and
// its valid point count; the angles are 360 p / N and 360 v / N degrees for the peak and valley
// point indices p and v (the first of equal values in the window's order).
// ERR_BAD_PARAM without a profile or an output; ERR_NOT_ENOUGH_DATA when no window has a positive
// peak-to-valley (the outputs are then untouched).
[[nodiscard]] int quad_test_pv(const slice* profile, peakvalInfo* pv, double* peakAngle, double* valleyAngle);
