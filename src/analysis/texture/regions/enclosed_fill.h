// Filling the holes of an area: points without the area's value that no path of such points joins
// to the window's border.
#pragma once
#include <cstdint>

#include "core/records.h"

// Points of the window (null: the map's own; a given one must lie inside the map's, else
// ERR_IMPROPER_WINDOW) that do not hold v and are not 4-connected to the window's border through
// such points get v. ERR_NO_MEM.
[[nodiscard]] int mt_fill_enclosed(shortmat* m, const windowInfo* w, int16_t v);
// The map becomes 1 on its valid points and on the points they enclose, and no data on the points
// connected to the border through points without value. ERR_NO_MEM.
[[nodiscard]] int mt_mask_fill_holes(datamat* m);
