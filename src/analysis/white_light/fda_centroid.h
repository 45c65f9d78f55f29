// Heights from the centroid of each pixel's interference envelope around its peak frame, with no
// spectrum (analysis type -3): from the frame queue around the peaks or from the whole scan in
// memory.
#pragma once
#include <cstdint>

#include "analysis/white_light/fda_parms.h"

// The window of a pixel's 8-bit queue samples (qsizeUsed of them, a power of two of at most 256)
// in which peak frame B sits at qsizeHalf; samples below the first filled frame (a 0 scanning down
// from qsizeHalf - 1) take the mean of those above it when at least peakOffset are. Refused (1)
// for B outside [qsizeHalf, nframes - qsizeHalf], a sample of 255 or too few filled frames.
// *intensity (optional): the mean of the four frames from B, or, refused, the largest mean of four
// consecutive queue samples.
int ac_fda_queue_window(const uint8_t* queue, uint8_t* window, int32_t* intensity, int32_t B, const fdaParms* p);

// From the queue: ERR_BAD_PARAM without samples, ERR_INVALID_PARAM for a queue the windows cannot
// hold (8-bit: qsizeUsed not a power of two up to 256; 16-bit: not 64 slots) or a width the
// sampling cannot use, ERR_PARAM_OUT_OF_RANGE for another sampling, ERR_ALL_BAD_DATA when no pixel
// got a height.
[[nodiscard]] int ac_centroid_norm1(fdaParms* p, datamat* out);
// From the scan in memory (at most 4096 frames, ERR_PARAM_OUT_OF_RANGE beyond); the same answers.
[[nodiscard]] int ac_centroid_ram1(fdaParms* p, datamat* out);
