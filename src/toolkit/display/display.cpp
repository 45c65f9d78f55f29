/*
 * Adapts a platform window to the drawing interface of DispMedium. The rectangle inherited from
 * Quad caches the window's place and size: each move or resize asks the platform first, reads the
 * geometry back and stores what was really granted. Drawing calls walk the clip list and send one
 * platform call, or one run of points, per rectangle between a lock and its unlock, so a null list
 * draws nothing. Image reads and copies take no clip list and run once. The window must exist
 * before geometry is read or anything is drawn.
 */
#include "toolkit/display/display.h"

#include <algorithm>

#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/resources/pattern.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/mp_pixmap.h"
#include "toolkit/geometry/rect_list.h"

TS_CLASS(Display, DispMedium, "#SSiiissssi@", rt::Archivable::no,
         TS_FIELDS(rectX_, rectY_, rectWidth_, rectHeight_, numColors_, colorMap_), TS_FACTORY("new", create),
         TS_OP("screenBounds", screenBounds), TS_OP("windowChanged", windowChanged), TS_OP("colorMap", colorMap),
         TS_OP("displayOrigin", displayOrigin), TS_OP("displayCenter", displayCenter),
         TS_OP("displayArea", displayArea), TS_OP("toFront", toFront), TS_OP("toBack", toBack),
         TS_OP("moveFromUser", moveFromUser), TS_OP("sizeFromUser", sizeFromUser));

namespace {

// Built by the first displayArea call and shared by all displays after that, so a caller who needs
// the values beyond the next call must copy them.
RectList* g_display_area = nullptr;

// The part of (at, size) inside one clip rectangle; false when they do not meet.
bool clip_rect(PT at, PT size, const Quad* clip, GpRect* out) {
  // Right and bottom are exclusive, and the sums are made in 32 bits so that a far edge such as
  // 32000 + 1000 does not wrap. With at x 10, width 50 and a clip from 30 of width 100, l is 30, r
  // is min(60, 130) = 60 and the piece is 30 wide.
  int32_t l = std::max<int32_t>(pt_x(at), clip->left());
  int32_t t = std::max<int32_t>(pt_y(at), clip->top());
  int32_t r = std::min<int32_t>(pt_x(at) + pt_x(size), clip->left() + clip->width());
  int32_t b = std::min<int32_t>(pt_y(at) + pt_y(size), clip->top() + clip->height());
  // Rectangles that only touch have r == l and count as apart; out is then left unwritten, so
  // callers must test the result before using it.
  if (r <= l || b <= t) return false;
  *out = GpRect{int16_t(l), int16_t(t), int16_t(r - l), int16_t(b - t)};
  return true;
}

GpRect rect_of(Quad* q) {
  GpRect r{0, 0, 0, 0};
  q->copyInto(&r);
  return r;
}

// Half open: a rectangle at x 10 of width 5 holds 10 to 14. The sums are 32-bit for the same
// reason as in clip_rect.
bool inside(const GpRect& r, int32_t x, int32_t y) {
  return x >= r.x && y >= r.y && x < int32_t(r.x) + r.width && y < int32_t(r.y) + r.height;
}

}  // namespace

// The null test has to come first, because the class test is a call on the medium itself.
Display* current_display() {
  return currentMedium && currentMedium->is<Display>() ? static_cast<Display*>(currentMedium) : nullptr;
}

void Display::initializeClass() { ColorMap::startGraphics(); }

Display* Display::create() { return originExtent(defaultOrigin(), defaultExtent()); }

// Graphics are started before the window is asked for. When creation fails, the object is still
// returned after the report, with window_ null, no colour map and ownsWindow_ false, so callers
// should check windowId().
Display* Display::originExtent(PT origin, PT extent) {
  initializeClass();
  Display* d = rt::make<Display>();
  d->initialize();
  GpRect r{pt_x(origin), pt_y(origin), pt_x(extent), pt_y(extent)};
  d->window_ = gp_create(nullptr, &r);
  if (!d->window_) {
    rt::report(d, "gp_create error");
    return d;
  }
  // Set only once there is a window; this flag is what makes terminate destroy it.
  d->ownsWindow_ = true;
  // Reads back the geometry the platform gave, which may differ from the one asked for, and fills
  // numColors_ before the colour map is made.
  d->windowChanged();
  d->colorMap_ = ColorMap::createFor(d);
  if (gp_colorDisplay) {
    Pattern::addColorToPatterns();
    Cursor::addColorToCursors();
  }
  return d;
}

// ownsWindow_ stays false, so terminate leaves the window standing for its owner. Nothing here
// starts the graphics layer or colours the patterns and cursors, as originExtent does.
Display* Display::overWindow(struct windowId* w, bool withColorMap) {
  Display* d = rt::make<Display>();
  d->initialize();
  d->window_ = w;
  d->windowChanged();
  if (withColorMap) d->colorMap_ = ColorMap::createFor(d);
  return d;
}

// A colour display's black is pixel value 0 (the palette's first entry).
int32_t Display::blackPixelValue() { return 0; }

// Order matters: the drawing context is released through window_->handle, which has to happen
// before gp_destroy ends the window. The pointers are cleared before the base class finishes its
// own part.
void Display::terminate() {
  if (colorMap_) colorMap_->free();
  colorMap_ = nullptr;
  if (ownsWindow_ && window_) {
    // The cached drawing context of the window holds the platform palette; let both go.
    gp_releaseWindowDC(window_->handle, nullptr);
    gp_destroy(window_);
  }
  window_ = nullptr;
  DispMedium::terminate();
}

// Refreshes only the cached fields. The inherited origin and extent are left alone, so that
// callers can compare old with new and choose whether to notify. The colour count goes in with its
// present value and keeps it if the platform does not set one.
void Display::readGeometry() {
  GpRect r{0, 0, 0, 0};
  int colors = numColors_;
  gp_windowSize(window_, &r, &colors);
  rectX_ = r.x;
  rectY_ = r.y;
  rectWidth_ = r.width;
  rectHeight_ = r.height;
  numColors_ = colors;
}

PT Display::displayOrigin() {
  readGeometry();
  // The qualified call only stores the point; this class's own origin(PT) would move the window.
  // The answer comes from rawOrigin() because origin() is 0 here, drawing being in client
  // coordinates.
  Quad::origin(pt_make(rectX_, rectY_));
  return rawOrigin();
}

PT Display::displayCenter() { return displayArea()->center(); }

RectList* Display::displayBounds() {
  PT o = 0, e = 0;
  gp_displayBounds(window_, &o, &e);
  return RectList::node(o, e);
}

// Uses the stored extent without asking the platform, so it is as fresh as the last windowChanged
// or resize.
RectList* Display::screenBounds() { return RectList::node(0, extent()); }

Quad* Display::displayArea() {
  PT o = 0, e = 0;
  gp_displayBounds(window_, &o, &e);
  if (!g_display_area) g_display_area = RectList::node(o, e);
  // Runs on later calls too, so the shared rectangle follows the platform's current bounds.
  g_display_area->originExtent(o, e);
  return g_display_area;
}

Quad* Display::origin(PT p) {
  // Compared with rawOrigin(), the window's stored position, since origin() would answer 0
  // wherever the window is.
  if (p == rawOrigin()) return this;
  GpPoint to{pt_x(p), pt_y(p)};
  gp_moveWindow(window_, &to);
  // The position is read back instead of trusting p, as the window system may put the window
  // elsewhere.
  readGeometry();
  Quad::origin(pt_make(rectX_, rectY_));
  return this;
}

Quad* Display::extent(PT e) {
  // An equal extent makes no platform call and sends no changed(), which also keeps a dependent
  // that sets the same size again from starting another round.
  if (e == extent()) return this;
  GpPoint size{pt_x(e), pt_y(e)};
  gp_sizeWindow(window_, &size);
  readGeometry();
  DispMedium::extent(pt_make(rectWidth_, rectHeight_));
  changed();
  return this;
}

Display* Display::moveFromUser() {
  EventQ::waitButton();
  Cursor::push(Cursor::builtin(Cursor::kMove));
  gp_moveFromUser(window_);
  Cursor::pop();
  // Called for its effect: it stores where the user left the window.
  displayOrigin();
  return this;
}

Display* Display::sizeFromUser() {
  EventQ::waitButton();
  Cursor::push(Cursor::builtin(Cursor::kSize));
  gp_sizeFromUser(window_);
  Cursor::pop();
  readGeometry();
  // Goes to the base class because extent(PT) would ask the platform to size the window once more.
  // Dependents are told even if the user ended at the old size.
  DispMedium::extent(pt_make(rectWidth_, rectHeight_));
  changed();
  return this;
}

Display* Display::toFront() {
  gp_raiseWindow(window_);
  return this;
}

Display* Display::toBack() {
  gp_lowerWindow(window_);
  return this;
}

// Both comparisons are made before either value is stored, and a window that moved and grew at
// once sends a single changed(). Without a window the answer is 0.
int Display::windowChanged() {
  if (!window_) return 0;
  readGeometry();
  bool moved = pt_make(rectX_, rectY_) != rawOrigin(), sized = pt_make(rectWidth_, rectHeight_) != extent();
  if (moved) Quad::origin(pt_make(rectX_, rectY_));
  if (sized) DispMedium::extent(pt_make(rectWidth_, rectHeight_));
  if (!moved && !sized) return 0;
  changed();
  return 1;
}

// The area is ignored; the bracket covers the whole window. Each call needs a matching unlock.
DispMedium* Display::lock(Quad*) {
  gp_lockDisplay(window_);
  return this;
}

DispMedium* Display::unlock() {
  gp_unlockDisplay(window_);
  return this;
}

// ---- primitives: one bracketed platform step per clip rectangle

DispMedium* Display::fillColorIndexAtSizeRuleClipBy(int16_t color, PT at, PT size, int32_t rule, Quad* clip) {
  // The rectangles of the list are handled independently, so where two overlap the rule is applied
  // twice.
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r;
    gp_lockDisplay(window_);
    // The cast keeps the low 16 bits of a negative index, so -1 is passed as 65535.
    if (clip_rect(at, size, c, &r)) gp_fillRect(window_, &r, uint16_t(color), rule);
    gp_unlockDisplay(window_);
  }
  return this;
}

DispMedium* Display::fillPatternOfSizeAtSizeRuleClipBy(void* pattern, PT, PT at, PT size, int32_t rule, Quad* clip) {
  auto* pm = static_cast<mp_pixmap*>(pattern);
  // The unclipped corner goes with every piece, so all pieces share one pattern offset whatever
  // their own corners are.
  GpPoint offset{pt_x(at), pt_y(at)};
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r;
    gp_lockDisplay(window_);
    if (pm && clip_rect(at, size, c, &r)) gp_fillPattern(window_, pm, &r, &offset, rule);
    gp_unlockDisplay(window_);
  }
  return this;
}

// Screen lines are solid and one pixel wide whatever the line type.
DispMedium* Display::drawLineFromToColorIndexLineTypeRuleClipBy(PT from, PT to, int32_t color, int32_t, int32_t rule,
                                                                Quad* clip) {
  // The end points stay unclipped and the rectangle goes along for the platform to clip with;
  // cutting them here to whole pixels could change the slope.
  GpPoint a{pt_x(from), pt_y(from)}, b{pt_x(to), pt_y(to)};
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r = rect_of(c);
    gp_lockDisplay(window_);
    gp_drawLine(window_, &a, &b, &r, color, rule);
    gp_unlockDisplay(window_);
  }
  return this;
}

DispMedium* Display::drawEllipsePoint2BorderEdgeClrIdxInsideClrIdxRuleClipBy(PT p1, PT p2, int32_t border,
                                                                             int32_t edgeColor, int32_t insideColor,
                                                                             int32_t rule, Quad* clip) {
  // As with lines, the full shape is passed with each rectangle, since a cut bounding box would
  // describe another ellipse.
  GpPoint a{pt_x(p1), pt_y(p1)}, b{pt_x(p2), pt_y(p2)};
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r = rect_of(c);
    gp_lockDisplay(window_);
    gp_drawEllipse(window_, &a, &b, border, edgeColor, insideColor, rule, &r);
    gp_unlockDisplay(window_);
  }
  return this;
}

// The midpoint circle, eight points per step; a point outside the clip rectangle is skipped and
// one outside the window is ignored by the platform.
DispMedium* Display::drawCircleRadiusColorIndexRuleClipBy(PT center, int16_t radius, int32_t color, int32_t rule,
                                                          Quad* clip) {
  const int32_t cx = pt_x(center), cy = pt_y(center);
  for (Quad* c = clip; c; c = c->next()) {
    const GpRect r = rect_of(c);
    auto plot8 = [&](int32_t i, int32_t y) {
      const int32_t pts[8][2] = {{cx + i, cy + y}, {cx + i, cy - y}, {cx - i, cy + y}, {cx - i, cy - y},
                                 {cx + y, cy + i}, {cx + y, cy - i}, {cx - y, cy + i}, {cx - y, cy - i}};
      for (const auto& p : pts) {
        // Tested on the 32-bit values, before they are narrowed to 16 bits for the platform.
        if (!inside(r, p[0], p[1])) continue;
        GpPoint q{int16_t(p[0]), int16_t(p[1])};
        gp_drawPoint(window_, &q, color, rule);
      }
    };
    gp_lockDisplay(window_);
    // d decides whether the next step also moves inwards. Radius 3 starts with y 3, d -3: (0,3) is
    // plotted and d becomes 3; (1,3) is plotted, d becomes 5 and y drops to 2; the loop ends at i
    // = y = 2. A negative radius plots nothing.
    int32_t i = 0, y = radius, d = 3 - 2 * radius;
    while (i < y) {
      plot8(i, y);
      if (d < 0) {
        d += 4 * i + 6;
      } else {
        d += 4 * (i - y) + 10;
        --y;
      }
      ++i;
    }
    // The diagonal point is missed by the loop when i and y meet, as at 2 for radius 3. For radius
    // 1 they pass each other, at i 1 and y 0, and nothing is left to plot.
    if (i == y) plot8(i, y);
    gp_unlockDisplay(window_);
  }
  return this;
}

// The screen has no masked drawing: with a mask nothing is drawn.
DispMedium* Display::drawImageAtSizeFromAtRuleClipByMask(PT at, PT size, void* image, PT from, int32_t rule,
                                                         Quad* clip, void* mask) {
  auto* pm = static_cast<mp_pixmap*>(image);
  if (!pm || mask) return this;
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r;
    gp_lockDisplay(window_);
    if (clip_rect(at, size, c, &r)) {
      // Whatever clipping cut off at the left and top is skipped in the source too. With at x 10,
      // from x 0 and a piece starting at 30, reading starts at source x 20.
      GpPoint src{int16_t(pt_x(from) + (r.x - pt_x(at))), int16_t(pt_y(from) + (r.y - pt_y(at)))};
      gp_drawImage(window_, &r, rule, pm, nullptr, &src);
    }
    gp_unlockDisplay(window_);
  }
  return this;
}

DispMedium* Display::readImageAtSizeIntoAt(PT at, PT size, void* image, PT into) {
  auto* pm = static_cast<mp_pixmap*>(image);
  if (!pm) return this;
  GpRect src{pt_x(at), pt_y(at), pt_x(size), pt_y(size)};
  GpPoint dst{pt_x(into), pt_y(into)};
  gp_lockDisplay(window_);
  gp_readImage(window_, &src, pm, &dst);
  gp_unlockDisplay(window_);
  return this;
}

DispMedium* Display::copyImageAtSizeToRule(PT from, PT size, PT to, int32_t rule) {
  GpRect src{pt_x(from), pt_y(from), pt_x(size), pt_y(size)};
  GpPoint dst{pt_x(to), pt_y(to)};
  gp_lockDisplay(window_);
  gp_lockDisplay(window_);
  gp_copyArea(window_, &src, &dst, rule);
  gp_unlockDisplay(window_);
  gp_unlockDisplay(window_);
  return this;
}

DispMedium* Display::textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                         rt::Object* font, int32_t foreground,
                                                                         int32_t background, int32_t rule,
                                                                         Quad* clip) {
  Font* f = font && font->is<Font>() ? static_cast<Font*>(font) : nullptr;
  // A font of another class, or one without a platform record, draws nothing and raises no error.
  if (!text || !f || !f->record()) return this;
  GpPoint p{pt_x(at), pt_y(at)};
  for (Quad* c = clip; c; c = c->next()) {
    GpRect r = rect_of(c);
    gp_lockDisplay(window_);
    gp_textwrite(window_, &p, text, length, f->record(), foreground, background, &r, rule);
    gp_unlockDisplay(window_);
  }
  return this;
}

// The display on another medium: the screen rectangle from the offset is read into a pixmap,
// which the target draws and which is then dropped.
DispMedium* Display::displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                       PT offset) {
  if (!on || pt_x(size) <= 0 || pt_y(size) <= 0) return this;
  GpRect src{pt_x(offset), pt_y(offset), pt_x(size), pt_y(size)};
  gp_lockDisplay(window_);
  mp_pixmap* pm = gp_readImage(window_, &src, nullptr, nullptr);
  // The bracket is closed before the target draws, since the target opens its own.
  gp_unlockDisplay(window_);
  if (!pm) return this;
  // The source point is 0 because the pixmap already begins at offset. It is destroyed right after
  // the call, so the target must be done with it on return.
  on->drawImageAtSizeFromAtRuleClipByMask(at, size, pm, 0, rule, clip, nullptr);
  mp_destroy(pm);
  return this;
}
