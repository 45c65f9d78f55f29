// Result records of the fits and analyses that the library's dumps print. Field order and widths
// are those the rest of the program relies on; the fits, the phase connection and the surface
// texture functions that fill them live with their own families.
#pragma once
#include <cstdint>

#include "core/records.h"

// One surface fit: 0 piston, 1 plane, 2 sphere, 3 cylinder; z(x, y) = offset + x_coef x +
// y_coef y + x2y2_coef (x^2 + y^2) + xy_coef x y + x2_coef x^2 + y2_coef y^2 about the centre.
struct surfInfo {
  int32_t type;
  double offset, x_coef, y_coef, x2y2_coef, xy_coef, x2_coef, y2_coef;
  double rms;
  int16_t center_x, center_y;
  int32_t npoints;
};

// The four fits of one window made from one set of sums.
struct allSurfInfo {
  double pst_offset;
  double pln_offset, pln_x_coef, pln_y_coef, pln_rms;
  double sph_offset, sph_x_coef, sph_y_coef, sph_x2y2_coef, sph_rms;
  double cyl_offset, cyl_x_coef, cyl_y_coef, cyl_xy_coef, cyl_x2_coef, cyl_y2_coef, cyl_rms;
  int16_t center_x, center_y;
  int32_t npoints;
};

// The tilt of a plane fit, in radians.
struct tiltInfo {
  double x_tilt, y_tilt, tilt_mag, tilt_ang;
};

// Peak, valley and their spread over the valid points of a map or profile.
struct peakvalInfo {
  int32_t pv, peak, valley;
  double mean;
  int32_t peak_x, peak_y, valley_x, valley_y;
  int32_t npoints;
};

// A profile fit: 0 piston, 1 line, 2 parabola in the point index.
struct curvInfo {
  int32_t type;
  double offset, x_coef, x2_coef, x3_coef, x4_coef;
  int32_t x0, y0, x1, y1, x2, y2, xn, yn;
  int32_t length, npoints;
};

// The general Zernike fit of up to 37 terms.
constexpr int kZernikeTerms = 37;
struct zerngenInfo {
  int16_t nterms;
  double coef[kZernikeTerms];
  int16_t center_x, center_y;
  int32_t radius2;
};

// One connected region: its id, point count, inclusive bounding box in camera pixels and distance.
struct regionInfo {
  int32_t region;
  int32_t npoints;
  int16_t xmin, ymin, xmax, ymax;
  int32_t dist;
};
struct regionList {
  int32_t count;
  regionInfo* regions;
};

// The phase-connection parameters. phase_res: 0 LO, 1 HI, 2 SUPER.
struct connectParms {
  uint8_t algorithm;
  uint8_t type;
  uint8_t phase_res;
  int32_t min_area_pixels;
  int32_t max_area_pixels;
  float pre_filter;
  int32_t discon_action;
  float discon_filter;
  float noise_thresh;
  int32_t order_by_size;
  mask* ref_mask;
};

// A fiducial fit: rotation as sine and cosine parts, four radii, offset, errors and the count of
// fiducials used.
struct fidFitInfo {
  double Asin, Acos, r1, r2, r3, r4, xoff, yoff, pverr, rmserr;
  int32_t nfids;
};
