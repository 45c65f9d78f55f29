/*
 * Checks the arguments, then leaves the fit to fi_fit_poly_surf.
 */
#include "core/mode_plane.h"

#include "core/errors.h"
#include "core/window.h"

int fi_plane_by_mode(const datamat* m, const windowInfo* w, surfInfo* plane, int32_t bins) {
  (void)bins;
  if (!m || !plane) return ERR_BAD_PARAM;
  // A null window skips this check and is passed on as null.
  if (w && !wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  return fi_fit_poly_surf(m, w, FIT_PLANE, plane, nullptr);
}
