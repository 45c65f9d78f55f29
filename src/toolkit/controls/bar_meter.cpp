/*
 * Turns incoming readings into a level between 0 and 1 and draws that level as two adjoining
 * rectangles. dblValue does the work: it scales the reading, skips tiny changes, moves the peak,
 * picks the bar colour and asks for a repaint, and displayLayer then only reads the stored state.
 * The setters for limits, alarms and layout just store, so what they change shows with a later
 * update or repaint. The four role colours are private copies that the meter frees, while
 * currentColor_ merely points at one of them.
 */
#include "toolkit/controls/bar_meter.h"

#include <cmath>
#include <limits>

#include "runtime/class_def.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"

// The colour in use is a reference to one of the meter's own colours, not a share: it is not
// written to the archive.
TS_CLASS(BarMeter, BorderLayer, TS_BORDER_LAYER_DESC "@@@@dddddddddiii", rt::Archivable::yes,
         TS_FIELDS(barColor_, peakColor_, hiAlarmColor_, loAlarmColor_, level_, peakValue_, smallestChange_,
                   peakDecay_, dblMax_, dblMin_, dblHiAlarm_, dblLoAlarm_, scaleFactor_, verticalLayout_, peakHold_,
                   scaled_),
         TS_FACTORY("new", create), TS_OP("dblValue:", dblValue), TS_OP("dblMax:", dblMax), TS_OP("dblMin:", dblMin),
         TS_OP("dblHiAlarm:", dblHiAlarm), TS_OP("dblLoAlarm:", dblLoAlarm), TS_OP("verticalLayout:", verticalLayout),
         TS_OP("peakHold:", peakHold), TS_OP("peakDecay:", peakDecay), TS_OP("peakValue:", peakValue),
         TS_OP("barColor:", barColor), TS_OP("hiAlarmColor:", hiAlarmColor), TS_OP("loAlarmColor:", loAlarmColor),
         TS_OP("peakColor:", peakColor));

namespace {
// Halves round upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
int nearest(double z) { return int(std::floor(z + 0.5)); }
}  // namespace

BarMeter* BarMeter::create(const rt::Class* cls) {
  rt::Object* o = (cls ? cls : staticClass())->create();
  auto* m = o && o->is<BarMeter>() ? static_cast<BarMeter*>(o) : nullptr;
  return m ? m->initialize() : nullptr;
}

BarMeter* BarMeter::initialize() {
  BorderLayer::initialize();
  barColor_ = copy_of_color(stdGreen);
  peakColor_ = copy_of_color(stdWhite);
  hiAlarmColor_ = copy_of_color(stdRed);
  loAlarmColor_ = copy_of_color(stdRed);
  // Nil marks that no value has arrived yet. It lets the first dblValue past the change threshold
  // even when its level equals the initial 0.
  currentColor_ = nullptr;
  level_ = peakValue_ = 0;
  smallestChange_ = 0.001;
  peakDecay_ = 3 * smallestChange_;
  dblMax_ = 1;
  dblMin_ = 0;
  // Infinite limits switch both alarms off, since no finite reading reaches them.
  dblHiAlarm_ = std::numeric_limits<double>::infinity();
  dblLoAlarm_ = -std::numeric_limits<double>::infinity();
  scaleFactor_ = 1;
  verticalLayout_ = 1;
  peakHold_ = 0;
  // Until a limit is set, readings are taken as levels already, without scaling.
  scaled_ = 0;
  insideColor(stdBlack);
  borderWidth(2);
  if (looks3D()) appearsNear(0);
  return this;
}

// With limits 20 and 120 the factor is 0.01, so a reading of 70 becomes level 0.5. An update below
// the threshold returns before the peak is touched, so the peak sinks per accepted update and not
// with time.
BarMeter* BarMeter::dblValue(double x) {
  // Equal limits give no scale: every value is then at the empty end.
  double a = x;
  if (scaled_) a = std::isfinite(scaleFactor_) ? (x - dblMin_) * scaleFactor_ : 0;
  // The threshold compares normalised levels, whatever the scale.
  if (std::fabs(a - level_) < smallestChange_ && currentColor_) return this;
  // Clamping keeps both rectangles of displayLayer inside the layer.
  level_ = a < 0 ? 0 : a > 1 ? 1 : a;
  if (level_ >= peakValue_) peakValue_ = level_;
  else if (peakValue_ > 0) peakValue_ -= peakDecay_;
  // The alarms compare the raw reading, not the level, so they are given in the same units as the
  // limits. The high alarm is tested first and wins when both match.
  currentColor_ = x >= dblHiAlarm_ ? hiAlarmColor_ : x <= dblLoAlarm_ ? loAlarmColor_ : barColor_;
  repaint();
  return this;
}

void BarMeter::rescale() {
  // A minimum above the maximum gives a negative factor and so a reversed scale: with minimum 10
  // and maximum 0 the factor is -0.1, and a reading of 2 becomes level 0.8.
  scaleFactor_ = dblMax_ != dblMin_ ? 1 / (dblMax_ - dblMin_) : std::numeric_limits<double>::infinity();
  scaled_ = 1;
}

BarMeter* BarMeter::dblMax(double x) {
  dblMax_ = x;
  rescale();
  return this;
}
BarMeter* BarMeter::dblMin(double x) {
  dblMin_ = x;
  rescale();
  return this;
}
BarMeter* BarMeter::dblHiAlarm(double x) {
  dblHiAlarm_ = x;
  return this;
}
BarMeter* BarMeter::dblLoAlarm(double x) {
  dblLoAlarm_ = x;
  return this;
}
BarMeter* BarMeter::verticalLayout(int32_t flag) {
  verticalLayout_ = flag;
  return this;
}
BarMeter* BarMeter::peakHold(int32_t flag) {
  peakHold_ = flag;
  return this;
}
BarMeter* BarMeter::peakDecay(double x) {
  peakDecay_ = x;
  return this;
}
BarMeter* BarMeter::peakValue(double x) {
  peakValue_ = x;
  return this;
}

void BarMeter::replace(SolidColor*& slot, SolidColor* c) {
  SolidColor* fresh = copy_of_color(c);
  // The copy is made before the old colour is freed, so c may be the very colour in the slot. The
  // comparison needs the old pointer and must come before the slot is overwritten.
  if (currentColor_ == slot) currentColor_ = fresh;
  if (slot) slot->free();
  slot = fresh;
}
BarMeter* BarMeter::barColor(SolidColor* c) {
  replace(barColor_, c);
  return this;
}
BarMeter* BarMeter::hiAlarmColor(SolidColor* c) {
  replace(hiAlarmColor_, c);
  return this;
}
BarMeter* BarMeter::loAlarmColor(SolidColor* c) {
  replace(loAlarmColor_, c);
  return this;
}
BarMeter* BarMeter::peakColor(SolidColor* c) {
  if (peakColor_) peakColor_->free();
  peakColor_ = copy_of_color(c);
  return this;
}

Layer* BarMeter::displayLayer() {
  const int w = width(), h = height();
  Quad* clip = clipList();
  auto fill = [&](DispObject* c, PT at, PT size) {
    if (c && pt_x(size) > 0 && pt_y(size) > 0) fillWithAtSizeRuleClipBy(c, at, size, 3, clip);
  };
  auto* inside = static_cast<DispObject*>(insideColor());
  if (verticalLayout_ == 1) {
    // The row where the bar begins, counted from the top: height 50 and level 0.3 give 35, so the
    // bar fills the lowest 15 rows. Both rectangles use the same edge and therefore neither
    // overlap nor leave a gap.
    const int e = nearest((1 - level_) * h);
    fill(currentColor_, pt_make(0, e), pt_make(w, h - e));
    fill(inside, pt_make(0, 0), pt_make(w, e));
  } else {
    const int f = nearest(level_ * w);
    fill(currentColor_, pt_make(0, 0), pt_make(f, h));
    fill(inside, pt_make(f, 0), pt_make(w - f, h));
  }
  // Drawn after both rectangles, which would otherwise cover the line.
  if (peakHold_ && peakColor_) {
    if (verticalLayout_ == 1) {
      const int y = nearest((1 - peakValue_) * h);
      drawLineFromToColorIndex(pt_make(0, y), pt_make(w, y), peakColor_->colorIndex());
    } else {
      const int x = nearest(peakValue_ * w);
      drawLineFromToColorIndex(pt_make(x, 0), pt_make(x, h), peakColor_->colorIndex());
    }
  }
  return this;
}

void BarMeter::terminate() {
  for (SolidColor** c : {&barColor_, &peakColor_, &hiAlarmColor_, &loAlarmColor_}) {
    if (*c) (*c)->free();
    *c = nullptr;
  }
  // Only cleared, not freed: it pointed at one of the colours released above.
  currentColor_ = nullptr;
  BorderLayer::terminate();
}
