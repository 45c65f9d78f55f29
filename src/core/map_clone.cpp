/*
 * Builds copies of records by setting the size in the destination first, then allocating, then
 * copying the values.
 */
#include "core/map_clone.h"

#include "core/errors.h"
#include "core/matrix_copy.h"
#include "core/record_alloc.h"

int dm_alloc_like(const datamat* src, datamat* dst) {
  if (!src || !dst) return ERR_BAD_PARAM;
  dm_init_data(dst);
  dst->window = src->window;
  return dm_alloc_data(dst);
}

int dm_clone(const datamat* src, datamat* dst) {
  int err = dm_alloc_like(src, dst);
  return err ? err : mt_copy(src, dst);
}

int dm_copy_flt_pnt2_ary(const flt_pnt2_ary* src, flt_pnt2_ary* dst) {
  if (!src || !dst) return ERR_BAD_PARAM;
  dst->count = src->count;
  // The allocator is given only dst, so the count must be set before this call.
  if (int err = dm_alloc_flt_pnt2_ary(dst)) return err;
  for (int32_t i = 0; i < src->count; ++i) dst->items[i] = src->items[i];
  return 0;
}
