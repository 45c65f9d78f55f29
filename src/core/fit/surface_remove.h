// Removing fitted surfaces from maps: subtracting a fit record, the one-call fit and removal, the
// tilt of a map, and the negation of a fit (subtracting a negated fit adds the surface back).
//
// The surface is evaluated in fixed point: an integer part and a fraction in units of 2^-30, both
// with the number's sign. A point is reduced by the integer part, and by one more in the
// fraction's direction when the fraction is at least one half. Invalid points are never changed.
#pragma once
#include <cstdint>

#include "core/fit/surface_fit.h"
#include "core/records.h"

// Subtracts the rounded surface from every valid point of the window (required), which must lie
// inside the map (ERR_IMPROPER_WINDOW). A type outside 0..3 is ERR_INVALID_PARAM. The limits are
// accepted for the callers' sake and not applied: results are neither checked nor clipped.
int mt_subtract_fit(datamat* m, const windowInfo* w, const surfInfo* fit, int32_t lo, int32_t hi);
// Fits the map over its own window (types 0..3 least squares, 4 the robust plane, which gives a plane
// record) and subtracts the fit. A fit error comes back unchanged with the map untouched. out, when
// given, receives the fit after a successful subtraction.
int u_fit_remove(datamat* m, int type, surfInfo* out);
// Tilt of the map's plane fit (the y slope taken upward) for a pixel size; the map is unchanged.
// ERR_LATERAL_RES_UNKNOWN when the pixel size is not above 0.
int u_surf_tilt(const datamat* m, double pixel_size, tiltInfo* tilt);
// Negates the seven coefficients; type, rms, centre and count stay.
void mt_negate_fit(surfInfo* fit);

// The kernels: row pointers of the window (top row first) and the window's edges relative to the fit
// centre (as wn_offsets gives them). They touch each point once and answer 0.
int mt_sub_piston(int32_t* const* rows, int16_t left, int16_t top, int16_t right, int16_t bottom,
                  double offset);
int mt_sub_plane(int32_t* const* rows, int16_t left, int16_t top, int16_t right, int16_t bottom,
                 double offset, double x_coef, double y_coef);
int mt_sub_sphere(int32_t* const* rows, int16_t left, int16_t top, int16_t right, int16_t bottom,
                  double offset, double x_coef, double y_coef, double x2y2_coef);
int mt_sub_cylinder(int32_t* const* rows, int16_t left, int16_t top, int16_t right, int16_t bottom,
                    double offset, double x_coef, double y_coef, double xy_coef, double x2_coef,
                    double y2_coef);
