/*
 * Moves a map's window by whole pixels, clamping each axis separately, then shifts the values in
 * place by whatever the clamping cut off.
 */
#include "analysis/texture/maps/move_window.h"

using analysis::AxisMove;

void mt_shift_in_window(datamat* m, int32_t dx, int32_t dy, int32_t fw, int32_t fh) {
  windowInfo& w = m->window;
  AxisMove mx = analysis::clamp_axis(w.x + dx, w.width, fw);
  AxisMove my = analysis::clamp_axis(w.y + dy, w.height, fh);
  w.x = int16_t(mx.origin);
  w.y = int16_t(my.origin);
  if (mx.shift || my.shift) analysis::shift_plane(m->matrix, w.width, w.height, mx.shift, my.shift, kNoData);
}
