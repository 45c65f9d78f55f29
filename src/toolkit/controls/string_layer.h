// The one-line text layer: a text in a font and colour placed in the layer by its justification.
// Labels, values and titles everywhere are text layers, and the text controls derive from it.
// Beyond showing text it converts its text to numbers (decimal forms only), offers a list of
// choices in a drop-down menu on a click, pops up over the screen at a point (restoring the
// pixels when it closes), and tells its dependents of every change of text, font, colours and
// justification.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "toolkit/controls/menu_layer.h"

namespace rt {
class CharString;
class OrdCltn;
}
class DispText;
class DropDownMenu;
class Font;
class SolidColor;

class StringLayer : public BorderLayer {
  TS_OBJECT(StringLayer)
 public:
  // The buffer of the formatting operations: at most 511 characters are kept.
  static constexpr int kFormatBuffer = 512;
  // printf-style into a layer's buffer: longer output is cut at 511 characters.
  static void formatInto(char (&buffer)[kFormatBuffer], const char* fmt, va_list ap);

  StringLayer() = default;
  explicit StringLayer(rt::ArchiveInit a) : BorderLayer(a) {}

  // ---- factories (each makes an instance of the receiving class)
  static StringLayer* create(const rt::Class* cls);
  static StringLayer* str(const rt::Class* cls, const char* text);
  static StringLayer* charString(const rt::Class* cls, rt::CharString* s);
  static StringLayer* strFont(const rt::Class* cls, const char* text, Font* font);
  static StringLayer* strFontColor(const rt::Class* cls, const char* text, Font* font, SolidColor* color);
  static StringLayer* sprintfNew(const rt::Class* cls, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  StringLayer* initialize() override;
  // The text the "str:" factories give a new layer (every factory goes through "str:").
  virtual StringLayer* initialText(const char* text) { return assignSTR(text); }

  // ---- text and values
  const char* str() const;
  const char* asStr() const { return str(); }
  virtual StringLayer* assignSTR(const char* text);
  StringLayer* assign(rt::CharString* s);
  StringLayer* sprintf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  uint32_t length() const;
  int32_t charAt(uint32_t index) const;
  int32_t charAtPut(uint32_t index, int32_t c);
  int isEqualSTR(const char* text) const;
  using BorderLayer::printOn;
  StringLayer* printOn(FILE* file);
  int32_t asInt() const;
  int32_t asLong() const;
  float asFloat() const;
  double asDouble() const;
  // At most n - 1 characters and a terminator.
  char* asSTRMaxSize(char* buffer, int32_t n) const;
  rt::CharString* asId() const;
  // The text centred with blanks in the character cells that fit the layer.
  rt::CharString* asText() const;

  // ---- looks and geometry
  Font* font() const;
  StringLayer* font(Font* f);
  SolidColor* color() const;
  int32_t colorIndex() const;
  virtual StringLayer* color(SolidColor* c);
  using BorderLayer::insideColor;
  StringLayer* insideColor(SolidColor* c);
  char justification() const { return justification_; }
  StringLayer* justification(char j);
  PT defaultExtent() const override;
  using BorderLayer::extent;
  Quad* extent(PT e) override;
  virtual StringLayer* format();
  virtual StringLayer* highlight();
  virtual StringLayer* unHighlight();
  DispText* dispText() const;
  StringLayer* dispString(DispText* t);
  StringLayer* dispTextSet(DispText* t);

  // ---- drawing, choices, pop-up, life cycle
  Layer* displayLayer() override;
  StringLayer* displayAtSizeRuleClipByOnOffsetBy(PT at, PT size, int32_t rule, Quad* clip, DispMedium* on,
                                                 PT offset) override;
  StringLayer* selectionList(rt::OrdCltn* list);
  rt::OrdCltn* selectionList() const { return selectionList_; }
  Menu* selectionMenu();
  StringLayer* selectionMade();
  int leftButtonAction();
  DropDownMenu* dropDown() const { return dropDown_; }
  StringLayer* openAt(PT p);
  StringLayer* closeUp();
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 protected:
  // The text object, which must exist (a broken invariant stops with the assertion text).
  DispText* text() const;
  DispText* textOrNil() const { return dispText_; }

 private:
  DispText* dispText_ = nullptr;
  char justification_ = 'C';
  rt::Object* savedBackground_ = nullptr;  // kept for the archive layout; the layer saves through Layer
  rt::OrdCltn* selectionList_ = nullptr;
  Menu* selectionMenuRoot_ = nullptr;
  DropDownMenu* dropDown_ = nullptr;
};

// A text layer sized for a number of characters rather than for its text.
class StringLayer2 : public StringLayer {
  TS_OBJECT(StringLayer2)
 public:
  StringLayer2() = default;
  explicit StringLayer2(rt::ArchiveInit a) : StringLayer(a) {}
  static StringLayer2* create(const rt::Class* cls);
  static StringLayer2* createMaxValueSize(const rt::Class* cls, int32_t n);
  static StringLayer2* str(const rt::Class* cls, const char* text);
  using StringLayer::str;
  int16_t maxValueSize() const { return maxValueSize_; }
  StringLayer2* maxValueSize(int32_t n);
  PT defaultExtent() const override;

 private:
  int16_t maxValueSize_ = 0;
};
