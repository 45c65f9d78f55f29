// Clipping maps by height and removing outliers. All of them only invalidate points (writing the
// no-data value); none changes a valid value. A window argument may be null for the map's own; a
// given one must lie inside the map (ERR_IMPROPER_WINDOW).
#pragma once
#include <cstdint>

#include "core/records.h"

// Every point of the window is tested, valid or not. A bound equal to the no-data value is open.
// Values above the limit; ERR_INVALID_PARAM for a null map or a limit that is the no-data value.
int mt_clip_above(datamat* m, const windowInfo* w, int32_t limit);
// Values below the limit; errors as mt_clip_above.
int mt_clip_below(datamat* m, const windowInfo* w, int32_t limit);
// Values outside [lo, hi] (lo open: above hi; hi open: below lo). ERR_NO_DATA for a null map;
// ERR_PARAM_OUT_OF_RANGE when both bounds are open, or both given with lo >= hi.
int mt_clip_range(datamat* m, const windowInfo* w, int32_t lo, int32_t hi);
// Values within [lo, hi] (lo open: below hi; hi open: above lo). ERR_INVALID_PARAM for a null map;
// ERR_PARAM_OUT_OF_RANGE as mt_clip_range.
int mt_clip_inside(datamat* m, const windowInfo* w, int32_t lo, int32_t hi);

// Outlier passes on a copy of the window: each pass removes a fit from the copy and clips it to
// +-trunc(rms x factor) (the low side, the high side or both, by the flags); finally the map loses
// the points the copy lost. mt_clip_outliers uses the robust plane in the first pass (the
// least-squares plane when that fails) and the plane after; mt_clip_outliers_fit the given type
// (0..4) throughout. Neither flag set is ERR_INVALID_PARAM. An error leaves the map unchanged.
int mt_clip_outliers(datamat* m, const windowInfo* w, double factor, uint8_t clip_low, uint8_t clip_high,
                     int passes);
int mt_clip_outliers_fit(datamat* m, const windowInfo* w, int type, double factor, uint8_t clip_low,
                         uint8_t clip_high, int passes);
// Passes over the map's own window: remove a fit of the type, then (spike flag 1) spikes above
// trunc(spike factor x rms), then (clip factor above 0) clip to +-trunc(rms x clip factor).
int mt_clip_outliers_spikes(datamat* m, int type, uint8_t spike_flag, double spike_factor, double clip_factor,
                            int passes);

// Keeps the points whose height, after removing a cylinder, lies between the low and high
// percentiles of the heights (0 <= low < high <= 100, else ERR_PARAM_OUT_OF_RANGE). Without the
// plane flag the kept points get their original values back; with it the map becomes the plane
// fitted to the kept points, over every point that was valid. The map is changed from the
// cylinder removal on, so a later error leaves it part way.
int mt_percentile_band(datamat* m, double low, double high, uint8_t plane_flag);
