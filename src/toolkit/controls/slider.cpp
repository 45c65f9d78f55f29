/*
 * Holds a level from 0 to 1 and draws it as two strips that meet at the level. setValue changes
 * the level and repaints through displayLayer, while leftButtonDown runs its own loop until the
 * button is released and paints just the strip between the old and new positions. Listeners hear
 * of steps, idle time and release through changed(), with the last two sent only if their
 * selectors are set. The slider owns copies of its two colours.
 */
#include "toolkit/controls/slider.h"

#include <cmath>
#include <cstdio>

#include "runtime/class_def.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(Slider, BorderLayer, TS_BORDER_LAYER_DESC "ff@@if**ii", rt::Archivable::yes,
         TS_FIELDS(value_, smallestChange_, onColor_, offColor_, verticalLayout_, weight_, updateSelector_,
                   loopingSelector_, enabled_, increasing_),
         TS_FACTORY("new", create), TS_OP("currentValue", currentValue), TS_OP("setValue:", setValue),
         TS_OP("updateValue:", updateValue), TS_OP("smallestChange", smallestChange),
         TS_OP("smallestChange:", smallestChange), TS_OP("enable", enable), TS_OP("disable", disable),
         TS_OP("enabled", enabled), TS_OP("verticalLayout", verticalLayout),
         TS_OP("verticalLayout:", verticalLayout), TS_OP("weight", weight), TS_OP("weight:", weight),
         TS_OP("increasing", increasing), TS_OP("increasing:", increasing), TS_OP("font:", font),
         TS_OP("onColor:", onColor), TS_OP("updateSelector:", updateSelector),
         TS_OP("loopingSelector:", loopingSelector));

namespace {
// Rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
int slider_nearest(double z) { return int(std::floor(z + 0.5)); }
}  // namespace

// initialize() is virtual, so a subclass passed as cls gets its own setup. An object that is not a
// Slider gives null.
Slider* Slider::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* s = o && o->is<Slider>() ? static_cast<Slider*>(o) : nullptr;
  return s ? s->initialize() : nullptr;
}

Slider* Slider::initialize() {
  BorderLayer::initialize();
  value_ = 0;
  smallestChange_ = 0.001f;
  // Copies, because onColor:, offColor and terminate() free whatever these fields hold.
  onColor_ = copy_of_color(stdWhite);
  offColor_ = copy_of_color(stdBlack);
  verticalLayout_ = 1;
  weight_ = 0;
  updateSelector_ = loopingSelector_ = rt::Sel();
  enabled_ = 1;
  increasing_ = 0;
  insideColor(stdBlack);
  borderColor(stdWhite);
  borderWidth(1);
  if (looks3D()) {
    appearsNear(0);
    borderWidth(2);
  }
  return this;
}

Slider* Slider::setValue(float x) {
  if (x < 0) {
    value_ = 0;
    repaint();
  } else if (x > 1) {
    value_ = 1;
    repaint();
  } else if (std::fabs(value_ - x) > smallestChange_) {
    value_ = x;
    repaint();
  }
  return this;
}

Slider* Slider::updateValue(float x) {
  setValue(x);
  changed();
  return this;
}

Slider* Slider::smallestChange(float x) {
  smallestChange_ = x;
  return this;
}
Slider* Slider::enable() {
  enabled_ = 1;
  return this;
}
// The level drops to 0 without a changed() notice. SliderPanel depends on that silence: it still
// has its value when it is enabled again. enable() here does not bring the level back.
Slider* Slider::disable() {
  enabled_ = 0;
  value_ = 0;
  repaint();
  return this;
}
// Only the value 1 means vertical; any other flag lays the bar out horizontally. Nothing is
// repainted here.
Slider* Slider::verticalLayout(int32_t flag) {
  verticalLayout_ = flag;
  return this;
}
Slider* Slider::weight(float w) {
  weight_ = w;
  return this;
}
Slider* Slider::increasing(int32_t flag) {
  increasing_ = flag;
  return this;
}
// The old copy is freed and a new one made, so the caller keeps ownership of c. The new colour
// shows at the next paint.
Slider* Slider::onColor(SolidColor* c) {
  if (onColor_) onColor_->free();
  onColor_ = copy_of_color(c);
  return this;
}
Slider* Slider::offColor(SolidColor* c) {
  if (offColor_) offColor_->free();
  offColor_ = copy_of_color(c);
  return this;
}
Slider* Slider::updateSelector(rt::Sel s) {
  updateSelector_ = s;
  return this;
}
Slider* Slider::loopingSelector(rt::Sel s) {
  loopingSelector_ = s;
  return this;
}

char* Slider::asIntSTRMaxSize(char* buffer, int32_t n) const {
  // Single precision, truncated toward zero, as the read-out of an angle has always been.
  const float degrees = value_ * 360.0f;
  // A level of 0.5 reads 180, and 0.999 (359.64 degrees) reads 359.
  if (buffer && n > 0) std::snprintf(buffer, size_t(n), "%3d", int(degrees));
  return buffer;
}

char* Slider::asFltSTRMaxSize(char* buffer, int32_t n) const {
  if (buffer && n > 0) std::snprintf(buffer, size_t(n), "%4.3f", double(value_));
  return buffer;
}

void Slider::paintStrip(SolidColor* c, PT at, PT size) {
  // Empty strips are normal: at level 0 or 1 one of the two has no size.
  if (!c || pt_x(size) <= 0 || pt_y(size) <= 0) return;
  fillWithAtSizeRuleClipBy(c, at, size, 3, clipList());
}

Layer* Slider::displayLayer() {
  const int w = width(), h = height();
  if (verticalLayout_ == 1) {
    // Rows above e are off. With h = 100 and a level of 0.25, e is 75 and the lowest 25 rows are
    // on. Both strips are cut at the same e, so they neither overlap nor leave a gap.
    const int e = slider_nearest((1.0 - value_) * h);
    paintStrip(onColor_, pt_make(0, e), pt_make(w, h - e));
    paintStrip(offColor_, pt_make(0, 0), pt_make(w, e));
  } else {
    const int f = slider_nearest(double(value_) * w);
    paintStrip(onColor_, pt_make(0, 0), pt_make(f, h));
    paintStrip(offColor_, pt_make(f, 0), pt_make(w - f, h));
  }
  return this;
}

int Slider::leftButtonDown() {
  if (!enabled_) return 0;
  // Window coordinates of the inside; strips are painted in the layer's own coordinates.
  const int L = left(), T = top(), R = right(), B = bottom(), W = width(), H = height();
  const bool vertical = verticalLayout_ == 1;
  // p is the filled length in pixels, starting from the level now shown, so the first pass paints
  // just the difference to the pointer.
  int p = int(value_ * float(vertical ? H : W) + 0.5f);
  Cursor::cursorOff();
  do {
    const PT at = eventq_current()->position;
    const int x = pt_x(at), y = pt_y(at);
    const int prev = p;
    if (vertical) {
      // A point past an end is pinned to that end and passed back to EventQ::origin, and the level
      // becomes exactly 0 or 1.
      if (y <= T) {
        EventQ::origin(pt_make(x, T));
        p = H;
        value_ = 1;
      } else if (y > B) {
        EventQ::origin(pt_make(x, B));
        p = 0;
        value_ = 0;
      } else {
        p = B - y;
        // With T = 10 and H = 100, B is 109, and a pointer at y = 59 gives p = 50 and level 0.5.
        value_ = H > 0 ? float(p) / float(H) : 0;
      }
    } else {
      if (x <= L) {
        EventQ::origin(pt_make(L, y));
        p = 0;
        value_ = 0;
      } else if (x >= R) {
        EventQ::origin(pt_make(R, y));
        p = W;
        value_ = 1;
      } else {
        p = x - L;
        value_ = W > 0 ? float(p) / float(W) : 0;
      }
    }
    // B and R are the last inside row and column, so a level of p rows ends at B - p + 1.
    if (p < prev) {
      // Continuing with those numbers, a drop from 50 to 30 clears 20 rows from (109 - 50 + 1) -
      // 10 = 50, which leaves rows 70 to 99 on.
      if (vertical) paintStrip(offColor_, pt_make(0, (B - prev + 1) - T), pt_make(W, prev - p));
      else paintStrip(offColor_, pt_make(p, 0), pt_make(prev - p, H));
      changed();
    } else if (p > prev) {
      if (vertical) paintStrip(onColor_, pt_make(0, (B - p + 1) - T), pt_make(W, p - prev));
      else paintStrip(onColor_, pt_make(prev, 0), pt_make(p - prev, H));
      changed();
    }
    // With a looping selector set, the notice repeats without pause until an event is ready, so
    // its receiver should return quickly.
    if (loopingSelector_)
      while (!EventQ::eventReady()) changed(loopingSelector_);
  } while (EventQ::leftButtonDown());
  Cursor::cursorOn();
  if (vertical) EventQ::origin(pt_make(L + W / 2, B - p));
  else EventQ::origin(pt_make(L + p, T + H / 2));
  // Sent once per drag, even when the level did not move a pixel and no changed() went out.
  if (updateSelector_) changed(updateSelector_);
  return 1;
}

void Slider::terminate() {
  if (onColor_) onColor_->free();
  if (offColor_) offColor_->free();
  onColor_ = offColor_ = nullptr;
  BorderLayer::terminate();
}
