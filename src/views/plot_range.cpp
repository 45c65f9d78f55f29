/*
 * Overwrites the caller's data range in place with an axis range, following one formula per range
 * mode. With both settings automatic, nothing is written. Each write passes through a lambda that
 * also records the value to return, and later writes may read the bound just stored, so their
 * order matters.
 */
#include "views/plot_range.h"

#include <algorithm>
#include <cmath>

double computePlotMinMax(int32_t range_mode, const plotLimitSetting& first, const plotLimitSetting& second, double* low,
                         double* high) {
  const bool f = first.mode != PLOT_LIMIT_AUTO;
  const bool s = second.mode != PLOT_LIMIT_AUTO;
  double last = second.value;
  if (!f && !s) return last;
  const double span = std::fabs(*high - *low);
  const double r = second.value;
  const double ar = std::fabs(r);
  auto setLow = [&](double v) { *low = last = v; };
  auto setHigh = [&](double v) { *high = last = v; };

  switch (range_mode) {
    case PLOT_RANGE_LIMITS:
      if (f) setHigh(first.value);
      if (s) setLow(second.value);
      break;
    case PLOT_RANGE_CENTRE: {
      double c = first.value;
      double half = ar / 2;
      if (f && !s) {
        // Takes the farther data end so that the whole data range fits: data 2 to 10 around centre
        // 4 give half 6 and an axis of -2 to 10.
        half = std::max(std::fabs(c - *high), std::fabs(c - *low));
      } else if (!f) {
        c = *low + span / 2;
      }
      setHigh(c + half);
      setLow(c - half);
      break;
    }
    case PLOT_RANGE_MAX_AND_SPAN:
      if (f && s) {
        setHigh(first.value);
        setLow(*high - ar);
      } else if (f) {
        setHigh(first.value);
        setLow(std::min(*low, *high - span));
      } else if (r > 0) {
        setLow(*high - r);
      } else {
        // A zero or negative span lowers the maximum instead: data 0 to 10 with -4 become 0 to 6,
        // while -12 gives -12 to -2.
        setHigh(*high - ar);
        if (ar > span) setLow(*high - span);
      }
      break;
    case PLOT_RANGE_MIN_AND_SPAN:
      if (f && s) {
        setLow(first.value);
        setHigh(*low + ar);
      } else if (f) {
        setLow(first.value);
        setHigh(std::max(*high, *low + span));
      } else if (r > 0) {
        setHigh(*low + r);
      } else {
        setLow(*low + ar);
        if (ar > span) setHigh(*low + span);
      }
      break;
    default:
      break;
  }
  return last;
}
