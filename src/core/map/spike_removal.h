// Removing spikes: points that stand too far from the mean of the valid points around them.
#pragma once
#include <cstdint>

#include "core/records.h"

// Every valid point is judged against its 3 x 3 block, read from an unchanged copy of the map so
// that the order of the visits does not matter. The block is centred on the point, except at the
// window's border where it is moved inward to stay whole (a first-row point is judged against
// rows 0..2, a corner point against the corner block). With at least 4 valid points in the block
// other than the point itself, the point becomes the no-data value when it differs from their
// mean (integer division, truncated toward zero) by more than the threshold. Maps of width or
// height 2 or less are left alone. ERR_NO_MEM when the copy cannot be allocated (map unchanged).
[[nodiscard]] int mt_remove_spikes(datamat* m, int32_t threshold);
