// A displayable text: a string in a font with a text colour and a background colour, sized to
// its text. It watches its string and announces changes of text, font and colours to its own
// dependents, so that the layers showing it can lay out and redraw. It owns its string, a share of
// its font and private copies of its colours.
#pragma once
#include <cstdint>

#include "toolkit/graphics/disp_object.h"

namespace rt {
class CharString;
}
class Font;
class SolidColor;
struct GpFontRecord;

class DispText : public DispObject {
  TS_OBJECT(DispText)
 public:
  DispText() = default;
  explicit DispText(rt::ArchiveInit) {}
  DispText(const DispText&) = delete;

  // "new": an empty text in the default font, the text colour on the background colour.
  static DispText* create();
  static DispText* str(const char* text);
  static DispText* strFont(const char* text, Font* font);
  static DispText* strFontColor(const char* text, Font* font, SolidColor* color);
  static DispText* charString(rt::CharString* s);
  // A narrow text of at most 511 characters.
  static DispText* sprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static Font* defaultFont();

  DispText* initialize() override;
  const char* str() const;
  rt::CharString* charString() const { return myString_; }
  uint32_t length() const;
  DispText* assignSTR(const char* text);
  DispText* assign(rt::CharString* s);
  Font* font() const { return myFont_; }
  GpFontRecord* hardwareFont() const;
  DispText* font(Font* f);
  SolidColor* color() const { return color_; }
  SolidColor* backgroundColor() const { return backgroundColor_; }
  int32_t colorIndex() const;
  int32_t backgroundColorIndex() const;
  DispText* color(SolidColor* c);
  DispText* backgroundColor(SolidColor* c);
  // Accepted for the interface of the display objects that take a mask; a text
  // keeps none.
  DispText* mask(rt::Object*) { return this; }
  // Nonzero: the text is drawn greyed, through the 50 % checkerboard of the
  // grey pattern.
  DispText* useMask(int32_t on);
  int32_t usesMask() const { return mask_; }
  // (width of the text in the font, the font's height).
  PT defaultExtent() const;

  DispObject* displayAtSizeRuleClipByOn(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on) override;
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  int32_t compareSTR(const char* text) const;
  DispText* concatSTR(const char* text);
  int32_t charAt(uint32_t index) const;
  DispText* charAtPut(uint32_t index, int32_t c);
  // Decimal only, as StringLayer reads its text: no digits give 2147483647 /
  // +infinity.
  int32_t asInt() const;
  int32_t asLong() const;
  float asFloat() const;
  double asDouble() const;
  // Copies at most size - 1 characters and the terminator; answers the object.
  DispText* asSTRMaxSize(char* buffer, int32_t size);
  // Appends and answers the string (the string's own answer to strcat:).
  rt::CharString* strcat(const char* text);
  DispText* concat(rt::CharString* s);
  int32_t compare(rt::CharString* s) const;
  // Dictionary order: letters compared without regard to case.
  int32_t dictCompare(rt::CharString* s) const;
  int32_t dictCompareSTR(const char* text) const;
  int32_t isEqualSTR(const char* text) const;
  // The text itself, on an open FILE.
  DispText* printOn(void* file) override;
  void terminate() override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;

 private:
  void resized(rt::Sel aspect);
  void displayGreyed(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on, int32_t fg, int32_t bg);

  rt::CharString* myString_ = nullptr;
  Font* myFont_ = nullptr;
  SolidColor* color_ = nullptr;
  SolidColor* backgroundColor_ = nullptr;
  int32_t mask_ = 0;
};
