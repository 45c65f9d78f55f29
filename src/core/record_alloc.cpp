/*
 * Gives the record families their init, allocate, resize and free functions through a few
 * templates that two macros stamp out per family. An allocation reads the shape already in the
 * record, so a caller zeroes the record, sets its window or count and then allocates; a resize
 * takes the new shape as an argument and stores it once the buffer is there. Row blocks, typed
 * vectors and typed matrices are instead built whole, or come back as null. Memory is taken and
 * returned through the dm_alloc, dm_calloc and dm_free hooks.
 */
#include "core/record_alloc.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/window.h"

namespace {

// How a family lays out its buffer and what an allocation failure clears.
enum class FailClears { SizeOnly, SizeAndShape };

// Element type, element count and failure rule of each map record. The general template has no
// body, so using a record without a specialisation fails to compile.
template <typename Rec>
struct MapTraits;

template <>
struct MapTraits<datamat> {
  using Elem = int32_t;
  static constexpr FailClears fail = FailClears::SizeOnly;
  static int64_t elements(const windowInfo& w) { return int64_t(w.width) * w.height; }
};
template <>
struct MapTraits<shortmat> {
  using Elem = int16_t;
  static constexpr FailClears fail = FailClears::SizeAndShape;
  static int64_t elements(const windowInfo& w) { return int64_t(w.width) * w.height; }
};
template <>
struct MapTraits<floatmat> {
  using Elem = float;
  static constexpr FailClears fail = FailClears::SizeOnly;
  static int64_t elements(const windowInfo& w) { return int64_t(w.width) * w.height; }
};
template <>
struct MapTraits<doublemat> {
  using Elem = double;
  static constexpr FailClears fail = FailClears::SizeOnly;
  static int64_t elements(const windowInfo& w) { return int64_t(w.width) * w.height; }
};
template <>
struct MapTraits<mask> {
  using Elem = uint8_t;
  static constexpr FailClears fail = FailClears::SizeAndShape;
  // Mask rows are stored padded, so the count goes by the padded width and not by window.width.
  static int64_t elements(const windowInfo& w) { return int64_t(mask_padded_width(w)) * w.height; }
};

// Bytes for n elements of e bytes, or 0 when that cannot be held in the record's 32-bit count.
size_t bytes_for(int64_t n, size_t e) {
  // A map of 50000 x 50000 has 2.5e9 elements, more than INT32_MAX, and gets 0 here, which callers
  // treat as a failed allocation.
  if (n <= 0 || n > INT32_MAX) return 0;
  return size_t(n) * e;
}

template <typename Rec>
void clear_shape(Rec* m) {
  m->window.width = 0;
  m->window.height = 0;
}
// Frame sets have a third dimension, which must go to zero with the other two.
template <>
void clear_shape<acmat>(acmat* m) {
  m->window.width = 0;
  m->window.height = 0;
  m->n_frames = 0;
}

// Allocation for the shape already in the record.
template <typename Rec, typename Elem, FailClears Fail>
int alloc_buffer(Rec* m, int64_t n) {
  assert(m->matrix == nullptr && "allocation into a record that already holds a buffer");
  // An empty shape is refused before anything in the record is changed, unlike in the resize
  // functions, where it means release.
  if (n <= 0) return ERR_PARAM_OUT_OF_RANGE;
  m->matrix = nullptr;
  size_t bytes = bytes_for(n, sizeof(Elem));
  void* p = bytes ? dm_alloc(bytes) : nullptr;
  if (!p) {
    m->size = 0;
    // Records marked SizeOnly keep their window after a failure, so there the window alone does
    // not tell whether a buffer exists.
    if (Fail == FailClears::SizeAndShape) clear_shape(m);
    return ERR_NO_MEM;
  }
  m->matrix = static_cast<Elem*>(p);
  m->size = int32_t(n);
  return 0;
}

// Clears pointer, count and shape together, so a second call finds nothing to release. The
// window's x and y stay as they were.
template <typename Rec>
void free_map(Rec* m) {
  if (m->matrix) dm_free(m->matrix);
  m->matrix = nullptr;
  m->size = 0;
  clear_shape(m);
}

// The common resize rule: the buffer is kept when it holds exactly enough, or more with keep set;
// otherwise it is released and a fresh one allocated. Contents are never preserved.
// `held` and `fields` are the record's count and pointer; `store_shape` writes the new shape.
template <typename Elem, typename StoreShape>
int resize_buffer(int32_t& held, Elem*& ptr, int64_t needed, uint8_t keep, StoreShape store_shape) {
  // Without a buffer a leftover count must not pass for room, or the test below could skip the
  // allocation and leave the pointer null.
  if (!ptr) held = 0;
  if (needed <= 0) {
    if (ptr) dm_free(ptr);
    ptr = nullptr;
    held = 0;
    return 0;
  }
  uint32_t have = uint32_t(held);
  uint64_t want = uint64_t(needed);
  // With 100 elements held and 80 needed, keep reuses the buffer and the count stays 100; without
  // keep it is replaced by one of 80. A need of 120 replaces it either way.
  if (have < want || (have > want && !keep)) {
    // The old buffer goes first, so the two never exist at once. The price is that a failed
    // allocation leaves the record with no buffer.
    if (ptr) dm_free(ptr);
    ptr = nullptr;
    held = 0;
    size_t bytes = bytes_for(needed, sizeof(Elem));
    void* p = bytes ? dm_alloc(bytes) : nullptr;
    if (!p) return ERR_NO_MEM;
    ptr = static_cast<Elem*>(p);
    held = int32_t(needed);
  }
  // Reached only when the buffer is large enough, so after a failure the record still shows its
  // old shape.
  store_shape();
  return 0;
}

template <typename Rec>
int alloc_map(Rec* m) {
  using T = MapTraits<Rec>;
  return alloc_buffer<Rec, typename T::Elem, T::fail>(m, T::elements(m->window));
}

template <typename Rec>
int resize_map(Rec* m, const windowInfo* w, uint8_t keep) {
  using T = MapTraits<Rec>;
  int64_t n = T::elements(*w);
  if (n <= 0) {
    // An empty shape releases the buffer and leaves the old window in place.
    if (m->matrix) dm_free(m->matrix);
    m->matrix = nullptr;
    m->size = 0;
    return 0;
  }
  windowInfo nw = *w;
  return resize_buffer(m->size, m->matrix, n, keep, [&] { m->window = nw; });
}

// For arrays, count is the length in use and capacity the elements the buffer holds. A failed
// allocation zeroes capacity but leaves count as the caller set it.
template <typename Ary>
int alloc_ary(Ary* a) {
  using Elem = std::remove_pointer_t<decltype(a->items)>;
  assert(a->items == nullptr && "allocation into a record that already holds a buffer");
  if (a->count <= 0) return ERR_PARAM_OUT_OF_RANGE;
  a->items = nullptr;
  size_t bytes = bytes_for(a->count, sizeof(Elem));
  void* p = bytes ? dm_alloc(bytes) : nullptr;
  if (!p) {
    a->capacity = 0;
    return ERR_NO_MEM;
  }
  a->items = static_cast<Elem*>(p);
  a->capacity = a->count;
  return 0;
}

// Shrinking with keep lowers count but not capacity, so growing again within that capacity needs
// no new allocation. A count of 0 or less releases everything.
template <typename Ary>
int resize_ary(Ary* a, int32_t count, uint8_t keep) {
  if (count <= 0) {
    if (a->items) dm_free(a->items);
    a->items = nullptr;
    a->capacity = 0;
    a->count = 0;
    return 0;
  }
  return resize_buffer(a->capacity, a->items, count, keep, [&] { a->count = count; });
}

template <typename Ary>
void free_ary(Ary* a) {
  if (a->items) dm_free(a->items);
  a->items = nullptr;
  a->capacity = 0;
  a->count = 0;
}

}  // namespace

// The init function overwrites the record without releasing anything, so it is for fresh records;
// one that owns a buffer must go through the free function.
#define TS_DEFINE_MAP_FAMILY(fam, rec)                                                        \
  void dm_init_##fam(rec* m) { std::memset(m, 0, sizeof *m); }                               \
  int dm_alloc_##fam(rec* m) { return alloc_map(m); }                                        \
  int dm_resize_##fam(rec* m, const windowInfo* w, uint8_t keep) { return resize_map(m, w, keep); } \
  void dm_free_##fam(rec* m) { free_map(m); }

#define TS_DEFINE_ARY_FAMILY(fam, rec)                                                        \
  void dm_init_##fam(rec* a) { std::memset(a, 0, sizeof *a); }                               \
  int dm_alloc_##fam(rec* a) { return alloc_ary(a); }                                        \
  int dm_resize_##fam(rec* a, int32_t count, uint8_t keep) { return resize_ary(a, count, keep); } \
  void dm_free_##fam(rec* a) { free_ary(a); }

TS_DEFINE_MAP_FAMILY(data, datamat)
TS_DEFINE_MAP_FAMILY(short, shortmat)
TS_DEFINE_MAP_FAMILY(float, floatmat)
TS_DEFINE_MAP_FAMILY(double, doublemat)
TS_DEFINE_MAP_FAMILY(mask, mask)
TS_DEFINE_ARY_FAMILY(slice, slice)
TS_DEFINE_ARY_FAMILY(flt_pnt2_ary, flt_pnt2_ary)
TS_DEFINE_ARY_FAMILY(flt_pnt3_ary, flt_pnt3_ary)
TS_DEFINE_ARY_FAMILY(dbl_ary, dbl_ary)
TS_DEFINE_ARY_FAMILY(int_ary, int_ary)
TS_DEFINE_ARY_FAMILY(short_ary, short_ary)
TS_DEFINE_ARY_FAMILY(char_ary, char_ary)
TS_DEFINE_ARY_FAMILY(ary12, ary12)
TS_DEFINE_ARY_FAMILY(ary8, ary8)
TS_DEFINE_ARY_FAMILY(ary4, ary4)

// ---- intensity frame sets --------------------------------------------------------------------

void dm_init_ac(acmat* m) { std::memset(m, 0, sizeof *m); }

int dm_alloc_ac(acmat* m) {
  // Widening the first factor makes the whole product 64-bit, so a large frame set is measured
  // correctly before the 32-bit limit is applied.
  int64_t n = int64_t(m->n_frames) * m->window.width * m->window.height;
  return alloc_buffer<acmat, uint16_t, FailClears::SizeAndShape>(m, n);
}

int dm_resize_ac(acmat* m, const windowInfo* w, int16_t frames, uint8_t keep) {
  int64_t n = int64_t(frames) * w->width * w->height;
  // An empty request releases the buffer but leaves the window and frame count in place, as
  // resize_map does with its window.
  if (n <= 0) {
    if (m->matrix) dm_free(m->matrix);
    m->matrix = nullptr;
    m->size = 0;
    return 0;
  }
  windowInfo nw = *w;
  return resize_buffer(m->size, m->matrix, n, keep, [&] {
    m->window = nw;
    m->n_frames = frames;
  });
}

void dm_free_ac(acmat* m) { free_map(m); }

// ---- the grid without origin -----------------------------------------------------------------

int dm_resize_grid(intgrid* g, int16_t cols, int16_t rows, uint8_t keep) {
  int64_t n = int64_t(cols) * rows;
  if (n <= 0) {
    if (g->matrix) dm_free(g->matrix);
    g->matrix = nullptr;
    g->size = 0;
    g->cols = g->rows = 0;
    return 0;
  }
  int err = resize_buffer(g->size, g->matrix, n, keep, [&] {
    g->cols = cols;
    g->rows = rows;
  });
  // A grid drops its shape on failure too, so nonzero cols and rows after a resize mean that the
  // buffer exists.
  if (err) g->cols = g->rows = 0;
  return err;
}

// ---- owned pointer lists ---------------------------------------------------------------------

void dm_init_ptr_ary(ptr_ary* a) { std::memset(a, 0, sizeof *a); }

int dm_alloc_ptr_ary(ptr_ary* a) {
  assert(a->items == nullptr && "allocation into a record that already holds a buffer");
  if (a->count < 1) return ERR_PARAM_OUT_OF_RANGE;
  // Zeroed slots matter: the free function releases each entry that is not null, so a list filled
  // only in part can still be released.
  a->items = static_cast<void**>(dm_calloc(size_t(a->count), sizeof(void*)));
  if (!a->items) {
    a->count = 0;
    return ERR_NO_MEM;
  }
  return 0;
}

// The list owns its entries: each must come from the record hooks and appear once, since a pointer
// held in two slots would be released twice.
void dm_free_ptr_ary(ptr_ary* a) {
  if (a->items) {
    for (int32_t i = 0; i < a->count; ++i)
      if (a->items[i]) dm_free(a->items[i]);
    dm_free(a->items);
  }
  a->items = nullptr;
  a->count = 0;
}

// ---- zero-filled maps ------------------------------------------------------------------------

namespace {
// Takes its shape from the window like alloc_map, but overwrites the pointer unchecked, so the
// record must not hold a buffer yet.
template <typename Rec>
int alloc_zero(Rec* m) {
  using Elem = std::remove_pointer_t<decltype(m->matrix)>;
  int64_t n = int64_t(m->window.width) * m->window.height;
  size_t count = n > 0 && n <= INT32_MAX ? size_t(n) : 0;
  m->matrix = static_cast<Elem*>(dm_calloc(count, sizeof(Elem)));
  if (!m->matrix) {
    m->size = 0;
    return ERR_NO_MEM;
  }
  m->size = int32_t(count);
  return 0;
}
}  // namespace

int dm_alloc_float_zero(floatmat* m) { return alloc_zero(m); }
int dm_alloc_double_zero(doublemat* m) { return alloc_zero(m); }

// ---- alignment -------------------------------------------------------------------------------

int dm_align_data(datamat* m) {
  // The aligned window is worked out in a copy, because the resize stores it in the record only
  // after the buffer is secured. The keep flag lets a larger buffer stay.
  windowInfo w = wn_aligned4(m->window);
  return dm_resize_data(m, &w, 1);
}

int dm_align_double(doublemat* m) {
  windowInfo w = wn_aligned4(m->window);
  return dm_resize_double(m, &w, 1);
}

// ---- row blocks ------------------------------------------------------------------------------

void* dm_alloc_rows_u(uint32_t rows, uint32_t row_len, uint32_t elem_size) {
  if (rows == 0 || row_len == 0 || elem_size == 0) return nullptr;
  uint64_t row_bytes = uint64_t(row_len) * elem_size;
  uint64_t table = uint64_t(rows) * sizeof(void*);
  // One block holds the row pointers followed by the rows, so a single dm_free releases it all.
  // With 8-byte pointers, 3 rows of 10 four-byte elements take 24 + 120 = 144 bytes, and row 2
  // starts at byte 24 + 80 = 104.
  uint64_t total = table + uint64_t(rows) * row_bytes;
  if (total > SIZE_MAX / 2) return nullptr;
  void** block = static_cast<void**>(dm_alloc(size_t(total)));
  if (!block) return nullptr;
  auto* data = reinterpret_cast<uint8_t*>(block) + table;
  for (uint32_t i = 0; i < rows; ++i) block[i] = data + i * row_bytes;
  return block;
}

void* dm_alloc_rows(int32_t rows, int32_t row_len, int32_t elem_size) {
  // Negative sizes must be stopped before the conversion, which would turn -1 into 4294967295.
  if (rows <= 0 || row_len <= 0 || elem_size <= 0) return nullptr;
  return dm_alloc_rows_u(uint32_t(rows), uint32_t(row_len), uint32_t(elem_size));
}

// ---- typed vectors ---------------------------------------------------------------------------

namespace {
struct TypeInfo {
  int64_t size;
  uint8_t invalid[8];
};

// Element size and the bytes of the no-value value (little-endian) per type code.
bool type_info(uint32_t type, TypeInfo* out) {
  static const TypeInfo table[10] = {
      {1, {0x7F}},
      {1, {0xFF}},
      {2, {0xFF, 0x7F}},
      {2, {0xFF, 0xFF}},
      {4, {0xFF, 0xFF, 0xFF, 0x7F}},
      {4, {0xFF, 0xFF, 0xFF, 0xFF}},
      {4, {0xFF, 0xFF, 0xFF, 0x7F}},
      {4, {0xFF, 0xFF, 0xFF, 0xFF}},
      {4, {0xFF, 0xFF, 0x7F, 0x7F}},
      {8, {}},
  };
  if (type > 9) return false;
  *out = table[type];
  // The table leaves the bytes of type 9 at zero; its no-value is HUGE_VAL, copied in here in the
  // machine's own representation.
  if (type == 9) {
    double h = HUGE_VAL;
    std::memcpy(out->invalid, &h, sizeof h);
  }
  return true;
}

// The cell holds one element with the no-value bytes and belongs to the vector or matrix it is
// made for.
void* new_invalid_cell(const TypeInfo& ti) {
  void* cell = dm_alloc(size_t(ti.size));
  if (cell) std::memcpy(cell, ti.invalid, size_t(ti.size));
  return cell;
}

typed_vec* make_vec(int64_t count, uint32_t type, bool zero) {
  TypeInfo ti;
  if (count <= 0) return nullptr;
  auto* v = static_cast<typed_vec*>(dm_alloc(sizeof(typed_vec)));
  if (!v) return nullptr;
  // Zeroing the record first lets typed_vec_free take it at any later stage, since members not yet
  // allocated are null.
  std::memset(v, 0, sizeof *v);
  if (!type_info(type, &ti)) {
    typed_vec_free(v);
    return nullptr;
  }
  v->type = type;
  v->elem_size = ti.size;
  v->invalid = new_invalid_cell(ti);
  // A failed cell skips the data allocation, so the one test below covers both.
  v->data = v->invalid ? dm_alloc(size_t(count * ti.size)) : nullptr;
  if (!v->data) {
    typed_vec_free(v);
    return nullptr;
  }
  // This writes plain zeros, not the no-value bytes; without the flag the elements are left
  // uninitialised.
  if (zero) std::memset(v->data, 0, size_t(count * ti.size));
  v->n_alloc = v->elem_count = count;
  return v;
}

typed_mat* make_mat(int32_t cols, int32_t rows, uint32_t type, bool zero) {
  TypeInfo ti;
  int64_t count = int64_t(cols) * rows;
  // The test of cols catches two negative sizes, whose product is positive: -2 x -3 gives 6.
  if (count <= 0 || cols <= 0) return nullptr;
  auto* m = static_cast<typed_mat*>(dm_alloc(sizeof(typed_mat)));
  if (!m) return nullptr;
  std::memset(m, 0, sizeof *m);
  if (!type_info(type, &ti)) {
    typed_mat_free(m);
    return nullptr;
  }
  m->type = type;
  m->elem_size = ti.size;
  m->window = {0, 0, int16_t(cols), int16_t(rows)};
  m->invalid = new_invalid_cell(ti);
  m->data = m->invalid ? dm_alloc(size_t(count * ti.size)) : nullptr;
  // The allocations are chained, so a null row table stands for a failure of any of the three.
  m->rows = m->data ? static_cast<void**>(dm_alloc(size_t(rows) * sizeof(void*))) : nullptr;
  if (!m->rows) {
    typed_mat_free(m);
    return nullptr;
  }
  if (zero) std::memset(m->data, 0, size_t(count * ti.size));
  // Row pointers point into the data block: with 5 columns of 4 bytes, row 3 starts at byte 60.
  for (int32_t i = 0; i < rows; ++i) m->rows[i] = static_cast<uint8_t*>(m->data) + int64_t(i) * cols * ti.size;
  m->n_alloc = m->elem_count = count;
  return m;
}
}  // namespace

typed_vec* typed_vec_new(int64_t count, uint32_t type) { return make_vec(count, type, false); }
typed_vec* typed_vec_new_zero(int64_t count, uint32_t type) { return make_vec(count, type, true); }

// Also accepts null and a record built only in part; the record itself goes last because its
// members are read first.
void typed_vec_free(typed_vec* v) {
  if (!v) return;
  if (v->invalid) dm_free(v->invalid);
  if (v->data) dm_free(v->data);
  dm_free(v);
}

typed_mat* typed_mat_new(int32_t cols, int32_t rows, uint32_t type) { return make_mat(cols, rows, type, false); }
typed_mat* typed_mat_new_zero(int32_t cols, int32_t rows, uint32_t type) { return make_mat(cols, rows, type, true); }

// Data and row table are separate blocks here, each released once; the single row pointers must
// not be freed.
void typed_mat_free(typed_mat* m) {
  if (!m) return;
  if (m->invalid) dm_free(m->invalid);
  if (m->data) dm_free(m->data);
  if (m->rows) dm_free(m->rows);
  dm_free(m);
}
