// The one "no value" of every double the program shows: results, converters and limits hold
// positive infinity when they have nothing to show. Files written elsewhere may carry the largest
// finite double instead, so every test for it accepts both.
#pragma once
#include <cfloat>
#include <cmath>

constexpr double kNoValue = HUGE_VAL;

inline bool is_no_value(double x) { return x >= DBL_MAX; }
