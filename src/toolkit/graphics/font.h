// Fonts by name: one shared object per font text ("Courier New(-16)", "Courier New(-18B)"), made on
// first request and kept in the font list while anyone holds a share; measured in pixels. Nine
// standard fonts are loaded once at toolkit start and serve wherever no font is chosen.
#pragma once
#include <string>
#include <cstdint>

#include "runtime/object.h"
#include "runtime/str.h"

struct GpFontRecord;

class Font : public rt::Object {
  TS_OBJECT(Font)
 public:
  // The highest standard slot loaded (the item views' font menus offer the same sizes).
  static constexpr int32_t kStandardFontLevel = 8;
  static constexpr const char* kDefaultName = "Courier New(-16)";

  Font() = default;
  Font(const Font&) = delete;

  // Loads the standard fonts once; later calls do nothing.
  static void initFonts();
  // The shared font of that name (one more share), a font of the default face under the default
  // name when the name cannot be loaded, or nil when not even that loads.
  static Font* fontName(const char* name);
  // fontName, logging a name that could not be loaded as it was asked for.
  static Font* fontNameReq(const char* name);
  // A standard font by slot (0..8), loading the table first; nil outside.
  static Font* standard(int32_t slot);
  // Standard slot 0, "Courier New(-16)".
  static Font* defaultFont() { return standard(0); }
  // The standard font of a pixel size (12, 16, 20, 24, 36, 48, 72), nil for any other.
  static Font* ofPixels(int32_t pixels);
  // Number of live fonts in the font list.
  static uint32_t liveFonts();

  bool sharable() const override { return true; }
  GpFontRecord* hardwareFont() const { return rec_; }
  GpFontRecord* record() const { return rec_; }
  const char* fontName() const { return name_.c_str() ? name_.c_str() : ""; }
  const char* str() const { return fontName(); }
  int32_t height() const;
  // Widths in pixels: the whole text (wide when it starts with a byte-order mark), its first
  // count characters (a count outside 0..length measures the whole text), the letter M.
  int32_t widthOf(const char* text) const;
  int32_t widthOfNumChars(const char* text, int32_t count) const;
  int32_t widthOfM() const;
  // The text as it fits room pixels: whole when it fits, else its start and its end with "..."
  // for the middle (never cutting a UTF-8 character).
  std::string shortenedTo(const std::string& text, int32_t room) const;
  // A font read from a file (a saved layer's) loads its record by name.
  rt::Object* awakeFrom(rt::AsciiFiler* filer) override;
  void terminate() override;

 private:
  GpFontRecord* rec_ = nullptr;
  rt::Str name_;
};
