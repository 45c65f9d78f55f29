// The stretch of a profile that holds data: indices of its first and last qualifying point.
#pragma once
#include <cstdint>

#include "core/records.h"

// Points whose value is valid. first and last are -1 until found; ERR_ALL_BAD_DATA when none is.
[[nodiscard]] int sm_slice_valid_range(const slice* s, int32_t* first, int32_t* last);
// Points whose y is below level (FLT_MAX: the points that have a value). As above otherwise.
[[nodiscard]] int sm_profile_range_below(const flt_pnt2_ary* p, float level, int32_t* first, int32_t* last);
