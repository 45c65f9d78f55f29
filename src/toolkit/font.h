// Fonts of the toolkit's font table, as text is measured and written with them. Only the two
// sizes the start-up windows use are in the table yet.
#pragma once
#include <cstdint>

#include "model/runtime/object.h"

struct GpFontRecord;

class Font : public rt::Object {
  TS_OBJECT(Font)
 public:
  Font() = default;
  Font(const Font&) = delete;
  // The table's font of that pixel height (12 or 24), shared and never released; nil for any
  // other size or when no face can be loaded.
  static Font* ofPixels(int32_t pixels);
  // The font text is written in when none is named: "Courier New(-16)", shared and never
  // released; nil when no face can be loaded.
  static Font* defaultFont();

  int32_t widthOf(const char* text) const;
  int32_t height() const;
  GpFontRecord* record() const { return rec_; }

 private:
  GpFontRecord* rec_ = nullptr;
};
