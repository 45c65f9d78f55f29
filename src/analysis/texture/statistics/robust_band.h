// The clip band of the robust peak-to-valley: a band of fixed height placed over a map so that as
// few valid points as possible fall outside it, and the clip of a map to a band.
//
// The search looks only near the form's extremes: points above peak - w can lie above the band's
// top, points below valley + w under its bottom (w being the residual allowance, N x residual
// rms). It walks the top limit down from peak + w to peak, then the bottom limit up from
// valley - w to valley, on a grid of w / 40 that also stops on every distinct value it passes,
// and keeps the first placement with the fewest points outside (the first walk's wins a tie).
#pragma once
#include <cstdint>

#include "core/records.h"

struct robustBand {
  double high, low;  // the band [low, high]; a point on a limit is inside
  int32_t outside;   // points of the two candidate sets outside it (the search's own count)
  int32_t found;     // 0 when neither candidate set holds a point: high and low are not set
};

// Searches the band of height `height` for a form of peak `peak` and valley `valley` (the fit's
// integer extremes) and allowance `w` over the valid points of the map's window. A zero or
// non-finite allowance places one candidate per walk, at peak and at valley - w. ERR_NO_MEM
// when the work lists cannot be had.
[[nodiscard]] int pvr_min_remove_band(const datamat* m, int32_t peak, int32_t valley, double w, double height,
                                      robustBand* band);

// Invalidates every valid point strictly above high or below low and counts them into *clipped.
void mt_clip_outside_band(datamat* m, double low, double high, int32_t* clipped);
