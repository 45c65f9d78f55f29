/*
 * Reduces a list of edge bands in place until it stands for the rail edges. The keep functions
 * thin out the bands zone by zone, and rw_select_rail_edges then checks the count and drops the
 * centre rail, so it has to run last.
 */
#include "analysis/slider/rail_bands.h"

#include "core/errors.h"

namespace {

int32_t centre(const edgeBand& b) { return (b.first + b.last) / 2; }

// While more than `keep` bands satisfy `in`, the weakest of them (the first on ties) goes.
template <class In>
void keep_strongest(edgeBand* bands, int32_t* count, int32_t keep, In in) {
  for (;;) {
    int32_t n = 0, weakest = -1;
    for (int32_t i = 0; i < *count; ++i) {
      if (!in(bands[i])) continue;
      ++n;
      if (weakest < 0 || bands[i].peak < bands[weakest].peak) weakest = i;
    }
    if (n <= keep) return;
    // Closing the gap by shifting keeps the bands in column order, which the selection by index
    // relies on.
    for (int32_t i = weakest; i + 1 < *count; ++i) bands[i] = bands[i + 1];
    --*count;
  }
}

}  // namespace

void rw_keep_outer_edges(edgeBand* bands, int32_t* count, int32_t middle) {
  keep_strongest(bands, count, 2, [&](const edgeBand& b) { return centre(b) < middle; });
  keep_strongest(bands, count, 2, [&](const edgeBand& b) { return centre(b) >= middle; });
}

int rw_keep_three_rail_edges(edgeBand* bands, int32_t* count, int32_t first, int32_t last) {
  const int32_t span = last - first + 1;
  // Columns 10 to 309 give a = 110 and b = 210. A centre exactly on a limit belongs to the zone on
  // its right.
  const int32_t a = first + span / 3, b = first + 2 * span / 3;
  auto left = [&](const edgeBand& e) { return centre(e) < a; };
  auto right = [&](const edgeBand& e) { return centre(e) >= b; };
  keep_strongest(bands, count, 2, left);
  keep_strongest(bands, count, 2, [&](const edgeBand& e) { return !left(e) && !right(e); });
  keep_strongest(bands, count, 2, right);
  int32_t nl = 0, nr = 0;
  for (int32_t i = 0; i < *count; ++i) {
    nl += left(bands[i]);
    nr += right(bands[i]);
  }
  // Only the outer thirds are checked here; an empty middle third leaves four bands, which
  // rw_select_rail_edges refuses.
  return nl < 2 || nr < 2 ? ERR_RW_TOO_FEW_EDGES : NO_ERROR;
}

int rw_select_rail_edges(edgeBand* bands, int32_t* count, bool three_rails) {
  if (!three_rails) return *count < 4 ? ERR_RW_TOO_FEW_EDGES : NO_ERROR;
  if (*count < 5) return ERR_RW_TOO_FEW_EDGES;
  if (*count > 6) return ERR_RW_TOO_MANY_EDGES;
  if (*count == 6) {
    bands[2] = bands[4];
    bands[3] = bands[5];
  } else {
    // Band 3 has to be copied down before it is overwritten.
    bands[2] = bands[3];
    bands[3] = bands[4];
  }
  *count = 4;
  return NO_ERROR;
}
