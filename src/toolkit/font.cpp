/*
 * Loads each font on first request and keeps it in a static, so later calls share the same object
 * and callers must not free it.
 */
#include "toolkit/font.h"

#include "model/runtime/class_def.h"
#include "toolkit/platform/gp_text.h"

TS_CLASS(Font, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("widthOf:", widthOf), TS_OP("height", height));

Font* Font::ofPixels(int32_t pixels) {
  struct Entry {
    int32_t pixels;
    const char* text;
    Font* font;
  };
  static Entry table[] = {{12, "Arial(-12)", nullptr}, {24, "Arial(-24)", nullptr}};
  for (Entry& e : table) {
    if (e.pixels != pixels) continue;
    if (!e.font) {
      GpFontRecord* rec = _mpi_loadfont(e.text);
      // A failed load is not remembered, so the next request tries again.
      if (!rec) return nullptr;
      e.font = rt::make<Font>();
      e.font->rec_ = rec;
    }
    return e.font;
  }
  return nullptr;
}

Font* Font::defaultFont() {
  static Font* font = nullptr;
  if (!font) {
    GpFontRecord* rec = _mpi_loadfont("Courier New(-16)");
    if (!rec) return nullptr;
    font = rt::make<Font>();
    font->rec_ = rec;
  }
  return font;
}

// Measures as 0 when either the record or the text is null.
int32_t Font::widthOf(const char* text) const { return rec_ && text ? gp_textwidth(rec_, text, -1) : 0; }

int32_t Font::height() const { return gp_fontHeight(rec_); }
