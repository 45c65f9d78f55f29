// Result records of the fits and analyses that the library's dumps print. Field order and widths
// are those the rest of the program relies on; the fits, the phase connection and the surface
// texture functions that fill them live with their own families, above the dumps.
#pragma once
#include <cstdint>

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

// One fit: z(x, y) = offset + x_coef x + y_coef y + x2y2_coef (x^2 + y^2) + xy_coef x y
//                    + x2_coef x^2 + y2_coef y^2, coefficients the model does not use being 0.
struct surfInfo {
  int32_t type;
  double offset;
  double x_coef;
  double y_coef;
  double x2y2_coef;
  double xy_coef;
  double x2_coef;
  double y2_coef;
  double rms;
  int16_t center_x;
  int16_t center_y;
  int32_t npoints;
};

// The four fits of one window made from one set of sums. The piston has no rms.
struct allSurfInfo {
  double pst_offset;
  double pln_offset, pln_x_coef, pln_y_coef, pln_rms;
  double sph_offset, sph_x_coef, sph_y_coef, sph_x2y2_coef, sph_rms;
  double cyl_offset, cyl_x_coef, cyl_y_coef, cyl_xy_coef, cyl_x2_coef, cyl_y2_coef, cyl_rms;
  int16_t center_x;
  int16_t center_y;
  int32_t npoints;
};

// A region map (shortmat) holds a region id per point; this value stands for no region.
constexpr int16_t kNoRegion = -32768;

struct regionInfo {
  int32_t npoints;  // points of the region
  int32_t region;   // its id: the value the region map holds at its points
  uint16_t dist;    // box-centre distance from the reference region when ordered by distance
  int32_t value;    // the common data value, for regions of equal values; 0 otherwise
  int16_t xmin, ymin, xmax, ymax;  // inclusive bounding box, camera pixels in every stored list
};

// One row of a region name table: the name, padded with NULs, and the region id it stands for. A
// table is a run of rows ending with a row whose name is empty.
struct regionIdent {
  char name[16];
  int16_t id;
};
static_assert(sizeof(regionIdent) == 18, "a name table row is 18 bytes");

// Owns its block of count records (from the allocation hooks), or null when empty.
struct regionList {
  int32_t count;
  regionInfo* items;
};

struct connectParms {
  uint8_t algorithm;
  uint8_t type;
  uint8_t phase_res;  // 0 LO, 1 HI, 2 SUPER
  int32_t min_area_pixels;
  int32_t max_area_pixels;
  float pre_filter;
  int32_t discon_action;
  float discon_filter;
  float noise_thresh;
  int32_t spider;  // nonzero: the analysis plug-in connects the map again after the connection
  uint8_t order_by_size;
  const mask* ref_mask;
};
