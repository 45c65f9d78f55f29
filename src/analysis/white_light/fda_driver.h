// The one entry of the white-light scan analysis: from a record describing the scan and how to
// analyse it, to a height map in phase counts.
#pragma once
#include <cstdint>

#include "analysis/white_light/fda_parms.h"

// Analyses the scan of the record into `out`, whose window is the area analysed and whose valid
// points on entry are the points to compute. The caller's settings are never changed: the run
// works on a copy (the override file, the normalised step, the top-down sign and the other
// per-run adjustments stay in it); the per-run results (peakOffset, satCount, one_fringe,
// bucketHeight, qsizeUsed, qsizeHalf, fringeType, mod_thresh) and the registered dispersion
// table (sys_disper, sys_avg_k0, matl_pcor, matl_disper; num_disper stays) are copied back.
// With a null `out` it releases what the analysis keeps between runs and answers 0.
[[nodiscard]] int ac_fda(fdaParms* p, datamat* out);

// Duration of the last call in milliseconds.
extern int32_t fdaElapsedMs;
// The band of transform bins the spectrum routines search, set per run.
extern int32_t fdaFirstBin, fdaBinCount;

// fringeType of a step (1 for the steps of at most a quarter fringe and for every unsupported
// one); *step becomes 0.25 when it was at most that.
int32_t fda_fringe_type(float* step);

// Fills ac_mat with the mean of four frames from each pixel's peak frame (wrapping in the
// queue); a sample at full scale gives no intensity unless keep_saturated is set.
[[nodiscard]] int ac_fda_peak_inten(const fbmat* q, const int32_t* pfn, bool keep_saturated, acmat* ac_mat);
