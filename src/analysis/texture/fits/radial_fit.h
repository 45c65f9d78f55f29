// A height profile about a centre, as a quadratic in the distance from it: the fit behind the tool
// offset of an ogive-shaped part (the slope of the profile at the centre, times the nominal
// radius of curvature).
#pragma once
#include "core/records.h"

// Fits z = c0 + c1 r + c2 r^2 by least squares over the valid points of the map's window, r being
// a point's distance from (cx, cy), both relative to the window (column and row indices). The
// outputs are 0 first; ERR_NO_UNIQUE_SOLUTION when the system is singular (fewer than three
// distinct distances, a map without valid points).
[[nodiscard]] int mt_radial_quadratic_fit(const datamat* m, double cx, double cy, double* c2, double* c1, double* c0);
// c1 times the radius (pixels) of the fit about the window's centre ((width - 1) / 2,
// (height - 1) / 2), in the map's units; 0 first, the fit's error unchanged.
[[nodiscard]] int mt_ogive_offset(const datamat* m, double radius, double* offset);
