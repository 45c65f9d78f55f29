/*
 * Turns window coordinates into addresses inside a record's pixel block. Each function takes the
 * offset from the origin of the record's own window, or of the stored area for frame buckets, and
 * scales it by the stored row length, so a sub-window's rows stay a full record row apart. Nothing
 * is allocated or range-checked, and the pointers handed out alias the record's memory, writable
 * even through a const record.
 */
#include "core/row_access.h"

#include <cstring>

#include "core/records.h"

namespace {
template <typename Rec, typename Elem>
void plain_rows(const Rec* m, const windowInfo* w, Elem** out) {
  const windowInfo& own = m->window;
  if (!w) w = &own;
  int64_t width = own.width;
  // With an own window at (10, 20) of width 100, a window at (12, 23) starts at element 3 * 100 +
  // 2 = 302. The casts keep the product in 64 bits.
  Elem* p = m->matrix + (int64_t(w->y) - own.y) * width + (int64_t(w->x) - own.x);
  for (int r = 0; r < w->height; ++r, p += width) out[r] = p;
}
}  // namespace

void mt_get_data_rows(const datamat* m, const windowInfo* w, int32_t** out) { plain_rows(m, w, out); }
void mt_get_data_rows2(const datamat* m, const windowInfo* w, int32_t** out) { plain_rows(m, w, out); }
void mt_get_short_rows(const shortmat* m, const windowInfo* w, int16_t** out) { plain_rows(m, w, out); }
void mt_get_float_rows(const floatmat* m, const windowInfo* w, float** out) { plain_rows(m, w, out); }
void mt_get_double_rows(const doublemat* m, const windowInfo* w, double** out) { plain_rows(m, w, out); }

void mt_get_mask_rows(const mask* m, const windowInfo* w, uint8_t** out) {
  const windowInfo& own = m->window;
  if (!w) w = &own;
  int64_t pw = mask_padded_width(own);
  // Counts rows from the bottom: in a 4-row mask with y 0, a window at y 1 starts in stored row 0
  // + 4 - 1 - 1 = 2.
  uint8_t* p = m->matrix + (int64_t(own.y) + own.height - 1 - w->y) * pw + (int64_t(w->x) - own.x);
  for (int r = 0; r < w->height; ++r, p -= pw) out[r] = p;
}

void mt_get_ac_rows(const acmat* m, const windowInfo* w, int frame, uint16_t** out) {
  const windowInfo& own = m->window;
  if (!w) w = &own;
  int64_t width = own.width;
  // Frames lie back to back, each a full own window in size, whatever the size of w.
  uint16_t* p = m->matrix + int64_t(frame) * width * own.height + (int64_t(w->y) - own.y) * width +
                (int64_t(w->x) - own.x);
  for (int r = 0; r < w->height; ++r, p += width) out[r] = p;
}

namespace {
// Buckets are either separate blocks or equal slices of one block; sizes are in bytes because the
// element type is known only by elem_size.
uint8_t* bucket_base(const fbmat* f, int b) {
  if (f->separate_blocks) return static_cast<uint8_t*>(f->blocks[b]);
  return static_cast<uint8_t*>(f->matrix) + int64_t(b) * f->stored.width * f->stored.height * f->elem_size;
}
}  // namespace

void mt_get_fb_rows(const fbmat* f, const windowInfo* w, int bucket, void** out) {
  if (!w) w = &f->window;
  int64_t row_bytes = int64_t(f->stored.width) * f->elem_size;
  // Offsets count from the stored area, not from f->window, which only supplies the default.
  uint8_t* p = bucket_base(f, bucket) + (int64_t(w->y) - f->stored.y) * row_bytes +
               (int64_t(w->x) - f->stored.x) * f->elem_size;
  for (int r = 0; r < w->height; ++r, p += row_bytes) out[r] = p;
}

int32_t* mt_data_elem(const datamat* m, int16_t x, int16_t y) {
  return m->matrix + (int64_t(y) - m->window.y) * m->window.width + (int64_t(x) - m->window.x);
}

double* mt_double_elem(const doublemat* m, int16_t x, int16_t y) {
  return m->matrix + (int64_t(y) - m->window.y) * m->window.width + (int64_t(x) - m->window.x);
}

uint8_t* mt_mask_elem(const mask* m, int16_t x, int16_t y) {
  const windowInfo& w = m->window;
  return m->matrix + (int64_t(w.y) + w.height - 1 - y) * mask_padded_width(w) + (int64_t(x) - w.x);
}

int16_t* mt_i16_ptr_at(const shortmat* m, int16_t x, int16_t y) {
  return m->matrix + (int64_t(x) - m->window.x) + (int64_t(y) - m->window.y) * m->window.width;
}

void mt_get_ac_frames(const acmat* m, const pt16* pt, uint16_t** out) {
  const windowInfo& w = m->window;
  int64_t plane = int64_t(w.width) * w.height;
  // The offset within a frame is the same for all frames, so it is worked out once.
  int64_t off = pt ? (int64_t(pt->y) - w.y) * w.width + (int64_t(pt->x) - w.x) : 0;
  for (int f = 0; f < m->n_frames; ++f) out[f] = m->matrix + f * plane + off;
}

void mt_get_fb_buckets(const fbmat* f, const pt16* pt, int first, int n, void** out) {
  int64_t off = 0;
  if (pt)
    off = (int64_t(pt->y) - f->stored.y) * f->stored.width * f->elem_size +
          (int64_t(pt->x) - f->stored.x) * f->elem_size;
  for (int i = 0; i < n; ++i) out[i] = bucket_base(f, first + i) + off;
}

void mt_fill_row_pointers(int rows, int32_t stride, int32_t* buffer, int32_t** out) {
  // Entry 0 is written even for zero or negative rows, so out needs room for at least one pointer.
  if (rows < 1) rows = 1;
  for (int i = 0; i < rows; ++i) out[i] = buffer + int64_t(i) * stride;
}

int u_copy_shorts(int16_t* dst, const int16_t* src, int n) {
  // memmove lets the two ranges overlap; n counts elements, and zero or less copies nothing.
  if (n > 0) std::memmove(dst, src, size_t(n) * sizeof(int16_t));
  return 0;
}
