// Turning a plot's two limit settings into the range of one axis.
#pragma once
#include <cstdint>

enum : int32_t {
  PLOT_LIMIT_AUTO = 0,
  PLOT_LIMIT_FIXED = 1,
};
enum : int32_t {
  PLOT_RANGE_LIMITS = 0,        // first = maximum, second = minimum
  PLOT_RANGE_CENTRE = 1,        // first = centre, second = full range
  PLOT_RANGE_MAX_AND_SPAN = 2,  // first = maximum, second = full range
  PLOT_RANGE_MIN_AND_SPAN = 3,  // first = minimum, second = full range
};

struct plotLimitSetting {
  int32_t mode;  // PLOT_LIMIT_AUTO or PLOT_LIMIT_FIXED
  double value;
};

// low and high come in as the data's range and leave as the axis range. Answers the last value
// written, or the second setting's value when nothing was written.
double computePlotMinMax(int32_t range_mode, const plotLimitSetting& first, const plotLimitSetting& second, double* low,
                         double* high);
