/*
 * Lays out and drives a scroll bar from its client's data range and current start. bindTo
 * registers for the client's change notices and builds the parts; format then places arrows, page
 * buttons and bar in that order, since each step reads where the one before put things. formatBar
 * derives elevator, data ends, scale and bar length, and later placements reuse those stored
 * values. Arrows, pages and keys scroll the client first and then place the bar from its new
 * start, while a drag moves the bar first and scrolls the client to it.
 */
#include "toolkit/controls/scroll_bar3.h"

#include <cstdlib>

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

// The type string and TS_FIELDS run in parallel, one code per field in the same order, so a field
// added, moved or retyped needs both changed. The buttons reach pressMoreArrow, pressLessArrow,
// morePage and lessPage by these operation names.
TS_CLASS(ScrollBar3, BorderLayer, TS_BORDER_LAYER_DESC "@iiiidii@@@@@i@", rt::Archivable::yes,
         TS_FIELDS(client_, orientation_, barPixelLength_, elevatorStart_, elevatorLength_, scaleFactor_, dataStart_,
                   dataEnd_, moreArrowButton_, lessArrowButton_, morePageButton_, lessPageButton_, bar_, reversed_,
                   timer_),
         TS_FACTORY("new", create), TS_FACTORY("verticalInterfaceFor:", verticalInterfaceFor),
         TS_FACTORY("horizontalInterfaceFor:", horizontalInterfaceFor), TS_FACTORY("createImages", createImages),
         TS_OP("createComponents", createComponents), TS_OP("noPageButtons", noPageButtons), TS_OP("client", client),
         TS_OP("directionReversed:", directionReversed), TS_OP("barColor:", barColor),
         TS_OP("elevatorColor:", elevatorColor), TS_OP("defaultDimension", defaultDimension), TS_OP("format", format),
         TS_OP("formatBar", formatBar), TS_OP("calcBarPosToMatchContents", calcBarPosToMatchContents),
         TS_OP("getBarPosInElevator", getBarPosInElevator), TS_OP("setBarPosInElevator:", setBarPosInElevator),
         TS_OP("moveBarBy:", moveBarBy), TS_OP("scrollContentsAndUpdateBar:", scrollContentsAndUpdateBar),
         TS_OP("scrollContentsToMatchBar", scrollContentsToMatchBar),
         TS_OP("updateBarToMatchContents", updateBarToMatchContents), TS_OP("moreArrow", moreArrow),
         TS_OP("lessArrow", lessArrow), TS_OP("morePage", morePage), TS_OP("lessPage", lessPage),
         TS_OP("pressMoreArrow", pressMoreArrow), TS_OP("pressLessArrow", pressLessArrow),
         TS_OP("pressUpArrowKey", pressUpArrowKey), TS_OP("pressDownArrowKey", pressDownArrowKey),
         TS_OP("pressLeftArrowKey", pressLeftArrowKey), TS_OP("pressRightArrowKey", pressRightArrowKey),
         TS_OP("dragBar", dragBar), TS_OP("elevatorAction", elevatorAction));

namespace {
using namespace scroll_bar_parts;
// Shared by all ScrollBar3 objects: 0 and 1 are the horizontal less and more arrows, 2 and 3 the
// vertical ones, 4 serves both page buttons. An empty slot 0 makes create load the set.
BitMap* g_bar3_images[5] = {};
}  // namespace

const rt::Class* ScrollBar3::createImages() {
  scroll_images_make(g_bar3_images);
  return staticClass();
}

ScrollBar3* ScrollBar3::create(const rt::Class* cls) {
  if (!g_bar3_images[0]) createImages();
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* s = o && o->is<ScrollBar3>() ? static_cast<ScrollBar3*>(o) : nullptr;
  if (!s) return nullptr;
  s->initialize();
  s->timer_ = Timer::create(Timer::staticClass());
  return s;
}

namespace {
ScrollBar3* bar3_interface_for(const rt::Class* cls, Layer* client, int32_t orientation) {
  ScrollBar3* s = ScrollBar3::create(cls);
  return s ? s->bindTo(client, orientation) : nullptr;
}
}  // namespace

ScrollBar3* ScrollBar3::verticalInterfaceFor(const rt::Class* cls, Layer* client) { return bar3_interface_for(cls, client, 0); }
ScrollBar3* ScrollBar3::horizontalInterfaceFor(const rt::Class* cls, Layer* client) { return bar3_interface_for(cls, client, 1); }

ScrollBar3* ScrollBar3::bindTo(Layer* client, int32_t orientation) {
  client_ = client;
  if (client) client->addDependent(this);
  orientation_ = decltype(orientation_)(orientation);
  // Binding resets the direction, so directionReversed: has to come after it.
  reversed_ = 0;
  return createComponents();
}

ScrollBar3* ScrollBar3::initialize() {
  BorderLayer::initialize();
  appearsNear(0);
  borderWidth(2);
  if (stdHilite3D) insideColor(stdHilite3D);
  scaleFactor_ = 1;
  return this;
}

ScrollBar3* ScrollBar3::createComponents() {
  createBar();
  createArrowButtons();
  return createPageButtons();
}

ScrollBar3* ScrollBar3::createBar() {
  bar_ = add_bar(this);
  return this;
}

ScrollBar3* ScrollBar3::createArrowButtons() {
  lessArrowButton_ = make_arrow(this, rt::sel<"pressLessArrow">, g_bar3_images[horizontal() ? 0 : 2]);
  moreArrowButton_ = make_arrow(this, rt::sel<"pressMoreArrow">, g_bar3_images[horizontal() ? 1 : 3]);
  addFrontLayer(lessArrowButton_);
  addFrontLayer(moreArrowButton_);
  return this;
}

ScrollBar3* ScrollBar3::createPageButtons() {
  morePageButton_ = make_page_button(this, rt::sel<"morePage">, g_bar3_images[4]);
  lessPageButton_ = make_page_button(this, rt::sel<"lessPage">, g_bar3_images[4]);
  addFrontLayer(morePageButton_);
  addFrontLayer(lessPageButton_);
  return this;
}

ScrollBar3* ScrollBar3::noPageButtons() {
  if (!drop_page_buttons(this, morePageButton_, lessPageButton_)) return this;
  // calcElevatorValues now measures from the arrow buttons, so the elevator grows and the bar must
  // be scaled again.
  return format();
}

ScrollBar3* ScrollBar3::directionReversed(int32_t flag) {
  // Only the flag changes here. Arrow and page steps turn round at once, but the elevator start
  // and data ends follow at the next formatBar.
  reversed_ = flag;
  return this;
}
ScrollBar3* ScrollBar3::barColor(DispObject* c) {
  if (bar_) bar_->insideColor(c);
  return this;
}
ScrollBar3* ScrollBar3::elevatorColor(DispObject* c) {
  insideColor(c);
  return this;
}
Layer* ScrollBar3::bar() const { return bar_; }

// Leaves room for the border: for a client 200 pixels high outside and a border of 2, a vertical
// bar gets 16 x 196.
PT ScrollBar3::defaultExtent() const {
  if (!client_) return pt_make(16, 16);
  const int16_t b = const_cast<ScrollBar3*>(this)->borderWidth();
  const PT e = client_->outsideExtent();
  return horizontal() ? pt_make(pt_x(e) - 2 * b, 16) : pt_make(16, pt_y(e) - 2 * b);
}

ScrollBar3* ScrollBar3::format() {
  // Not sized yet (0 wide, 1 x 0 or 1 x 1): nothing to lay out.
  if (uint32_t(extent()) <= uint32_t(pt_make(1, 1))) return this;
  formatArrowButtons();
  formatPageButtons();
  return formatBar();
}

ScrollBar3* ScrollBar3::formatArrowButtons() {
  lessArrowButton_->outsideOrigin(origin());
  // With right() at 200 the 16-pixel button starts at 185 and covers 185 to 200.
  if (horizontal()) moreArrowButton_->outsideOrigin(pt_make(right() - 15, top()));
  else moreArrowButton_->outsideOrigin(pt_make(left(), bottom() - 15));
  return this;
}

ScrollBar3* ScrollBar3::formatPageButtons() {
  // One test serves both pointers, since the page buttons are created and dropped as a pair.
  if (!morePageButton_) return this;
  Fixture2 *more = moreArrowButton_, *less = lessArrowButton_;
  if (horizontal()) {
    lessPageButton_->outsideOrigin(pt_make(less->outsideRight(), less->outsideTop()));
    morePageButton_->outsideOrigin(pt_make(more->outsideLeft() - 16, more->outsideTop()));
  } else {
    lessPageButton_->outsideOrigin(pt_make(less->outsideLeft(), less->outsideBottom()));
    morePageButton_->outsideOrigin(pt_make(more->outsideLeft(), more->outsideTop() - 16));
  }
  return this;
}

// Measures the gap between the innermost buttons, the arrows standing in when there are no page
// buttons. The start is kept relative to this layer's origin and is the far end when reversed.
// With origin 10 and a gap from 42 to 142, the length is 100 and the start 32, or 132 reversed.
ScrollBar3* ScrollBar3::calcElevatorValues() {
  LayerMedium* lessSide = lessPageButton_ ? static_cast<LayerMedium*>(lessPageButton_) : lessArrowButton_;
  LayerMedium* moreSide = morePageButton_ ? static_cast<LayerMedium*>(morePageButton_) : moreArrowButton_;
  const int32_t n = horizontal() ? lessSide->adjacentRight() : lessSide->adjacentBottom();
  const int32_t f = horizontal() ? moreSide->adjacentLeft() : moreSide->adjacentTop();
  elevatorLength_ = f - n;
  elevatorStart_ = (reversed_ ? f : n) - axis(origin());
  return this;
}

ScrollBar3* ScrollBar3::calcDataAreaValues() {
  const scroll_client::Area r = scroll_client::area(client_);
  const int32_t first = horizontal() ? r.left : r.top, last = horizontal() ? r.right : r.bottom;
  // Reversed, the ends trade places: data from 0 to 399 gives a start of 399 and an end of 0.
  dataStart_ = reversed_ ? last : first;
  dataEnd_ = reversed_ ? first : last;
  return this;
}

// The + 1 counts both data ends and keeps the divisor at 1 or more. With an elevator of 100, data
// 0 to 399 and a client showing 200, the scale is 100 / 400 = 0.25 and the bar 50 pixels long. A
// client showing 400 or more gets scale 1 and a bar as long as the elevator.
ScrollBar3* ScrollBar3::calcScaleFactorAndBarLength() {
  const int32_t v = client_ ? axis(client_->extent()) : 0;
  const int32_t n = std::abs(dataStart_ - dataEnd_) + 1;
  const double x = double(elevatorLength_) / double(n);
  if (v < n) {
    scaleFactor_ = x;
    barPixelLength_ = int32_t(x * v + 0.5);
  } else {
    scaleFactor_ = 1.0;
    barPixelLength_ = elevatorLength_;
  }
  return this;
}

// Result is a pixel distance from elevatorStart_. The smaller data end is subtracted in both
// directions: start 100 over data from 0 at scale 0.25 gives 25.
int32_t ScrollBar3::calcBarPosToMatchContents() {
  const int32_t cs = axis(scroll_client::start(client_));
  const int32_t min = reversed_ ? dataEnd_ : dataStart_;
  return int32_t((cs - min) * scaleFactor_ + 0.5);
}

ScrollBar3* ScrollBar3::formatBar() {
  if (!bar_) return this;
  const int wasVisible = visible();
  // Order matters: the scale needs the elevator length and data ends, and the position needs the
  // scale.
  calcElevatorValues();
  calcDataAreaValues();
  calcScaleFactorAndBarLength();
  const int32_t p = calcBarPosToMatchContents();
  if (wasVisible) bar_->erase();
  if (horizontal()) {
    bar_->origin(pt_make(bar_->left(), lessArrowButton_->top()));
    bar_->outsideExtent(pt_make(barPixelLength_, 16));
  } else {
    bar_->origin(pt_make(lessArrowButton_->left(), bar_->top()));
    bar_->outsideExtent(pt_make(16, barPixelLength_));
  }
  // Placed after sizing, because a reversed bar is positioned by its right or bottom edge.
  setBarPosInElevator(p);
  if (wasVisible) bar_->show();
  return this;
}

// Inverse of setBarPosInElevator. With origin 10 and start 32, a left edge at 67 gives 25;
// reversed with start 132, a right edge at 117 gives 25 too.
int32_t ScrollBar3::getBarPosInElevator() {
  const int32_t b = axis(origin());
  const int32_t lead = horizontal() ? bar_->outsideLeft() : bar_->outsideTop();
  const int32_t trail = horizontal() ? bar_->outsideRight() : bar_->outsideBottom();
  return reversed_ ? b + elevatorStart_ - trail : lead - b - elevatorStart_;
}

ScrollBar3* ScrollBar3::setBarPosInElevator(int32_t p) {
  const int32_t b = axis(origin());
  if (horizontal()) {
    if (reversed_) bar_->outsideRight(int16_t(b + elevatorStart_ - p));
    else bar_->outsideLeft(int16_t(b + elevatorStart_ + p));
  } else {
    if (reversed_) bar_->outsideBottom(int16_t(b + elevatorStart_ - p));
    else bar_->outsideTop(int16_t(b + elevatorStart_ + p));
  }
  return this;
}

ScrollBar3* ScrollBar3::moveBarBy(int32_t d) {
  // The position is held between 0 and elevatorLength_ + 1 - barPixelLength_: for an elevator of
  // 100 and a bar of 50, a request for 60 becomes 51.
  int32_t p = getBarPosInElevator() + d;
  if (p < 0) p = 0;
  else if (p + barPixelLength_ - 1 > elevatorLength_) p = elevatorLength_ + 1 - barPixelLength_;
  const int wasVisible = visible();
  if (wasVisible) bar_->erase();
  setBarPosInElevator(p);
  if (wasVisible) bar_->show();
  return this;
}

// Reuses the scale and bar length of the last formatBar, so it suits a change of the client's
// start but not of its size or data range.
ScrollBar3* ScrollBar3::updateBarToMatchContents() {
  const int32_t p = calcBarPosToMatchContents();
  const int wasVisible = visible();
  if (wasVisible) bar_->erase();
  setBarPosInElevator(p);
  if (wasVisible) bar_->show();
  return this;
}

ScrollBar3* ScrollBar3::scrollContentsAndUpdateBar(PT d) {
  // Reversed, the more button sits at the small end of the data, so a step that way must lower the
  // client's start.
  if (reversed_) d = negated(d);
  // onAxis(axis(d)) drops the other axis. The bar is then placed from the client's actual start,
  // not from d, so a step the client cut short still shows correctly.
  scroll_client::scroll(client_, onAxis(axis(d)));
  return updateBarToMatchContents();
}

ScrollBar3* ScrollBar3::scrollContentsToMatchBar() {
  // Everything visible leaves nothing to scroll (and nothing to divide by).
  if (scaleFactor_ == 0) return this;
  // Bar position 25 at scale 0.25 gives a target of 100; with the client's start at 60 it is told
  // to move by 40.
  const int32_t target = int32_t(getBarPosInElevator() / scaleFactor_ + 0.5);
  scroll_client::scroll(client_, onAxis(target - axis(scroll_client::start(client_))));
  return this;
}

ScrollBar3* ScrollBar3::moreArrow() { return scrollContentsAndUpdateBar(scroll_client::increaseUnit(client_)); }
ScrollBar3* ScrollBar3::lessArrow() {
  return scrollContentsAndUpdateBar(negated(scroll_client::decreaseUnit(client_)));
}
ScrollBar3* ScrollBar3::morePage() { return scrollContentsAndUpdateBar(scroll_client::page(client_)); }
ScrollBar3* ScrollBar3::lessPage() { return scrollContentsAndUpdateBar(negated(scroll_client::page(client_))); }

// Blocks until the trigger fails, with events read inside the loop meanwhile.
void ScrollBar3::repeat(ScrollBar3* (ScrollBar3::*step)(), bool (*trigger)(int32_t), int32_t key, bool stepFirst) {
  scroll_bar_parts::repeat(timer_, [&] { (this->*step)(); }, trigger, key, stepFirst);
}

ScrollBar3* ScrollBar3::pressMoreArrow() {
  repeat(&ScrollBar3::moreArrow, left_held, 0, false);
  return this;
}
ScrollBar3* ScrollBar3::pressLessArrow() {
  repeat(&ScrollBar3::lessArrow, left_held, 0, false);
  return this;
}
ScrollBar3* ScrollBar3::pressUpArrowKey() {
  repeat(&ScrollBar3::lessArrow, key_held, kKeyUp, false);
  return this;
}
ScrollBar3* ScrollBar3::pressDownArrowKey() {
  repeat(&ScrollBar3::moreArrow, key_held, kKeyDown, false);
  return this;
}
ScrollBar3* ScrollBar3::pressLeftArrowKey() {
  // The horizontal keys pass true, unlike the vertical keys and the arrow buttons, so a key still
  // held at the first look steps twice before any wait.
  repeat(&ScrollBar3::lessArrow, key_held, kKeyLeft, true);
  return this;
}
ScrollBar3* ScrollBar3::pressRightArrowKey() {
  repeat(&ScrollBar3::moreArrow, key_held, kKeyRight, true);
  return this;
}

ScrollBar3* ScrollBar3::dragBar() {
  // Scale 1 is what a fully visible client gets, which leaves nothing to drag.
  if (scaleFactor_ == 1.0) return this;
  PT prev = eventq_current()->position;
  for (;;) {
    EventQ::readEvent();
    const gpEvent* e = eventq_current();
    if (!e->left_down) {
      // On release the bar, moved by pointer pixels until now, is set to the client's actual
      // start.
      updateBarToMatchContents();
      return this;
    }
    if (e->type != kEvCursorMove) continue;
    const int32_t d = axis(e->position) - axis(prev);
    if (d != 0) {
      moveBarBy(reversed_ ? -d : d);
      scrollContentsToMatchBar();
      // Advances even when moveBarBy stopped at an end, so the bar follows at once when the
      // pointer turns back.
      prev = e->position;
    }
  }
}

int ScrollBar3::leftButtonDown() {
  if (bar_ && bar_->outsideContainsPt(eventq_current()->position)) dragBar();
  else elevatorAction();
  return 1;
}

int ScrollBar3::keyboardEvent() {
  if (arrow_key(this, horizontal(), eventq_current()->key_code)) return 1;
  return BorderLayer::keyboardEvent();
}

void ScrollBar3::updateBecause(rt::Object* sender, rt::Sel aspect) {
  BorderLayer::updateBecause(sender, aspect);
  if (!sender || sender != client_) return;
  // A new data area changes the scale and bar length as well as the position, hence the full
  // formatBar.
  if (aspect == rt::sel<"maxContentsArea"> || aspect == rt::sel<"contentsStart">) formatBar();
}

// Dependents are not kept in a file: a bar read back follows its client again.
rt::Object* ScrollBar3::awakeFrom(rt::AsciiFiler* filer) {
  BorderLayer::awakeFrom(filer);
  if (client_) client_->addDependent(this);
  return this;
}

void ScrollBar3::disownLinks() {
  BorderLayer::disownLinks();
  disown_parts({lessArrowButton_, moreArrowButton_, morePageButton_, lessPageButton_, bar_});
}

void ScrollBar3::terminate() {
  // Deregisters while the link still stands, so the client keeps no dependent that is going away.
  if (client_) client_->removeDependent(this);
  client_ = nullptr;
  // Parts go before the base class terminates, because free_parts looks them up in this layer's
  // front list.
  if (frontLayers()) {
    free_parts(this, {reinterpret_cast<Layer**>(&lessArrowButton_), reinterpret_cast<Layer**>(&moreArrowButton_),
                      reinterpret_cast<Layer**>(&morePageButton_), reinterpret_cast<Layer**>(&lessPageButton_),
                      reinterpret_cast<Layer**>(&bar_)});
  }
  if (timer_) timer_->free();
  timer_ = nullptr;
  BorderLayer::terminate();
}
