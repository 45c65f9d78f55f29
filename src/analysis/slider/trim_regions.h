// The five regions of a trimmed pole tip in a region map: 5 the ABS reference band (the last rows
// of the map), 1 the unetched glass (the large high area above it), 2 the unetched pole, 3 the
// etched glass and 4 the etched pole. The caller's map is not changed.
#pragma once

#include "core/records.h"

// The regions from the heights alone. width: the nominal pole width in pixels (0: the whole lowest
// part is the etched pole); rows: the rows of the reference band. ERR_RW_REF_REGION_TOO_LONG when
// the band takes the whole map; ERR_NOT_ENOUGH_DATA when a step leaves no connected area; the
// errors of the fits and map functions. The region map keeps the ids written before an error.
[[nodiscard]] int rw_trim_regions_by_phase(const datamat* m, shortmat* regions, double width, int rows);
// Takes the unetched pole (the high, flat part) out of the remaining map b and marks it as 2.
[[nodiscard]] int rw_trim_find_unetched_pole(datamat* b, datamat* d, shortmat* regions);
// Marks the etched glass (3) and the etched pole (4) of the remaining map b.
[[nodiscard]] int rw_trim_find_etched_regions(datamat* b, shortmat* regions, double width);
// The regions from the heights and the intensity: the high area as in the height search, then the
// bright pixels of the lower half of the remaining area, the brightest `percent` of them being the
// unetched pole and the rest the etched pole (its heights above a cutoff dropped when cutoff > 0).
// ERR_PARAM_OUT_OF_RANGE for a percentage outside 0 .. 100 (exclusive).
[[nodiscard]] int rw_trim_regions_by_intensity(const datamat* m, const datamat* intensity, shortmat* regions,
                                               double width, int rows, double percent, int cutoff);
