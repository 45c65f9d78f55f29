// Removing outliers about a fitted surface: passes that take a fit out of a copy of the map and
// clip or despike it by the fit's residual rms. Like the plain clips, they only invalidate points;
// none changes a valid value of the map.
#pragma once
#include <cstdint>

#include "core/records.h"

// Outlier passes on a copy of the window: each pass removes a fit from the copy and clips it to
// +-trunc(rms x factor) (the low side, the high side or both, by the flags); finally the map loses
// the points the copy lost. mt_clip_outliers uses the robust plane in the first pass (the
// least-squares plane when that fails) and the plane after; mt_clip_outliers_fit the given type
// (0..4) throughout. Neither flag set is ERR_INVALID_PARAM. An error leaves the map unchanged.
[[nodiscard]] int mt_clip_outliers(datamat* m, const windowInfo* w, double factor, uint8_t clip_low, uint8_t clip_high,
                     int passes);
[[nodiscard]] int mt_clip_outliers_fit(datamat* m, const windowInfo* w, int type, double factor, uint8_t clip_low,
                         uint8_t clip_high, int passes);
// Passes over the map's own window: remove a fit of the type, then (spike flag 1) spikes above
// trunc(spike factor x rms), then (clip factor above 0) clip to +-trunc(rms x clip factor).
[[nodiscard]] int mt_clip_outliers_spikes(datamat* m, int type, uint8_t spike_flag, double spike_factor, double clip_factor,
                            int passes);

// Keeps the points whose height, after removing a cylinder, lies between the low and high
// percentiles of the heights (0 <= low < high <= 100, else ERR_PARAM_OUT_OF_RANGE). Without the
// plane flag the kept points get their original values back; with it the map becomes the plane
// fitted to the kept points, over every point that was valid. The map is changed from the
// cylinder removal on, so a later error leaves it part way.
[[nodiscard]] int mt_percentile_band(datamat* m, double low, double high, uint8_t plane_flag);

// Spike removal about the general shape: a cylinder (six-term quadratic) fit of the whole window
// is taken out, spikes are removed with the threshold factor x the fit's residual rms (truncated
// to an integer), and the shape is put back on the points that remain. Errors of the fit (map
// unchanged), of the subtraction and of mt_remove_spikes come back unchanged.
[[nodiscard]] int mt_remove_spikes_about_fit(datamat* m, double factor);
