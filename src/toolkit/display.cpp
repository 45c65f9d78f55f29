/*
 * Draws on the main window through the gp_ functions, taking its size from the window. The clipped
 * primitives walk the clip list and make one platform call for each rectangle that the shape
 * meets, while reading and copying images take no clip list. windowChanged keeps the extent in
 * step with the window and tells the dependents; locks are only counted.
 */
#include "toolkit/display.h"

#include <algorithm>

#include "model/runtime/class_def.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/layer_medium.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/rect_list.h"

TS_CLASS(Display, DispMedium, "#SSiiii", rt::Archivable::no, TS_FIELDS(locks_), TS_OP("screenBounds", screenBounds),
         TS_OP("windowChanged", windowChanged));

namespace {

// Passes a null handle on when there is no window record.
gdi::HWND hwnd_of(struct windowId* w) { return w ? w->handle : nullptr; }

// The part of (at, size) inside one clip rectangle; false when they do not meet.
bool clip_rect(PT at, PT size, const Quad* clip, GpRect* out) {
  // Right and bottom are the last pixels inside, hence the - 1 here and the + 1 in the result.
  // With x 10, width 20 and a clip from 0 to 24, l is 10 and r is min(29, 24) = 24, so the width
  // is 15. A size of 0 puts r before l and counts as no meeting.
  int32_t l = std::max<int32_t>(pt_x(at), clip->left());
  int32_t t = std::max<int32_t>(pt_y(at), clip->top());
  int32_t r = std::min<int32_t>(pt_x(at) + pt_x(size) - 1, clip->right());
  int32_t b = std::min<int32_t>(pt_y(at) + pt_y(size) - 1, clip->bottom());
  if (r < l || b < t) return false;
  *out = GpRect{int16_t(l), int16_t(t), int16_t(r - l + 1), int16_t(b - t + 1)};
  return true;
}

}  // namespace

Display* current_display() {
  // The current medium may also be of another class, so it is checked before the cast.
  return currentMedium && currentMedium->is<Display>() ? static_cast<Display*>(currentMedium) : nullptr;
}

Display* Display::overWindow(struct windowId* w) {
  Display* d = rt::make<Display>();
  // The window must be set first, as windowChanged reads the size through it.
  d->window_ = w;
  d->windowChanged();
  return d;
}

RectList* Display::screenBounds() { return RectList::node(0, extent()); }

int Display::windowChanged() {
  GpRect r{0, 0, 0, 0};
  // When the window's rectangle cannot be read, the last known size stays and no change is
  // reported.
  if (!gp_windowRect(hwnd_of(window_), &r)) return 0;
  PT e = pt_make(r.width, r.height);
  if (e == extent()) return 0;
  DispMedium::extent(e);
  // Comes after the new extent is stored, so that dependents asking for the size get the new one.
  changed();
  return 1;
}

DispMedium* Display::lock(Quad*) {
  ++locks_;
  return this;
}

DispMedium* Display::unlock() {
  // An unlock without a lock leaves the depth at 0.
  if (locks_ > 0) --locks_;
  return this;
}

DispMedium* Display::fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad* clip) {
  // A null clip list draws nothing; it does not mean "unclipped". Where rectangles of the list
  // overlap, the fill is done twice, which shows with a rule that inverts.
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r;
    if (clip_rect(at, size, c, &r)) gp_fillWindowRect(hwnd_of(window_), r.x, r.y, r.width, r.height, rule, color);
  }
  return this;
}

DispMedium* Display::drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t, int32_t rule,
                                                                Quad* clip) {
  // The line type is not used here. Each clip rectangle starts again from the full line's ends a
  // and b and draws its own piece from p to q.
  GpPoint a{pt_x(from), pt_y(from)}, b{pt_x(to), pt_y(to)};
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r{c->left(), c->top(), c->width(), c->height()};
    GpPoint p, q;
    if (gp_clipLine(&r, &a, &b, &p, &q))
      gp_lineOnWindow(hwnd_of(window_), p.x, p.y, q.x, q.y, color, gp_penRop(rule));
  }
  return this;
}

DispMedium* Display::drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border,
                                                                             int32_t edgeColor, int32_t insideColor,
                                                                             int32_t rule, Quad* clip) {
  for (Quad* c = clip; c; c = c->next()) {
    // The ellipse keeps its full geometry and r only limits where it shows, so the pieces from
    // several rectangles fit together.
    GpRect r{c->left(), c->top(), c->width(), c->height()};
    gp_windowEllipse(hwnd_of(window_), p1, p2, border, edgeColor, insideColor, rule, &r);
  }
  return this;
}

DispMedium* Display::drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void* image, PT from, int32_t rule,
                                                         Quad* clip, void* mask) {
  auto* pm = static_cast<mp_pixmap*>(image);
  // Nothing is drawn without a bitmap, nor for an image that comes with a mask.
  if (!pm || !pm->bitmap || mask) return this;
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r;
    if (!clip_rect(at, size, c, &r)) continue;
    // The source point moves by as much as clipping moved the target: with at x 10, from x 5 and a
    // clipped left edge of 30, sx is 5 + 20 = 25.
    int sx = pt_x(from) + (r.x - pt_x(at)), sy = pt_y(from) + (r.y - pt_y(at));
    gp_bitmapToWindow(hwnd_of(window_), pm->bitmap, pt_make(r.x, r.y), sx, sy, r.width, r.height,
                      gp_copyRop(rule));
  }
  return this;
}

DispMedium* Display::readImageAtSizeIntoAt(PT at, PT size, void* image, PT into) {
  auto* pm = static_cast<mp_pixmap*>(image);
  if (!pm || !pm->bitmap) return this;
  GpRect src{pt_x(at), pt_y(at), pt_x(size), pt_y(size)};
  // Reading is a plain copy; the display's rule does not come into it.
  gp_windowToBitmap(hwnd_of(window_), &src, into, pm->bitmap, gdi::SRCCOPY);
  return this;
}

DispMedium* Display::copyImageAtSizeToRule(PT from, PT size, PT to, int32_t rule) {
  GpRect src{pt_x(from), pt_y(from), pt_x(size), pt_y(size)};
  gp_copyWithinWindow(hwnd_of(window_), &src, to, gp_copyRop(rule));
  return this;
}
