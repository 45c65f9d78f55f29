// Clipping maps by height (the outlier passes about a fit are in core/fit/outlier_clip.h). All of
// them only invalidate points (writing the no-data value); none changes a valid value. A window
// argument may be null for the map's own; a given one must lie inside the map (ERR_IMPROPER_WINDOW).
#pragma once
#include <cstdint>

#include "core/records.h"

// Every point of the window is tested, valid or not. A bound equal to the no-data value is open.
// Values above the limit; ERR_INVALID_PARAM for a null map or a limit that is the no-data value.
[[nodiscard]] int mt_clip_above(datamat* m, const windowInfo* w, int32_t limit);
// Values below the limit; errors as mt_clip_above.
[[nodiscard]] int mt_clip_below(datamat* m, const windowInfo* w, int32_t limit);
// Values outside [lo, hi] (lo open: above hi; hi open: below lo). ERR_NO_DATA for a null map;
// ERR_PARAM_OUT_OF_RANGE when both bounds are open, or both given with lo >= hi.
[[nodiscard]] int mt_clip_range(datamat* m, const windowInfo* w, int32_t lo, int32_t hi);
// Values within [lo, hi] (lo open: below hi; hi open: above lo). ERR_INVALID_PARAM for a null map;
// ERR_PARAM_OUT_OF_RANGE as mt_clip_range.
[[nodiscard]] int mt_clip_inside(datamat* m, const windowInfo* w, int32_t lo, int32_t hi);
