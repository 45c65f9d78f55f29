/*
 * Mirrors and moves maps in place, without a second plane for the mirroring. Two helpers reverse
 * values within rows or swap whole rows, over either the full window or the box around the valid
 * data. Mirroring about a line is a full-window flip followed by a move of the window, so it
 * inherits the limit handling of mt_move_window.
 */
#include "core/map/matrix_flip.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/map/window_shift.h"
#include "core/row_access.h"

namespace {

using window_shift::kNoLimit;
using window_shift::place_axis;

void reverse_rows_within(datamat* m, const windowInfo& w) {
  for (int r = 0; r < w.height; ++r) {
    int32_t* p = mt_data_elem(m, w.x, int16_t(w.y + r));
    std::reverse(p, p + w.width);
  }
}

void reverse_row_order_within(datamat* m, const windowInfo& w) {
  // With an odd height the middle row stays put: of 5 rows, 0 swaps with 4 and 1 with 3.
  for (int top = 0, bottom = w.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(mt_data_elem(m, w.x, int16_t(w.y + top)), mt_data_elem(m, w.x, int16_t(w.y + top)) + w.width,
                     mt_data_elem(m, w.x, int16_t(w.y + bottom)));
}

int flip_at(datamat* m, double pos, int32_t limit, bool columns) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  // Truncation makes the special codes ranges: -1.7 also selects the flip within the window, while
  // -0.5 gives 0 and mirrors about a line.
  const int32_t k = int32_t(std::trunc(pos));
  if (k == -1) {
    columns ? mt_flip_x(m) : mt_flip_y(m);
    return 0;
  }
  if (k == -2) return columns ? mt_flip_x_data(m) : mt_flip_y_data(m);
  const windowInfo& w = m->window;
  const int32_t origin = columns ? w.x : w.y, n = columns ? w.width : w.height;
  // d is the distance the origin travels. For columns 10 to 14 mirrored about 20, d = 40 - 24 =
  // 16, so the window becomes 26 to 30 and column 10 lands on 30.
  const int32_t d = int32_t(std::trunc(2 * pos + 0.0001)) - (2 * origin + n - 1);
  int32_t start, shift;
  // Tested before the flip, because mt_move_window would refuse only once the values were already
  // reversed.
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

void mt_shift_in_window(datamat* m, int32_t dx, int32_t dy, int32_t x_limit, int32_t y_limit) {
  windowInfo& w = m->window;
  int32_t x0, sx, y0, sy;
  (void)place_axis(w.x, w.width, dx, x_limit, &x0, &sx);
  (void)place_axis(w.y, w.height, dy, y_limit, &y0, &sy);
  if (sx != 0 || sy != 0) window_shift::shift_plane(m->matrix, w.width, w.height, sx, sy, kNoData);
  w.x = int16_t(x0);
  w.y = int16_t(y0);
}

int mt_move_window(datamat* m, int32_t dx, int32_t dy, int32_t x_limit, int32_t y_limit) {
  if (!m || !m->matrix) return ERR_INVALID_PARAM;
  const windowInfo& w = m->window;
  int32_t start, shift;
  // Only the yes-or-no answers matter here; mt_shift_in_window works out the placement again. With
  // origin 5 and dx = -8, the window stops at 0 and the values shift the remaining 3 columns left.
  if (!place_axis(w.x, w.width, dx, x_limit, &start, &shift) || !place_axis(w.y, w.height, dy, y_limit, &start, &shift))
    return ERR_BAD_PARAM;
  mt_shift_in_window(m, dx, dy, x_limit, y_limit);
  return 0;
}
