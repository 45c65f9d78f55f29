// Making a second record like a first: storage for the same window (or count), with or without
// the values. The destination must hold no buffer: it is overwritten without being released.
// A clone shares nothing with its source and has no row-pointer table. On failure nothing is
// allocated and the destination keeps the window (or count) taken from the source, with size
// (or capacity) 0.
#pragma once

#include "core/records.h"

// dst takes src's window and fresh storage; the values are neither copied nor initialised.
// ERR_PARAM_OUT_OF_RANGE for an empty window, ERR_NO_MEM.
[[nodiscard]] int dm_alloc_like(const datamat* src, datamat* dst);
// dm_alloc_like, then every value of src (no-data values included) copied into dst.
[[nodiscard]] int dm_clone(const datamat* src, datamat* dst);
// The same for 16-bit maps; after an allocation failure dst's width and height are 0 as well.
[[nodiscard]] int dm_clone_short(const shortmat* src, shortmat* dst);
// dst gets src's first count pairs, with capacity equal to the count (src's capacity plays no
// part). ERR_PARAM_OUT_OF_RANGE when the count is 0, ERR_NO_MEM.
[[nodiscard]] int dm_clone_flt_pnt2_ary(const flt_pnt2_ary* src, flt_pnt2_ary* dst);
// The same copy under the name the profile code uses.
[[nodiscard]] int dm_copy_flt_pnt2_ary(const flt_pnt2_ary* src, flt_pnt2_ary* dst);

// *size := -1, then the usable size in bytes of the heap block at p. Only blocks the default
// allocation hooks handed out and have not taken back are asked about, so a pointer that is no
// live block of ours (a stack or static address, a freed block, one from plain malloc or from an
// allocator swapped in for a call) leaves -1 without being touched.
void dm_block_size(const void* p, int64_t* size);
