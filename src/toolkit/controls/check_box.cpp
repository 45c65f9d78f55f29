/*
 * Draws a small box with a check mark and follows the mouse press that flips it, either alone or
 * inside a text label. A press goes to followPress, which repaints the box while the button is
 * held, flips checked_ when the release falls inside the given area, and finishes with drawCheck.
 * The setters only store a flag; drawCheck picks the inside colour and paints. The label holds no
 * checked or enabled state of its own but hands both to its box, and it passes itself as the area
 * so that its text reacts too.
 */
#include "toolkit/controls/check_box.h"

#include <algorithm>
#include <cstdarg>

#include "runtime/class_def.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(CheckBoxLayer, BorderLayer, TS_BORDER_LAYER_DESC "ii", rt::Archivable::no, TS_FIELDS(checked_, enabled_),
         TS_OP("checked:", checked), TS_OP("isChecked", isChecked), TS_OP("enabled:", enabled),
         TS_OP("isEnabled", isEnabled), TS_OP("isDisabled", isDisabled), TS_OP("drawCheck", drawCheck));
TS_CLASS(LabelCheckBox, StringLayer, TS_BORDER_LAYER_DESC "@c@@@@@c", rt::Archivable::no,
         TS_FIELDS(checkBox_, labelOnRight_), TS_OP("checked:", checked), TS_OP("isChecked", isChecked),
         TS_OP("enabled:", enabled), TS_OP("isEnabled", isEnabled), TS_OP("labelLeft", labelLeft),
         TS_OP("labelRight", labelRight));

// Indexed [y][x]. The mark covers columns 1 to 10 and rows 2 to 9. The size 12 is repeated in
// displayLayer's loops and in defaultExtent, so all three change together.
const char* const CheckBoxLayer::kCheckImage[12] = {
    "............", "............", ".........XX.", "........XXX.", ".......XXX..", ".X....XXX...",
    ".XX..XXX....", ".XXXXXX.....", "..XXXX......", "...XX.......", "............", "............"};

CheckBoxLayer* CheckBoxLayer::create() {
  auto* b = rt::make<CheckBoxLayer>();
  b->initialize();
  b->extent(b->defaultExtent());
  return b;
}

CheckBoxLayer* CheckBoxLayer::initialize() {
  BorderLayer::initialize();
  borderWidth(defaultBorderWidth());
  if (SolidColor* c = defaultInsideColor()) insideColor(c);
  appearsNear(0);
  checked_ = 0;
  enabled_ = 1;
  return this;
}

// Stored strictly as 0 or 1 because followPress flips with 1 - checked_: after checked(5) the
// field is 1 and the next click gives 0, where a stored 5 would give -4.
CheckBoxLayer* CheckBoxLayer::checked(int32_t on) {
  checked_ = on ? 1 : 0;
  return this;
}

// The inside colour is left as it was; it follows enabled_ at the next drawCheck.
CheckBoxLayer* CheckBoxLayer::enabled(int32_t on) {
  enabled_ = on ? 1 : 0;
  return this;
}

// On a label the label's own change of visibility already reworks the clip lists over the box
// and repaints it. A box standing alone needs the whole change, or it would never be drawn.
Layer* CheckBoxLayer::setVisible(int flag) {
  if (backLayer() && backLayer()->isKindOf(LabelCheckBox::staticClass())) {
    setVisibleFlag(flag);
    return this;
  }
  return BorderLayer::setVisible(flag);
}

CheckBoxLayer* CheckBoxLayer::drawCheck() {
  // The colour is chosen before the visibility test, so a hidden box already has the right inside
  // when it is shown later. A null named colour leaves the present one in place.
  SolidColor* c = enabled_ ? defaultInsideColor() : defaultDisableColor();
  if (c) insideColor(c);
  if (!visible()) return this;
  // Background first, then the mark, which would otherwise be painted over.
  paintBackground();
  displayLayer();
  return this;
}

// The mark in colour index 0; a disabled box never shows it.
Layer* CheckBoxLayer::displayLayer() {
  if (checked_ && enabled_)
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        if (kCheckImage[y][x] == 'X') fillColorIndexAtSizeRuleClipBy(0, pt_make(int16_t(x), int16_t(y)), pt_make(1, 1), 3, clipList());
  return this;
}

// Paints the background without the mark, so the pressed look is the highlight colour alone until
// the pointer leaves or the button is released.
CheckBoxLayer* CheckBoxLayer::leftButtonDownInBounds() {
  if (SolidColor* c = defaultHighlightColor()) insideColor(c);
  if (visible()) paintBackground();
  return this;
}

CheckBoxLayer* CheckBoxLayer::leftButtonDownOutOfBounds() {
  if (SolidColor* c = defaultInsideColor()) insideColor(c);
  return drawCheck();
}

CheckBoxLayer* CheckBoxLayer::myLeftButtonUp() {
  if (SolidColor* c = defaultInsideColor()) insideColor(c);
  if (visible()) paintBackground();
  return this;
}

// A disabled box still answers 1, the same as for a press it has followed, but changes and paints
// nothing.
int CheckBoxLayer::followPress(Layer* area) {
  if (!enabled_) return 1;
  bool inside = false;
  // The body runs before the button is first asked about, so even a very short click shows the
  // highlight once.
  do {
    inside = area->containsPt(EventQ::origin()) != 0;
    if (inside) leftButtonDownInBounds();
    else leftButtonDownOutOfBounds();
  } while (EventQ::leftButtonDown());
  // Tested again because the loop's last test came before the call that found the button up.
  inside = area->containsPt(EventQ::origin()) != 0;
  myLeftButtonUp();
  // The flip comes before drawCheck, which then paints the new state.
  if (inside) checked(1 - checked_);
  drawCheck();
  return 1;
}

int CheckBoxLayer::leftButtonDown() { return followPress(this); }

// ---- LabelCheckBox

LabelCheckBox* LabelCheckBox::str(const char* text) {
  auto* l = static_cast<LabelCheckBox*>(StringLayer::str(staticClass(), text));
  // The box goes in before labelRight, since format leaves the layout to StringLayer while there
  // is no box.
  l->checkBox(defaultCheckBox());
  l->labelRight();
  l->extent(l->defaultExtent());
  return l;
}

LabelCheckBox* LabelCheckBox::sprintfNew(const char* fmt, ...) {
  char text[kFormatBuffer];
  va_list ap;
  va_start(ap, fmt);
  formatInto(text, fmt, ap);
  va_end(ap);
  return str(text);
}

LabelCheckBox* LabelCheckBox::checkBox(CheckBoxLayer* box) {
  // Without this test, setting the same box again would free it and then attach the freed object.
  if (box == checkBox_) return this;
  if (checkBox_) {
    checkBox_->removeFromBackLayer();
    checkBox_->removeDependent(this);
    checkBox_->free();
  }
  checkBox_ = box;
  if (box) {
    box->attachTo(this);
    box->addDependent(this);
  }
  extent(defaultExtent());
  return this;
}

// A text of 40 x 16 with a box of 12 x 12 gives 40 + 12 + 6 = 58 by 16 + 4 = 20. A missing text or
// box counts as zero size.
PT LabelCheckBox::defaultExtent() const {
  const PT t = textOrNil() ? textOrNil()->defaultExtent() : PT(0);
  const PT b = checkBox_ ? checkBox_->defaultExtent() : PT(0);
  return pt_make(int16_t(pt_x(t) + pt_x(b) + 6), int16_t(std::max(pt_y(t), pt_y(b)) + 4));
}

StringLayer* LabelCheckBox::format() {
  DispText* t = textOrNil();
  if (!t || !checkBox_) return StringLayer::format();
  // The text's origin is counted from the label's corner, while the box's place includes left()
  // and top(). At height 20 a text 16 high starts at 10 - 8 = 2.
  const int c = height() / 2;
  const int th = pt_y(t->extent());
  if (labelOnRight_) {
    checkBox_->centerLeft(pt_make(int16_t(left() + 2), int16_t(top() + c)));
    t->origin(pt_make(int16_t(checkBox_->outsideWidth() + 8), int16_t(c - th / 2)));
  } else {
    t->origin(pt_make(2, int16_t(c - th / 2)));
    checkBox_->outsideOrigin(pt_make(int16_t(left() + pt_x(t->extent()) + 4), top()));
    checkBox_->centerY(int16_t(top() + c));
  }
  return this;
}

LabelCheckBox* LabelCheckBox::labelLeft() {
  labelOnRight_ = 0;
  format();
  return this;
}

LabelCheckBox* LabelCheckBox::labelRight() {
  labelOnRight_ = 1;
  format();
  return this;
}

LabelCheckBox* LabelCheckBox::checked(int32_t on) {
  if (checkBox_) checkBox_->checked(on);
  return this;
}

LabelCheckBox* LabelCheckBox::enabled(int32_t on) {
  if (checkBox_) checkBox_->enabled(on);
  return this;
}

int LabelCheckBox::leftButtonDown() { return checkBox_ ? checkBox_->followPress(this) : 1; }

void LabelCheckBox::terminate() {
  if (checkBox_) checkBox_->removeDependent(this);
  // Only a box still attached to this label is freed; one that has moved to another back layer is
  // left to it.
  if (checkBox_ && checkBox_->backLayer() == this) {
    checkBox_->removeFromBackLayer();
    checkBox_->free();
  }
  checkBox_ = nullptr;
  StringLayer::terminate();
}
