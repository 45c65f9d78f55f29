/*
 * Moves a map's window within a frame of fw x fh. A move that stays inside changes only the
 * origin; one that crosses the border goes through clamp_axis, whose shift moves the values within
 * the matrix.
 */
#include "analysis/texture/move_window.h"

#include "core/errors.h"

using analysis::AxisMove;

void mt_shift_in_window(datamat* m, int32_t dx, int32_t dy, int32_t fw, int32_t fh) {
  windowInfo& w = m->window;
  AxisMove mx = analysis::clamp_axis(w.x + dx, w.width, fw);
  AxisMove my = analysis::clamp_axis(w.y + dy, w.height, fh);
  w.x = int16_t(mx.origin);
  w.y = int16_t(my.origin);
  if (mx.shift || my.shift) analysis::shift_plane(m->matrix, w.width, w.height, mx.shift, my.shift, kNoData);
}

int mt_move_window(datamat* m, int32_t dx, int32_t dy, int32_t fw, int32_t fh) {
  const windowInfo& w = m->window;
  // Nothing is written until the error tests have passed; direct callers of mt_shift_in_window get
  // no such tests.
  int32_t x = w.x + dx, y = w.y + dy;
  // A window larger than the frame cannot be kept inside it.
  if (analysis::moved_off_frame(w, x, y, fw, fh) || w.width > fw || w.height > fh) return ERR_BAD_PARAM;
  if (analysis::moved_inside_frame(w, x, y, fw, fh)) {
    m->window.x = int16_t(x);
    m->window.y = int16_t(y);
    return 0;
  }
  mt_shift_in_window(m, dx, dy, fw, fh);
  return 0;
}
