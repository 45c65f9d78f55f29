// The fringe modulation of phase-shifted intensity frames, in counts of 131070 at full contrast.
#pragma once

#include "core/records.h"

// m = 131070 sqrt((I0 - I2)^2 + (I1 - I3)^2) / (I0 + I1 + I2 + I3), rounded, from frames 0 to 3
// (frames 0, 2, 4 and 6 when there are more than 9, the buckets of a doubled ramp); kNoData where
// a frame is saturated (0xFFFF) or the sum is 0. out takes the frames' window. Fewer than 4
// frames is ERR_BAD_PARAM, a null or empty record ERR_INVALID_PARAM.
[[nodiscard]] int mt_ac_modulation(const acmat* frames, datamat* out);
