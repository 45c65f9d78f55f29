// Phase from one frame of many straight fringes (a spatial carrier): along each row the upward
// middle crossings of the fringe signal are found, the stretch between two crossings is one
// fringe, and the phase rises linearly from 0 to one fringe across it.
#pragma once
#include <cstdint>

#include "core/records.h"

// frames holds exactly one 16-bit frame (0xFFFF invalid), at most 1024 pixels wide; phase must have
// its window. The fringe period comes from the spectrum of the row of most contrast, and sizes a
// derivative filter of length 0.742 x filter_factor x period; a crossing needs a filtered rise
// above slope_ratio times the steepest crossing of that row; intervals whose length lies outside
// the median length divided and multiplied by tolerance are invalidated. rotate turns frame and
// phase a quarter turn first (fringes along the rows). Accepted crossings are drawn into the
// frame with a highlight value; crossings (when given) receives their number. The phase is
// kNoData outside accepted fringes, 0 .. R inside (R = 4096, 32768, 131072 for codes 0, 1, 2).
// ERR_BAD_PARAM (no records, not one frame, another code), ERR_IMPROPER_WINDOW,
// ERR_DATASET_DIM_TOO_LARGE (width), ERR_MATRIX_TOO_LARGE_FOR_FFT (height when turned),
// ERR_CV_TOO_FEW_FRINGES, ERR_CV_FRINGES_TOO_CLOSE (period below 4 pixels), ERR_CV_BAD_CONTRAST,
// ERR_ALL_BAD_DATA (no fringe interval), allocation errors. A failed call with rotate leaves the
// caller's records untouched.
int ac_single_frame_phase(acmat* frames, datamat* phase, double slope_ratio, double tolerance, double filter_factor,
                          int rotate, int phase_res, int* crossings);
