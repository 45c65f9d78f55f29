// Histograms of maps, arrays and curves, and the normal curve drawn over a histogram.
//
// The binned mode of the map histogram gives every integer value a unit interval and shares its
// weight between the two bins the interval touches: for bounds min, max and B bins, bin k covers
// [min + k w, min + (k + 1) w) with w = (max - min + 1) / B. Weights are counted exactly in units
// of 1/B and rounded once at the end, so the threaded variant, which counts shares of the rows on
// the shared workers, adds its partial counts without rounding. The index mode counts the values
// themselves as bin numbers (region maps, angle codes).
//
// Everything here is re-entrant; the threaded variant starts no threads of its own.
#pragma once
#include <cstdint>

#include "core/records.h"

// B > 0: binned mode over the map's whole window (counts cleared and filled); min and max must
// bound every valid value. B = 0: index mode, counts[v] += 1 for every valid v (the caller clears
// the counts and sizes them above every value), and B becomes the largest value + 1.
void hi_histo(const datamat* m, int32_t min, int32_t max, int32_t* bins, int32_t* counts);
// As hi_histo, with the binned mode spread over the shared workers (maps below 2^18 points stay
// on the calling thread); the counts are the same as hi_histo's but for values lying exactly on a
// bin edge, and the same for any number of threads.
void hi_histo_mt(const datamat* m, int32_t min, int32_t max, int32_t* bins, int32_t* counts);
// The level the binned mode's per-value tally runs at: 2 its AVX-512 copy (the processor's best
// when it has one), 0 the plain loop, with the same counts; answers the level before. For tests.
int hi_set_tally_level(int level);
// The binned-mode kernel over `rows_n` rows of `width` values, the first at `first` and each next
// one `stride` values further (a map's window rows: its matrix and width). The rows go by their
// stride, not through a table of row pointers, which costs the map histogram a load per row.
void hi_bin_values(const int32_t* first, int64_t stride, int32_t* counts, int32_t min, int32_t max, int32_t bins,
                   int32_t width, int32_t rows_n);
// The threaded binned-mode kernel over the map's first `rows_n` rows.
void hi_bin_values_threaded(const datamat* m, int32_t* counts, int32_t min, int32_t max, int32_t bins,
                            int32_t rows_n);
// The map's histogram as a curve {x = bin, y = count}: binned between the map's extremes in
// min(B, max - min + 1) bins (written back), or in index mode for B = 0 (a negative minimum is
// ERR_PARAM_OUT_OF_RANGE). spacing and first level (either may be null) turn a bin back into a
// height: first + x * spacing. ERR_ALL_BAD_DATA, ERR_NO_MEM; the curve is empty after an error.
[[nodiscard]] int hi_histo_curve(const datamat* m, int32_t* min, int32_t* max, double* spacing, double* first,
                   int32_t* bins, flt_pnt2_ary* curve);
// The same with at most B > 0 bins: the histogram of a map's data as the analyses read it.
[[nodiscard]] inline int hi_data_histogram(const datamat* m, int32_t* min, int32_t* max, double* spacing, double* first,
                                           int32_t* bins, flt_pnt2_ary* curve) {
  return hi_histo_curve(m, min, max, spacing, first, bins, curve);
}
// Centred-bin histograms of arrays (first bin centred on min, last on max); HUGE_VAL (doubles) and
// INT_MAX (ints) are missing. ERR_ALL_BAD_DATA without a value, ERR_BAD_PARAM for an empty range
// (the counts are then untouched). Values outside [min, max] are not counted.
[[nodiscard]] int hi_histo_doubles(const double* values, int32_t n, int32_t* counts, int32_t bins, double min, double max,
                     int32_t* largest);
[[nodiscard]] int hi_histo_ints(const int32_t* values, int32_t n, int32_t* counts, int32_t bins, int32_t min, int32_t max,
                  int32_t* largest);
// A normal curve of the histogram's mean (a negative mean: computed) and standard deviation and
// the same area; gaps (>= the no-data value) of the counts are filled first. Always 0.
int hi_normal_curve(int32_t* counts, int32_t* curve, double mean, int32_t bins);
// Fills every interior run of gaps linearly (integer steps); leading and trailing gaps stay.
void hi_fill_gaps(int32_t* values, int32_t n);
// Sum of |a - b| / (a + b) over the neighbour pairs of every row (flag set) or column of the
// first frame; one curve point per line. ERR_NO_MEM.
[[nodiscard]] int mt_ac_line_contrast(const acmat* frames, int by_rows, flt_pnt2_ary* curve);
