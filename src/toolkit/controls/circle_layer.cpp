/*
 * Draws circles that can ride on the ring of a compass, carry a short text and act as mouse
 * buttons. clientMetricInfo copies the compass geometry from the client and must run before an
 * angle is turned into a place or back. moveMarkerTo and dragFromUser then search the ring's
 * linked points for the nearest one, and placeOn makes it the new ringCursor_ and moves the marker
 * there. On a press, CircButton finds the action for the button used, tells its client through
 * userPushed:, and for the left button may go on to a drag.
 */
#include "toolkit/controls/circle_layer.h"

#include <cmath>
#include <cstring>

#include "runtime/class_def.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

#define TS_LAYER_DESC "#SSiii@@i@@@@ii"
// In this and the following classes the descriptor repeats the superclass's letters and appends
// one for each field listed: CircButton adds ***iii for three actions and three flags. A new field
// therefore changes the strings of the classes below it as well.
TS_CLASS(CircleLayer, Layer, TS_LAYER_DESC "is", rt::Archivable::yes, TS_FIELDS(cPoint_, radius_),
         TS_FACTORY("new", create), TS_OP("cPoint", cPoint), TS_OP("cPoint:", cPoint), TS_OP("xcenter", xcenter),
         TS_OP("ycenter", ycenter), TS_OP("xcenter:", xcenter), TS_OP("ycenter:", ycenter), TS_OP("radius", radius),
         TS_OP("radius:", radius));
// Markers are never written to files: their ring belongs to the compass.
TS_CLASS(CircleMarker, CircleLayer, TS_LAYER_DESC "is@iid", rt::Archivable::no,
         TS_FIELDS(client_, edgeColor_, fillColor_, theta_), TS_OP("client", client), TS_OP("client:", client),
         TS_OP("edgeColor", edgeColor), TS_OP("edgeColor:", edgeColor), TS_OP("fillColor", fillColor),
         TS_OP("fillColor:", fillColor), TS_OP("theta", theta), TS_OP("theta:", theta),
         TS_OP("compassOrigin:", compassOrigin), TS_OP("clientMetricInfo", clientMetricInfo),
         TS_OP("calcMarkerLocation:", calcMarkerLocation), TS_OP("moveMarkerTo:", moveMarkerTo),
         TS_OP("findMarkerAngleOnCompass:", findMarkerAngleOnCompass));
TS_CLASS(CircleStrLayer, CircleMarker, TS_LAYER_DESC "is@iidiii", rt::Archivable::no,
         TS_FIELDS(strLocPt_, strColor_, strBgColor_), TS_OP("strLocPt", strLocPt), TS_OP("strLocPt:", strLocPt),
         TS_OP("strColor", strColor), TS_OP("strColor:", strColor), TS_OP("strBgColor", strBgColor),
         TS_OP("strBgColor:", strBgColor));
TS_CLASS(CircButton, CircleStrLayer, TS_LAYER_DESC "is@iidiii***iii", rt::Archivable::no,
         TS_FIELDS(leftAction_, middleAction_, rightAction_, waitWhileMouseButtonDown_, mouseButtonPushed_,
                   activated_),
         TS_FACTORY("new", create), TS_OP("leftButtonAction:", leftButtonAction),
         TS_OP("middleButtonAction:", middleButtonAction), TS_OP("rightButtonAction:", rightButtonAction),
         TS_OP("action:", action), TS_OP("action", action), TS_OP("waitWhileMouseButtonDown", waitWhileMouseButtonDown),
         TS_OP("waitWhileMouseButtonDown:", waitWhileMouseButtonDown), TS_OP("mouseButtonPushed", mouseButtonPushed),
         TS_OP("activated", activated), TS_OP("activate", activate), TS_OP("deactivate", deactivate),
         TS_OP("userPushed:", userPushed), TS_OP("ignore", ignore));

namespace {
// The constant the angles have always been worked with: twelve decimals, not the full double, so
// that a direction read back from the dial keeps the degrees earlier runs gave.
constexpr double kCirclePi = 3.141592653589;
const rt::Sel kCircleIgnore = rt::sel<"ignore">;

// Without a display the origin is zero and the conversions below leave points unshifted.
PT display_origin() {
  Display* d = current_display();
  return d ? d->origin() : 0;
}
PT add(PT a, PT b) { return pt_make(pt_x(a) + pt_x(b), pt_y(a) + pt_y(b)); }
PT sub(PT a, PT b) { return pt_make(pt_x(a) - pt_x(b), pt_y(a) - pt_y(b)); }
double distance(PT a, PT b) { return std::hypot(double(pt_x(a) - pt_x(b)), double(pt_y(a) - pt_y(b))); }
}  // namespace

// ---- CircleLayer

CircleLayer* CircleLayer::create(const rt::Class* cls) {
  // A null class means CircleLayer itself; a class that does not descend from it yields null.
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* c = o && o->is<CircleLayer>() ? static_cast<CircleLayer*>(o) : nullptr;
  if (c) c->initialize();
  return c;
}
CircleLayer* CircleLayer::cPoint(PT p) {
  cPoint_ = p;
  return this;
}
CircleLayer* CircleLayer::xcenter(int16_t x) {
  cPoint_ = pt_make(x, pt_y(cPoint_));
  return this;
}
CircleLayer* CircleLayer::ycenter(int16_t y) {
  cPoint_ = pt_make(pt_x(cPoint_), y);
  return this;
}
CircleLayer* CircleLayer::radius(int16_t r) {
  radius_ = r;
  return this;
}

// ---- CircleMarker

CircleMarker* CircleMarker::initialize() {
  CircleLayer::initialize();
  client_ = nullptr;
  edgeColor_ = 0x070707;
  fillColor_ = 0xFFFFFF;
  theta_ = 0;
  // Without a ring point moveMarkerTo places nothing and a drag moves nothing, until
  // clientMetricInfo supplies one.
  ringCursor_ = nullptr;
  return this;
}
CircleMarker* CircleMarker::client(rt::Object* c) {
  client_ = c;
  return this;
}
CircleMarker* CircleMarker::edgeColor(int32_t rgb) {
  edgeColor_ = rgb;
  return this;
}
CircleMarker* CircleMarker::fillColor(int32_t rgb) {
  fillColor_ = rgb;
  return this;
}
CircleMarker* CircleMarker::theta(double degrees) {
  theta_ = degrees;
  return this;
}
CircleMarker* CircleMarker::compassOrigin(PT p) {
  compassOrigin_ = p;
  return this;
}

// Takes a copy, so it has to be called again after the compass moves, changes size or rebuilds its
// ring. A client that is not a CircleLayer leaves the old values standing.
CircleMarker* CircleMarker::clientMetricInfo() {
  auto* c = client_ && client_->is<CircleLayer>() ? static_cast<CircleLayer*>(client_) : nullptr;
  if (!c) return this;
  compassOrigin_ = c->origin();
  ringCursor_ = c->circleListPts();
  compassRadius_ = uint16_t(c->radius());
  compassPoints_ = c->numberOfPoints();
  compassCentre_ = c->cPoint();
  return this;
}

// The centre is relative to the compass; adding the compass origin and taking off the display
// origin gives display coordinates. Origin (300,200), centre (100,100) and display origin (50,40)
// give (350,260).
PT CircleMarker::compassCentreOnDisplay() const { return sub(add(compassOrigin_, compassCentre_), display_origin()); }

// The origin a marker has when its middle, taken as 10 pixels in, lies on the compass centre:
// (340,250) for a centre of (350,260). Angles are worked out between marker origins, not between
// middles.
void CircleMarker::setHomeOrigin() { homeOrigin_ = sub(compassCentreOnDisplay(), pt_make(10, 10)); }

// Degrees run clockwise from the top, and the answer is the marker's origin. theta_ is set as a
// side effect, after whole turns are taken off: 450 is kept as 90. A negative angle is stored as
// given.
PT CircleMarker::calcMarkerLocation(float a) {
  setHomeOrigin();
  const double x0 = pt_x(homeOrigin_), y0 = pt_y(homeOrigin_), R = compassRadius_;
  while (a >= 360) a -= 360;
  theta_ = a;
  // The four main directions skip the trigonometry, whose rounding followed by the cut to int
  // could put the marker one pixel off. From home (340,250) with radius 100, 90 degrees gives
  // exactly (440,250).
  if (a == 0) return pt_make(int(x0), int(y0 - R));
  if (a == 90) return pt_make(int(x0 + R), int(y0));
  if (a == 180) return pt_make(int(x0), int(y0 + R));
  if (a == 270) return pt_make(int(x0 - R), int(y0));
  // The offset within the quadrant in single precision, its radians rounded to single before
  // the trigonometry.
  auto radians = [](float q) { return double(float(double(q) * (kCirclePi / 180.0))); };
  double x, y;
  // Each quadrant measures its angle from the axis where it begins, so sine and cosine swap roles
  // from one to the next. With the same home and radius, 45 degrees gives 410.7 and 179.3, cut to
  // (410,179).
  if (a > 0 && a < 90) {
    const double q = radians(a);
    x = x0 + R * std::sin(q);
    y = y0 - R * std::cos(q);
  } else if (a > 90 && a < 180) {
    const double q = radians(a - 90);
    x = x0 + R * std::cos(q);
    y = y0 + R * std::sin(q);
  } else if (a > 180 && a < 270) {
    const double q = radians(a - 180);
    x = x0 - R * std::sin(q);
    y = y0 + R * std::cos(q);
  } else {
    const double q = radians(a - 270);
    x = x0 - R * std::cos(q);
    y = y0 - R * std::sin(q);
  }
  return pt_make(int(x), int(y));
}

// Turns a ring point, relative to the compass, into the marker's origin on the display. With a
// marker 20 wide and high, point (200,100) becomes (190,90), then (490,290) with compass origin
// (300,200), then (440,250) after display origin (50,40).
PT CircleMarker::originOn(const CirclePoint* p) const {
  return sub(add(sub(p->pt, pt_make(width() >> 1, height() >> 1)), compassOrigin_), display_origin());
}

void CircleMarker::placeOn(CirclePoint* p) {
  ringCursor_ = p;
  // The marker is erased while its origin is still the old one; moving it first would leave the
  // old image behind.
  erase();
  origin(originOn(p));
  show();
}

CircleMarker* CircleMarker::moveMarkerTo(float angle) {
  const PT L = calcMarkerLocation(angle);
  if (!ringCursor_ || compassPoints_ == 0) return this;
  // The reverse of originOn, so the wanted place can be compared with ring points directly:
  // (440,250) goes back to (200,100).
  const PT target = add(sub(add(L, pt_make(width() >> 1, height() >> 1)), compassOrigin_), display_origin());
  CirclePoint* best = ringCursor_;
  double bestDistance = 2147483647.0;
  CirclePoint* p = ringCursor_;
  // The ring is closed, so the count ends the walk after one round; the null test covers a broken
  // chain. theta_ keeps the angle asked for, even if the nearest point lies slightly beside it.
  for (uint32_t i = 0; i < compassPoints_ && p; ++i, p = p->cw) {
    const double d = distance(p->pt, target);
    if (d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  placeOn(best);
  return this;
}

// Expects a marker origin, as calcMarkerLocation returns, and stores the angle in theta_. The
// exact matches mirror the four main directions there.
CircleMarker* CircleMarker::findMarkerAngleOnCompass(PT p) {
  setHomeOrigin();
  const int x0 = pt_x(homeOrigin_), y0 = pt_y(homeOrigin_), R = compassRadius_;
  if (p == pt_make(x0, y0 - R)) return theta(0);
  if (p == pt_make(x0 + R, y0)) return theta(90);
  if (p == pt_make(x0, y0 + R)) return theta(180);
  if (p == pt_make(x0 - R, y0)) return theta(270);
  const int dx = pt_x(p) - x0, dy = pt_y(p) - y0;
  // t is the angle away from the vertical, from 0 to a quarter turn; the signs of dx and dy then
  // choose the quadrant. With dx 70 and dy -70 the result is 45 degrees, with dx -70 and dy -70 it
  // is 360 - 45 = 315.
  const double t = std::atan2(std::abs(double(dx)), std::abs(double(dy)));
  double r;
  if (dx > 0 && dy < 0) r = t;
  else if (dx < 0 && dy < 0) r = 2 * kCirclePi - t;
  else if (dx < 0 && dy > 0) r = kCirclePi + t;
  else r = kCirclePi - t;
  return theta(r * (180 / kCirclePi));
}

int CircleMarker::dragFromUser() {
  if (!baseLayer || !backLayer()) {
    error(rt::sel<"dragFromUser">, "no base or back layer");
    return 0;
  }
  while (EventQ::leftButtonDown()) {
    const PT at = eventq_current()->position;
    // Starts at the frontmost layer under the pointer and climbs through the back layers until one
    // accepts the marker. If none does, the marker stays where it is for this event.
    Layer* target = baseLayer->frontLayerAt(at);
    while (target && !(target->isDropTarget() && target->willAcceptDropOfAt(this, at))) target = target->backLayer();
    // A quarter ring each way at most per event, so the marker never jumps across the circle.
    if (!target || !ringCursor_ || compassPoints_ < 4) continue;
    const uint32_t n = compassPoints_ / 4;
    // b starts on the present point and f one step on, so standing still is among the choices.
    // With 360 points n is 90: f tests steps 1 to 90 clockwise, b steps 0 to 89 the other way.
    CirclePoint *f = ringCursor_->cw, *b = ringCursor_, *best = ringCursor_;
    double bestDistance = 2147483647.0;
    auto test = [&](CirclePoint* c) {
      const double d = distance(sub(add(c->pt, compassOrigin_), display_origin()), at);
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
      }
    };
    for (uint32_t i = 0; i < n && f && b; ++i, f = f->cw, b = b->ccw) {
      test(f);
      test(b);
    }
    placeOn(best);
    // The angle is read back from where the marker really landed, before the client is told, so
    // the client finds place and theta_ in agreement.
    findMarkerAngleOnCompass(origin());
    if (client_) client_->changed();
  }
  EventQ::putEventBack();
  return 1;
}

// Tests the circle, not the layer's rectangle. The distance is cut to an int first, so with radius
// 10 a point 10.9 away still counts as inside.
int CircleMarker::containsPt(PT p) {
  const PT c = sub(add(cPoint_, origin()), display_origin());
  return int(distance(c, p)) <= radius_ ? 1 : 0;
}

Layer* CircleMarker::displayLayer() {
  drawEllipseRadiusEdgeColorIndexInsideColorIndex(cPoint_, radius_, edgeColor_, fillColor_);
  return this;
}

// ---- CircleStrLayer

CircleStrLayer* CircleStrLayer::initialize() {
  CircleMarker::initialize();
  std::memset(numStr_, 0, sizeof numStr_);
  strLocPt_ = cPoint_;
  strFont_ = Font::fontName("Courier New(-12)");
  strColor_ = stdBlack ? stdBlack->colorIndex() : 0;
  strBgColor_ = -1;
  return this;
}

CircleStrLayer* CircleStrLayer::numStrLength(const char* s, int32_t count) {
  // At most 31 characters and never past the end of the text given.
  if (!s) count = 0;
  if (count > 31) count = 31;
  int32_t n = 0;
  while (n < count && s[n]) ++n;
  // n is at most 31, so the closing zero goes no further than index 31. A negative count gives an
  // empty text, and ("270", 2) keeps "27".
  std::memcpy(numStr_, s ? s : "", size_t(n));
  numStr_[n] = 0;
  return this;
}
CircleStrLayer* CircleStrLayer::strLocPt(PT p) {
  strLocPt_ = p;
  return this;
}
CircleStrLayer* CircleStrLayer::strFont(Font* f) {
  // The new font is claimed before the old one is released, so that setting the same font again
  // cannot give up its last use in between.
  if (f) f->shared();
  if (strFont_) strFont_->free();
  strFont_ = f;
  return this;
}
CircleStrLayer* CircleStrLayer::strColor(int32_t index) {
  strColor_ = index;
  return this;
}
CircleStrLayer* CircleStrLayer::strBgColor(int32_t index) {
  strBgColor_ = index;
  return this;
}

Layer* CircleStrLayer::displayLayer() {
  CircleMarker::displayLayer();
  // Drawn after the circle, which would otherwise cover it. The start is a fixed offset from the
  // centre whatever the length, so longer texts reach further right.
  if (numStr_[0])
    textWriteLengthAtFontForegroundBackgroundRuleClipBy(numStr_, int16_t(std::strlen(numStr_)),
                                                        pt_make(xcenter() - 4, ycenter() - 8), strFont_, strColor_,
                                                        strBgColor_, rule(), clipList());
  return this;
}

void CircleStrLayer::terminate() {
  if (strFont_) strFont_->free();
  strFont_ = nullptr;
  CircleMarker::terminate();
}

// ---- CircButton

CircButton* CircButton::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* b = o && o->is<CircButton>() ? static_cast<CircButton*>(o) : nullptr;
  return b ? b->initialize() : nullptr;
}

CircButton* CircButton::initialize() {
  CircleStrLayer::initialize();
  // A new button ignores presses until an action is set for the mouse button concerned.
  leftAction_ = middleAction_ = rightAction_ = kCircleIgnore;
  waitWhileMouseButtonDown_ = 1;
  mouseButtonPushed_ = 0;
  activated_ = 1;
  return this;
}
CircButton* CircButton::leftButtonAction(rt::Sel s) {
  leftAction_ = s;
  return this;
}
CircButton* CircButton::middleButtonAction(rt::Sel s) {
  middleAction_ = s;
  return this;
}
CircButton* CircButton::rightButtonAction(rt::Sel s) {
  rightAction_ = s;
  return this;
}
CircButton* CircButton::action(rt::Sel s) {
  leftAction_ = middleAction_ = rightAction_ = s;
  return this;
}
// Depends on the button recorded by mouseButtonDown: 1 is left, 3 middle, and other values, 0
// included, answer the right action. The record is still set during userPushed:, so the client can
// ask there which action is meant.
rt::Sel CircButton::action() const {
  return mouseButtonPushed_ == 1 ? leftAction_ : mouseButtonPushed_ == 3 ? middleAction_ : rightAction_;
}
CircButton* CircButton::waitWhileMouseButtonDown(int32_t flag) {
  waitWhileMouseButtonDown_ = flag;
  return this;
}
CircButton* CircButton::activate() {
  // Repaints only on a real change, so repeated calls cause no flicker.
  if (activated_ != 1) {
    activated_ = 1;
    if (visible()) repaint();
  }
  return this;
}
CircButton* CircButton::deactivate() {
  if (activated_ != 0) {
    activated_ = 0;
    if (visible()) repaint();
  }
  return this;
}

// Returns this for a press that should be reported. Otherwise it returns null and sets
// mouseButtonPushed_ back to 0, which the callers test.
CircButton* CircButton::mouseButtonDown() {
  const gpEvent* e = eventq_current();
  rt::Sel act;
  if (e->left_down) {
    act = leftAction_;
    mouseButtonPushed_ = 1;
  } else if (e->middle_down) {
    act = middleAction_;
    mouseButtonPushed_ = 3;
  } else if (e->right_down) {
    act = rightAction_;
    mouseButtonPushed_ = 2;
  }
  if (!act || act == kCircleIgnore) {
    mouseButtonPushed_ = 0;
    return nullptr;
  }
  if (!waitWhileMouseButtonDown_) return this;
  bool inside = false;
  for (;;) {
    inside = containsPt(eventq_current()->position) != 0;
    // A left press is not followed to its release, because leftButtonDown may still turn it into a
    // drag. Middle and right presses are followed, and only the last position counts: sliding off
    // before letting go cancels them.
    if (mouseButtonPushed_ == 1) break;
    if (mouseButtonPushed_ == 3 ? !EventQ::middleButtonDown() : !EventQ::rightButtonDown()) break;
  }
  if (inside) return this;
  mouseButtonPushed_ = 0;
  return nullptr;
}

int CircButton::leftButtonDown() {
  // The layer's own flag, so that the compass can ask afterwards whether this press moved it.
  setDropped(0);
  if (!activated_ || !client_) return 0;
  if (!mouseButtonDown() || mouseButtonPushed_ == 0) return 0;
  // The client hears of the press before any drag begins, and its answer does not affect what
  // follows.
  client_->perform(rt::sel<"userPushed:">, this);
  // A drag needs the button to be a drop source, and the back layer, if there is one, to let it
  // go. The result is 1 only when a drag took place, so a plain click answers 0 although the
  // client was told.
  if (!isDropSource() || (backLayer() && !backLayer()->okToRemoveLayerAt(this, origin()))) return 0;
  if (EventQ::leftButtonDown()) setDropped(dragFromUser());
  EventQ::putEventBack();
  return dropped() ? 1 : 0;
}

int CircButton::middleButtonDown() {
  if (!activated_ || !client_) return 0;
  // The result is not needed, since mouseButtonPushed_ tells whether to report. An active button
  // with a client answers 1 even when the action is ignore.
  mouseButtonDown();
  if (mouseButtonPushed_ != 0) client_->perform(rt::sel<"userPushed:">, this);
  return 1;
}

// Can share the code because mouseButtonDown reads from the event which button went down.
int CircButton::rightButtonDown() { return middleButtonDown(); }
