#include "core/map/data_window.h"

#include "core/errors.h"
#include "core/map/matrix_loops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

using mt_loops::Rows;
using mt_loops::rows_of;

// Scans only as far as each edge needs, so data that reach the window's edges cost a few rows.
// Left and right edges are searched row by row over rows t..b (contiguous memory) but only in the
// columns not yet known to be inside the box: the same edges as a column scan, read in memory order.
template <typename T, typename Holds>
int bounding_window(Rows<T> rows, const windowInfo& w, Holds holds, windowInfo* out) {
  const int32_t W = w.width, H = w.height;
  auto row_holds = [&](int32_t r) {
    const T* p = rows.row(r);
    unsigned any = 0;  // an integer reduction: the compiler vectorises it, unlike one over bool
    for (int32_t c = 0; c < W; ++c) any |= unsigned(holds(p[c]));
    return any != 0;
  };
  int32_t t = 0;
  while (t < H && !row_holds(t)) ++t;
  if (t == H) return ERR_ALL_BAD_DATA;
  int32_t b = H - 1;
  while (b > t && !row_holds(b)) --b;

  int32_t l = W, r = -1;
  for (int32_t y = t; y <= b; ++y) {
    const T* p = rows.row(y);
    for (int32_t c = 0; c < l; ++c)
      if (holds(p[c])) {
        l = c;
        break;
      }
    for (int32_t c = W - 1; c > r; --c)
      if (holds(p[c])) {
        r = c;
        break;
      }
  }
  *out = {int16_t(w.x + l), int16_t(w.y + t), int16_t(r - l + 1), int16_t(b - t + 1)};
  return 0;
}

template <typename Rec>
const windowInfo* examined(const Rec* m, const windowInfo* w) {
  if (!w) w = &m->window;
  return wn_inside(w, &m->window) ? w : nullptr;
}

}  // namespace

int mt_find_data_window(const datamat* m, const windowInfo* w, windowInfo* out) {
  if (!out) return ERR_BAD_PARAM;
  *out = {};
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (!(w = examined(m, w))) return ERR_IMPROPER_WINDOW;
  auto rows = rows_of(m, w);
  return bounding_window(rows, *w, [](int32_t v) { return v < kNoDataMin; }, out);
}

int mt_find_mask_window(const mask* m, const windowInfo* w, windowInfo* out) {
  if (!out || !m || !m->matrix) return ERR_BAD_PARAM;
  if (!(w = examined(m, w))) return ERR_IMPROPER_WINDOW;
  auto rows = rows_of(m, w);
  const uint8_t bits = m->bits;
  return bounding_window(rows, *w, [bits](uint8_t v) { return (v & bits) != 0; }, out);
}

int mt_find_region_window(const shortmat* m, const windowInfo* w, int id, int match, windowInfo* out) {
  if (match < MT_MATCH_EQUAL || match > MT_MATCH_ANY_BIT) return ERR_INVALID_PARAM;
  if (!out) return ERR_BAD_PARAM;
  *out = {};
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (!(w = examined(m, w))) return ERR_IMPROPER_WINDOW;
  auto rows = rows_of(m, w);
  switch (match) {
    case MT_MATCH_EQUAL:
      return bounding_window(rows, *w, [id](int16_t v) { return v == id; }, out);
    case MT_MATCH_ALL_BITS:
      return bounding_window(rows, *w, [id](int16_t v) { return (v & id) == id; }, out);
    default:
      return bounding_window(rows, *w, [id](int16_t v) { return (v & id) != 0; }, out);
  }
}

int mt_find_ac_window(const acmat* m, const windowInfo* w, int frame, windowInfo* out) {
  if (!out) return ERR_BAD_PARAM;
  *out = {};
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (frame < 0 || frame >= m->n_frames) return ERR_PARAM_OUT_OF_RANGE;
  if (!(w = examined(m, w))) return ERR_IMPROPER_WINDOW;
  const windowInfo& own = m->window;
  const uint16_t* first = m->matrix + int64_t(frame) * wn_area(own) + (int64_t(w->y) - own.y) * own.width +
                          (int64_t(w->x) - own.x);
  Rows<uint16_t> rows{first, own.width};
  return bounding_window(rows, *w, [](uint16_t v) { return v < 0xFFFF; }, out);
}

int mt_data_center(const datamat* m, double* x, double* y) {
  windowInfo box;
  int err = mt_find_data_window(m, nullptr, &box);
  if (err) return err;
  wn_center_d(&box, x, y);
  return 0;
}
