// Logarithms and their inverses for plot axes on a logarithmic scale. A value too small to take
// the logarithm of (below DBL_EPSILON) answers HUGE_VAL, which the plots treat as no value, and
// the logarithms report it through the diagnostic hook.
#pragma once

// The base-2 conversions use this 11-digit constant, not the full-precision ln 2.
constexpr double kLn2Axis = 0.69314718056;

double log_10(double x);
double log_e(double x);
double log_2(double x);
double exp_10(double p);
double exp_e(double p);
double exp_2(double p);
