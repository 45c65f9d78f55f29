// Removing spikes: points that stand too far from the mean of their valid 3 x 3 neighbours.
#pragma once
#include <cstdint>

#include "core/records.h"

// Against an unchanged copy of the map: a valid point with at least 4 valid neighbours (of the 8
// around it, fewer at the window's border) becomes the no-data value when it differs from their
// mean (integer division) by more than the threshold. Maps of width or height 2 or less are left
// alone. ERR_NO_MEM when the copy cannot be allocated.
int mt_remove_spikes(datamat* m, int32_t threshold);
