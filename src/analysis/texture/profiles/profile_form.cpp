/*
 * Turns the quadratic coefficient of a parabola fit into a radius or sag, both positive when the
 * parabola opens downwards.
 */
#include "analysis/texture/profiles/profile_form.h"

double sm_curv_radius(const curvInfo* fit, double spacing) {
  const double c = -fit->x2_coef;
  return c == 0 ? 0.0 : spacing * spacing / (2.0 * c);
}

double sm_curv_sag(const curvInfo* fit) {
  const double L = fit->length;
  return -(fit->x2_coef * L * L) / 4.0;
}
