/*
 * Keeps one drawing context and one nesting count for the whole program. The first begin fetches
 * the context, deeper begins return the same one, and the end that brings the count back to 0
 * releases it, so each begin with a window needs its matching end.
 */
#include "toolkit/platform/gp_window_drawing.h"

#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"

namespace {
int depth = 0;
gdi::HDC heldDc = nullptr;
}  // namespace

gdi::HDC gp_beginWindowDrawing(windowId* w) {
  if (!w) return nullptr;
  if (depth++ == 0) {
    heldDc = gp_beginWindowDC(w->handle);
  }
  return heldDc;
}

void gp_endWindowDrawing(windowId* w, gdi::HDC dc) {
  if (!w || depth == 0) return;
  if (--depth == 0) {
    if (dc) gp_endWindowDC(w->handle, dc);
    heldDc = nullptr;
  }
}

int gp_windowDrawingDepth() { return depth; }

void gp_drawClippedLine(gdi::HDC dc, const GpRect* clip, PT a, PT b, int rule, int index) {
  if (!dc || !clip || clip->width <= 0 || clip->height <= 0) return;
  GpPoint from{pt_x(a), pt_y(a)}, to{pt_x(b), pt_y(b)}, cf, ct;
  if (!gp_clipLine(clip, &from, &to, &cf, &ct)) return;
  gp_lineOnDC(dc, cf.x, cf.y, ct.x, ct.y, index, gp_penRop(rule));
}
