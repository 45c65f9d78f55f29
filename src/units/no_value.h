// The one "no value" of every double the program shows: results, converters and limits hold
// positive infinity when they have nothing to show. Files written elsewhere may carry the largest
// finite double instead, so every test for it accepts both.
#pragma once
#include <cfloat>
#include <cmath>

constexpr double kNoValue = HUGE_VAL;

inline bool is_no_value(double x) { return x >= DBL_MAX; }

// A value the program could not read or did not make (the largest double, as the devices' and
// procedures' records hold it) becomes the no-value, so it is never shown as that number.
inline double read_or_none(double v) { return is_no_value(v) ? kNoValue : v; }
