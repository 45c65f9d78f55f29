// Making a second map like a first: storage for the same window, with or without the values.
#pragma once

#include "core/records.h"

// dst takes src's window and fresh storage (dst must not hold storage of its own); the values
// are not copied. Answers the allocation's error number.
int dm_alloc_like(const datamat* src, datamat* dst);
// dm_alloc_like, then every value of src copied into dst; 0 or the first error.
int dm_clone(const datamat* src, datamat* dst);
// dst gets src's count, fresh items (through the record family) and a copy of every point.
// ERR_PARAM_OUT_OF_RANGE for an empty source, ERR_NO_MEM.
int dm_copy_flt_pnt2_ary(const flt_pnt2_ary* src, flt_pnt2_ary* dst);
