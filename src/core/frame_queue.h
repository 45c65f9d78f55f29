// Frame queues: a window's planes of one element size held in one block or one block per plane,
// with resize that keeps a large enough buffer when asked. Planes are stored on a window widened to
// multiples of 4. Allocation and resize answer an error number; memory goes through the allocation
// hooks.
#pragma once
#include <cstdint>

#include "core/records.h"

void dm_init_fbmat(fbmat* f);
[[nodiscard]] int dm_alloc_fbmat(fbmat* f);
[[nodiscard]] int dm_resize_fbmat(fbmat* f, const windowInfo* w, int32_t buckets, uint8_t keep);
void dm_free_fbmat(fbmat* f);
void dm_clear_fbmat(fbmat* f);
void pxfbuf_init(pxfbuf* f);
[[nodiscard]] int pxfbuf_alloc_queue(pxfbuf* f);
[[nodiscard]] int pxfbuf_resize(pxfbuf* f, const windowInfo* w, int32_t buckets, uint8_t keep);
void pxfbuf_free(pxfbuf* f);
