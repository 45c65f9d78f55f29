// Slider-analysis helpers: a pair of probes walked along a direction until each has met a number
// of pixels of a kind (and the rail-edge angle from it), pruning one-pixel spurs off a region of a
// region map, and the dominant fringe frequency of profiles.
#pragma once
#include <cstdint>

#include "analysis/texture/spectra/profile_spectrum.h"
#include "core/records.h"

enum : int {
  PROBE_COUNT_UNEQUAL = 0,  // pixels whose value differs from the given one
  PROBE_COUNT_EQUAL = 1,    // pixels equal to it
};
// The region number given to pruned spur pixels.
constexpr int16_t kSpurRegion = 9;

// Angle of the data's edge from two probes across the middle row of the map (divisors a and b of
// the map height, percentage of the probes' reach to count). 0 or the probe's error.
[[nodiscard]] int rw_probe_edge_angle(const datamat* m, int a, int b, double percentage, double* angle);
// The rail analysis' skew of the left data edge: the probe's angle with those arguments, and an
// angle of 0 with result 0 where the probe finds no edge (its count not met, or a map too short
// to give the probe a pixel count).
[[nodiscard]] int rw_left_edge_angle(const datamat* m, int32_t a, int32_t b, int32_t percentage, double* angle);
// Walks from (x, y) (camera pixels) along angle degrees; the left and right probes look across at
// distances smallest..largest and stop at the count-th pixel of the kind. ERR_BAD_PARAM (with its
// line), ERR_NO_MEM, ERR_CANT_CALCULATE when a probe falls short.
[[nodiscard]] int imFindEdgeOfData(const datamat* m, int kind, int32_t value, int x, int y, double angle,
                                   int left_max, int left_min, int right_max, int right_min, int count,
                                   double* slope, int* left_x, int* left_y, int* right_x, int* right_y);
// Pixels of the region that end a one-pixel spur (three of four neighbours outside it, in the
// order of a fill from each) are given region number 9. ERR_IMPROPER_WINDOW, ERR_NO_MEM.
[[nodiscard]] int mt_region_prune_spurs(shortmat* regions, const windowInfo* window, int16_t region);
// The strongest bin at or above the lowest cycles and its share of the total power; both outputs
// 0 when that share is below the threshold. Errors of the spectrum.
[[nodiscard]] int sm_spectrum_peak(const slice* profile, double lowest_cycles, double threshold, double* cycles,
                                   double* power, spectrumInfo* info);
// The profile with the strongest dominant frequency, each profile taken about its mean and its
// peak sought at or above fraction x its points cycles: its cycles per point, its index and (when
// asked) its peak power (0, -1 and 0 when none). Profiles too short for a spectrum, or without a
// point of data, are skipped; another error ends the scan.
[[nodiscard]] int sm_strongest_fringe_slice(const slice* profiles, int count, double fraction, double threshold,
                                            double* cycles_per_point, int* index, double* peak_power = nullptr);
// count evenly spaced row (direction 0) or column profiles of bucket 0, one point per pixel of the
// window, saturated values invalid. ERR_IMPROPER_WINDOW, ERR_BAD_PARAM (elem_res below 1), the
// resize's error (the profiles before it stay filled).
[[nodiscard]] int mt_fb_grid_slices(const fbmat* f, const windowInfo* window, int count, int direction,
                                    slice* profiles);
