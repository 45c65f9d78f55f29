/*
 * Converts between a number of seconds and hh:mm:ss text, in one edit field or in a panel of three
 * number fields. TimeEdit stores no number of its own: setting a time writes text through
 * timeText, and asking for it parses the shown text again with readTime. TimeField spreads the
 * seconds over hours, minutes and seconds when it is built and adds them up again in asDouble.
 * Both use positive infinity for no time.
 */
#include "toolkit/controls/time_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/text/read_decimal.h"
#include "core/text/string_util.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/num_edit.h"

TS_CLASS(TimeEdit, StringEdit, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("time:", time), TS_OP("time", time), TS_OP("time:", time), TS_OP("asDouble", asDouble),
         TS_OP("asFloat", asFloat), TS_OP("asInt", asInt), TS_OP("asLong", asLong));

TS_CLASS(TimeField, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("asDouble", asDouble),
         TS_OP("asInt", asInt), TS_OP("edit", edit), TS_OP("format", format));

namespace {
// Infinity equals itself, so plain == tests work, but it also exceeds every limit, so range checks
// must exclude it first.
constexpr double kNoTime = std::numeric_limits<double>::infinity();
}

// Hours take whatever minutes and seconds leave: 90061 gives h 25, m 1, s 1, shown as 25:01:01.
std::string TimeEdit::timeText(double x) {
  // Eight blanks, as wide as hh:mm:ss, so a field created without a time still has room for one.
  if (x == kNoTime) return "        ";
  // Rounded to whole seconds before splitting, so no part can show 60.
  const double t = std::nearbyint(x);
  const double h = std::floor(t / 3600);
  const double m = std::floor((t - 3600 * h) / 60);
  const double s = t - 3600 * h - 60 * m;
  // Hours are unbounded, so a huge value can print hundreds of digits; snprintf keeps it within
  // the buffer.
  char text[400];
  std::snprintf(text, sizeof text, "%02.0f:%02.0f:%02.0f", h, m, s);
  return text;
}

// Null reads as blank. Parts may be fractional or above 59: "1:30" and "1.5" both give 5400,
// "::90" gives 90. On false, *out is left untouched.
bool TimeEdit::readTime(const char* text, double* out) {
  const char* p = text ? text : "";
  while (*p == ' ') ++p;
  if (!*p) {
    *out = kNoTime;
    return true;
  }
  double part[3] = {0, 0, 0};
  int field = 0;
  while (*p && *p != ' ') {
    if (*p == ':') {
      // A third colon ends the reading before part[3] could be written; "1:2:3:4" gives 3723.
      if (++field == 3) break;
      ++p;
      continue;
    }
    double x = 0;
    const size_t n = u_read_decimal_double(p, &x);
    // Written as a negated <= so that NaN is refused too.
    if (!n || !(x <= 1000000000.0)) return false;
    part[field] = x;
    p += n;
  }
  *out = 3600 * part[0] + 60 * part[1] + part[2];
  return true;
}

// The text's length becomes the field's limit: 100 hours make "100:00:00" and so nine characters.
TimeEdit* TimeEdit::time(const rt::Class* cls, double seconds) {
  const std::string text = timeText(seconds);
  return static_cast<TimeEdit*>(
      StringEdit::strMaxValueSize(cls ? cls : staticClass(), text.c_str(), int32_t(text.size())));
}

TimeEdit* TimeEdit::time(double seconds) {
  assignSTR(timeText(seconds).c_str());
  return this;
}

// What comes back is the shown text's value: after setting 59.7 this answers 60. Unreadable text
// answers no time, just as a blank does.
double TimeEdit::time() const {
  double t = kNoTime;
  return readTime(StringLayer::str(), &t) ? t : kNoTime;
}

int32_t TimeEdit::asInt() {
  notImplemented(rt::sel<"asInt">);
  return 0;
}

int32_t TimeEdit::asLong() {
  notImplemented(rt::sel<"asLong">);
  return 0;
}

int TimeEdit::isValidCharAt(int32_t c, int32_t) {
  const char one[2] = {char(c), 0};
  return c != 0 && strallof(one, " .:1234567890", nullptr) ? 1 : 0;
}

int TimeEdit::isValidSTR(const char* text) {
  clearError();
  double t = 0;
  if (!readTime(text, &t)) {
    errorMsgSTR(" Invalid time entry ");
    return 0;
  }
  // Without the kNoTime test a blank entry would count as too large. Exactly 86400 (24:00:00)
  // passes, 24:00:01 does not.
  if (t != kNoTime && t > 86400) {
    errorMsgSTR(" Time entry is too large \n maximum is 24:00:00 ");
    return 0;
  }
  return 1;
}

// ---- TimeField

TimeField* TimeField::labelSTRNumber(const char* label, double x) {
  auto* f = rt::make<TimeField>();
  f->initialize();
  f->borderWidth(2);
  f->promptLayer_ = label && *label ? StringLayer::sprintfNew(StringLayer::staticClass(), " Enter %s ", label)
                                    : StringLayer::str(StringLayer::staticClass(), " Enter time ");
  f->promptLayer_->borderWidth(0);
  f->promptLayer_->attachTo(f);
  double parts[3] = {kNoTime, kNoTime, kNoTime};
  if (x != kNoTime) {
    // The fraction is dropped here, not rounded as in timeText: 59.7 fills the seconds with 59.
    const double t = std::floor(x);
    parts[0] = std::floor(t / 3600);  // whole days stay in the hours
    parts[1] = std::fmod(std::floor(t / 60), 60);
    parts[2] = std::fmod(t, 60);
  }
  const char* captions[3] = {"   hours: ", " minutes: ", " seconds: "};
  for (int i = 0; i < 3; ++i) {
    // The hours limit grows with the starting value, so 30 hours can be shown and kept; otherwise
    // it is 23.
    const double top = i == 0 ? std::max(23.0, parts[0] == kNoTime ? 0 : parts[0]) : 59;
    // Counts the digits of large hours: log10(100) is 2, giving width 3.
    const int width = i == 0 && parts[0] != kNoTime && parts[0] >= 100 ? int(std::log10(parts[0])) + 1 : 2;
    NumEdit* e = NumEdit::numberFormatSTR(nullptr, parts[i], "%-2.0f");
    e->StringEdit::maxValueSize(width);
    e->minNumber(0);
    e->maxNumber(top);
    f->items_[i] = LabelValue::createInterfaceForLabelSTR(e, captions[i]);
    f->items_[i]->borderWidth(0);
    f->items_[i]->attachTo(f);
  }
  return f->format();
}

TimeField* TimeField::format() {
  int w = promptLayer_->outsideWidth();
  for (LabelValue* i : items_) w = std::max<int>(w, i->outsideWidth());
  // The width is set before anything is centred, because the rows are aligned to the panel's own
  // centre.
  width(int16_t(w + 4));
  promptLayer_->centerX(int16_t(centerX()));
  for (LabelValue* i : items_) i->centerX(int16_t(centerX()));
  promptLayer_->outsideTop(int16_t(top() + 2));
  // Each row hangs under the one before, starting from the prompt, while h adds up the height
  // needed.
  Layer* above = promptLayer_;
  int h = promptLayer_->outsideHeight();
  for (LabelValue* i : items_) {
    i->outsideTop(above->adjacentBottom());
    above = i;
    h += i->outsideHeight();
  }
  height(int16_t(h + 4));
  return this;
}

int32_t TimeField::asInt() {
  notImplemented(rt::sel<"asInt">);
  return 0;
}

// Fields without a value are skipped: only 5 in the minutes gives 300. No time is answered only
// when all three are empty.
double TimeField::asDouble() const {
  const double weight[3] = {3600, 60, 1};
  double sum = 0;
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    const double v = items_[i]->valueAsDouble();
    if (v == kNoTime) continue;
    any = true;
    sum += weight[i] * v;
  }
  return any ? sum : kNoTime;
}

TimeField* TimeField::edit() {
  if (!backLayer() && baseLayer) attachTo(baseLayer);
  show();
  for (LabelValue* i : items_) i->activate();
  // The panel is erased but not freed, so asDouble can still be asked afterwards.
  erase();
  return this;
}

void TimeField::terminate() {
  // The prompt and fields are detached and freed only while the panel still has front layers;
  // otherwise the pointers are just dropped.
  if (frontLayers() && frontLayers()->size()) {
    promptLayer_->removeFromBackLayer();
    promptLayer_->free();
    for (LabelValue* i : items_) {
      i->removeFromBackLayer();
      i->free();
    }
  }
  promptLayer_ = nullptr;
  for (LabelValue*& i : items_) i = nullptr;
  BorderLayer::terminate();
}
