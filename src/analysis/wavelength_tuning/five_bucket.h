// The five-bucket analysis of a "Frequency & Phase" sweep: each frequency's values over the strobe
// phase delays become the amplitude and phase of a sinusoid.
#pragma once

#include "files/movies/dyn_movie.h"

// 0 when the sweep allows the analysis; ERR_DYN_ANALYSIS_SWEEP_TYPE (not Frequency & Phase),
// ERR_DYN_ANALYSIS_PHASE_RANGE (less than 360 degrees), ERR_DYN_ANALYSIS_PHASE_INC (90 not a
// multiple of the increment).
int dyn_check_five_bucket_sweep(const dynMovie* sweep);
// Analyses the newest complete frequency (recompute false) or, on a detrended copy, every one
// (recompute true). A sweep the analysis does not allow is logged and skipped with 0; ERR_NO_MEM
// for the copy.
int dyn_five_bucket(dynFilterInput* f, bool recompute);
// The two variants: five consecutive samples per block (a 90-degree increment), or five samples
// a quarter of the block apart in blocks of phaseCount.
int dyn_five_bucket_block(dynFilterInput* f, bool recompute);
int dyn_five_bucket_stride(dynFilterInput* f, bool recompute);
// Subtracts the least-squares straight line over the sample index.
void dyn_remove_linear_trend(double* values, int count);
