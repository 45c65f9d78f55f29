// The normal equations of a Zernike fit of up to 36 terms, accumulated over a map window in groups
// of points that are mirror images of each other about the fit centre (the eight symmetries of
// the square). The polar quantities are formed once per group, and a complete group is added in
// closed form; a group with missing points is added point by point from the same base values.
// The result equals a plain accumulation over the sampled valid points other than the centre:
// A = sum Z Z^T (lower triangle), w = sum z Z, S = sum z^2, Z the term vector of
// analysis/kernels/zernike_terms.h.
//
// The state is process-wide (zernike_work): one accumulation at a time.
#pragma once
#include <cstdint>

#include "analysis/kernels/zernike_terms.h"

constexpr int kZernikeMaxRows = 32768;

struct zernikeWorkArea {
  double* normal[kZernikeMaxTerms];  // rows of the caller's 37 x 37 matrix; (i, k <= i) accumulated
  double rhs[kZernikeMaxTerms];
  double solution[kZernikeMaxTerms];
  double sum_sq;                       // S
  int32_t* rows[kZernikeMaxRows];      // the window's rows
  int16_t width, height;
  int32_t nterms;
  int32_t radius2;
};
extern zernikeWorkArea zernike_work;

// Term vectors of up to eight points, added to the normal equations in one sweep so that the
// matrix is loaded and stored once per block rather than once per point.
constexpr int kZernikeBlock = 8;
struct zernikeTermBlock {
  alignas(64) double z[kZernikeBlock][40];  // term vectors (z[p][0] = 1 for a point)
  double v[kZernikeBlock];                   // the points' values
  int n = 0;                                 // points held
};
// Adds the block's points to the lower triangle of the first `terms` rows of a (rows lda apart)
// and, when given, v Z to rhs and v^2 to *sum_sq; empties the block.
void zernike_add_block(zernikeTermBlock* b, int terms, double* a, int lda, double* rhs, double* sum_sq);

// Points the 37 row pointers at the caller's 37 x 37 matrix (37 doubles apart) and zeroes it and
// the right-hand side.
void zernike_clear_normal(double* matrix);

// Accumulates A, w and S of the values less ref (see fi_window_reference) about the
// window-relative centre (cx, cy): every axis and diagonal group, and the general groups of every
// step-th ring b and every step-th c in it (a step below 1 counts as 1). Sets S; A and w must have
// been cleared. ERR_TIDEBASE_ABORTED when the abort hook fires
// (polled before each pass and each ring of general groups); the sums are then incomplete.
[[nodiscard]] int zernike_accumulate(int cx, int cy, int step, int32_t ref);
