#include "analysis/wavelength_tuning/min_encl_rect.h"

#include "analysis/kernels/convex_hull.h"
#include "core/errors.h"
#include "core/hooks.h"

int mt_min_encl_rect(const datamat* m, minRectInfo* out) {
  if (!m || !m->matrix) return ERR_NO_DATA;
  if (!out) return ERR_BAD_PARAM;
  const int64_t points = int64_t(m->window.width) * m->window.height;
  if (points < 4) return ERR_NOT_ENOUGH_DATA;
  int64_t valid = 0;
  for (int64_t i = 0; i < points; ++i) valid += dm_valid(m->matrix[i]);
  if (valid < 4) return ERR_PARAM_OUT_OF_RANGE;
  // Boundary points, then (room for one more) the hull, then its linked vertices.
  flt_pnt2* boundary = static_cast<flt_pnt2*>(dm_alloc(size_t(points) * sizeof(flt_pnt2)));
  if (!boundary) return ERR_NO_MEM;
  const int32_t n = mt_boundary_points(m, boundary);
  flt_pnt2* hull = static_cast<flt_pnt2*>(dm_alloc((size_t(n) + 1) * sizeof(flt_pnt2)));
  if (!hull) {
    dm_free(boundary);
    return ERR_NO_MEM;
  }
  const int32_t h = mt_convex_hull(boundary, n, hull);
  dm_free(boundary);
  int err = 0;
  if (h <= 3) {
    err = ERR_TOO_FEW_HULL_POINTS;
  } else {
    u_reverse_tail(hull, h);
    hullVertex* list = static_cast<hullVertex*>(dm_alloc(size_t(h) * sizeof(hullVertex)));
    if (!list) {
      err = ERR_NO_MEM;
    } else {
      for (int32_t i = 0; i < h; ++i)
        list[i] = {hull[i].x, hull[i].y, &list[(i + 1) % h], &list[(i + h - 1) % h]};
      err = mt_min_area_rect_of_hull(list, out);
      dm_free(list);
    }
  }
  dm_free(hull);
  return err;
}
