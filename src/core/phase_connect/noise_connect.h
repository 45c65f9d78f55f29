// The noise-tolerant phase connection: a map of wrapped phase counts is unwrapped by growing
// regions best point first, the best being the one with the lowest local noise (its merit), so
// that noisy points are reached last or, at or above the noise threshold, never. Callers pick it
// over the ordinary connection (cn_fconn) by a nonzero `algorithm` in their connectParms; cn_fconn
// hands such calls over itself.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// Merit of the neighbour-difference kind (mean wrapped distance to the valid 8-neighbours) and
// of the plane-residual kind (residual of the 3 x 3 values from the plane through the centre).
constexpr int kMeritNeighbours = 1;
constexpr int kMeritPlane = 2;

// Sets the counts per fringe that cn_merit_map uses on the calling thread: 2 gives 131072, 1
// gives 32768, any other value 4096. The connection sets it itself from its parameters.
void cn_set_phase_res(int phase_res);

// The merit map of `in` over merit's window (equal to or inside in's, else ERR_IMPROPER_WINDOW):
// lower is better, no data where a point has no merit. Any mode other than kMeritNeighbours is
// the plane residual.
[[nodiscard]] int cn_merit_map(const datamat* in, datamat* merit, int meritMode);

// Connects the wrapped phase of `in` under out's window (equal to or inside in's, else
// ERR_IMPROPER_WINDOW) into `out`. Points whose merit reaches noise_thresh percent of a fringe are
// left out (ERR_BAD_PARAM for a negative threshold); each region starts at fringe order 0 at its
// seed, a point whose connected neighbours disagree on its fringe order takes the order given by
// the least noisy of them (lowest merit, the first in row order on ties) with discon_action 2 and
// is left out otherwise; regions outside [min_area_pixels, max_area_pixels] are
// dropped. With more than one region they are ordered and, unless type is 3, joined into one
// fringe order. `merit` (optional, out's window, else ERR_WINDOWS_MISMATCHED after the
// connection) receives the merit map, `regions` (optional, emptied first) the regions in camera
// pixels, `regionMap` (optional, its window containing out's) the region id of every connected
// point and -32768 elsewhere. Region ids stay 16-bit: ERR_TOO_MANY_REGIONS once one would pass
// 32767. The allocation hooks are not touched; buffers are the call's own.
[[nodiscard]] int cn_fconnect_noise_ctype(const datamat* in, datamat* out, datamat* merit, const connectParms* parms,
                                          regionList* regions, shortmat* regionMap, int meritMode);
// The same with the plane-residual merit and no merit output.
[[nodiscard]] int cn_fconnect_noise(const datamat* in, datamat* out, const connectParms* parms, regionList* regions,
                                    shortmat* regionMap);
