// The resolution modes of the white-light analysis that turn the per-pixel fits into heights.
#pragma once

#include "analysis/white_light/fda_parms.h"

// The medium resolution (types 0 and 10): the coarse height of each pixel plus the height of its
// spectral phase slope, Q x RamptoPhase / 2 pi counts per radian per bin.
[[nodiscard]] int ac_fda_medium(fdaParms* p, datamat* out);
// The smooth resolution (type -4): per dispersion region, the phase at the region's mean
// spectral frequency is connected island by island and each island is tied to the normal height
// to the nearest fringe. The record's dispersion table is registered from the data where not
// given; points of no island end as no data.
[[nodiscard]] int ac_fda_smooth(fdaParms* p, datamat* out);
// The high-2G resolution (type 3): per dispersion region, the phase at the region's mean
// frequency is put at the fringe order nearest the normal height plus the region's mean gap
// (through the gap connection), the region's dispersion is registered, and the heights are
// given back in height counts. The record's dispersion table (radians) is updated.
// Its noise threshold is the gap connection's (below): at most 20 % of a fringe counts.
[[nodiscard]] int ac_fda_high2g(fdaParms* p, datamat* out);
// Type -100: the high-2G resolution with the gap smoothed through its sine and cosine and
// connected as one map instead of island by island.
[[nodiscard]] int ac_fda_high2g_filtered(fdaParms* p, datamat* out);
// The gap connection of one region's normal (N) and phase (H) maps in phase counts at the
// region's frequency, C counts per fringe: the gap H - N is connected, each island moved to the
// fringe nearest the mean gap g, a plane-plus-normal-height model fitted by weighted least
// squares, and every phase value moved by whole fringes to within half a fringe of N plus the
// gap blended toward the model where it is noisy. H changes only when the call succeeds.
// The record's noise threshold trades the points whose own gap is measured against the safety of
// steps: a point noisier than it stays out of the connection and takes the model's gap, which is
// sound but follows its neighbours; a higher threshold measures more of the noisy points' gaps,
// and lets in the points beside a step, whose gap jumps by nearly half a fringe, so that a whole
// side of the step lands a fringe off. The connection therefore runs at the record's threshold
// up to 20 % of a fringe, and at 20 % above it; 10 % keeps every step tried (0.3 to 5 fringes,
// bands of 60 to 200 nm) at its height.
[[nodiscard]] int ac_fda_connect(fdaParms* p, datamat* N, datamat* H, int32_t g, int32_t count, int32_t C, int32_t id);
// The same for the whole region, or, with connect_islands, island by island of the normal map
// (islands of fewer than 20 points keep their phase values).
[[nodiscard]] int ac_fda_connect_islands(fdaParms* p, datamat* N, datamat* H, int32_t g, int32_t count, int32_t C,
                                         int32_t region);
// The old fine resolution (type -1): each pixel's phase at its peak frequency, its fringe order
// chosen from the most frequent dispersion angle of the whole map.
[[nodiscard]] int ac_fda_fine_old(fdaParms* p, datamat* out);
// The most frequent of the phases (radians) at the valid points of `valid`, from a circular
// window of 15 bins over a 1000-bin histogram of the phases wrapped into [0, 2 pi).
[[nodiscard]] int fda_phase_mode(const datamat* valid, const floatmat* phases, float* mode);
// The fine resolution (types 1 and 11): the phase heights with the order of the map's most
// frequent dispersion angle, then checked against the normal heights: their gap, scaled by each
// pixel's frequency, is connected, its plane on the largest island and its most common value
// removed, and every gap put within 0.53 of a fringe of zero before it is added back to the
// normal height. With too little of the gap connected the phase heights are the answer.
[[nodiscard]] int ac_fda_fine(fdaParms* p, datamat* out);
// The connection of the fine resolution: noisy points removed, islands grown and unwrapped from
// `in` into `out` and ordered (listed when a list is given), never joined to one another.
[[nodiscard]] int doConnect(datamat* in, datamat* out, const connectParms* parms, regionList* list, shortmat* islands);
