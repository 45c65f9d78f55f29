#include "toolkit/controls/time_edit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/text/read_decimal.h"
#include "core/text/string_util.h"
#include "model/runtime/class_def.h"

TS_CLASS(TimeEdit, StringEdit, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("time:", time), TS_OP("time", time), TS_OP("time:", time), TS_OP("asDouble", asDouble),
         TS_OP("asFloat", asFloat), TS_OP("asInt", asInt), TS_OP("asLong", asLong));

namespace {
constexpr double kNone = std::numeric_limits<double>::infinity();
}

std::string TimeEdit::timeText(double x) {
  if (x == kNone) return "        ";
  // Rounded to whole seconds before splitting, so no part can show 60.
  const double t = std::nearbyint(x);
  const double h = std::floor(t / 3600);
  const double m = std::floor((t - 3600 * h) / 60);
  const double s = t - 3600 * h - 60 * m;
  char text[400];
  std::snprintf(text, sizeof text, "%02.0f:%02.0f:%02.0f", h, m, s);
  return text;
}

bool TimeEdit::readTime(const char* text, double* out) {
  const char* p = text ? text : "";
  while (*p == ' ') ++p;
  if (!*p) {
    *out = kNone;
    return true;
  }
  double part[3] = {0, 0, 0};
  int field = 0;
  while (*p && *p != ' ') {
    if (*p == ':') {
      if (++field == 3) break;
      ++p;
      continue;
    }
    double x = 0;
    const size_t n = u_read_decimal_double(p, &x);
    if (!n || !(x <= 1000000000.0)) return false;
    part[field] = x;
    p += n;
  }
  *out = 3600 * part[0] + 60 * part[1] + part[2];
  return true;
}

TimeEdit* TimeEdit::time(const rt::Class* cls, double seconds) {
  const std::string text = timeText(seconds);
  return static_cast<TimeEdit*>(
      StringEdit::strMaxValueSize(cls ? cls : staticClass(), text.c_str(), int32_t(text.size())));
}

TimeEdit* TimeEdit::time(double seconds) {
  assignSTR(timeText(seconds).c_str());
  return this;
}

double TimeEdit::time() const {
  double t = kNone;
  return readTime(StringLayer::str(), &t) ? t : kNone;
}

int32_t TimeEdit::asInt() {
  notImplemented(rt::sel<"asInt">);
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
  if (t != kNone && t > 86400) {
    errorMsgSTR(" Time entry is too large \n maximum is 24:00:00 ");
    return 0;
  }
  return 1;
}
