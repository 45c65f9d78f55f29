#include "core/map/matrix_flip.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/row_access.h"

namespace {

constexpr int32_t kNoLimit = 32767;

void reverse_rows_within(datamat* m, const windowInfo& w) {
  for (int r = 0; r < w.height; ++r) {
    int32_t* p = mt_data_elem(m, w.x, int16_t(w.y + r));
    std::reverse(p, p + w.width);
  }
}

void reverse_row_order_within(datamat* m, const windowInfo& w) {
  for (int top = 0, bottom = w.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(mt_data_elem(m, w.x, int16_t(w.y + top)), mt_data_elem(m, w.x, int16_t(w.y + top)) + w.width,
                     mt_data_elem(m, w.x, int16_t(w.y + bottom)));
}

// Where an axis of length n starting at `at` can be placed for the wanted start within
// 0 .. limit - 1: the start used and the shift of the values inside (wanted - used). False when
// nothing would remain inside.
bool place_axis(int32_t at, int32_t n, int32_t delta, int32_t limit, int32_t* start, int32_t* shift) {
  const int32_t wanted = at + delta;
  const int32_t hi = limit == kNoLimit ? INT32_MAX : limit;
  if (wanted + n - 1 < 0 || wanted >= hi) return false;
  int32_t used = wanted;
  if (used < 0) used = 0;
  if (limit != kNoLimit && used + n > limit) used = std::max(0, limit - n);
  *start = used;
  *shift = wanted - used;
  return true;
}

int flip_at(datamat* m, double pos, int32_t limit, bool columns) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  const int32_t k = int32_t(std::trunc(pos));
  if (k == -1) {
    columns ? mt_flip_x(m) : mt_flip_y(m);
    return 0;
  }
  if (k == -2) return columns ? mt_flip_x_data(m) : mt_flip_y_data(m);
  const windowInfo& w = m->window;
  const int32_t origin = columns ? w.x : w.y, n = columns ? w.width : w.height;
  const int32_t d = int32_t(std::trunc(2 * pos + 0.0001)) - (2 * origin + n - 1);
  int32_t start, shift;
  if (!place_axis(origin, n, d, limit, &start, &shift)) return ERR_BAD_PARAM;
  columns ? mt_flip_x(m) : mt_flip_y(m);
  return columns ? mt_move_window(m, d, 0, limit, kNoLimit) : mt_move_window(m, 0, d, kNoLimit, limit);
}

}  // namespace

void mt_flip_x(datamat* m) { reverse_rows_within(m, m->window); }

void mt_flip_y(datamat* m) { reverse_row_order_within(m, m->window); }

int mt_flip_x_data(datamat* m) {
  windowInfo box{};
  if (int err = mt_find_data_window(m, nullptr, &box)) return err;
  reverse_rows_within(m, box);
  return 0;
}

int mt_flip_y_data(datamat* m) {
  windowInfo box{};
  if (int err = mt_find_data_window(m, nullptr, &box)) return err;
  reverse_row_order_within(m, box);
  return 0;
}

int mt_flip_x_at(datamat* m, double x, int32_t limit) { return flip_at(m, x, limit, true); }

int mt_flip_y_at(datamat* m, double y, int32_t limit) { return flip_at(m, y, limit, false); }

int mt_move_window(datamat* m, int32_t dx, int32_t dy, int32_t x_limit, int32_t y_limit) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  windowInfo& w = m->window;
  int32_t x0, sx, y0, sy;
  if (!place_axis(w.x, w.width, dx, x_limit, &x0, &sx) || !place_axis(w.y, w.height, dy, y_limit, &y0, &sy))
    return ERR_BAD_PARAM;
  if (sx != 0 || sy != 0) {
    // Values move by (sx, sy) inside the window; the loops run against the direction of the move
    // so that no value is overwritten before it is moved.
    const int W = w.width, H = w.height;
    int32_t* p = m->matrix;
    for (int i = 0; i < H; ++i) {
      const int r = sy > 0 ? H - 1 - i : i;
      for (int j = 0; j < W; ++j) {
        const int c = sx > 0 ? W - 1 - j : j;
        const int fr = r - sy, fc = c - sx;
        p[int64_t(r) * W + c] = fr >= 0 && fr < H && fc >= 0 && fc < W ? p[int64_t(fr) * W + fc] : kNoData;
      }
    }
  }
  w.x = int16_t(x0);
  w.y = int16_t(y0);
  return 0;
}
