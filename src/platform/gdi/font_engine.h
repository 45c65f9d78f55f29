// Internal: the font engine behind our GDI's fonts. Faces are found through fontconfig and
// rendered monochrome by FreeType with full hinting, so that advances are whole pixels and the
// same text always gives the same pixels. Everything here runs under one engine lock; the
// engine and its open faces live until the process ends.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace gdi {

// One glyph as a 1-bit image (most significant bit first), placed against the pen position on
// the baseline: its top-left pixel lies `left` to the right of the pen and `top` above the
// baseline.
struct GlyphImage {
  int32_t left = 0, top = 0;
  int32_t width = 0, rows = 0, pitch = 0;
  int32_t advance = 0;  // whole pixels
  std::vector<uint8_t> bits;
  bool ink(int32_t x, int32_t y) const { return (bits[size_t(y) * size_t(pitch) + size_t(x >> 3)] >> (7 - (x & 7))) & 1; }
};

// A logical font realised at its pixel size. Lengths in pixels; the underline and strike-out
// tops are measured from the baseline, positive downward.
struct FontInstance {
  void* face = nullptr;  // the engine's FreeType face
  void* size = nullptr;  // this instance's FreeType size object
  std::string file;
  int32_t index = 0;
  char face_name[LF_FACESIZE] = {};
  int32_t ppem = 0;
  int32_t ascent = 0, descent = 0;
  int32_t internal_leading = 0, external_leading = 0;
  int32_t ave_width = 0, max_width = 0;
  int32_t weight = FW_NORMAL;
  bool italic = false, underline = false, strikeout = false;
  bool synthetic_bold = false, synthetic_italic = false;
  bool fixed_pitch = false;
  int32_t underline_top = 0, underline_size = 1, strikeout_top = 0, strikeout_size = 1;
  int quarter_turns = 0;  // the escapement in counter-clockwise quarter turns
  std::unordered_map<uint32_t, GlyphImage> glyphs;  // by glyph index
  int32_t latin_glyph[256];  // glyph indexes of U+0000..U+00FF, -1 until looked up
  // Advances of U+0000..U+00FF, kUnknownAdvance until looked up: measuring a text is a sum of these.
  static constexpr int32_t kUnknownAdvance = INT32_MIN;
  int32_t latin_advance[256];
  FontInstance() {
    std::fill_n(latin_glyph, 256, -1);
    std::fill_n(latin_advance, 256, kUnknownAdvance);
  }
};

// The height a font of height 0 gets: this cell height in pixels.
constexpr int32_t kDefaultCellHeight = 16;
// Largest em size the engine renders; larger requests are rendered at this size.
constexpr int32_t kMaxEmPixels = 4096;

// Realises a logical font: null only when no face at all can be opened.
FontInstance* font_realize(const LOGFONTA& lf);
void font_instance_free(FontInstance* fi);
// The glyph index of a code point (0, the missing-glyph shape, when the face has none) and the
// rendered glyph (cached in the instance; never null).
uint32_t font_glyph_index(FontInstance* fi, uint32_t code_point);
const GlyphImage* font_glyph(FontInstance* fi, uint32_t glyph);
// The advance of the code point's glyph, as font_glyph gives it.
inline int32_t font_advance(FontInstance* fi, uint32_t code_point) {
  if (code_point < 256 && fi->latin_advance[code_point] != FontInstance::kUnknownAdvance)
    return fi->latin_advance[code_point];
  const int32_t a = font_glyph(fi, font_glyph_index(fi, code_point))->advance;
  if (code_point < 256) fi->latin_advance[code_point] = a;
  return a;
}

// The installed face names, sorted, one each, with the Windows names served by an installed
// Liberation face among them.
const std::vector<std::string>& font_face_names();
// The family that serves a Windows face name, or null when it is not one of them.
const char* font_alias_target(const char* face);

}  // namespace gdi
