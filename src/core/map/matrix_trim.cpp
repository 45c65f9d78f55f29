#include "core/map/matrix_trim.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"
#include "core/record_alloc.h"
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

// Outer trimming by one walk in place of a flood per pass. A pass floods from the border through
// no-data points and trims the points it touches, and the next floods through those too; so the
// points trimmed in pass p are those whose nearest way in from outside the window crosses p points
// that are not no data (entering from a border point counts as touching it), free steps through
// no-data points between them. One breadth-first walk in rounds finds exactly them: each round
// floods through the no-data points reached from the last round's trimmed points (or the border),
// trimming the other points it touches, and every point is looked at once.
int mt_trim_data_outer(datamat* m, const windowInfo* w, int passes) {
  if (int err = trim_window(m, &w)) return err;
  const int32_t W = w->width, H = w->height;
  if (passes <= 0 || W <= 0 || H <= 0) return 0;
  const int64_t n = int64_t(W) * H;
  enum : uint8_t { kUnseen = 0, kFlooded = 1, kTrimmed = 2 };
  // Windows are at most 32767 on a side, so the points' numbers fit 32 bits.
  mt_loops::Scratch<uint8_t> state{int32_t(n)};
  // The flooded points of a round from the front, every trimmed point from the back: no point
  // enters twice, so the two never meet.
  mt_loops::Scratch<int32_t> list{int32_t(n)};
  if (!state.p || !list.p) return ERR_NO_MEM;
  std::memset(state.p, kUnseen, size_t(n));
  int32_t* first = mt_data_elem(m, w->x, w->y);
  const int64_t stride = m->window.width;
  int64_t front = 0, back = n;
  auto reach = [&](int32_t r, int32_t c) {
    const int64_t i = int64_t(r) * W + c;
    uint8_t& s = state.p[i];
    if (s != kUnseen) return;
    if (first[r * stride + c] == kNoData) {
      s = kFlooded;
      list.p[front++] = int32_t(i);
    } else {
      s = kTrimmed;
      list.p[--back] = int32_t(i);
    }
  };
  auto around = [&](int64_t i) {
    const int32_t r = int32_t(i / W), c = int32_t(i % W);
    if (c > 0) reach(r, c - 1);
    if (c + 1 < W) reach(r, c + 1);
    if (r > 0) reach(r - 1, c);
    if (r + 1 < H) reach(r + 1, c);
  };
  for (int32_t c = 0; c < W; ++c) reach(0, c), reach(H - 1, c);
  for (int32_t r = 0; r < H; ++r) reach(r, 0), reach(r, W - 1);
  // This round's trimmed points: list[back .. round_end).
  int64_t round_end = n;
  for (int pass = 1;; ++pass) {
    for (int64_t k = 0; k < front; ++k) around(list.p[k]);
    if (pass == passes) break;
    // This round's trimmed points are flooded through in the next.
    const int64_t from = back, to = round_end;
    round_end = from;
    front = 0;
    for (int64_t k = from; k < to; ++k) around(list.p[k]);
  }
  for (int64_t k = back; k < n; ++k) {
    const int64_t i = list.p[k];
    first[(i / W) * stride + i % W] = kNoData;
  }
  return 0;
}

int mt_trim_data_mode(datamat* m, const windowInfo* w, int passes, int outer) {
  return outer ? mt_trim_data_outer(m, w, passes) : mt_trim_data(m, w, passes);
}
