// Least-squares Zernike fits of the valid points of a map window, their Seidel aberrations, and
// the orientation flips of the fit records.
//
// Every order (3, 4, 9, 16, 25, 36, 37 leading terms) up to the requested one is its own
// least-squares fit, solved from one accumulation of the normal equations; no set is a truncation
// of a higher one. Fits are taken about the window centre ((width - 1) >> 1, (height - 1) >> 1),
// with the normalisation radius sqrt(radius2), radius2 the largest squared distance of a valid
// point from that centre; the centre pixel never enters. Records are in matrix orientation (rows
// grow downward); callers turn them into world orientation (y upward) with the flips, passing the
// world coordinate extent minus one.
//
// The sums are of the values less the window's first valid value (fi_window_reference), which each
// piston gets back, so the residual rms does not depend on how far the surface is from zero.
//
// The work areas are process-wide: one fit at a time.
#pragma once
#include <cstdint>

#include "analysis/kernels/zernike_terms.h"
#include "core/records.h"
#include "core/result_records.h"
#include "core/fit/surface_fit.h"

struct zernikeInfo {
  int16_t nterms;                                 // requested term count
  double coef[kZernikeOrders][kZernikeMaxTerms];  // set j: the fit with zernike_order_terms(j) terms
  int16_t center_x, center_y;                     // recorded centre, camera pixels
  int32_t sample;                                 // sampling step given
  int32_t radius2;                                // pixels^2
  int32_t npoints;                                // points that entered the fit
  double rms[kZernikeOrders];                     // residual rms of each order; 0 when not fitted
};

// Seidel aberrations of the highest fitted set; all 0 (nterms 0) below 8 terms. Radians and map
// value units.
struct seidelInfo {
  int16_t nterms;
  double tiltMag, tiltAng, focusMag, astigMag, astigAng, comaMag, comaAng, sphAberr;
};

// Fits nterms (3, 4, 9, 16, 25, 36; more than 36 goes to zernike_fit_37) terms to the valid points
// of the window (null: the map's own; it must lie inside the map's). center_x and center_y are
// only recorded (negative: the window centre). The accumulation visits the general point groups
// of every sample-th ring (below 1: 1). Any record may be null. ERR_IMPROPER_WINDOW, ERR_BAD_PARAM
// for another term count, ERR_NO_MEM, ERR_TIDEBASE_ABORTED, ERR_NO_UNIQUE_SOLUTION; on failure
// the records are unchanged.
[[nodiscard]] int zernike_fit(const datamat* m, const windowInfo* w, int center_x, int center_y, int sample, int nterms,
                zernikeInfo* info, zerngenInfo* gen, seidelInfo* seidel);
// The same for 37 terms (the only count above 36 accepted), accumulated point by point over every
// valid point; sample is recorded only.
[[nodiscard]] int zernike_fit_37(const datamat* m, const windowInfo* w, int center_x, int center_y, int sample, int nterms,
                   zernikeInfo* info, zerngenInfo* gen, seidelInfo* seidel);
// Accumulation and solves of the 37-term path about the window-relative centre with the given
// radius2: every order up to nterms into coef and rms (the rest 0), the point count in npoints.
// ERR_NO_MEM (polar table), ERR_NO_UNIQUE_SOLUTION when fewer points than terms or singular.
[[nodiscard]] int zernike_fit_direct(const datamat* m, const windowInfo* w, double coef[kZernikeOrders][kZernikeMaxTerms],
                       double rms[kZernikeOrders], int cx, int cy, double radius2, int nterms, int32_t* npoints);
// Solves the equations accumulated in zernike_work (of the values less ref) once per order up to its
// term count; each piston gets ref back.
int zernike_solve_orders(int32_t ref, double coef[kZernikeOrders][kZernikeMaxTerms], double rms[kZernikeOrders]);

// Seidel terms from a coefficient set of nterms terms.
void zernike_seidel(const double* coef, int nterms, seidelInfo* seidel);

// The flips of y: sine-type coefficients negated, centre_y mirrored to a - center_y (-1 stays).
// Each is its own inverse.
void zernike_coef_flip_y(double* coef);
void zernike_info_flip_y(zernikeInfo* info, int a);
void zerngen_info_flip_y(zerngenInfo* gen, int a);
void seidel_info_flip_y(seidelInfo* seidel);
