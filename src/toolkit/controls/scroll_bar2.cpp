/*
 * Ties a scroll bar directly to one client, whose size and contents area give the bar its length
 * and place. format finds the elevator, the stretch between the buttons, and formatBar derives the
 * scale from it, in pixels per unit of contents. Arrows, pages, keys and drags all go through
 * scrollBar, which limits the movement, shifts the visible range and returns what was possible;
 * tellClient passes that on. Deltas are movements of the contents, so a negative one raises the
 * visible range. As a dependent of its client, the bar follows changes of size and contents in
 * updateBecause.
 */
#include "toolkit/controls/scroll_bar2.h"

#include <cmath>

#include "runtime/class_def.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/scroll_bar_parts.h"
#include "toolkit/controls/scroll_client.h"
#include "toolkit/controls/scroll_images.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/events/timer.h"

TS_CLASS(ScrollBar2, BorderLayer, TS_BORDER_LAYER_DESC "@ssssfssss@@@@@i@", rt::Archivable::yes,
         TS_FIELDS(client_, orientation_, barPixelLength_, elevatorStart_, elevatorLength_, scaleFactor_, dataStart_,
                   dataEnd_, visibleStart_, visibleEnd_, increaseArrowButton_, decreaseArrowButton_,
                   increasePageMarker_, decreasePageMarker_, bar_, reversed_, timer_),
         TS_FACTORY("new", create), TS_FACTORY("verticalInterfaceFor:", verticalInterfaceFor),
         TS_FACTORY("horizontalInterfaceFor:", horizontalInterfaceFor), TS_FACTORY("createImages", createImages),
         TS_OP("initializeBar", initializeBar), TS_OP("defaultPageMarkers", defaultPageMarkers),
         TS_OP("noPageMarkers", noPageMarkers), TS_OP("client", client), TS_OP("client:", client),
         TS_OP("reverse:", reverse), TS_OP("barColor:", barColor), TS_OP("elevatorColor:", elevatorColor),
         TS_OP("defaultDimension", defaultDimension), TS_OP("format", format),
         TS_OP("formatPageMarkers", formatPageMarkers), TS_OP("formatBar", formatBar), TS_OP("scrollBar:", scrollBar),
         TS_OP("moveBar:", moveBar), TS_OP("adjustBar", adjustBar), TS_OP("increaseArrow", increaseArrow),
         TS_OP("decreaseArrow", decreaseArrow), TS_OP("increasePage", increasePage),
         TS_OP("decreasePage", decreasePage), TS_OP("pressIncreaseArrow", pressIncreaseArrow),
         TS_OP("pressDecreaseArrow", pressDecreaseArrow), TS_OP("pressUpArrowKey", pressUpArrowKey),
         TS_OP("pressDownArrowKey", pressDownArrowKey), TS_OP("pressLeftArrowKey", pressLeftArrowKey),
         TS_OP("pressRightArrowKey", pressRightArrowKey), TS_OP("elevatorAction", elevatorAction));

namespace {
using namespace scroll_bar_parts;
// Shared by the bars: decrease and increase arrows for horizontal bars at 0 and 1, for vertical
// ones at 2 and 3, and the page marker at 4.
BitMap* g_images[5] = {};
}  // namespace

const rt::Class* ScrollBar2::createImages() {
  scroll_images_make(g_images);
  return staticClass();
}

BitMap* ScrollBar2::image(int which) { return which >= 0 && which < 5 ? g_images[which] : nullptr; }

// The timer is made here and not in initialize; dragging and repeated steps need it.
ScrollBar2* ScrollBar2::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* s = o && o->is<ScrollBar2>() ? static_cast<ScrollBar2*>(o) : nullptr;
  if (!s) return nullptr;
  s->initialize();
  s->timer_ = Timer::create(Timer::staticClass());
  return s;
}

namespace {
ScrollBar2* interface_for(const rt::Class* cls, Layer* client, int32_t orientation) {
  ScrollBar2* s = ScrollBar2::create(cls);
  return s ? s->bindTo(client, orientation) : nullptr;
}
}  // namespace

ScrollBar2* ScrollBar2::verticalInterfaceFor(const rt::Class* cls, Layer* client) { return interface_for(cls, client, 0); }
ScrollBar2* ScrollBar2::horizontalInterfaceFor(const rt::Class* cls, Layer* client) { return interface_for(cls, client, 1); }

// The orientation has to be set before initializeBar, which picks the arrow images by it. Nothing
// is laid out yet; that happens when the bar gets its extent.
ScrollBar2* ScrollBar2::bindTo(Layer* client, int32_t orientation) {
  client_ = client;
  if (client) client->addDependent(this);
  orientation_ = decltype(orientation_)(orientation);
  reversed_ = 0;
  return initializeBar();
}

ScrollBar2* ScrollBar2::initialize() {
  BorderLayer::initialize();
  orientation_ = 0;
  appearsNear(0);
  borderWidth(2);
  if (stdHilite3D) insideColor(stdHilite3D);
  // A scale of exactly 1 is read by scrollBar, moveBar and leftButtonDown as nothing to scroll.
  scaleFactor_ = 1;
  return this;
}

ScrollBar2* ScrollBar2::initializeBar() {
  if (!g_images[0]) createImages();
  increaseArrowButton_ = make_arrow(this, rt::sel<"pressIncreaseArrow">, g_images[horizontal() ? 1 : 3]);
  decreaseArrowButton_ = make_arrow(this, rt::sel<"pressDecreaseArrow">, g_images[horizontal() ? 0 : 2]);
  addFrontLayer(increaseArrowButton_);
  addFrontLayer(decreaseArrowButton_);
  defaultPageMarkers();
  bar_ = add_bar(this);
  return this;
}

ScrollBar2* ScrollBar2::defaultPageMarkers() {
  increasePageMarker_ = make_page_button(this, rt::sel<"increasePage">, g_images[4]);
  decreasePageMarker_ = make_page_button(this, rt::sel<"decreasePage">, g_images[4]);
  addFrontLayer(increasePageMarker_);
  addFrontLayer(decreasePageMarker_);
  return this;
}

// When markers were dropped, the layout runs again so that the elevator grows into their room.
ScrollBar2* ScrollBar2::noPageMarkers() {
  if (!drop_page_buttons(this, increasePageMarker_, decreasePageMarker_)) return this;
  return format();
}

// Returns the former client, which is not freed. The registration moves along with the pointer, so
// the old client's changes no longer reach this bar.
Layer* ScrollBar2::client(Layer* c) {
  Layer* old = client_;
  if (old) old->removeDependent(this);
  client_ = c;
  if (c) c->addDependent(this);
  format();
  return old;
}

// Takes effect at the next format, which picks the end of the elevator and the direction of the
// data range by it.
ScrollBar2* ScrollBar2::reverse(int32_t flag) {
  reversed_ = flag;
  return this;
}
ScrollBar2* ScrollBar2::barColor(DispObject* c) {
  if (bar_) bar_->insideColor(c);
  return this;
}
ScrollBar2* ScrollBar2::elevatorColor(DispObject* c) {
  insideColor(c);
  return this;
}
Layer* ScrollBar2::bar() const { return bar_; }

// Both borders are taken off so that the bar with its border is as long as the client: a client
// 200 high and a border of 2 give 196.
PT ScrollBar2::defaultExtent() const {
  if (!client_) return pt_make(16, 16);
  const int16_t b = const_cast<ScrollBar2*>(this)->borderWidth();
  const PT e = client_->outsideExtent();
  return horizontal() ? pt_make(pt_x(e) - 2 * b, 16) : pt_make(16, pt_y(e) - 2 * b);
}

Quad* ScrollBar2::extent(PT e) {
  BorderLayer::extent(horizontal() ? pt_make(pt_x(e), 16) : pt_make(16, pt_y(e)));
  format();
  return this;
}

// The markers sit on the inner side of the arrows, so the arrows must have been placed first.
ScrollBar2* ScrollBar2::formatPageMarkers() {
  if (!increasePageMarker_ || !decreaseArrowButton_) return this;
  Fixture2 *inc = increaseArrowButton_, *dec = decreaseArrowButton_;
  if (horizontal()) {
    decreasePageMarker_->outsideOrigin(pt_make(dec->outsideRight(), dec->outsideTop()));
    increasePageMarker_->outsideOrigin(pt_make(inc->outsideLeft() - 16, inc->outsideTop()));
  } else {
    decreasePageMarker_->outsideOrigin(pt_make(dec->outsideLeft(), dec->outsideBottom()));
    increasePageMarker_->outsideOrigin(pt_make(inc->outsideLeft(), inc->outsideTop() - 16));
  }
  return this;
}

ScrollBar2* ScrollBar2::format() {
  if (!decreaseArrowButton_) return this;
  const PT o = origin();
  decreaseArrowButton_->outsideOrigin(o);
  if (horizontal()) increaseArrowButton_->outsideOrigin(pt_make(adjacentRight() - 16, pt_y(o)));
  else increaseArrowButton_->outsideOrigin(pt_make(pt_x(o), adjacentBottom() - 16));
  formatPageMarkers();
  // Without page markers the elevator reaches to the arrows themselves.
  LayerMedium* lessSide = decreasePageMarker_ ? static_cast<LayerMedium*>(decreasePageMarker_) : decreaseArrowButton_;
  LayerMedium* moreSide = increasePageMarker_ ? static_cast<LayerMedium*>(increasePageMarker_) : increaseArrowButton_;
  const int n = horizontal() ? lessSide->adjacentRight() : lessSide->adjacentBottom();
  const int f = horizontal() ? moreSide->adjacentLeft() : moreSide->adjacentTop();
  elevatorLength_ = int16_t(f - n);
  // The start is kept relative to the bar's origin, so it survives a move of the whole scroll bar.
  // When reversed it is the far end, from which the bar is measured backwards.
  elevatorStart_ = int16_t((reversed_ ? f : n) - axis(o));
  return formatBar();
}

ScrollBar2* ScrollBar2::formatBar() {
  if (!bar_) return this;
  const int v = client_ ? (horizontal() ? client_->width() : client_->height()) : 0;
  const scroll_client::Area r = scroll_client::area(client_);
  const int d = horizontal() ? r.width() : r.height();
  // With 100 of 400 units visible and an elevator of 160, the scale is 0.4 and the bar 40 long.
  // Contents that fit fill the elevator. The test also keeps an empty contents area from being
  // divided by.
  if (v < d) {
    scaleFactor_ = float(elevatorLength_) / float(d);
    barPixelLength_ = int16_t(float(v) / float(d) * float(elevatorLength_));
  } else {
    barPixelLength_ = elevatorLength_;
    scaleFactor_ = 1.0f;
  }
  const int wasVisible = bar_->visible();
  if (wasVisible) bar_->setVisible(0);
  const int16_t first = horizontal() ? r.left : r.top, last = horizontal() ? r.right : r.bottom;
  // The ends are inclusive: a start of 0 with 100 visible ends at 99. A reversed bar runs from the
  // last unit down and goes back to that start at every layout, while a normal one takes up the
  // client's present position.
  if (!reversed_) {
    dataStart_ = first;
    dataEnd_ = last;
    visibleStart_ = axis(scroll_client::start(client_));
    visibleEnd_ = int16_t(visibleStart_ + v - 1);
  } else {
    dataStart_ = last;
    dataEnd_ = first;
    visibleStart_ = dataStart_;
    visibleEnd_ = int16_t(visibleStart_ - (v - 1));
  }
  bar_->outsideExtent(horizontal() ? pt_make(barPixelLength_, 16) : pt_make(16, barPixelLength_));
  adjustBar();
  if (wasVisible) bar_->setVisible(1);
  tellClient(0);
  return this;
}

void ScrollBar2::tellClient(PT delta) { scroll_client::scroll(client_, delta); }

// Limits the movement so that the visible range stays within the data. With data 0 to 399 and 250
// to 349 visible, a delta of -100 would end at 449, so it is cut to -50 and the range becomes 300
// to 399. Callers have to give the client the returned delta, not the one they asked for, or bar
// and contents drift apart.
PT ScrollBar2::scrollBar(PT a) {
  if (scaleFactor_ == 1.0f || a == 0) return 0;
  int b = axis(a);
  const int V0 = visibleStart_, V1 = visibleEnd_, D0 = dataStart_, D1 = dataEnd_;
  if (!reversed_) {
    if (V1 - b > D1) b = V1 - D1;
    if (V0 - b < D0) b = V0 - D0;
  } else {
    // Reversed ranges count downwards, so both comparisons turn round while the corrections stay
    // the same.
    if (V1 - b < D1) b = V1 - D1;
    if (V0 - b > D0) b = V0 - D0;
  }
  visibleStart_ = int16_t(V0 - b);
  visibleEnd_ = int16_t(V1 - b);
  adjustBar();
  return onAxis(b);
}

// Turns a movement of the bar in pixels into one of the contents, with opposite sign and in whole
// client units. At a scale of 0.5, moving the bar by -13 pixels asks for 26 units of contents,
// which a step of 10 rounds to 30.
PT ScrollBar2::moveBar(PT p) {
  if (scaleFactor_ == 1.0f || p == 0) return 0;
  const int c = axis(p);
  // The two directions can have different steps, so the sign of the movement picks the unit.
  const int u = axis(c > 0 ? scroll_client::increaseUnit(client_) : scroll_client::decreaseUnit(client_));
  // A client without a step along the axis cannot be scrolled by dragging.
  if (u == 0) return 0;
  const int16_t t = int16_t(-int(float(c) / scaleFactor_));
  const int n = int(float(t) / float(u) + 0.5f);
  const int16_t r = int16_t(n * u);
  // Both coordinates carry the delta, as scrollBar reads just the one along its axis.
  return scrollBar(pt_make(r, r));
}

ScrollBar2* ScrollBar2::adjustBar() {
  if (!bar_) return this;
  const int E = elevatorStart_, EL = elevatorLength_, L = barPixelLength_;
  // The place is relative to the origin: 100 units past the data's start at a scale of 0.4, with
  // the elevator at 32, gives 72.
  int h = int16_t(int((visibleStart_ - dataStart_) * scaleFactor_ + 0.5f)) + E;
  if (!reversed_) {
    // When the last unit is visible the bar is set against the end outright, so rounding cannot
    // leave it short of it.
    if (visibleEnd_ == dataEnd_ || h + L > E + EL) h = E + EL - L + 1;
    if (h < E) h = E;
  } else {
    // The elevator's start is its far end here, so the bar's own length comes off to get its
    // leading edge: a start of 192 and a length of 40 give 152.
    h -= L;
    if (visibleStart_ == dataStart_ || h + L > E) h = E - L;
  }
  const PT o = origin();
  const PT before = bar_->outsideOrigin();
  if (horizontal()) bar_->outsideOrigin(pt_make(pt_x(o) + h, pt_y(before)));
  else bar_->outsideOrigin(pt_make(pt_x(before), pt_y(o) + h));
  if (visible()) repaint();
  return this;
}

// scrollBar updates the bar's range before the client is told. At the end of the data the client
// still gets a call, with a delta of zero.
ScrollBar2* ScrollBar2::increaseArrow() {
  tellClient(scrollBar(negated(scroll_client::increaseUnit(client_))));
  return this;
}
ScrollBar2* ScrollBar2::decreaseArrow() {
  tellClient(scrollBar(scroll_client::decreaseUnit(client_)));
  return this;
}
ScrollBar2* ScrollBar2::increasePage() {
  tellClient(scrollBar(negated(scroll_client::page(client_))));
  return this;
}
ScrollBar2* ScrollBar2::decreasePage() {
  tellClient(scrollBar(scroll_client::page(client_)));
  return this;
}

// The step is passed as a member pointer so that mouse and key presses share one loop and differ
// in the trigger that keeps it running.
void ScrollBar2::repeat(ScrollBar2* (ScrollBar2::*step)(), bool (*trigger)(int32_t), int32_t key) {
  scroll_bar_parts::repeat(timer_, [&] { (this->*step)(); }, trigger, key, true);
}

ScrollBar2* ScrollBar2::pressIncreaseArrow() {
  repeat(&ScrollBar2::increaseArrow, left_held, 0);
  return this;
}
ScrollBar2* ScrollBar2::pressDecreaseArrow() {
  repeat(&ScrollBar2::decreaseArrow, left_held, 0);
  return this;
}
// Up and left step back, down and right step forward, whatever the orientation; keyboardEvent
// passes the orientation along when it looks up a key.
ScrollBar2* ScrollBar2::pressUpArrowKey() {
  repeat(&ScrollBar2::decreaseArrow, key_held, kKeyUp);
  return this;
}
ScrollBar2* ScrollBar2::pressDownArrowKey() {
  repeat(&ScrollBar2::increaseArrow, key_held, kKeyDown);
  return this;
}
ScrollBar2* ScrollBar2::pressLeftArrowKey() {
  repeat(&ScrollBar2::decreaseArrow, key_held, kKeyLeft);
  return this;
}
ScrollBar2* ScrollBar2::pressRightArrowKey() {
  repeat(&ScrollBar2::increaseArrow, key_held, kKeyRight);
  return this;
}

// A press beside the bar moves its nearer edge to the pointer, as far as whole units allow. With
// the bar from 60 to 99, a press at 130 asks for 31 pixels and one at 40 for -20.
int ScrollBar2::elevatorAction() {
  const PT pt = eventq_current()->position;
  const int p = axis(pt), b0 = axis(bar_->origin()), b1 = axis(bar_->corner());
  tellClient(moveBar(onAxis(p < b0 ? p - b0 : p - b1)));
  return 1;
}

int ScrollBar2::leftButtonDown() {
  if (!bar_ || !bar_->outsideContainsPt(eventq_current()->position)) return elevatorAction();
  if (scaleFactor_ == 1.0f) return 1;
  // The position is taken before the next event is read, so the first movement counts as well.
  PT prev = eventq_current()->position;
  EventQ::readEvent();
  do {
    const PT cur = eventq_current()->position;
    timer_->start();
    if (cur != prev) {
      tellClient(moveBar(pt_make(pt_x(cur) - pt_x(prev), pt_y(cur) - pt_y(prev))));
      prev = cur;
    }
    // The pause limits how often the client is scrolled during a drag. Events are read only when
    // ready, so the loop does not block here.
    timer_->waitUntil(kRepeat);
    if (EventQ::eventReady()) EventQ::readEvent();
  } while (eventq_current()->left_down);
  return 1;
}

int ScrollBar2::keyboardEvent() {
  if (arrow_key(this, horizontal(), eventq_current()->key_code)) return 1;
  return BorderLayer::keyboardEvent();
}

// Registration as a dependent brings these calls. A change of the contents area alters just the
// bar, so formatBar is enough; a new client size needs the whole layout, which extent runs.
void ScrollBar2::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (!sender || sender != client_) return;
  if (aspect == rt::sel<"maxContentsArea">) {
    const int wasVisible = bar_ && bar_->visible();
    if (wasVisible) bar_->erase();
    formatBar();
    if (wasVisible) bar_->show();
  } else if (aspect == rt::sel<"extent:">) {
    extent(defaultExtent());
    repaint();
  }
}

// A loaded bar has not been through bindTo, so it registers with its client here; updateBecause
// depends on that.
rt::Object* ScrollBar2::awakeFrom(rt::AsciiFiler* filer) {
  BorderLayer::awakeFrom(filer);
  if (client_) client_->addDependent(this);
  return this;
}

void ScrollBar2::disownLinks() {
  BorderLayer::disownLinks();
  disown_parts({increaseArrowButton_, decreaseArrowButton_, increasePageMarker_, decreasePageMarker_, bar_});
}

// The client is not owned: the bar unregisters and lets go of it, so the client does not notify a
// dead dependent. The bar's own parts are freed while the layer tree still exists, before the base
// class ends.
void ScrollBar2::terminate() {
  if (client_) client_->removeDependent(this);
  client_ = nullptr;
  if (frontLayers()) {
    free_parts(this, {reinterpret_cast<Layer**>(&increaseArrowButton_), reinterpret_cast<Layer**>(&decreaseArrowButton_),
                      reinterpret_cast<Layer**>(&increasePageMarker_), reinterpret_cast<Layer**>(&decreasePageMarker_),
                      reinterpret_cast<Layer**>(&bar_)});
  }
  if (timer_) timer_->free();
  timer_ = nullptr;
  BorderLayer::terminate();
}
