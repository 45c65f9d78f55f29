/*
 * Manages the memory behind an fbmat; allocations, and resizes that need other memory, go through
 * alloc_queue, which frees what is held before it allocates. The alloc_ fields tell what memory is
 * held, while window, n_blocks, blocksize and size tell the layout in use, so a smaller layout can
 * sit in a larger buffer. A descriptor must be zeroed by dm_init_fbmat before its first
 * allocation, because that allocation starts with a free.
 */
#include "core/frame_queue.h"

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/window.h"

void dm_init_fbmat(fbmat* f) {
  if (f) std::memset(f, 0, sizeof *f);
}

void dm_free_fbmat(fbmat* f) {
  if (!f) return;
  // With separate blocks, matrix only aliases blocks[0], so it is set to null below and not freed
  // a second time.
  if (f->separate_blocks) {
    if (f->blocks)
      for (int32_t i = 0; i < f->alloc_blocks; ++i)
        if (f->blocks[i]) dm_free(f->blocks[i]);
  } else if (f->matrix) {
    dm_free(f->matrix);
  }
  f->matrix = nullptr;
  if (f->blocks) dm_free(f->blocks);
  f->blocks = nullptr;
  f->alloc_size = 0;
  f->alloc_win.width = f->alloc_win.height = 0;
  f->alloc_blocks = f->alloc_blocksize = f->alloc_elem_size = f->alloc_nptrs = 0;
  f->size = f->blocksize = 0;
  f->stored.width = f->stored.height = 0;
}

namespace {
int64_t plane_bytes(const windowInfo& s, int32_t e) { return int64_t(s.width) * s.height * e; }

void set_layout(fbmat* f, const windowInfo& w, int32_t n) {
  f->window = w;
  f->n_blocks = n;
  f->n_buckets = int16_t(n);
  f->qsize = n;
  // Sizes here count the requested window, not the stored one: a 10 by 6 window at the origin with
  // 2-byte elements gives a blocksize of 120, while its planes, stored as 12 by 8, are 192 bytes
  // each.
  f->blocksize = int32_t(int64_t(w.width) * w.height * f->elem_size);
  f->size = int32_t(int64_t(n) * f->blocksize);
}

void point_blocks(fbmat* f, int32_t n) {
  auto* base = static_cast<uint8_t*>(f->matrix);
  int64_t step = plane_bytes(f->stored, f->elem_size);
  for (int32_t i = 0; i < n; ++i) f->blocks[i] = base + i * step;
}

int alloc_queue(fbmat* f, const windowInfo& w, int32_t n, int32_t e, int32_t r) {
  dm_free_fbmat(f);
  windowInfo s = wn_aligned4(w);
  f->stored = s;
  int64_t per = plane_bytes(s, e);
  if (e <= 0 || r <= 0 || n <= 0 || per <= 0) return ERR_PARAM_OUT_OF_RANGE;
  if (n * per > INT32_MAX) return ERR_NO_MEM;
  f->blocks = static_cast<void**>(dm_alloc(size_t(n) * sizeof(void*)));
  if (!f->blocks) return ERR_NO_MEM;
  f->alloc_blocks = f->alloc_nptrs = n;
  if (f->separate_blocks) {
    // Zeroed first, so that when a plane cannot be had, dm_free_fbmat frees only those already
    // obtained.
    std::memset(f->blocks, 0, size_t(n) * sizeof(void*));
    for (int32_t i = 0; i < n; ++i) {
      f->blocks[i] = dm_alloc(size_t(per));
      if (!f->blocks[i]) {
        dm_free_fbmat(f);
        return ERR_NO_MEM;
      }
    }
    f->matrix = f->blocks[0];
  } else {
    f->matrix = dm_alloc(size_t(n * per));
    if (!f->matrix) {
      dm_free_fbmat(f);
      return ERR_NO_MEM;
    }
    // point_blocks takes the plane spacing from stored and elem_size, so both must be set before
    // it runs.
    f->elem_size = e;
    point_blocks(f, n);
  }
  f->alloc_win = {int16_t(s.x * e), int16_t(s.y * e), int16_t(s.width * e), int16_t(s.height * e)};
  f->alloc_elem_size = e;
  f->alloc_size = int32_t(n * per);
  f->alloc_blocksize = int32_t(per);
  f->elem_size = e;
  f->elem_res = r;
  set_layout(f, w, n);
  return 0;
}
}  // namespace

int dm_alloc_fbmat(fbmat* f) {
  if (!f) return ERR_INVALID_PARAM;
  return alloc_queue(f, f->window, f->n_buckets, f->elem_size, f->elem_res);
}

int dm_resize_fbmat(fbmat* f, const windowInfo* w, int32_t n, uint8_t keep) {
  if (!f) return ERR_INVALID_PARAM;
  int32_t e = f->elem_size;
  if (e <= 0 || f->elem_res <= 0) return ERR_PARAM_OUT_OF_RANGE;
  windowInfo s = wn_aligned4(*w);
  if (!f->matrix || !f->blocks) f->alloc_size = 0;
  int64_t per = plane_bytes(s, e);
  int64_t needed = f->separate_blocks ? per : int64_t(n) * per;
  int64_t held = f->separate_blocks ? f->alloc_blocksize : f->alloc_size;
  if (!f->matrix || !f->blocks) held = 0;
  if (needed <= 0 || n <= 0) {
    dm_free_fbmat(f);
    return 0;
  }
  // A single block of 576 bytes asked to hold 384 is reused only with keep set. Reuse moves no
  // bytes to the new plane spacing, and a fresh allocation loses the old contents.
  if (held < needed || (needed < held && !keep) || (f->separate_blocks && f->alloc_blocks < n))
    return alloc_queue(f, *w, n, e, f->elem_res);
  // One block can have room for more planes than its pointer table: 384 bytes hold 2 planes of 192
  // or 4 of 96. The old entries need no copy, as point_blocks fills the table again.
  if (!f->separate_blocks && f->alloc_nptrs < n) {
    void** table = static_cast<void**>(dm_alloc(size_t(n) * sizeof(void*)));
    if (!table) {
      dm_free_fbmat(f);
      return ERR_NO_MEM;
    }
    dm_free(f->blocks);
    f->blocks = table;
    f->alloc_nptrs = n;
  }
  f->stored = s;
  set_layout(f, *w, n);
  if (!f->separate_blocks) point_blocks(f, n);
  return 0;
}

void dm_clear_fbmat(fbmat* f) {
  if (!f) return;
  if (f->separate_blocks) {
    if (!f->blocks) return;
    for (int32_t i = 0; i < f->alloc_blocks; ++i)
      if (f->blocks[i]) std::memset(f->blocks[i], 0, size_t(f->alloc_blocksize));
  } else if (f->matrix) {
    std::memset(f->matrix, 0, size_t(f->alloc_size));
  }
}

void pxfbuf_init(pxfbuf* f) { dm_init_fbmat(f); }
int pxfbuf_alloc_queue(pxfbuf* f) {
  if (!f) return ERR_INVALID_PARAM;
  f->n_buckets = int16_t(f->qsize);
  return dm_alloc_fbmat(f);
}
int pxfbuf_resize(pxfbuf* f, const windowInfo* w, int32_t n, uint8_t keep) {
  return dm_resize_fbmat(f, w, n, keep);
}
void pxfbuf_free(pxfbuf* f) { dm_free_fbmat(f); }
