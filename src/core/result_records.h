// Result records of the fits and analyses that the library's dumps print. Field order and widths
// are those the rest of the program relies on; the fits, the phase connection and the surface
// texture functions that fill them live with their own families.
#pragma once
#include <cstdint>

#include "core/fit/surface_fit.h"
#include "core/phase/region_list.h"
#include "core/records.h"

// Peak, valley and their spread over the valid points of a map or profile.
// Positions are absolute camera pixels for maps and the points' own x and y for profiles.
struct peakvalInfo {
  int32_t pv, peak, valley;
  double mean;
  int16_t peak_x, peak_y, valley_x, valley_y;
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

// A fiducial fit: rotation as sine and cosine parts, four radii, offset, errors and the count of
// fiducials used.
struct fidFitInfo {
  double Asin, Acos, r1, r2, r3, r4, xoff, yoff, pverr, rmserr;
  int32_t nfids;
};
