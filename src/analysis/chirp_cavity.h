// The cavity length of a chirp acquisition: each pixel's trace over the buckets is transformed
// against the monitor phase of each bucket (the wave monitor's reference cavity of OPD L is the
// ruler), and the strongest of 6000 frequencies from 0 to 8 / L gives the pixel's length, (L / 2)
// x the frequency, in the unit of L; one bin is 4 / 6000 of that unit. The window's median is the
// cavity's length.
#pragma once
#include <cstdint>

#include "core/records.h"

constexpr int kChirpFrequencies = 6000;

// Ascending order of two doubles for qsort (-1, 0, 1).
int u_cmp_double(const void* a, const void* b);
// One pixel (a packed point of the queue's acquired window) over buckets 0 .. n - 1:
// ERR_AC_OVER_SATURATION for a saturated trace; a trace without any variation (a spectrum of
// zeros, no strongest frequency) is ERR_CHIRP_NO_VAL_CAL_PIXELS.
[[nodiscard]] int ac_wm_chirp_pixel_opd(const fbmat* fb, const dbl_ary* phase, int32_t n, int32_t packed, double L,
                                        double* out);
// The median (the upper middle value for an even count) over the pixels of the window that give
// a value: ERR_INVALID_PARAM (with a line) for fewer monitor phases than buckets,
// ERR_CHIRP_CAL_PIXEL_SATURATED when no pixel gives one; other errors as they come.
[[nodiscard]] int ac_wm_chirp_calc_cav_opd(const fbmat* fb, const dbl_ary* phase, const windowInfo* w, double L,
                                           double* out);

struct sysInfo;
// The trace window, given in a camera geometry of ref_w x ref_h, moved into the acquisition's (its
// mode's width and height over its subsampling): x and y scaled and truncated, then moved on by
// the window's width (height) when they fall below it, so that the window keeps clear of the
// frame's first columns (rows). The size is kept. ERR_INVALID_PARAM for a zero reference size.
[[nodiscard]] int ac_wm_scale_cls_window(const sysInfo* si, int32_t ref_w, int32_t ref_h, windowInfo* w);
