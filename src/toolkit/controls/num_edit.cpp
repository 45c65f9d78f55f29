#include "toolkit/controls/num_edit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/text/read_decimal.h"
#include "core/text/string_util.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "toolkit/graphics/solid_color.h"

TS_CLASS(NumEdit, StringEdit, TS_BORDER_LAYER_DESC "@c@@@@", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("new", create), TS_FACTORY("number:", number), TS_FACTORY("number:formatSTR:", numberFormatSTR),
         TS_FACTORY("number:maxValueSize:", numberMaxValueSize),
         TS_FACTORY("number:formatSTR:maxValueSize:", numberFormatSTRMaxValueSize), TS_OP("number", number),
         TS_OP("number:", number), TS_OP("formatSTR:", formatSTR), TS_OP("minNumber:", minNumber),
         TS_OP("maxNumber:", maxNumber), TS_OP("min:include:max:include:", minIncludeMaxInclude),
         TS_OP("noEntryOK", noEntryOK), TS_OP("noEntryOK:", noEntryOK), TS_OP("eNotationOK", eNotationOK),
         TS_OP("eNotationOK:", eNotationOK), TS_OP("isValidNumber:", isValidNumber),
         TS_OP("validNumber:", validNumber), TS_OP("strToDbl:", strToDbl));
TS_CLASS(NumField, BorderLayer, TS_BORDER_LAYER_DESC "@@", rt::Archivable::no, TS_FIELDS(promptLayer_, numberEditor_),
         TS_OP("edit", edit),
         TS_OP("wasEscaped", wasEscaped), TS_OP("asDouble", asDouble), TS_OP("asInt", asInt),
         TS_OP("format", format));

namespace {

constexpr double kNone = std::numeric_limits<double>::infinity();
// The formatting buffer: texts stay valid until the next formatting.
char g_number_text[256];

}  // namespace

bool num_format_is_safe(const char* f) {
  if (!f) return false;
  int conversions = 0;
  for (const char* p = f; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (!*p || !std::strchr("fFeEgG", *p)) return false;
    ++conversions;
  }
  return conversions == 1;
}

std::string num_exact_text(double x) {
  char text[64];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, x);
    double back = 0;
    if (u_read_decimal_double(text, &back) && back == x) break;
  }
  return text;
}

// ---- NumEdit factories

NumEdit* NumEdit::create(const rt::Class* cls) {
  return static_cast<NumEdit*>(StringEdit::create(cls ? cls : staticClass()));
}

NumEdit* NumEdit::number(const rt::Class* cls, double x) {
  NumEdit* e = create(cls);
  e->number(x);
  return e;
}

NumEdit* NumEdit::numberFormatSTR(const rt::Class* cls, double x, const char* format) {
  NumEdit* e = create(cls);
  e->formatSTR(format);
  e->number(x);
  return e;
}

NumEdit* NumEdit::numberMaxValueSize(const rt::Class* cls, double x, int32_t n) {
  NumEdit* e = create(cls);
  e->StringEdit::maxValueSize(n);
  e->number(x);
  return e;
}

NumEdit* NumEdit::numberFormatSTRMaxValueSize(const rt::Class* cls, double x, const char* format, int32_t n) {
  NumEdit* e = create(cls);
  e->StringEdit::maxValueSize(n);
  e->formatSTR(format);
  e->number(x);
  return e;
}

NumEdit* NumEdit::initialize() {
  StringEdit::initialize();
  std::strcpy(formatSTR_, defaultFormatSTR());
  number_ = minNumber_ = maxNumber_ = kNone;
  eNotationOK_ = minInclusive_ = maxInclusive_ = 1;
  maxValueSize(40);
  justification('R');
  setNoEntryOK(1);
  return this;
}

// ---- settings

NumEdit* NumEdit::formatSTR(const char* format) {
  if (!format) {
    error("aSTR is NULL");
    return this;
  }
  if (!*format) {
    error("aSTR is empty");
    return this;
  }
  if (std::strlen(format) > kFormatSize - 1 || !num_format_is_safe(format)) {
    error("not a number format: |%s|", format);
    return this;
  }
  std::strcpy(formatSTR_, format);
  return this;
}

NumEdit* NumEdit::minIncludeMaxInclude(double lo, int32_t loIncl, double hi, int32_t hiIncl) {
  minNumber_ = lo;
  minInclusive_ = loIncl;
  maxNumber_ = hi;
  maxInclusive_ = hiIncl;
  return this;
}

NumEdit* NumEdit::minNumber(double x) {
  minNumber_ = x;
  return this;
}

NumEdit* NumEdit::maxNumber(double x) {
  maxNumber_ = x;
  return this;
}

NumEdit* NumEdit::noEntryOK(int32_t on) {
  setNoEntryOK(on);
  return this;
}

NumEdit* NumEdit::eNotationOK(int32_t on) {
  eNotationOK_ = on;
  return this;
}

NumEdit* NumEdit::number(double x) {
  if (x == number_) return this;
  char text[64] = "";
  if (x != kNone) std::snprintf(text, sizeof text, "%.12g", x);
  assignSTR(text);
  number_ = x;
  return this;
}

// ---- validation

int NumEdit::isValidCharAt(int32_t c, int32_t) {
  const char one[2] = {char(c), 0};
  return c != 0 && strallof(one, eNotationOK_ ? " +-.1234567890eE" : " +-.1234567890", nullptr) ? 1 : 0;
}

int NumEdit::validNumber(double x) {
  if (std::isinf(x)) {
    if (getNoEntryOK()) return 1;
    errorMsgSTR(" A number is required. ");
    return 0;
  }
  int ok = 1;
  char message[256];
  // Both numbers in as many digits as tell them apart from the limit.
  const std::string xs = num_exact_text(x);
  if (minNumber_ != kNone && (minInclusive_ ? x < minNumber_ : x <= minNumber_)) {
    std::snprintf(message, sizeof message,
                  minInclusive_ ? " %s is too small. \n The number must be greater than or equal to %s "
                                : " %s is too small. \n The number must be greater than %s ",
                  xs.c_str(), num_exact_text(minNumber_).c_str());
    errorMsgSTR(message);
    ok = 0;
  }
  if (maxNumber_ != kNone && (maxInclusive_ ? x > maxNumber_ : x >= maxNumber_)) {
    std::snprintf(message, sizeof message,
                  maxInclusive_ ? " %s is too large. \n The number must be less than or equal to %s "
                                : " %s is too large. \n The number must be less than %s ",
                  xs.c_str(), num_exact_text(maxNumber_).c_str());
    errorMsgSTR(message);
    ok = 0;
  }
  return ok;
}

int NumEdit::isValidNumber(double x) { return validNumber(x) && dblToSTR(x) ? 1 : 0; }

double NumEdit::strToDbl(const char* text) {
  double x = 0;
  if (!text || !u_read_decimal_double(text, &x)) {
    errorMsgSTR(" Not a valid number. ");
    return kNone;
  }
  // A number beyond the range of doubles is not a number the field can hold.
  if (std::isinf(x)) {
    errorMsgSTR(" Not a valid number. ");
    return kNone;
  }
  return x;
}

const char* NumEdit::dblToSTR(double x) {
  if (x == kNone) {
    g_number_text[0] = 0;
    return g_number_text;
  }
  const int32_t max = maxValueSize();
  std::snprintf(g_number_text, sizeof g_number_text, formatSTR_, x);
  if (int32_t(std::strlen(g_number_text)) > max) {
    const char* point = std::strchr(g_number_text, '.');
    int p = 0;
    if (point)
      for (const char* d = point + 1; *d >= '0' && *d <= '9'; ++d) ++p;
    do {
      if (p <= 0) {
        errorMsgSTR(" Unable to format number for display. ");
        return nullptr;
      }
      --p;
      std::snprintf(g_number_text, sizeof g_number_text, "%.*f", p, x);
    } while (int32_t(std::strlen(g_number_text)) > max);
  }
  return g_number_text;
}

int NumEdit::isValidSTR(const char* text) { return isValidSTRNoEntryOK(text, getNoEntryOK()); }

int NumEdit::isValidSTRNoEntryOK(const char* text, int32_t noEntry) {
  clearError();
  if (!text) {
    error("NULL string");
    return 0;
  }
  if (strisblank(text)) {
    if (noEntry) return 1;
    errorMsgSTR(" A number is required. ");
    return 0;
  }
  const double x = strToDbl(text);
  if (x == kNone) return 0;
  if (!validNumber(x)) return 0;
  if (!dblToSTR(x)) {
    errorMsgSTR(" Unable to format number for display. ");
    return 0;
  }
  return 1;
}

StringLayer* NumEdit::assignSTR(const char* text) {
  if (!text) text = "";
  if (std::strcmp(text, StringLayer::str()) == 0) return this;
  if (!isValidSTRNoEntryOK(text, getNoEntryOK())) {
    error("%s", errorMsg() ? errorMsg() : "invalid number");
    return this;
  }
  if (strisblank(text)) {
    number_ = kNone;
    return StringEdit::assignSTR("");
  }
  const double x = strToDbl(text);
  if (x == kNone) {
    error("strToDbl failed");
    return this;
  }
  const char* shown = dblToSTR(x);
  if (!shown) {
    error("dblToSTR failed");
    return this;
  }
  number_ = x;
  const std::string copy = shown;
  return StringEdit::assignSTR(copy.c_str());
}

// ---- NumField

std::string NumField::entryPromptMinMax(const char* description, double lo, double hi) {
  const char* d = description && *description ? description : "number";
  char range[128] = "";
  if (hi < kNone && lo > -kNone) std::snprintf(range, sizeof range, "(%+g to %+g)", lo, hi);
  else if (lo > -kNone) std::snprintf(range, sizeof range, "(min: %+g)", lo);
  else if (hi < kNone) std::snprintf(range, sizeof range, "(max: %+g)", hi);
  char prompt[512];
  std::snprintf(prompt, sizeof prompt, " Enter %s %s ", d, range);
  return prompt;
}

NumField* NumField::descrSTRNumberMinMax(const char* description, double x, double lo, double hi) {
  auto* f = rt::make<NumField>();
  f->initialize();
  f->borderWidth(2);
  const std::string prompt = entryPromptMinMax(description, lo, hi);
  f->promptLayer_ = StringLayer::str(StringLayer::staticClass(), prompt.c_str());
  f->promptLayer_->borderWidth(0);
  f->promptLayer_->attachTo(f);
  f->numberEditor_ = NumEdit::numberFormatSTR(nullptr, x, "%.17g");
  f->numberEditor_->minNumber(lo);
  f->numberEditor_->maxNumber(hi);
  f->numberEditor_->attachTo(f);
  f->format();
  return f;
}

NumField* NumField::format() {
  const int16_t w = std::max(promptLayer_->outsideWidth(), numberEditor_->outsideWidth());
  width(int16_t(w + 4));
  promptLayer_->centerX(int16_t(centerX()));
  numberEditor_->centerX(int16_t(centerX()));
  promptLayer_->outsideTop(int16_t(top() + 2));
  numberEditor_->outsideTop(promptLayer_->adjacentBottom());
  height(int16_t(promptLayer_->outsideHeight() + numberEditor_->outsideHeight() + 4));
  return this;
}

NumField* NumField::insideColor(SolidColor* c) {
  BorderLayer::insideColor(c);
  if (promptLayer_) promptLayer_->insideColor(c);
  if (numberEditor_) numberEditor_->insideColor(c);
  return this;
}

NumField* NumField::edit() {
  edit_in_place(this, [](Layer* l) { static_cast<NumField*>(l)->numberEditor()->activate(); });
  return this;
}

int32_t NumField::wasEscaped() const { return numberEditor_ ? numberEditor_->wasEscaped() : 1; }

double NumField::asDouble() const {
  if (wasEscaped()) return kNone;
  double x = 0;
  return u_read_decimal_double(numberEditor_->StringLayer::str(), &x) ? x : kNone;
}

int32_t NumField::asInt() const {
  const double x = asDouble();
  if (std::isinf(x) && x > 0) return 2147483647;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return int32_t(-2147483647 - 1);
  return int32_t(x);
}

void NumField::terminate() {
  if (frontLayers()) {
    if (promptLayer_) promptLayer_->free();
    if (numberEditor_) numberEditor_->free();
  }
  promptLayer_ = nullptr;
  numberEditor_ = nullptr;
  BorderLayer::terminate();
}
