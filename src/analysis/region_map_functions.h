// Map functions over pairs of maps and region maps: the removal of the part of one map that is
// linear in another, and region statistics in three bands.
#pragma once
#include <cstdint>

#include "core/fit/surface_fit.h"
#include "core/records.h"

// Least-squares line a = s b + c over the points valid in both; then a -= round(s b + c) at those
// points: the phase acquisition's removal of the modulation's part (mt_remove_mod_correlation),
// which this is.
[[nodiscard]] int mt_remove_linear_dependence(datamat* a, const datamat* b);
// Copies the data of S where the region map matches one of the ids (match 1 equal, 2 all bits,
// 3 any bit) into O (all no data first), then over the bounding window W of O's data: the mean,
// the average width (horizontal) or height of the data, the means of three bands of int(H / 3)
// rows (horizontal) or int(W / 3) columns from W's start, and a plane fit over the third band.
// Outputs may be null; only the requested ones are computed. The first failing step ends the call.
[[nodiscard]] int mt_region_band_stats(const datamat* s, datamat* o, const shortmat* regions, const int16_t* ids, int n_ids,
                         int match, int horizontal, double* mean, double* band1, double* band2, double* band3,
                         double* extent, surfInfo* plane);
