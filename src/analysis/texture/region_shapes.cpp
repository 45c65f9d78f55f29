/*
 * Checks that the region list and the records agree in count, then sets four measures of each
 * record to FLT_MAX.
 */
#include "analysis/texture/region_shapes.h"

#include <cfloat>

#include "core/errors.h"

int pv_region_shapes(const shortmat* map, const regionList* list, pvRegionList* out) {
  if (!map || !list || !out || uint32_t(list->count) != out->count) return ERR_BAD_PARAM;
  for (uint32_t i = 0; i < out->count; ++i) {
    pvRegionInfo& r = out->items[i];
    r.max_ext = r.min_ext = r.aspect = r.angle = FLT_MAX;
  }
  return 0;
}
