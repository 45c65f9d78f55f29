// Removal of the part of a phase map that follows the fringe modulation: where the modulation is
// low the bucket algorithms bias the phase, so the least-squares line phase = a x modulation + b,
// over the points valid in both maps, is taken off the phase.
#pragma once

#include "core/records.h"

// Over the overlap of the two windows, each point valid in both maps loses
// round(a x modulation + b) (halves away from zero; a result outside the range of valid values
// becomes no data); every other point is left as it is. The
// modulation is read only. ERR_BAD_PARAM for a record without storage, ERR_WINDOWS_DISJOINT when
// the windows have no point in common, ERR_NOT_ENOUGH_DATA when the common valid points' modulation
// has no spread (fewer than two distinct values): then the phase is unchanged.
[[nodiscard]] int mt_remove_mod_correlation(datamat* phase, const datamat* modulation);
