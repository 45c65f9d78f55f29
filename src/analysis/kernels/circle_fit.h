// The algebraic least-squares circle through the points of a profile.
#pragma once

#include "core/records.h"

// Fits x^2 + y^2 + D x + E y + F = 0 to the points of the slice that have a value (their x and y):
// centre (-D / 2, -E / 2), radius sqrt(cx^2 + cy^2 - F). ERR_CANT_CALCULATE when the normal
// equations are singular (fewer than three points, or all on one line) or the radius is not real;
// the outputs are then left unchanged.
[[nodiscard]] int u_fit_circle_slice(const slice* s, double* cx, double* cy, double* radius);
