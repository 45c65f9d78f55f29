/*
 * Turns a cell's allowed PV into the two heights at which a map starts to take its limit colours.
 * The limit is read first, and its success flag and value are then passed to the level
 * calculation.
 */
#include "views/plots/relief/map_limit_levels.h"

#include <cmath>

#include "plot_cells/plot_data_cells.h"
#include "views/plots/fc_plot_vw_internal.h"

bool map_plot_limit(MatPlotDC* cell, int32_t* limit) {
  // A missing cell takes the same path as HUGE_VAL, which stands for no limit. On false, *limit
  // keeps its old value.
  const double k = cell ? cell->pvUpperLimit() : HUGE_VAL;
  if (k == HUGE_VAL || !std::isfinite(k)) return false;
  *limit = fcplot::trunc_int(k);
  return true;
}

namespace {
// Levels sit one beyond the data at most; wider sums stop at the ends of the 32-bit range.
int32_t clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }
}  // namespace

void map_limit_levels(int32_t mode, int32_t peak, int32_t valley, bool haveLimit, int32_t limit, int32_t* lower,
                      int32_t* upper) {
  if (!haveLimit) return;
  // The sums are made in 64 bits, since a peak near INT32_MAX plus one would overflow 32.
  const int64_t P = peak, V = valley, K = limit;
  switch (mode) {
    // Peak 100 and limit 40 give lower 60 and upper 101, which no height reaches, so only the low
    // side is coloured.
    case 1:
      *lower = clamp32(P - K);
      *upper = clamp32(P + 1);
      break;
    case 2: {
      // Half the spare width goes below the band: peak 100, valley 0 and limit 40 give c = 61 >> 1
      // = 30, so levels 30 and 70. A limit wider than the data makes c negative and puts both
      // levels outside it.
      const int64_t c = (P + 1 - V - K) >> 1;
      *lower = clamp32(V + c);
      *upper = clamp32(V + c + K);
      break;
    }
    // Valley 0 and limit 40 give lower -1, below all data, and upper 40.
    case 3:
      *lower = clamp32(V - 1);
      *upper = clamp32(V + K);
      break;
    default:
      break;
  }
}
