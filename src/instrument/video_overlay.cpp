/*
 * Turns rectangles, crosses and clears into fixed 80-byte grabber commands. A cursor is scaled
 * from the acquisition image to the live image while acquisition runs, checked against that image,
 * shifted by the display offset and then packed by the shared send step. Clearing through the
 * cursor function ignores the rectangle and wipes the whole live area.
 */
#include "instrument/video_overlay.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/text/byte_order.h"
#include "core/window.h"
#include "instrument/acq_manager.h"
#include "instrument/frame_grabber_overlay.h"

namespace {

// A drawing or clearing command: 20 little-endian words, words 8, 9 and 11 always 1, 2 and 1.
struct OverlayCommand {
  int32_t words[20] = {};
};

int send(OverlayCommand c, int32_t kind, int32_t colour) {
  c.words[0] = kind;
  c.words[8] = 1;
  c.words[9] = 2;
  c.words[10] = colour;
  c.words[11] = 1;
  fgGraphicsCommand bytes;
  static_assert(sizeof bytes.bytes == sizeof c.words);
  // Each word is stored in little-endian order explicitly, so the command does not depend on the
  // host's byte order.
  for (int i = 0; i < 20; ++i) u_store_le32(bytes.bytes + 4 * i, uint32_t(c.words[i]));
  return fg_graphics_command(&bytes);
}

// A subsampling of 0 or less counts as 1, which keeps the divisions valid: a width of 640 stays
// 640 at 0 and becomes 320 at 2.
int sub(int8_t s) { return s < 1 ? 1 : s; }

}  // namespace

void pl_get_live_size(const sysInfo* si, int16_t size[2]) {
  if (si->displayType & 2) {
    size[0] = si->displayWidth, size[1] = si->displayHeight;
  } else {
    size[0] = si->acqWidth, size[1] = si->acqHeight;
  }
}

int pl_clear_overlay_rect(sysInfo*, const windowInfo* area) {
  OverlayCommand c;
  // A clear carries width and height, whereas a rectangle carries its last corner.
  c.words[1] = area->x, c.words[2] = area->y, c.words[3] = area->width, c.words[4] = area->height;
  return send(c, kOverlayClear, 0);
}

int pl_clear_overlay(sysInfo* si) {
  int16_t size[2];
  pl_get_live_size(si, size);
  windowInfo all{0, 0, size[0], size[1]};
  int err = pl_clear_overlay_rect(si, &all);
  // The monitor stays marked as used when the clear failed, since graphics may still be on it.
  if (!err) si->videoMonitorUsed = 0;
  return err;
}

int fg_draw_overlay_cursor(sysInfo* si, const windowInfo* cursor, int type, int32_t colour) {
  // Without a grabber there is no overlay plane to draw on.
  if (!acq_library()) return 0;
  if (type == kCursorClear) {
    (void)pl_clear_overlay(si);
    return 0;
  }
  windowInfo a{0, 0, int16_t(si->acqWidth / sub(si->acqSubsample)), int16_t(si->acqHeight / sub(si->acqSubsample))};
  // The work is done on a copy, so the caller's cursor keeps its acquisition coordinates. With
  // acquisition stopped they are used unscaled.
  windowInfo l = a, w = *cursor;
  if (si->acqRunning) {
    l = {0, 0, int16_t(si->liveWidth / sub(si->liveSubsample)), int16_t(si->liveHeight / sub(si->liveSubsample))};
    int32_t factor = 0;
    if (int e = wn_map_window2(&a, cursor, &l, &w, &factor)) return e;
  }
  // The test comes before the display offset is added because l starts at 0, 0. A cursor partly
  // outside passes.
  if (wn_compare(&w, &l) == WN_DISJOINT) {
    tb_printf("Cursor entirely outside of window\n");
    return ERR_INVALID_PARAM;
  }
  if (si->displayType != 8) {
    w.x = int16_t(w.x + si->displayOffsetX);
    w.y = int16_t(w.y + si->displayOffsetY);
  }
  OverlayCommand c;
  if (type == kCursorWindow) {
    // The corners are inclusive: x = 10 with width 5 ends at 14.
    c.words[1] = w.x, c.words[2] = w.y;
    c.words[3] = w.x + w.width - 1, c.words[4] = w.y + w.height - 1;
    return send(c, kOverlayRectangle, colour);
  }
  if (type == kCursorCross) {
    int32_t h = w.width / 2;
    c.words[5] = h, c.words[6] = w.x + h, c.words[7] = w.y + h;
    return send(c, kOverlayCross, colour);
  }
  tb_printf("Invalid cursor type\n");
  return ERR_INVALID_PARAM;
}

int fg_draw_overlay_window(sysInfo* si, const windowInfo* cursor, int on, int32_t colour) {
  return fg_draw_overlay_cursor(si, cursor, on ? kCursorWindow : kCursorClear, colour);
}

int fg_show_overlay_image(sysInfo*, const datamat*, int, int) { return ERR_NOT_IMPLEMENTED; }
