/*
 * Turns fractions of the trough into pixels, and pointer input into fractions. The setters store a
 * limited fraction and the pixels it comes to but move nothing; update compares those pixels with
 * the bar layer, moves it and may tell the dependents. format places the parts and runs the same
 * setters again, since their pixels depend on the trough's size and place. A drag and a held arrow
 * button run their own event loops until the mouse buttons are up.
 */
#include "toolkit/controls/scroll_bar.h"

#include "runtime/class_def.h"
#include "toolkit/controls/fixture.h"
#include "toolkit/controls/scroll_bar_parts.h"
#include "toolkit/controls/scroll_images.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/resources/bit_map.h"
#include "toolkit/events/timer.h"

TS_CLASS(ScrollBar, OpaqueLayer, TS_BORDER_LAYER_DESC "@@ii" "@@@@@@sssffffi", rt::Archivable::yes,
         TS_FIELDS(trough_, buttonPanel_, bar_, moreButton_, lessButton_, timer_, type_, barPixelLength_,
                   barPixelPosition_, barLength_, barEdgePosition_, scrollUnit_, delay_, reserved_),
         TS_FACTORY("new", create), TS_FACTORY("newType:", newType), TS_FACTORY("newVertical", newVertical),
         TS_FACTORY("newHorizontal", newHorizontal), TS_FACTORY("scrollBarInit", scrollBarInit),
         TS_OP("setType:", setType), TS_OP("getType", getType), TS_OP("setBitmaps", setBitmaps),
         TS_OP("setBarLength:", setBarLength), TS_OP("getBarLength", getBarLength),
         TS_OP("setBarEdgePosition:", setBarEdgePosition), TS_OP("getBarEdgePosition", getBarEdgePosition),
         TS_OP("setBarPosition:", setBarPosition), TS_OP("getBarPosition", getBarPosition),
         TS_OP("setScrollUnit:", setScrollUnit), TS_OP("getScrollUnit", getScrollUnit), TS_OP("setDelay:", setDelay),
         TS_OP("getDelay", getDelay), TS_OP("getMinDimension", getMinDimension), TS_OP("format", format),
         TS_OP("update:", update), TS_OP("update", update), TS_OP("startScroll", startScroll),
         TS_OP("endScroll", endScroll), TS_OP("positionChanged", positionChanged), TS_OP("doMore", doMore),
         TS_OP("doLess", doLess), TS_OP("buttonDown", buttonDown), TS_OP("createComponents", createComponents));

namespace {
// left, right, up, down arrows: black on the 3-D background.
BitMap* g_arrows[4] = {};

BorderLayer* part(int near) {
  auto* l = rt::make<BorderLayer>();
  l->initialize();
  l->appearsNear(near);
  l->borderWidth(2);
  return l;
}
}  // namespace

// The first image doubles as the mark that the set is made, so later calls change nothing and the
// colours stay those of the first call.
const rt::Class* ScrollBar::scrollBarInit() {
  if (g_arrows[0]) return staticClass();
  const int32_t back = stdBackground3D ? stdBackground3D->colorIndex() : 0;
  const int32_t black = stdBlack ? stdBlack->colorIndex() : 1;
  for (int i = 0; i < 4; ++i) g_arrows[i] = scroll_image(ScrollImage(i), back, black);
  return staticClass();
}

// The arrow images have to exist before initialize, which hands them to the buttons through
// setType. A class whose object is not a ScrollBar yields null.
ScrollBar* ScrollBar::create(const rt::Class* cls) {
  scrollBarInit();
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* s = o && o->is<ScrollBar>() ? static_cast<ScrollBar*>(o) : nullptr;
  return s ? s->initialize() : nullptr;
}

ScrollBar* ScrollBar::newType(const rt::Class* cls, int32_t type) {
  ScrollBar* s = create(cls);
  return s ? s->setType(type) : nullptr;
}

ScrollBar* ScrollBar::initialize() {
  OpaqueLayer::initialize();
  appearsNear(1);
  borderWidth(0);
  type_ = 0;
  barPixelLength_ = barPixelPosition_ = 0;
  // A length of 1 means that all the contents are visible; buttonDown ignores presses until a
  // shorter length is set.
  barLength_ = 1;
  barEdgePosition_ = 0;
  scrollUnit_ = 0.1f;
  delay_ = 0.25f;
  reserved_ = 0;
  // The parts come before setType, which writes the images into the two arrow buttons.
  createComponents();
  return setType(0);
}

ScrollBar* ScrollBar::createComponents() {
  trough_ = part(0);
  if (stdHilite3D) trough_->insideColor(stdHilite3D);
  buttonPanel_ = part(0);
  bar_ = part(1);
  auto arrow = [&](rt::Sel action) {
    Fixture2* b = Fixture2::create(Fixture2::staticClass());
    b->client(this)->action(action);
    b->outsideExtent(pt_make(16, 16));
    return b;
  };
  moreButton_ = arrow(rt::sel<"doMore">);
  lessButton_ = arrow(rt::sel<"doLess">);
  timer_ = Timer::create(Timer::staticClass());
  addFrontLayer(trough_);
  addFrontLayer(buttonPanel_);
  trough_->addFrontLayer(bar_);
  buttonPanel_->addFrontLayer(moreButton_);
  buttonPanel_->addFrontLayer(lessButton_);
  return this;
}

// A bad type is reported and the old one kept. A valid one changes the images but not the layout,
// which follows at the next format.
ScrollBar* ScrollBar::setType(int32_t type) {
  if (type != 0 && type != 1) {
    error(rt::sel<"setType:">, "bad type: %d", type);
    return this;
  }
  type_ = int16_t(type);
  return setBitmaps();
}

ScrollBar* ScrollBar::setBitmaps() {
  lessButton_->bitMap(g_arrows[vertical() ? 2 : 0]);
  moreButton_->bitMap(g_arrows[vertical() ? 3 : 1]);
  return this;
}

int32_t ScrollBar::troughLength() const { return vertical() ? trough_->height() : trough_->width(); }
int32_t ScrollBar::troughStart() const { return vertical() ? trough_->top() : trough_->left(); }

// The stored fraction and the drawn length can differ. In a trough of 100 pixels the least
// fraction is 0.09: a length of 0.05 is stored as it is but drawn 9 pixels long, so the bar stays
// large enough to grab. Zero or less is raised to 0.09, and more than 1 is cut to 1.
ScrollBar* ScrollBar::setBarLength(float x) {
  const int32_t L = troughLength();
  if (L <= 0) {
    // Not laid out yet: keep a sound fraction; the pixels follow at the next layout.
    barLength_ = x <= 0 || x > 1 ? 1 : x;
    barPixelLength_ = 0;
    return this;
  }
  const float least = float(kMinBarPixels) / float(L);
  float drawn = least;
  if (x > least || x <= 0) {
    if (x < least) x = least;
    if (x > 1) x = 1;
    drawn = x;
  }
  barLength_ = x;
  barPixelLength_ = int16_t(int32_t(drawn * float(L) + 0.5f));
  return this;
}

// The upper limit depends on the bar's length, so setBarLength has to run first. With a length of
// 0.25 a position of 0.9 becomes 0.75; in a trough that starts at 40 and is 200 long, the bar then
// leads at pixel 190.
ScrollBar* ScrollBar::setBarEdgePosition(float x) {
  if (x < 0) x = 0;
  else if (x > 1 - barLength_) x = 1 - barLength_;
  barEdgePosition_ = x;
  barPixelPosition_ = int16_t(troughStart() + int32_t(x * float(troughLength()) + 0.5f));
  return this;
}

// A centre of 0.5 with a length of 0.25 puts the leading edge at 0.375; near the ends the edge
// limits win and the centre shifts.
ScrollBar* ScrollBar::setBarPosition(float centre) { return setBarEdgePosition(centre - barLength_ / 2); }

ScrollBar* ScrollBar::setScrollUnit(float x) {
  scrollUnit_ = x < 0 ? 0 : x > 1 ? 1 : x;
  return this;
}
ScrollBar* ScrollBar::setDelay(float seconds) {
  delay_ = seconds < 0 ? 0 : seconds > 1 ? 1 : seconds;
  return this;
}

// The size across the axis is fixed by getMinDimension, so that part of the request is dropped.
Quad* ScrollBar::extent(PT e) {
  const int16_t d = int16_t(getMinDimension());
  OpaqueLayer::extent(vertical() ? pt_make(d, pt_y(e)) : pt_make(pt_x(e), d));
  format();
  return this;
}

ScrollBar* ScrollBar::format() {
  if (barLength_ == 0) {
    error(rt::sel<"format">, "barLength not set");
    return this;
  }
  const int wasVisible = visible();
  if (wasVisible) erase();
  const int16_t f = lessButton_->outsideWidth();
  if (vertical()) {
    buttonPanel_->extent(pt_make(f, 2 * f));
    trough_->extent(pt_make(f, trough_->height()));
    // The trough gets what the button panel leaves. With 16-pixel arrows and 2-pixel borders the
    // panel takes 36, so a bar 200 high has a trough of 164 outside and 160 inside.
    trough_->outsideHeight(int16_t(height() - buttonPanel_->outsideHeight()));
    bar_->outsideExtent(pt_make(f, trough_->height()));
  } else {
    buttonPanel_->extent(pt_make(2 * f, f));
    trough_->extent(pt_make(trough_->width(), f));
    trough_->outsideWidth(int16_t(width() - buttonPanel_->outsideWidth()));
    bar_->outsideExtent(pt_make(trough_->width(), f));
  }
  // Each origin is taken from a part placed before it: trough, then bar and panel, then the less
  // button, then the more button.
  trough_->outsideOrigin(origin());
  bar_->outsideOrigin(trough_->origin());
  if (vertical()) buttonPanel_->outsideOrigin(pt_make(trough_->outsideLeft(), trough_->adjacentBottom()));
  else buttonPanel_->outsideOrigin(pt_make(trough_->adjacentRight(), trough_->outsideTop()));
  lessButton_->outsideOrigin(buttonPanel_->origin());
  if (vertical()) moreButton_->outsideOrigin(pt_make(lessButton_->outsideLeft(), lessButton_->adjacentBottom()));
  else moreButton_->outsideOrigin(pt_make(lessButton_->adjacentRight(), lessButton_->outsideTop()));
  // The bar was stretched over the whole trough above; the stored fractions now give its real
  // length and place. Length goes first because it limits the position, and dependents are not
  // told of a mere layout.
  setBarLength(barLength_);
  setBarEdgePosition(barEdgePosition_);
  update(0);
  if (wasVisible) show();
  return this;
}

// Dependents hear of a change only if the flag is set, the scroll bar is visible and the bar moved
// by at least a pixel; a smaller change of the fraction passes silently.
ScrollBar* ScrollBar::update(int32_t flag) {
  bool moved = false;
  const int32_t length = vertical() ? bar_->outsideHeight() : bar_->outsideWidth();
  if (length != barPixelLength_) {
    if (vertical()) bar_->outsideHeight(barPixelLength_);
    else bar_->outsideWidth(barPixelLength_);
    moved = true;
  }
  const int32_t lead = vertical() ? bar_->outsideTop() : bar_->outsideLeft();
  if (lead != barPixelPosition_) {
    if (vertical()) bar_->outsideTop(barPixelPosition_);
    else bar_->outsideLeft(barPixelPosition_);
    moved = true;
  }
  if (!moved || !visible()) return this;
  trough_->repaint();
  bar_->repaint();
  if (flag) changed(rt::sel<"positionChanged">);
  return this;
}

ScrollBar* ScrollBar::startScroll() {
  changed(rt::sel<"startScroll">);
  return this;
}
ScrollBar* ScrollBar::endScroll() {
  changed(rt::sel<"endScroll">);
  return this;
}

// Runs at least one pass, so a short click still steps once. From edge 0.45 with length 0.5 and
// unit 0.1 the first step is cut to 0.5, and further passes only wait for the release.
void ScrollBar::step(float direction) {
  startScroll();
  do {
    const float e = barEdgePosition_;
    if (direction > 0 ? e < 1 - barLength_ : e > 0) {
      timer_->start();
      setBarEdgePosition(e + direction * scrollUnit_);
      // Dependents follow live while the left button is held; with another button the bar moves
      // and they hear just the start and end.
      update(eventq_current()->left_down ? 1 : 0);
      timer_->waitUntil(delay_);
    }
    // An event is read only when one is ready, so a pointer at rest does not stop the repetition.
    if (EventQ::eventReady()) EventQ::readEvent();
  } while (eventq_current()->left_down || eventq_current()->middle_down || eventq_current()->right_down);
  EventQ::flush();
  endScroll();
}

ScrollBar* ScrollBar::doMore() {
  step(1);
  return this;
}
ScrollBar* ScrollBar::doLess() {
  step(-1);
  return this;
}

int ScrollBar::buttonDown() {
  if (barLength_ == 1.0f) return 1;
  // The loop below tests this pointer again after each readEvent, so it must go on showing the
  // current event. The position is copied, as the start of the drag has to outlive that event.
  const gpEvent* e = eventq_current();
  const PT at = e->position;
  const int32_t L = troughLength();
  // The bar is tested before the trough because it lies inside it, and a press on it must start a
  // drag, not a jump.
  if (bar_->outsideContainsPt(at)) {
    startScroll();
    PT p = at;
    do {
      EventQ::readEvent();
      const int32_t d = axis(e->position) - axis(p);
      // The bar's free travel in pixels; a bar filling the trough has none to divide by.
      const int32_t travel = L - (vertical() ? bar_->outsideHeight() : bar_->outsideWidth());
      if (d != 0 && travel > 0) {
        setBarEdgePosition(barEdgePosition_ + float(d) / float(travel));
        update(e->left_down ? 1 : 0);
        p = e->position;
      }
    } while (e->left_down || e->middle_down || e->right_down);
    EventQ::flush();
    endScroll();
  } else if (trough_->outsideContainsPt(at) && L > 0) {
    // The click becomes the bar's centre: 80 pixels into a trough of 160 gives 0.5.
    // positionChanged is not sent for a jump, so a dependent has to take the new position at
    // endScroll.
    const PT r = trough_->asRelative(at);
    startScroll();
    setBarPosition(float(axis(r)) / float(L));
    update(0);
    endScroll();
  }
  return 1;
}

void ScrollBar::disownLinks() {
  OpaqueLayer::disownLinks();
  scroll_bar_parts::disown_parts({trough_, buttonPanel_, bar_, moreButton_, lessButton_});
}

// The timer is not part of the layer tree, so it is freed here.
void ScrollBar::terminate() {
  if (timer_) timer_->free();
  timer_ = nullptr;
  OpaqueLayer::terminate();
}
