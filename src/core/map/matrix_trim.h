// Trimming data areas: each pass removes one layer of points from the edges of the data. A window
// argument may be null for the record's own; a given one must lie inside it (ERR_IMPROPER_WINDOW).
// Each call allocates one byte per window point (ERR_NO_MEM). Passes of 0 or fewer change nothing.
#pragma once
#include <cstdint>

#include "core/records.h"

// Every valid point next to (left, right, above or below) a point that was invalid when the pass
// began, and every valid point of the window's border, becomes the no-data value.
int mt_trim_data(datamat* m, const windowInfo* w, int passes);
// As mt_trim_data, but the window's border points are kept unless an invalid neighbour inside the
// window trims them; the bottom-right corner point is trimmed when both its left and upper
// neighbours hold exactly the no-data value.
int mt_trim_data2(datamat* m, const windowInfo* w, int passes);
// Trimming from the outside only: the invalid area reached from the window's border by a flood fill
// through points holding exactly the no-data value grows by one layer each pass; enclosed holes do
// not grow until the outside reaches them.
int mt_trim_data_outer(datamat* m, const windowInfo* w, int passes);
// mt_trim_data_outer when outer is nonzero, else mt_trim_data.
int mt_trim_data_mode(datamat* m, const windowInfo* w, int passes, int outer);
// The scan of mt_trim_data on a region map: points equal to member count as valid, and a trimmed
// point receives the replacement value.
int mt_trim_short(shortmat* m, const windowInfo* w, int16_t member, int passes, int16_t replacement);
