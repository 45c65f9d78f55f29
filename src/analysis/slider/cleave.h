// The cleave of a slider's phase map after connection: the cavity (hogout) between the rails lies
// so deep that the connection joins it to the rails with a wrong fringe order, so the connected
// regions that lie in the cavity are removed and only the rails and pads stay.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// Two-rail sliders: the regions with at least 30 % of their points in the hogout-wide band
// centred in the data, over the taper location's rows (0: 70 % of the rows). The phase map becomes
// the connected map without them. ERR_PARAM_OUT_OF_RANGE (with a line naming the function) for a
// hogout width or taper location not below the data's width or height; the map is then unchanged.
[[nodiscard]] int rw_cleave_cv_2rail(datamat* phase, int32_t hogout, int32_t taper, const connectParms* parms);
// AAB, proximity and split sliders by slider type (11 split, 13 proximity 3, others AAB 1,
// proximity, AAB 1 wide), then the regions lying mostly in the side strips. Phase hogout mode 2
// ("Filter") keeps only the points of the connected map whose slope lies in its main band.
[[nodiscard]] int rw_cleave_cv_omega(datamat* phase, int32_t hogout, int32_t taper, const connectParms* parms,
                                     int32_t proximity, int32_t slider_type, int32_t hogout_mode, int32_t cut);
