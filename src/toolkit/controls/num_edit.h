// The text field for one floating-point number, and the small modal panel that asks for one.
// Only the characters of a decimal number can be typed; an entry is read as a decimal number
// (never "nan", "inf" or hexadecimal), checked against an optional lower and upper limit, each
// inclusive or exclusive, and shown in a printf-style format shrunk to fit the field. The absence
// of a number is positive infinity throughout.
#pragma once
#include <string>

#include "toolkit/controls/string_edit.h"

class NumEdit : public StringEdit {
  TS_OBJECT(NumEdit)
 public:
  static constexpr int kFormatSize = 10;

  NumEdit() = default;
  static NumEdit* create(const rt::Class* cls);
  static NumEdit* number(const rt::Class* cls, double x);
  static NumEdit* numberFormatSTR(const rt::Class* cls, double x, const char* format);
  static NumEdit* numberMaxValueSize(const rt::Class* cls, double x, int32_t n);
  static NumEdit* numberFormatSTRMaxValueSize(const rt::Class* cls, double x, const char* format, int32_t n);

  NumEdit* initialize() override;
  const char* formatSTR() const { return formatSTR_; }
  static const char* defaultFormatSTR() { return "%g"; }
  // A caller's format must hold exactly one floating conversion and no "%n" or "*"; any other is
  // refused as a programming error and the format stays as it was.
  NumEdit* formatSTR(const char* format);
  NumEdit* minIncludeMaxInclude(double lo, int32_t loIncl, double hi, int32_t hiIncl);
  NumEdit* minNumber(double x);
  NumEdit* maxNumber(double x);
  double minNumber() const { return minNumber_; }
  double maxNumber() const { return maxNumber_; }
  int32_t noEntryOK() const { return getNoEntryOK(); }
  NumEdit* noEntryOK(int32_t on);
  int32_t eNotationOK() const { return eNotationOK_; }
  NumEdit* eNotationOK(int32_t on);
  double number() const { return number_; }
  NumEdit* number(double x);

  int isValidNumber(double x);
  int validNumber(double x);
  int isValidCharAt(int32_t character, int32_t position) override;
  int isValidSTR(const char* text) override;
  int isValidSTRNoEntryOK(const char* text, int32_t noEntry);
  double strToDbl(const char* text);
  // The shown text of a number, or null when it cannot be shown in the field's width.
  const char* dblToSTR(double x);
  StringLayer* assignSTR(const char* text) override;

 private:
  char formatSTR_[kFormatSize] = "%g";
  double number_ = 0;
  double minNumber_ = 0;
  double maxNumber_ = 0;
  int32_t eNotationOK_ = 1;
  int32_t minInclusive_ = 1;
  int32_t maxInclusive_ = 1;
};

// Checks a printf format for one double: exactly one conversion among f F e E g G, flags, width
// and precision as digits only, and "%%" anywhere.
bool num_format_is_safe(const char* format);
// A number in as few significant digits (6 at least) as read back to the very same value.
std::string num_exact_text(double x);

class NumField : public BorderLayer {
  TS_OBJECT(NumField)
 public:
  NumField() = default;
  static NumField* descrSTRNumberMinMax(const char* description, double x, double lo, double hi);
  // The prompt " Enter %s %s " with the description and the allowed range.
  static std::string entryPromptMinMax(const char* description, double lo, double hi);
  NumField* edit();
  int32_t wasEscaped() const;
  double asDouble() const;
  // Clamped to the 32-bit range; 2147483647 after a cancelled entry.
  int32_t asInt() const;
  using BorderLayer::insideColor;
  NumField* insideColor(SolidColor* c);
  NumField* format();
  int keyboardEvent() override { return 1; }
  StringLayer* promptLayer() const { return promptLayer_; }
  NumEdit* numberEditor() const { return numberEditor_; }
  void terminate() override;

 private:
  StringLayer* promptLayer_ = nullptr;
  NumEdit* numberEditor_ = nullptr;
};
