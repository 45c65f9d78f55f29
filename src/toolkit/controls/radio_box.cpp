/*
 * Keeps the group's members in a list beside the layer tree and talks to them by selector, so they
 * need no common button class. Title and buttons are added first; format then measures them,
 * places them along one axis and sizes the box. Changes of title, members or direction do not lay
 * anything out, so format has to be called after them. paintBackground relies on the gap that
 * format worked out.
 */
#include "toolkit/controls/radio_box.h"

#include <algorithm>

#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(RadioBox, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("titleSTR:", title),
         TS_OP("addButton:", addButton), TS_OP("vertical:", vertical), TS_OP("pushIn:", pushIn),
         TS_OP("userPushed:", userPushed), TS_OP("activate", activate), TS_OP("deactivate", deactivate),
         TS_OP("format", format));

RadioBox* RadioBox::create() {
  auto* r = rt::make<RadioBox>();
  r->initialize();
  return r;
}

RadioBox* RadioBox::titleSTR(const char* text) { return create()->title(text); }

RadioBox* RadioBox::initialize() {
  BorderLayer::initialize();
  appearsNear(0);
  looks3D(1);
  borderWidth(2);
  vertical_ = 1;
  gap_ = 0;
  return this;
}

// The old label leaves the layer tree before it is freed, so the tree holds no dangling layer.
// Null text gives an empty label, which still takes part in the layout.
RadioBox* RadioBox::title(const char* text) {
  if (titleLabel_) {
    titleLabel_->removeFromBackLayer();
    titleLabel_->free();
  }
  titleLabel_ = StringLayer::str(StringLayer::staticClass(), text ? text : "");
  if (stdYellow) titleLabel_->color(stdYellow);
  addFrontLayer(titleLabel_);
  return this;
}

// A null layer, or one that does not answer activate, is refused with an error and the group stays
// as it was.
RadioBox* RadioBox::addButton(Layer* b) {
  if (!b || !b->respondsTo(rt::sel<"activate">)) {
    error("bad button");
    return this;
  }
  b->perform(rt::sel<"client:">, static_cast<rt::Object*>(this));
  buttons_.push_back(b);
  addFrontLayer(b);
  return this;
}

// Only 1 means a column; format takes any other value as a row.
RadioBox* RadioBox::vertical(int32_t flag) {
  vertical_ = flag;
  return this;
}

// Null or a layer outside the list matches no member, so the whole group pops out.
RadioBox* RadioBox::pushIn(Layer* button) {
  for (Layer* b : buttons_) b->perform(b == button ? rt::Sel(rt::sel<"pushIn">) : rt::Sel(rt::sel<"popOut">));
  return this;
}

RadioBox* RadioBox::userPushed(Layer* button) { return pushIn(button); }

RadioBox* RadioBox::activate() {
  for (Layer* b : buttons_) b->perform(rt::sel<"activate">);
  return this;
}

RadioBox* RadioBox::deactivate() {
  for (Layer* b : buttons_) b->perform(rt::sel<"deactivate">);
  return this;
}

RadioBox* RadioBox::format() {
  int W = 0, H = 0;
  for (Layer* b : buttons_) {
    W = std::max<int>(W, b->outsideWidth());
    H = std::max<int>(H, b->outsideHeight());
  }
  // The buttons get their common size before the title is measured, so a wide title widens the box
  // but not the buttons.
  for (Layer* b : buttons_) b->outsideExtent(pt_make(int16_t(W), int16_t(H)));
  const bool column = vertical_ == 1;
  const int bw = borderWidth();
  Layer* previous = nullptr;
  if (titleLabel_) {
    // A title 20 pixels high gives a gap of 10. Without a title the gap keeps its last value, 0
    // after initialize.
    gap_ = int8_t(titleLabel_->outsideHeight() / 2);
    W = std::max<int>(W, titleLabel_->outsideWidth());
    H = std::max<int>(H, titleLabel_->outsideHeight());
    if (column) titleLabel_->outsideTop(int16_t(top() + (bw ? gap_ : 0)));
    else titleLabel_->outsideLeft(int16_t(left() + gap_));
    previous = titleLabel_;
  } else if (!buttons_.empty()) {
    if (column) buttons_[0]->outsideTop(int16_t(top() + gap_));
    else buttons_[0]->outsideLeft(int16_t(left() + gap_));
    previous = buttons_[0];
  }
  for (Layer* b : buttons_) {
    if (b == previous) continue;
    if (column) b->outsideTop(int16_t(previous->adjacentBottom() + gap_));
    else b->outsideLeft(int16_t(previous->adjacentRight() + gap_));
    previous = b;
  }
  const int lastEdge = previous ? (column ? previous->adjacentBottom() - top() : previous->adjacentRight() - left()) : 0;
  // With a gap of 10, a title 20 high and two buttons of 80 by 24, a bordered column ends at 98
  // and the box becomes 100 by 108.
  if (column) {
    if (bw) extent(pt_make(int16_t(W + 2 * gap_), int16_t(lastEdge + gap_)));
    else extent(pt_make(int16_t(W + 4 * gap_), int16_t(lastEdge + 2 * gap_)));
    // Centring has to follow the new extent, because the box's centre moves with its size.
    if (titleLabel_) titleLabel_->centerX(int16_t(centerX()));
    for (Layer* b : buttons_) b->centerX(int16_t(centerX()));
  } else {
    if (bw) extent(pt_make(int16_t(lastEdge + gap_), int16_t(H + 2 * gap_)));
    else extent(pt_make(int16_t(lastEdge + 4 * gap_), int16_t(H + 4 * gap_)));
    if (titleLabel_) titleLabel_->centerY(int16_t(centerY()));
    for (Layer* b : buttons_) b->centerY(int16_t(centerY()));
  }
  return this;
}

Layer* RadioBox::paintBackground() {
  if (borderWidth() > 0) return BorderLayer::paintBackground();
  fillColorIndexAtSizeRuleClipBy(int16_t(insideColorIndex()), PT(0), extent(), 3, clipList());
  const int g = gap_, w = width(), h = height();
  const int32_t yellow = stdYellow ? stdYellow->colorIndex() : 0;
  // The frame is inset by the gap. In a borderless column the title starts at the top edge, so a
  // line half its height down runs through its middle.
  const PT a = pt_make(int16_t(g), int16_t(g)), b = pt_make(int16_t(w - 1 - g), int16_t(g)),
           c = pt_make(int16_t(w - 1 - g), int16_t(h - 1 - g)), d = pt_make(int16_t(g), int16_t(h - 1 - g));
  drawLineFromToColorIndex(a, b, yellow);
  drawLineFromToColorIndex(b, c, yellow);
  drawLineFromToColorIndex(c, d, yellow);
  drawLineFromToColorIndex(d, a, yellow);
  return this;
}

void RadioBox::terminate() {
  if (frontLayers() && frontLayers()->size()) error("must use |-delete| to free this object");
  buttons_.clear();
  titleLabel_ = nullptr;
  BorderLayer::terminate();
}
