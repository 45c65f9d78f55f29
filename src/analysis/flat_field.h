// Removing the camera's fixed pattern from acquired frames: the dark pedestal and the uneven
// illumination of the field (flat field). Every operation works on frame 0 only.
#pragma once
#include <cstdint>

#include "core/records.h"

// Frame 0 minus the pedestal over the overlap of the two windows; outside it the frame becomes
// 0xFFFF, and 0xFFFF in either input gives 0xFFFF. A pedestal above the frame value clamps the
// difference at 0 (dark noise below the pedestal is no light, not a bright pixel). A difference
// outside low..high still gets written and makes the result ERR_SUBTRACT_OVERFLOW after the whole
// pass. ERR_WINDOWS_DISJOINT when the windows do not meet.
[[nodiscard]] int mt_ac_subtract(acmat* frames, const acmat* pedestal, uint16_t low, uint16_t high);
// Frame 0 times the multiplier; a pixel without value in either stays (becomes) 0xFFFF, and a
// product beyond 65534 becomes 0xFFFF. ERR_WINDOWS_MISMATCHED (frames unchanged), ERR_NO_MEM,
// ERR_FP_OVERFLOW.
[[nodiscard]] int mt_ac_flat(acmat* frames, const doublemat* multiplier);
// multiplier = peak / (reference - pedestal) per pixel, optionally smoothed first; a pixel whose
// corrected reference has no value or is not positive gets no multiplier (the no-value marker),
// so it stays invalid through mt_ac_flat. ERR_WINDOWS_MISMATCHED, ERR_AC_RANGE_MISMATCHED and the
// errors of the steps.
[[nodiscard]] int mt_ac_calc_flat_scalar(const acmat* reference, const acmat* pedestal, doublemat* multiplier);
// Subtracts the pedestal, builds the multiplier from the reference and applies it.
[[nodiscard]] int mt_ac_flatten(acmat* frames, const acmat* pedestal, const acmat* reference);
// Moves the frames' window by (dx, dy) inside a field of width x height pixels; where the window
// would leave the field it stays at the edge and frame 0's content moves instead, the vacated
// pixels becoming 0xFFFF. ERR_BAD_PARAM when the moved window would lie wholly outside.
[[nodiscard]] int mt_ac_shift(acmat* frames, int dx, int dy, int field_width, int field_height);

// The name of the debug copy of the normalised reference, written to the log directory.
extern const char* const kFlatRatioFileName;
