// The text field for a duration or time of day in seconds, shown as hours, minutes and seconds
// (01:30:00). Entries are read field by field ("1:30", "::90", "1.5" hours) and refused above one
// day. Positive infinity is no time; a blank entry means no time.
#pragma once
#include <string>

#include "toolkit/controls/string_edit.h"

class LabelValue;

class TimeEdit : public StringEdit {
  TS_OBJECT(TimeEdit)
 public:
  TimeEdit() = default;
  // A field showing the time, holding as many characters as that text.
  static TimeEdit* time(const rt::Class* cls, double seconds);
  // The shown text of a number of seconds: whole seconds rounded first, so 59.7 s is 00:01:00.
  // Hours are not limited and days are kept in them.
  static std::string timeText(double seconds);
  // Reads a time text: *seconds gets the time (+infinity for a blank text); false when the text
  // cannot be read.
  static bool readTime(const char* text, double* seconds);

  TimeEdit* time(double seconds);
  double time() const;
  double asDouble() const { return time(); }
  float asFloat() const { return float(time()); }
  // A time is no whole number: both report the programming error.
  int32_t asInt();
  int32_t asLong();
  int isValidCharAt(int32_t character, int32_t position) override;
  int isValidSTR(const char* text) override;
};

// A panel asking for a time as hours, minutes and seconds in three number fields. A time of a
// day or more keeps its days in the hours.
class TimeField : public BorderLayer {
  TS_OBJECT(TimeField)
 public:
  TimeField() = default;
  static TimeField* labelSTRNumber(const char* label, double seconds);
  double asDouble() const;
  int32_t asInt();  // reports the programming error, as the time editor's does
  TimeField* edit();
  TimeField* format();
  StringLayer* promptLayer() const { return promptLayer_; }
  LabelValue* item(int i) const { return items_[i]; }
  void terminate() override;

 private:
  StringLayer* promptLayer_ = nullptr;
  LabelValue* items_[3] = {};  // hours, minutes, seconds
};
