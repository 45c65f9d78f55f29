/*
 * Copies the terms of a combined fit record into separate records and re-expresses fits in turned
 * or mirrored axes. Single and combined records go through the same two rotation helpers, so their
 * coefficients follow one convention. The angle from fi_cyl_axis_angle, handed to
 * fi_rotate_surf_info, brings xy_coef to zero within rounding. Nothing is refitted and no state is
 * kept between calls.
 */
#include "analysis/surf_info_helpers.h"

#include <cmath>
#include <numbers>

#include "core/errors.h"

namespace {

void clear_fit(surfInfo* f, int32_t type, const allSurfInfo* all) {
  *f = surfInfo{};
  f->type = type;
  f->center_x = all->center_x;
  f->center_y = all->center_y;
  f->npoints = all->npoints;
}

void rotate_tilt(double* xc, double* yc, double c, double s) {
  // Both old values are saved first, since the y result needs x as it was. A tilt of (1, 0) turned
  // by pi/2 becomes (0, -1).
  const double x = *xc, y = *yc;
  *xc = c * x + s * y;
  *yc = c * y - s * x;
}

void rotate_quadratic(double* x2, double* y2, double* xy, double c, double s, double s2, double c2) {
  // x2 = 1 alone, turned by pi/4, gives x2 = 0.5, y2 = 0.5 and xy = -1; the sum x2 + y2 does not
  // change.
  const double a = *x2, g = *y2, b = *xy;
  *x2 = c * c * a + s * s * g + 0.5 * b * s2;
  *y2 = s * s * a + c * c * g - 0.5 * b * s2;
  *xy = c2 * b + (g - a) * s2;
}

}  // namespace

void all_surf_info_split(const allSurfInfo* all, surfInfo* piston, surfInfo* plane, surfInfo* sphere,
                         surfInfo* cylinder) {
  if (!all) return;
  if (piston) {
    clear_fit(piston, FIT_PISTON, all);
    piston->offset = all->pst_offset;
  }
  if (plane) {
    clear_fit(plane, FIT_PLANE, all);
    plane->offset = all->pln_offset;
    plane->x_coef = all->pln_x_coef;
    plane->y_coef = all->pln_y_coef;
    plane->rms = all->pln_rms;
  }
  if (sphere) {
    clear_fit(sphere, FIT_SPHERE, all);
    sphere->offset = all->sph_offset;
    sphere->x_coef = all->sph_x_coef;
    sphere->y_coef = all->sph_y_coef;
    sphere->x2y2_coef = all->sph_x2y2_coef;
    sphere->rms = all->sph_rms;
  }
  if (cylinder) {
    clear_fit(cylinder, FIT_CYLINDER, all);
    cylinder->offset = all->cyl_offset;
    cylinder->x_coef = all->cyl_x_coef;
    cylinder->y_coef = all->cyl_y_coef;
    cylinder->xy_coef = all->cyl_xy_coef;
    cylinder->x2_coef = all->cyl_x2_coef;
    cylinder->y2_coef = all->cyl_y2_coef;
    cylinder->rms = all->cyl_rms;
  }
}

int fi_cyl_axis_angle(const surfInfo* fit, double* angle) {
  double dummy;
  if (!angle) angle = &dummy;
  *angle = 0;
  if (!fit || fit->type != FIT_CYLINDER) return ERR_INVALID_PARAM;
  // The quotient below would be infinite or NaN here. Otherwise x2 = 2, y2 = 1, xy = 1 gives 0.5 *
  // atan(1) = pi/8.
  if (fit->x2_coef == fit->y2_coef)
    *angle = 0.25 * std::numbers::pi;
  else
    *angle = 0.5 * std::atan(fit->xy_coef / (fit->x2_coef - fit->y2_coef));
  return 0;
}

int fi_rotate_surf_info(surfInfo* fit, double angle) {
  if (!fit || fit->type < FIT_PLANE || fit->type > FIT_CYLINDER) return ERR_INVALID_PARAM;
  const double c = std::cos(angle), s = std::sin(angle);
  rotate_tilt(&fit->x_coef, &fit->y_coef, c, s);
  // A sphere needs only its tilt turned: x * x + y * y has the same value in the turned axes.
  if (fit->type == FIT_CYLINDER)
    rotate_quadratic(&fit->x2_coef, &fit->y2_coef, &fit->xy_coef, c, s, std::sin(2 * angle), std::cos(2 * angle));
  return 0;
}

void fi_rotate_all_surf_info(allSurfInfo* all, double angle) {
  if (!all) return;
  const double c = std::cos(angle), s = std::sin(angle);
  rotate_tilt(&all->pln_x_coef, &all->pln_y_coef, c, s);
  rotate_tilt(&all->sph_x_coef, &all->sph_y_coef, c, s);
  rotate_tilt(&all->cyl_x_coef, &all->cyl_y_coef, c, s);
  rotate_quadratic(&all->cyl_x2_coef, &all->cyl_y2_coef, &all->cyl_xy_coef, c, s, std::sin(2 * angle),
                   std::cos(2 * angle));
}

void surf_info_flip_y(surfInfo* fit, int a) {
  fit->y_coef = -fit->y_coef;
  fit->xy_coef = -fit->xy_coef;
  // With a = 479 a centre of 100 becomes 379, and a second call brings back 100.
  if (fit->center_y != -1) fit->center_y = int16_t(a - fit->center_y);
}

void all_surf_info_flip_y(allSurfInfo* all, int a) {
  all->pln_y_coef = -all->pln_y_coef;
  all->sph_y_coef = -all->sph_y_coef;
  all->cyl_y_coef = -all->cyl_y_coef;
  all->cyl_xy_coef = -all->cyl_xy_coef;
  if (all->center_y != -1) all->center_y = int16_t(a - all->center_y);
}
