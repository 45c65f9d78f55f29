/*
 * Scans a profile from both ends for its outermost qualifying points; one template serves both
 * profile types, each passing its own test.
 */
#include "core/profile/profile_range.h"

#include "core/errors.h"

namespace {

template <typename Item, typename Holds>
int range_of(const Item* items, int32_t count, Holds holds, int32_t* first, int32_t* last) {
  *first = -1;
  *last = -1;
  if (!items) count = 0;
  int32_t i = 0;
  while (i < count && !holds(items[i])) ++i;
  if (i == count) return ERR_ALL_BAD_DATA;
  // The forward scan has found a qualifying point at i, so this backward scan stops there at the
  // latest and needs no bound.
  int32_t j = count - 1;
  while (!holds(items[j])) --j;
  *first = i;
  *last = j;
  return 0;
}

}  // namespace

int sm_slice_valid_range(const slice* s, int32_t* first, int32_t* last) {
  if (!s || !first || !last) return ERR_BAD_PARAM;
  return range_of(s->items, s->count, [](const slice_pt& p) { return p.z < kNoDataMin; }, first, last);
}

int sm_profile_range_below(const flt_pnt2_ary* p, float level, int32_t* first, int32_t* last) {
  if (!p || !first || !last) return ERR_BAD_PARAM;
  return range_of(p->items, p->count, [level](const flt_pnt2& q) { return q.y < level; }, first, last);
}
