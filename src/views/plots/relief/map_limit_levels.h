// The limit colouring of the relief plots: which heights a map plot paints in the limit colours,
// from the allowed PV of the map's PV result.
#pragma once
#include <cstdint>

class MatPlotDC;

// The limit in whole internal units from the cell's PV result (the smaller of its upper limit and
// nominal value + upper allowance); false when it has neither.
bool map_plot_limit(MatPlotDC* cell, int32_t* limit);

// Levels at and beyond which heights take the limit colours, for limit mode 1 (what lies deeper
// than the limit below the peak), 2 (a band of the limit's width centred in the data) and 3 (what
// rises more than the limit above the valley). Mode 0, another mode, or no usable limit leave
// *lower and *upper as they came (the caller's levels that paint nothing).
void map_limit_levels(int32_t mode, int32_t peak, int32_t valley, bool haveLimit, int32_t limit, int32_t* lower,
                      int32_t* upper);
