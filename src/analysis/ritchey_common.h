// The Ritchey-Common test of a flat in the diverging beam: the flat is seen foreshortened along its
// direction of inclination and in perspective, and a height error h adds 2 h cos(i) to the path.
// These functions turn measured pupil maps into surface maps of the flat: orientation into the
// test frame (inclination along the rows) and back, the pupil-to-surface mapping and the surface
// images of pupil piston, tilt and defocus; the scale, test angle and centre measured on the
// flat's rim; and the two-angle procedure that removes the alignment terms of both measurements.
//
// Maps are in absolute camera pixels. Lengths (D, L) share one unit, the scale is that unit per
// pixel. The orientation letter (E, N, W or S, either case) says where the inclination runs in
// the camera image; other letters leave the maps alone. Functions answer an error number, or 1
// for the failures of the test itself (with a diagnostic line). The centre fit keeps its residual
// context process-wide: centre fits must not overlap.
#pragma once
#include <cstdint>

#include "core/records.h"

struct dfAttr;

// Into the test frame and back: E and W by quarter turns, N by a copy with its rows reversed, S
// by a copy. dst must be allocated (a quarter turn gives it the transposed window unless it has
// the transposed size already; copies need equal windows).
[[nodiscard]] int rc_orient(const datamat* src, datamat* dst, char letter);
[[nodiscard]] int rc_orient_back(const datamat* src, datamat* dst, char letter);
// One pixel of no data on every side: (max(x - 1, 0), max(y - 1, 0), width + 2, height + 2).
void rc_pad_map(datamat* m);

// The surface map of the flat from a pupil map: centre (cx, cy) of the flat in the pupil, L the
// distance from the focus, theta the test angle (radians), (fx, fy) where the flat's centre goes
// in the surface map (<= 0: the middle of its window). 0, 1 with a message, or an error.
int pupil_to_surface(datamat* pupil, double cx, double cy, double scale, double L, double theta, datamat* surface,
                     double fx, double fy);
// out = trunc(power (dx^2 + dy^2) + x_coef dx + piston + y_coef dy + 0.5) where the template has
// a value (dx = x - cx, dy = y - cy); equal windows.
void rc_pupil_term(const datamat* tmpl, double piston, double x_coef, double y_coef, double power, double cx, double cy,
                   datamat* out);
// out[k] = the surface image of pupil term k (piston, x tilt, y tilt, power) times coefficient k.
int influence_functions(datamat* const* out, const double* coefs, int count, datamat* pupil, datamat* scratch, double cx,
                        double cy, double scale, double L, double theta, double fx, double fy);

// Measured on the rim of a test-frame map that is padded (no data around the data).
int rc_lateral_scale(const datamat* m, double* scale, double D, double L, double theta);
int rc_angle_from_extent(const datamat* m, double L, double* theta, double scale, double D);
int rc_measure_angle(const datamat* camera_map, char letter, double L, double* theta, double D);
void rc_center_residuals(int m, int n, const float* p, float* residuals, int* flag);
int rc_fit_center(const datamat* m, double L, double theta, double scale, double* x, double* y, double D);
int rc_find_center(const datamat* camera_map, char letter, double L, double theta, double D, double* x, double* y);
// One measurement as a surface map in the camera frame (the attributes' camera size); stores the
// measured scale in attr->lateral_res. theta_deg in degrees.
int rc_transform_map(const datamat* camera_map, char letter, double L, double theta_deg, double D, dfAttr* attr,
                     datamat* out, double fx, double fy);

// Sum of a * b where c has a value; equal windows.
[[nodiscard]] int rc_masked_dot(const datamat* a, const datamat* b, const datamat* c, double* sum);
// target -= trunc(sum_k coefs[k] maps[k]) * factor where the target has a value.
[[nodiscard]] int rc_subtract_terms(datamat* target, int count, int32_t factor, const double* coefs,
                                    const datamat* const* maps);
// Two measurements at the test angles angle1 and angle2 (degrees) into the mean surface map and
// half their difference, in the camera frame. Pads map1 and map2 in place.
int rc_procedure(double angle1, double angle2, double L, char letter, double D, datamat* map1, datamat* map2,
                 dfAttr* attr, datamat* mean, datamat* half_difference, double fx, double fy);
