// The resolution modes of the white-light analysis that turn the per-pixel fits into heights.
#pragma once

#include "analysis/white_light/fda_parms.h"

// The medium resolution (types 0 and 10): the coarse height of each pixel plus the height of its
// spectral phase slope, Q x RamptoPhase / 2 pi counts per radian per bin.
[[nodiscard]] int ac_fda_medium(fdaParms* p, datamat* out);
