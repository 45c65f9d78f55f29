// The four family operations of every record (initialise, allocate for the record's own shape,
// resize with a keep flag, free), window alignment and typed vectors (frame queues are in
// frame_queue.h).
// Allocation and resize answer an error number; memory goes through the allocation hooks.
// Resize never preserves contents: keep only lets a larger buffer stay instead of being
// reallocated. A record that grows while it is filled goes through dm_realloc.
#pragma once
#include <cstdint>

#include "core/records.h"

#define TS_DECLARE_MAP_FAMILY(fam, rec)                                         \
  void dm_init_##fam(rec* m);                                                   \
  [[nodiscard]] int dm_alloc_##fam(rec* m);                                     \
  [[nodiscard]] int dm_resize_##fam(rec* m, const windowInfo* w, uint8_t keep); \
  void dm_free_##fam(rec* m);

#define TS_DECLARE_ARY_FAMILY(fam, rec)                                         \
  void dm_init_##fam(rec* a);                                                   \
  [[nodiscard]] int dm_alloc_##fam(rec* a);                                     \
  [[nodiscard]] int dm_resize_##fam(rec* a, int32_t count, uint8_t keep);       \
  void dm_free_##fam(rec* a);

TS_DECLARE_MAP_FAMILY(data, datamat)
TS_DECLARE_MAP_FAMILY(short, shortmat)
TS_DECLARE_MAP_FAMILY(float, floatmat)
TS_DECLARE_MAP_FAMILY(double, doublemat)
TS_DECLARE_MAP_FAMILY(mask, mask)
TS_DECLARE_ARY_FAMILY(slice, slice)
TS_DECLARE_ARY_FAMILY(flt_pnt2_ary, flt_pnt2_ary)
TS_DECLARE_ARY_FAMILY(flt_pnt3_ary, flt_pnt3_ary)
TS_DECLARE_ARY_FAMILY(dbl_ary, dbl_ary)
TS_DECLARE_ARY_FAMILY(int_ary, int_ary)
TS_DECLARE_ARY_FAMILY(short_ary, short_ary)
TS_DECLARE_ARY_FAMILY(char_ary, char_ary)
TS_DECLARE_ARY_FAMILY(ary12, ary12)
TS_DECLARE_ARY_FAMILY(ary8, ary8)
TS_DECLARE_ARY_FAMILY(ary4, ary4)
#undef TS_DECLARE_MAP_FAMILY
#undef TS_DECLARE_ARY_FAMILY

void dm_init_ac(acmat* m);
[[nodiscard]] int dm_alloc_ac(acmat* m);
[[nodiscard]] int dm_resize_ac(acmat* m, const windowInfo* w, int16_t frames, uint8_t keep);
void dm_free_ac(acmat* m);

[[nodiscard]] int dm_resize_grid(intgrid* g, int16_t cols, int16_t rows, uint8_t keep);

void dm_init_ptr_ary(ptr_ary* a);
[[nodiscard]] int dm_alloc_ptr_ary(ptr_ary* a);
void dm_free_ptr_ary(ptr_ary* a);

// Zero-filled float and double maps for the record's window, through dm_calloc.
[[nodiscard]] int dm_alloc_float_zero(floatmat* m);
[[nodiscard]] int dm_alloc_double_zero(doublemat* m);

// Widen the record's window to multiples of 4 and resize to it with keep set.
[[nodiscard]] int dm_align_data(datamat* m);
[[nodiscard]] int dm_align_double(doublemat* m);

// One block holding a table of row pointers followed by the rows; released with one dm_free.
void* dm_alloc_rows(int32_t rows, int32_t row_len, int32_t elem_size);
void* dm_alloc_rows_u(uint32_t rows, uint32_t row_len, uint32_t elem_size);

typed_vec* typed_vec_new(int64_t count, uint32_t type);
typed_vec* typed_vec_new_zero(int64_t count, uint32_t type);
void typed_vec_free(typed_vec* v);
typed_mat* typed_mat_new(int32_t cols, int32_t rows, uint32_t type);
typed_mat* typed_mat_new_zero(int32_t cols, int32_t rows, uint32_t type);
void typed_mat_free(typed_mat* m);
