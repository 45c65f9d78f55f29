/*
 * Checks positions against a window and turns them into row-major indices; window indices are
 * re-based onto the stored buffer's origin and row width.
 */
#include "core/map/pixel_index.h"

#include "core/errors.h"

namespace {

int index_in(const windowInfo& w, int32_t packed, int32_t* dx, int32_t* dy) {
  *dx = int16_t(int16_t(packed & 0xFFFF) - w.x);
  *dy = int16_t(int16_t((packed >> 16) & 0xFFFF) - w.y);
  if (*dx < 0 || *dx > w.width - 1 || *dy < 0 || *dy > w.height - 1) return ERR_PARAM_OUT_OF_RANGE;
  return 0;
}

}  // namespace

int wn_pixel_index(const windowInfo* w, int32_t packed, int32_t* index) {
  int32_t dx = 0, dy = 0;
  if (int err = index_in(*w, packed, &dx, &dy)) return err;
  *index = dx + int32_t(w->width) * dy;
  return 0;
}

int mt_fb_buffer_index(const fbmat* f, int32_t packed, int32_t* index) {
  return wn_pixel_index(&f->stored, packed, index);
}

int mt_fb_pixel_index(const fbmat* f, int32_t packed, int32_t* index) {
  int32_t dx = 0, dy = 0;
  if (int err = index_in(f->window, packed, &dx, &dy)) return err;
  return mt_fb_window_index(f, dx + int32_t(f->window.width) * dy, index);
}

// With the window at (2, 1), 4 wide, and the storage at (0, 0), 8 wide, i = 5 is column 1, row 1
// and gives 2 + 1 + 8 * 2 = 19.
int mt_fb_window_index(const fbmat* f, int32_t i, int32_t* index) {
  const int32_t ww = f->window.width, wh = f->window.height;
  // An empty window also returns here, before the division by ww.
  if (i < 0 || i > ww * wh - 1) return ERR_PARAM_OUT_OF_RANGE;
  *index = (f->window.x - f->stored.x) + i % ww + int32_t(f->stored.width) * ((f->window.y - f->stored.y) + i / ww);
  return 0;
}
