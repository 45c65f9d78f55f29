// The resolution modes of the white-light analysis that turn the per-pixel fits into heights.
#pragma once

#include "analysis/white_light/fda_parms.h"

// The medium resolution (types 0 and 10): the coarse height of each pixel plus the height of its
// spectral phase slope, Q x RamptoPhase / 2 pi counts per radian per bin.
[[nodiscard]] int ac_fda_medium(fdaParms* p, datamat* out);
// The smooth resolution (type -4): per dispersion region, the phase at the region's mean
// spectral frequency is connected island by island and each island is tied to the normal height
// to the nearest fringe. The record's dispersion table is registered from the data where not
// given; points of no island end as no data.
[[nodiscard]] int ac_fda_smooth(fdaParms* p, datamat* out);
