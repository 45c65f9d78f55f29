#include "core/map/map_clone.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"

int dm_alloc_like(const datamat* src, datamat* dst) {
  if (!src || !dst) return ERR_BAD_PARAM;
  dm_init_data(dst);
  dst->window = src->window;
  return dm_alloc_data(dst);
}

int dm_clone(const datamat* src, datamat* dst) {
  int err = dm_alloc_like(src, dst);
  if (err) return err;
  // The windows are equal, so the copy cannot fail once src holds its values.
  if (!src->matrix) return 0;
  return mt_copy(src, dst);
}

int dm_clone_short(const shortmat* src, shortmat* dst) {
  if (!src || !dst) return ERR_BAD_PARAM;
  dm_init_short(dst);
  dst->window = src->window;
  int err = dm_alloc_short(dst);
  if (err) return err;
  if (!src->matrix) return 0;
  return mt_copy_short(src, dst);
}

int dm_clone_flt_pnt2_ary(const flt_pnt2_ary* src, flt_pnt2_ary* dst) {
  if (!src || !dst) return ERR_BAD_PARAM;
  dm_init_flt_pnt2_ary(dst);
  dst->count = src->count;
  dst->items = nullptr;
  int err = dm_alloc_flt_pnt2_ary(dst);
  if (err) return err;
  if (src->items) std::memcpy(dst->items, src->items, size_t(src->count) * sizeof(flt_pnt2));
  return 0;
}

// The profile code's name for the same copy.
int dm_copy_flt_pnt2_ary(const flt_pnt2_ary* src, flt_pnt2_ary* dst) { return dm_clone_flt_pnt2_ary(src, dst); }

void dm_block_size(const void* p, int64_t* size) {
  if (!size) return;
  *size = dm_hook_block_size(p);  // -1 unless p is a live block of the default hooks
}
