/*
 * Runs interactive drags of an echo box under optional constraints: bounds, a fixed aspect ratio,
 * one axis at a time and a least size. Setters only record switches and values; the drag methods
 * read them. A drag grabs the pointer, shows the box, reads events until a button, key or time-out
 * ends it, and finishes with endDrag. Constrained points are sent back to the pointer in sizing
 * and moving, so that the pointer stays on the box. All loops work on the global gp_currentEvent,
 * which each read overwrites.
 */
#include "toolkit/echoes/constrained_echo_box.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/hooks.h"
#include "core/key_codes.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/platform/gp_event.h"

TS_CLASS(EchoBox2, EchoBox, "#SSii", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("aspectRatio:", aspectRatio),
         TS_FACTORY("aspectRatio:size:", aspectRatioSize), TS_OP("resizeFromOrigin", resizeFromOrigin),
         TS_OP("resizeFromCenter", resizeFromCenter), TS_OP("constrainEdge", constrainEdge),
         TS_OP("constrainCenter", constrainCenter), TS_OP("setAspectRatioConstraint", setAspectRatioConstraint),
         TS_OP("unsetAspectRatioConstraint", unsetAspectRatioConstraint),
         TS_OP("setOneAxisConstraint", setOneAxisConstraint), TS_OP("unsetOneAxisConstraint", unsetOneAxisConstraint),
         TS_OP("boundsOrigin:extent:", boundsOriginExtent), TS_OP("boundsOrigin", boundsOrigin),
         TS_OP("boundsExtent", boundsExtent), TS_OP("unsetBounds", unsetBounds), TS_OP("minimumExtent:", minimumExtent),
         TS_OP("minimumExtent", minimumExtent), TS_OP("unsetMinExtent", unsetMinExtent),
         TS_OP("heightFromUser", heightFromUser), TS_OP("widthFromUser", widthFromUser));

namespace {
// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3; a drag to the left therefore mirrors
// one to the right.
int nearest(double v) { return int(v < 0 ? v - 0.5 : v + 0.5); }

// The pointer follows the dragged point only where a constraint or a key took the point away from
// the event's own position. Moved to where the event already had it, the X server reports the move
// back as a motion of its own, after the user's newer motions: while the program lags behind the
// user, each echo undoes a newer position and the box swings between old and new until the
// button comes up.
void pointerTo(PT p) {
  if (p != gp_currentEvent.position) EventQ::origin(p);
}
}  // namespace

// The shorter side gets 3 and the longer one follows from the ratio: 0.5 gives 3 by 6, and 2 gives
// 6 by 3.
PT EchoBox2::minimumFor(float r) {
  return r < 1 ? pt_make(3, int16_t(3 / r + 0.5f)) : pt_make(int16_t(3 * r + 0.5f), 3);
}

EchoBox2* EchoBox2::aspectRatio(float r) {
  // Written as a negation so that a NaN is refused together with zero and negative ratios.
  if (!(r > 0)) {
    rt::report(nullptr, "aspect ratio must be positive");
    return nullptr;
  }
  EchoBox2* b = rt::make<EchoBox2>();
  b->aspectRatio_ = r;
  b->aspectOn_ = 1;
  b->minimumExtent_ = minimumFor(r);
  return b;
}

EchoBox2* EchoBox2::aspectRatioSize(float r, int16_t s) {
  EchoBox2* b = aspectRatio(r);
  if (b) b->Quad::extent(pt_make(int16_t(s * r + 0.5f), int16_t(s / r + 0.5f)));
  return b;
}

EchoBox2* EchoBox2::resizeFromOrigin() {
  resizeCentred_ = 0;
  return this;
}
EchoBox2* EchoBox2::resizeFromCenter() {
  resizeCentred_ = 1;
  return this;
}
EchoBox2* EchoBox2::constrainEdge() {
  centreConstraint_ = 0;
  return this;
}
EchoBox2* EchoBox2::constrainCenter() {
  centreConstraint_ = 1;
  return this;
}

EchoBox2* EchoBox2::setAspectRatioConstraint() {
  // The ratio is width over height of the box as it stands, so a zero side is refused and the
  // earlier settings stay. This constraint and the one-axis one switch each other off; unsetting
  // one does not bring the other back.
  if (width() == 0 || height() == 0) {
    rt::report(this, "zero dimension");
    return this;
  }
  aspectRatio_ = float(width()) / float(height());
  aspectOn_ = 1;
  oneAxis_ = 0;
  return this;
}
EchoBox2* EchoBox2::unsetAspectRatioConstraint() {
  aspectOn_ = 0;
  return this;
}
EchoBox2* EchoBox2::setOneAxisConstraint() {
  oneAxis_ = 1;
  aspectOn_ = 0;
  return this;
}
EchoBox2* EchoBox2::unsetOneAxisConstraint() {
  oneAxis_ = 0;
  return this;
}

EchoBox2* EchoBox2::boundsOriginExtent(PT o, PT e) {
  boundsOrigin_ = o;
  // The corner is kept as the last point inside: origin (10, 10) and extent (100, 50) give corner
  // (109, 59). boundsExtent adds the 1 back.
  boundsCorner_ = pt_subScalar(pt_add(o, e), 1);
  boundsOn_ = 1;
  return this;
}
PT EchoBox2::boundsExtent() const { return pt_addScalar(pt_sub(boundsCorner_, boundsOrigin_), 1); }
EchoBox2* EchoBox2::unsetBounds() {
  boundsOn_ = 0;
  return this;
}
EchoBox2* EchoBox2::minimumExtent(PT e) {
  // Each side is raised to at least 1, so a least size never allows an empty box.
  minimumExtent_ = pt_make(std::max<int16_t>(pt_x(e), 1), std::max<int16_t>(pt_y(e), 1));
  minExtentOn_ = 1;
  return this;
}
PT EchoBox2::minimumExtent() const { return minExtentOn_ ? minimumExtent_ : kPtUnset; }
EchoBox2* EchoBox2::unsetMinExtent() {
  // Only the switch goes off. The stored size remains, and placeFromUser reads it without looking
  // at the switch.
  minExtentOn_ = 0;
  return this;
}

// Callers ask this before they grab the pointer or push a cursor, so a refusal can return at once
// with nothing to undo.
bool EchoBox2::refusedInCentreMode() {
  if (!(centreConstraint_ && boundsOn_)) return false;
  tb_printf("CONSTRAIN_CENTER not implemented\n");
  return true;
}

bool EchoBox2::readStep(PT* q) {
  // Copied before the read, because e below refers to the same global event. Any difference
  // afterwards, press or release, ends the drag and leaves *q untouched, so the position of the
  // ending event is not applied.
  uint8_t l = gp_currentEvent.left_down, m = gp_currentEvent.middle_down, r = gp_currentEvent.right_down;
  gp_sync(0);
  EventQ::readEvent();
  const gpEvent& e = gp_currentEvent;
  if (l != e.left_down || m != e.middle_down || r != e.right_down || e.type == kEvTimeout) return false;
  // Escape ends only those drags that set escapes_; in the others it is an ordinary key that moves
  // nothing.
  if (escapes_ && e.type == kEvKeyboard && e.key_code == kKeyEscape) return false;
  // Pointer events carry the new position; the arrow keys nudge from where the drag is; other
  // events (a key coming up, a paint) move nothing.
  PT p = *q;
  // The range test relies on the button event codes lying together, from right up to middle down.
  if (e.type == kEvCursorMove || (e.type >= kEvRightButtonUp && e.type <= kEvMiddleButtonDown)) p = e.position;
  if (e.type == kEvKeyboard) {
    // Nudges start from the caller's point, which is already constrained: left from (50, 20) gives
    // (49, 20).
    if (e.key_code == kKeyLeft) p = pt_make(pt_x(p) - 1, pt_y(p));
    if (e.key_code == kKeyRight) p = pt_make(pt_x(p) + 1, pt_y(p));
    if (e.key_code == kKeyUp) p = pt_make(pt_x(p), pt_y(p) - 1);
    if (e.key_code == kKeyDown) p = pt_make(pt_x(p), pt_y(p) + 1);
  }
  *q = p;
  return true;
}

EchoBox* EchoBox2::sizeFromUser() {
  if (aspectOn_ && refusedInCentreMode()) return nullptr;
  Cursor::push(Cursor::sizeCursor());
  // endDrag is given this result, so it has to be kept until the drag is over.
  bool grabbed = gp_grabPointer(window()) == 1;
  show();
  if (extentReadoutOn()) showExtentReadout();
  const PT c0 = center(), e0 = extent();
  PT lastExtent = e0;
  const PT s = gp_currentEvent.position;
  const int sx = pt_x(s), sy = pt_y(s);
  int X = sx, Y = sy;
  PT last = s, q = s;
  while (readStep(&q)) {
    if (q == last) continue;
    if (oneAxis_) {
      // Only the axis with the larger change since the last accepted point moves, and a tie goes
      // to Y. From (100, 100), a pointer at (105, 102) gives (105, 100). The choice is made afresh
      // at each step.
      if (std::abs(X - pt_x(q)) > std::abs(Y - pt_y(q)))
        X = pt_x(q);
      else
        Y = pt_y(q);
    } else {
      X = pt_x(q), Y = pt_y(q);
    }
    if (boundsOn_) {
      // Clamped before the ratio is applied; the ratio can push the derived side out again, which
      // is why that side is tested once more below.
      X = std::clamp<int>(X, pt_x(boundsOrigin_), pt_x(boundsCorner_));
      Y = std::clamp<int>(Y, pt_y(boundsOrigin_), pt_y(boundsCorner_));
    }
    if (aspectOn_) {
      double r = aspectRatio_;
      int dx, dy;
      // The shorter side leads and the longer one is derived. With ratio 0.5 and dx 10, dy is 20;
      // if sy is 50 and the bounds end at 60, dy is cut to 10 and dx recomputed as 5, so the ratio
      // survives the cut.
      if (r < 1) {
        dx = X - sx;
        dy = nearest(dx / r);
        if (boundsOn_ && sy + dy < pt_y(boundsOrigin_)) {
          dy = pt_y(boundsOrigin_) - sy;
          dx = nearest(dy * r);
        } else if (boundsOn_ && sy + dy > pt_y(boundsCorner_)) {
          dy = pt_y(boundsCorner_) - sy;
          dx = nearest(dy * r);
        }
      } else {
        dy = Y - sy;
        dx = nearest(dy * r);
        if (boundsOn_ && sx + dx < pt_x(boundsOrigin_)) {
          dx = pt_x(boundsOrigin_) - sx;
          dy = nearest(dx / r);
        } else if (boundsOn_ && sx + dx > pt_x(boundsCorner_)) {
          dx = pt_x(boundsCorner_) - sx;
          dy = nearest(dx / r);
        }
      }
      X = sx + dx, Y = sy + dy;
    }
    // The dragged point belongs to the box, hence the 1: origin 10 and X 19 make a width of 10.
    // Past the origin the extent turns zero or negative, which is allowed until the drag ends.
    PT ne = pt_make(X - pt_x(origin()) + 1, Y - pt_y(origin()) + 1);
    if (ne != lastExtent) {
      extent(ne);
      if (resizeCentred_) center(c0);
    }
    last = pt_make(X, Y);
    // The next step starts from the constrained point, so arrow keys nudge from there, and the
    // motion reported for the moved pointer compares equal to last and is skipped.
    q = last;
    pointerTo(last);
    lastExtent = ne;
  }
  if (extent() != e0) {
    // Normalised by direct writes: nothing is redrawn.
    PT o = origin(), e = extent();
    int right = pt_x(o) + pt_x(e) - 1, bottom = pt_y(o) + pt_y(e) - 1;
    int ox = pt_x(o), oy = pt_y(o), ex = pt_x(e), ey = pt_y(e);
    // Turns a box dragged past its origin round. Origin 50 with extent -9 has right 40, so the
    // extent becomes 10 and the origin 40. The extent must be worked out first, as it needs the
    // old origin.
    if (right < ox) ex = ox - right, ox = right;
    if (bottom < oy) ey = oy - bottom, oy = bottom;
    // The echo is taken off while the box still has the geometry it was drawn with.
    erase();
    Quad::origin(pt_make(ox, oy));
    Quad::extent(pt_make(ex, ey));
    // The least size is applied only here, after the drag, so the box may be smaller while the
    // user is sizing it. In centred mode the enlarged box is put back around the starting centre.
    if (minExtentOn_ && (ex < pt_x(minimumExtent_) || ey < pt_y(minimumExtent_))) {
      Quad::extent(echo_max(extent(), minimumExtent_));
      if (resizeCentred_) Quad::center(c0);
    }
  }
  endDrag(grabbed);
  Cursor::pop();
  return this;
}

EchoBox* EchoBox2::moveFromUser() {
  if (refusedInCentreMode()) return nullptr;
  bool grabbed = gp_grabPointer(window()) == 1;
  show();
  if (originReadoutOn()) showOriginReadout();
  PT P = gp_currentEvent.position, q = P;
  const PT start = origin();
  escapes_ = true;
  while (readStep(&q)) {
    if (q == P) continue;
    int dx = pt_x(q) - pt_x(P), dy = pt_y(q) - pt_y(P);
    if (boundsOn_) {
      PT o = origin(), c = corner();
      // The step is cut by the edge that leads. With the corner at 95, bounds ending at 99 and dx
      // 10, min(105, 99) - 95 leaves 4.
      dx = dx < 0 ? std::max(pt_x(o) + dx, int(pt_x(boundsOrigin_))) - pt_x(o)
                  : std::min(pt_x(c) + dx, int(pt_x(boundsCorner_))) - pt_x(c);
      dy = dy < 0 ? std::max(pt_y(o) + dy, int(pt_y(boundsOrigin_))) - pt_y(o)
                  : std::min(pt_y(c) + dy, int(pt_y(boundsCorner_))) - pt_y(c);
    }
    // The reference point advances only by the accepted step, so the pointer keeps its place
    // relative to the box at the bounds.
    P = pt_make(pt_x(P) + dx, pt_y(P) + dy);
    q = P;
    pointerTo(P);
    origin(pt_make(pt_x(origin()) + dx, pt_y(origin()) + dy));
  }
  escapes_ = false;
  // The event that ended the loop is still current, which tells Escape from a button or a
  // time-out; only Escape puts the box back.
  if (gp_currentEvent.type == kEvKeyboard && gp_currentEvent.key_code == kKeyEscape) origin(start);
  endDrag(grabbed);
  return this;
}

// Works in two phases: the box follows the pointer until the left button goes down, then the drag
// is followed to its release. The result is true once the left button was pressed. Escape or
// another button restores the origin and answers false; a time-out answers false and leaves the
// box where it is.
bool EchoBox2::placeFromUser(bool sizes) {
  const bool grabbed = gp_grabPointer(window()) == 1;
  const PT start = origin();
  show();
  if (!caption().empty()) showOriginReadout();
  auto clamped = [&](int x, int y) {
    if (boundsOn_) {
      // The inner max covers a box larger than its bounds: with bounds 0 to 99 and width 120 the
      // upper limit would be -20, below the lower one, which std::clamp does not permit.
      x = std::clamp(x, int(pt_x(boundsOrigin_)), std::max(int(pt_x(boundsOrigin_)), pt_x(boundsCorner_) - width() + 1));
      y = std::clamp(y, int(pt_y(boundsOrigin_)), std::max(int(pt_y(boundsOrigin_)), pt_y(boundsCorner_) - height() + 1));
    }
    return pt_make(x, y);
  };
  auto follow = [&](PT p) {
    // When sizing, the box hangs from the pointer by its origin; otherwise it is centred on it, so
    // width 40 at x 100 starts at 80.
    const PT o = sizes ? clamped(pt_x(p), pt_y(p)) : clamped(pt_x(p) - width() / 2, pt_y(p) - height() / 2);
    if (o != origin()) origin(o);
  };
  bool put = false;
  for (;;) {
    // Saved before each read so that only a fresh press counts; a button already held when the
    // call begins does nothing.
    const uint8_t m = gp_currentEvent.middle_down, r = gp_currentEvent.right_down, l = gp_currentEvent.left_down;
    gp_sync(0);
    EventQ::readEvent();
    const gpEvent& e = gp_currentEvent;
    if (e.type == kEvTimeout) break;
    if ((e.type == kEvKeyboard && e.key_code == kKeyEscape) || (e.middle_down && !m) || (e.right_down && !r)) {
      origin(start);
      break;
    }
    if (e.left_down && !l) {
      put = true;
      break;
    }
    if (e.type == kEvCursorMove) follow(e.position);
  }
  // The press is followed to its release, which then goes nowhere else.
  if (put) {
    const PT press = gp_currentEvent.position, e0 = extent();
    PT o0 = origin();
    bool moved = false;
    for (;;) {
      gp_sync(0);
      EventQ::readEvent();
      const gpEvent& e = gp_currentEvent;
      if (e.type == kEvTimeout || !e.left_down) break;
      // Events at the press point are passed over, so a plain click with a still pointer keeps the
      // size offered.
      if (e.type != kEvCursorMove || e.position == press) continue;
      // A sweep starts at the press itself: the box of the size offered was kept inside the
      // bounds while it followed the pointer, a swept one needs room only for its least size.
      if (sizes && !moved) {
        int x = pt_x(press), y = pt_y(press);
        if (boundsOn_) {
          // Leaves room for the least size: with bounds ending at 99 and a least width of 20, the
          // sweep starts at 80 at the latest.
          x = std::clamp(x, int(pt_x(boundsOrigin_)), std::max(int(pt_x(boundsOrigin_)), pt_x(boundsCorner_) - pt_x(minimumExtent_) + 1));
          y = std::clamp(y, int(pt_y(boundsOrigin_)), std::max(int(pt_y(boundsOrigin_)), pt_y(boundsCorner_) - pt_y(minimumExtent_) + 1));
        }
        if (pt_make(x, y) != origin()) origin(pt_make(x, y));
        // Read again because the sweep may have moved the origin; the sizes below are measured
        // from it.
        o0 = origin();
      }
      moved = true;
      if (sizes) {
        extent(pt_make(std::max(int(pt_x(minimumExtent_)), pt_x(e.position) - pt_x(o0) + 1),
                       std::max(int(pt_y(minimumExtent_)), pt_y(e.position) - pt_y(o0) + 1)));
      } else {
        // Measured from the press and the origin at that time, so a box stopped at its bounds
        // comes back in step with the pointer.
        const PT o = clamped(pt_x(o0) + pt_x(e.position) - pt_x(press), pt_y(o0) + pt_y(e.position) - pt_y(press));
        if (o != origin()) origin(o);
      }
    }
    if (sizes && !moved) extent(e0);
  }
  endDrag(grabbed);
  return put;
}

EchoBox2* EchoBox2::widthFromUser() {
  notImplemented(rt::sel<"widthFromUser">);
  return this;
}

EchoBox2* EchoBox2::heightFromUser() {
  Cursor::push(Cursor::sizeCursor());
  bool grabbed = gp_grabPointer(window()) == 1;
  show();
  if (extentReadoutOn()) showExtentReadout();
  const int W = width();
  const int px = pt_x(gp_currentEvent.position), y0 = pt_y(gp_currentEvent.position);
  int lastY = y0;
  for (;;) {
    int changed = EventQ::anyButtonChanged();
    if (gp_currentEvent.type == kEvTimeout) break;
    int y = pt_y(gp_currentEvent.position);
    if (y != lastY) {
      lastY = y;
      // The pointer's x is held at its starting column, since only the height may change.
      pointerTo(pt_make(px, y));
      extent(pt_make(W, y - pt_y(origin())));
    }
    // Tested after the position is used, so here the point of the ending button event still
    // counts.
    if (changed) break;
  }
  if (lastY != y0) {
    erase();
    // The height is negative when the pointer ended above the origin, so its size is compared and
    // its sign kept. With a least height of 10, a height of -4 becomes -10, and the origin moves
    // to cy + 5 so that the centre stays.
    if (minExtentOn_ && std::abs(pt_y(extent())) < pt_y(minimumExtent_)) {
      int cy = centerY();
      int m = pt_y(minimumExtent_);
      Quad::extent(pt_make(pt_x(extent()), pt_y(extent()) > 0 ? m : -m));
      Quad::origin(pt_make(pt_x(origin()), cy - pt_y(extent()) / 2));
    }
    spanOriginAndCorner();
  }
  endDrag(grabbed);
  Cursor::pop();
  return this;
}
