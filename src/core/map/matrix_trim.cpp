#include "core/map/matrix_trim.h"

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/numeric/flood_fill.h"
#include "core/row_access.h"
#include "core/window.h"

// The scan trimmers. A pass trims a point that was valid when the pass began (held in one byte per
// point) when one of its neighbours was invalid then; points trimmed in the same pass count as
// valid, so one pass removes one layer. Neighbour pairs are those of a scan over rows 0 .. H-2 and
// columns 0 .. W-2 that looks right and down from each point: pairs within the last row, or within
// the last column, are not compared (the border rule of the trimmer decides those points).

namespace {

// The byte table, released on every path.
struct Flags {
  uint8_t** rows;
  Flags(int h, int w) : rows(static_cast<uint8_t**>(dm_alloc_rows(h, w, 1))) {}
  ~Flags() {
    if (rows) dm_free(rows);
  }
  Flags(const Flags&) = delete;
  Flags& operator=(const Flags&) = delete;
};

template <typename T>
struct WindowRows {
  T* first;
  int64_t stride;
  T* row(int i) const { return first + i * stride; }
};

template <typename T, typename Valid>
void scan_pass(WindowRows<T> rows, int W, int H, uint8_t** v, bool trim_border, bool corner_rule, Valid valid,
               T trimmed) {
  for (int i = 0; i < H; ++i) {
    const T* p = rows.row(i);
    for (int j = 0; j < W; ++j) v[i][j] = uint8_t(valid(p[j]));
  }
  // The bottom-right corner of mt_trim_data2, judged on the values as the pass begins.
  const bool corner = corner_rule && W >= 2 && H >= 2 && v[H - 1][W - 1] && rows.row(H - 1)[W - 2] == T(kNoData) &&
                      rows.row(H - 2)[W - 1] == T(kNoData);
  // Whether a point is trimmed; the general form, for the edges of the window.
  auto trims = [&](int i, int j) -> bool {
    if (!v[i][j]) return false;
    if (trim_border && (i == 0 || i == H - 1 || j == 0 || j == W - 1)) return true;
    const bool row_pairs = i <= H - 2, col_pairs = j <= W - 2;
    return (row_pairs && j >= 1 && !v[i][j - 1]) | (row_pairs && col_pairs && !v[i][j + 1]) |
           (col_pairs && i >= 1 && !v[i - 1][j]) | (row_pairs && col_pairs && !v[i + 1][j]);
  };
  for (int i = 0; i < H; ++i) {
    T* p = rows.row(i);
    if (i == 0 || i == H - 1 || W <= 2) {
      for (int j = 0; j < W; ++j) p[j] = trims(i, j) ? trimmed : p[j];
      continue;
    }
    p[0] = trims(i, 0) ? trimmed : p[0];
    const uint8_t *up = v[i - 1], *mid = v[i], *down = v[i + 1];
    for (int j = 1; j < W - 1; ++j) {
      const bool cut = mid[j] & ((mid[j - 1] & mid[j + 1] & up[j] & down[j]) == 0);
      p[j] = cut ? trimmed : p[j];
    }
    p[W - 1] = trims(i, W - 1) ? trimmed : p[W - 1];
  }
  if (corner) rows.row(H - 1)[W - 1] = trimmed;
}

template <typename Rec>
int trim_window(const Rec* m, const windowInfo** w) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (!*w) *w = &m->window;
  else if (!wn_inside(*w, &m->window)) return ERR_IMPROPER_WINDOW;
  return 0;
}

int scan_trim_data(datamat* m, const windowInfo* w, int passes, bool trim_border, bool corner_rule) {
  if (int err = trim_window(m, &w)) return err;
  if (passes <= 0 || w->width <= 0 || w->height <= 0) return 0;
  Flags f(w->height, w->width);
  if (!f.rows) return ERR_NO_MEM;
  WindowRows<int32_t> rows{mt_data_elem(m, w->x, w->y), m->window.width};
  for (int pass = 0; pass < passes; ++pass)
    scan_pass(rows, w->width, w->height, f.rows, trim_border, corner_rule,
              [](int32_t v) { return v < kNoDataMin; }, kNoData);
  return 0;
}

// ---- outer trimming ------------------------------------------------------------------------------
enum : uint8_t { kHole = 0, kFlooded = 1, kToTrim = 2, kData = 3 };

int outer_member(void*, uint8_t** st, int x, int y, void*, void*) {
  uint8_t& s = st[y][x];
  if (s == kHole) return 1;
  if (s == kData) s = kToTrim;
  return 0;
}

void outer_mark(void*, uint8_t** st, int x, int y, void*, void*) { st[y][x] = kFlooded; }

}  // namespace

int mt_trim_data(datamat* m, const windowInfo* w, int passes) { return scan_trim_data(m, w, passes, true, false); }

int mt_trim_data2(datamat* m, const windowInfo* w, int passes) { return scan_trim_data(m, w, passes, false, true); }

int mt_trim_short(shortmat* m, const windowInfo* w, int16_t member, int passes, int16_t replacement) {
  if (int err = trim_window(m, &w)) return err;
  if (passes <= 0 || w->width <= 0 || w->height <= 0) return 0;
  Flags f(w->height, w->width);
  if (!f.rows) return ERR_NO_MEM;
  WindowRows<int16_t> rows{mt_i16_ptr_at(m, w->x, w->y), m->window.width};
  for (int pass = 0; pass < passes; ++pass)
    scan_pass(rows, w->width, w->height, f.rows, true, false, [member](int16_t v) { return v == member; },
              replacement);
  return 0;
}

int mt_trim_data_outer(datamat* m, const windowInfo* w, int passes) {
  if (int err = trim_window(m, &w)) return err;
  const int W = w->width, H = w->height;
  if (passes <= 0 || W <= 0 || H <= 0) return 0;
  Flags f(H, W);
  if (!f.rows) return ERR_NO_MEM;
  uint8_t** st = f.rows;
  int32_t* first = mt_data_elem(m, w->x, w->y);
  const int64_t stride = m->window.width;
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) st[i][j] = first[i * stride + j] == kNoData ? kHole : kData;
  const windowInfo bounds{0, 0, int16_t(W), int16_t(H)};
  auto visit = [&](int i, int j) -> int {
    uint8_t& s = st[i][j];
    if (s == kData) s = kToTrim;
    if (s != kHole) return 0;
    s = kFlooded;
    return u_flood_fill(j, i, nullptr, st, nullptr, nullptr, outer_member, outer_mark, &bounds);
  };
  for (int pass = 0; pass < passes; ++pass) {
    for (int j = 0; j < W; ++j) {
      if (int err = visit(0, j)) return err;
      if (int err = visit(H - 1, j)) return err;
    }
    for (int i = 0; i < H; ++i) {
      if (int err = visit(i, 0)) return err;
      if (int err = visit(i, W - 1)) return err;
    }
    // The next pass floods through everything reached so far.
    if (passes > 1)
      for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) st[i][j] = st[i][j] < kData ? kHole : kData;
  }
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j)
      if (st[i][j] < kData) first[i * stride + j] = kNoData;
  return 0;
}

int mt_trim_data_mode(datamat* m, const windowInfo* w, int passes, int outer) {
  return outer ? mt_trim_data_outer(m, w, passes) : mt_trim_data(m, w, passes);
}
