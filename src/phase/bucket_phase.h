// Wrapped phase and fringe modulation from a set of phase-shifted frames, pixel by pixel: one
// algorithm per bucket count (5 and 7 frames at a 90-degree step, 11 and 13 at 45 degrees).
//
// The bucket combinations y and x are integer; the phase is the integer part of
// R / (2 pi) atan2(y, x) + 0.5 (R counts per fringe: 4096, 32768 or 131072 for the resolution
// codes 0, 1, 2, any other code 0) and the modulation the integer part of
// sqrt(x^2 + y^2) x 65535 / D + 0.5, D being the full scale times the algorithm's gain, so that
// 65535 means fringes swinging over the whole camera range. The maps are bit-identical to those
// formulas with the C library's atan2 and the exact square root (the arc tangent is evaluated
// faster wherever that provably cannot change the truncated value).
//
// A pixel is invalid (kNoData in phase and modulation) when a sample of any bucket is saturated,
// or when |x| + |y| is below the minimum modulation times the gain. The offsets of the phase
// against frames A + B cos(phi + k step) are -phi - 90 degrees (5 frames from an acmat), -phi (5
// frames from a frame buffer), 45 degrees - phi (11) and 180 degrees - phi (7, 13).
//
// Rows are split over the shared workers; the results do not depend on the thread count.
#pragma once
#include <cstdint>

#include "core/records.h"

// Averaged 16-bit frames (0xFFFF invalid; full scale = the record's range). The outputs (the
// modulation may be null) must have the frames' window. ERR_INVALID_PARAM for a missing record,
// ERR_PARAM_OUT_OF_RANGE for min_mod 0 or less, ERR_WINDOWS_MISMATCHED, then ERR_INVALID_PARAM
// for a frame count other than 5, 7, 11, 13; nothing is written on an error.
int ac_phase_fb16(const acmat* frames, datamat* phase, datamat* mod, int32_t min_mod, int phase_res);

// A frame buffer of 8- or 16-bit buckets over its stored area (the outputs must have the stored
// window); full scale 2^elem_res - 1, a sample at or above it saturated, except that the 8-bit
// 5- and 7-bucket algorithms test 255 and normalise to 255. The same errors, and ERR_BAD_PARAM for
// an element resolution of 0 or less or an element size other than 1 or 2.
int ac_phase_fb(const fbmat* fb, datamat* phase, datamat* mod, int32_t min_mod, int phase_res);
