/*
 * Turns a LOGFONTA into a sized font and hands out its glyphs as one-bit images. A request passes
 * through the alias table, fontconfig picks the closest installed file, FreeType opens it, and the
 * cell metrics are worked out from the face's own tables. One engine per process holds both
 * libraries, the open faces and the name list. Faces are shared between fonts, so each font has
 * its own FT_Size, which must be made active before the face is sized or a glyph is loaded. Glyph
 * images and low character lookups are then cached in the font.
 */
#include "platform/gdi/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "core/hooks.h"

namespace gdi {

namespace {

// The Windows faces the program names, and the installed faces with the same metrics.
struct Alias {
  const char* windows;
  const char* family;
};
// Used in both directions: font_realize swaps the left name for the right one before matching, and
// font_face_names lists the left name when the right one is installed.
constexpr Alias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Courier New", "Liberation Mono"},
    {"Times New Roman", "Liberation Serif"},
};
// What an empty face name gets.
constexpr const char* kDefaultFamily = "Liberation Sans";

// Made once and never destroyed: fonts held by static objects are freed after every other
// static has gone, and their sizes still need the faces.
struct Engine {
  std::mutex lock;
  FT_Library lib = nullptr;
  FcConfig* config = nullptr;
  // An opened face stays here for good and serves every font made from the same file and index, so
  // a font must not close it.
  std::map<std::string, FT_Face> faces;  // by file and index
  std::vector<std::string> names;
  bool names_ready = false;
};

// The exit handler is a plain function without arguments and reaches the engine through this
// pointer.
Engine* g_engine = nullptr;

// Fontconfig's own lasting data goes with the process; the FreeType faces stay, for fonts that
// static objects free later.
void release_fontconfig() {
  std::lock_guard<std::mutex> g(g_engine->lock);
  if (g_engine->config) FcConfigDestroy(g_engine->config);
  // With the pointer null, later matches fail early and font_face_names returns the list it
  // already has, instead of using a destroyed configuration.
  g_engine->config = nullptr;
  FcFini();
}

Engine* engine() {
  // The initializer of a local static runs once, even if several threads arrive together.
  static Engine* e = [] {
    Engine* n = new Engine;
    g_engine = n;
    std::atexit(release_fontconfig);
    // A library that fails to start leaves a working engine with a null pointer; open_face and
    // match_font test for it and fail the single request.
    if (FT_Init_FreeType(&n->lib) != 0) {
      tb_printf("font_engine: FreeType cannot start\n");
      n->lib = nullptr;
    }
    n->config = FcInitLoadConfigAndFonts();
    if (!n->config) tb_printf("font_engine: fontconfig cannot load its configuration\n");
    return n;
  }();
  return e;
}

FT_Face open_face(Engine* e, const std::string& file, int index) {
  // One file can hold several faces, so the index is part of the key. The newline keeps path and
  // number apart: without it, path a1 with index 0 would equal path a with index 10.
  std::string key = file + '\n' + std::to_string(index);
  auto it = e->faces.find(key);
  if (it != e->faces.end()) return it->second;
  FT_Face face = nullptr;
  // Failures are not remembered, so a later request tries the file again.
  if (!e->lib || FT_New_Face(e->lib, file.c_str(), index, &face) != 0) {
    tb_printf("font_engine: cannot open the face %s (%d)\n", file.c_str(), index);
    return nullptr;
  }
  e->faces.emplace(key, face);
  return face;
}

struct Match {
  std::string file;
  int index = 0;
  std::string family;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
};

bool match_font(Engine* e, const char* family, int weight, bool italic, Match* out) {
  if (!e->config) return false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // LOGFONTA weights follow the OpenType scale, while fontconfig has its own, where 400 becomes 80
  // and 700 becomes 200.
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  // Both substitutions have to run before FcFontMatch: they apply the configured rules and fill in
  // the properties the request left open.
  FcConfigSubstitute(e->config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(e->config, pat, &res);
  FcPatternDestroy(pat);
  if (!m) return false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  bool ok = FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch;
  if (ok) {
    // The strings belong to the matched pattern, so they are copied before it is destroyed below.
    out->file = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(m, FC_INDEX, 0, &out->index) != FcResultMatch) out->index = 0;
    if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch) out->family = reinterpret_cast<const char*>(fam);
    if (FcPatternGetInteger(m, FC_WEIGHT, 0, &out->weight) != FcResultMatch) out->weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(m, FC_SLANT, 0, &out->slant) != FcResultMatch) out->slant = FC_SLANT_ROMAN;
  }
  FcPatternDestroy(m);
  return ok;
}

// v * num / den rounded to nearest, halves away from zero.
int32_t scale_round(int64_t v, int64_t num, int64_t den) {
  if (den <= 0) return 0;
  // Doubling both sides adds the half without fractions: 5 * 1 / 2 gives 12 / 4 = 3. Negative
  // values are negated first, so -5 gives -3.
  int64_t p = v * num;
  return int32_t(p >= 0 ? (2 * p + den) / (2 * den) : -((-2 * p + den) / (2 * den)));
}

// Vertical metrics in font units: GDI measures the cell by the Windows ascent and descent.
struct UnitMetrics {
  // Ascent and descent are both positive distances from the baseline, whereas ul_pos and so_pos
  // count upwards, so an underline position is normally negative.
  int64_t upem, ascent, descent, line_gap_extra, ave_width, max_width;
  int64_t ul_pos, ul_size, so_pos, so_size;
};

UnitMetrics unit_metrics(FT_Face face) {
  UnitMetrics u{};
  // Faces that cannot be scaled report 0 units, for which scale_round would turn the metrics into
  // 0.
  u.upem = face->units_per_EM ? face->units_per_EM : 2048;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const TT_Postscript* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  // FreeType marks a missing OS/2 table with version 0xFFFF. A table with an empty cell is passed
  // over as well.
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    u.ascent = os2->usWinAscent;
    u.descent = os2->usWinDescent;
    u.ave_width = os2->xAvgCharWidth;
    u.so_pos = os2->yStrikeoutPosition;
    u.so_size = os2->yStrikeoutSize;
  } else {
    u.ascent = face->ascender;
    // FreeType gives the descender as a negative height, unlike the Windows descent.
    u.descent = -int64_t(face->descender);
    u.ave_width = face->max_advance_width / 2;
  }
  // set_metrics divides by the cell height, so it must be positive; the em is then split four to
  // one.
  if (u.ascent + u.descent <= 0) {
    u.ascent = u.upem * 4 / 5;
    u.descent = u.upem / 5;
  }
  if (hhea) {
    int64_t hh = int64_t(hhea->Ascender) - hhea->Descender;
    // Only the part of the line gap that the Windows cell has not already used counts: gap 100,
    // Windows cell 2300 and header cell 2250 leave 50. The result may be negative, and set_metrics
    // raises that to 0.
    u.line_gap_extra = int64_t(hhea->Line_Gap) - ((u.ascent + u.descent) - hh);
  }
  u.max_width = face->max_advance_width;
  if (post) {
    u.ul_pos = post->underlinePosition;
    u.ul_size = post->underlineThickness;
  } else {
    u.ul_pos = face->underline_position;
    u.ul_size = face->underline_thickness;
  }
  // The underline size is settled first because the strikeout size falls back on it.
  if (u.ul_size <= 0) u.ul_size = u.upem / 20;
  if (u.so_size <= 0) u.so_size = u.ul_size;
  if (u.so_pos <= 0) u.so_pos = u.ascent / 3;
  return u;
}

void set_metrics(FontInstance* fi, const LOGFONTA& lf, const UnitMetrics& u) {
  int64_t cell = u.ascent + u.descent;
  // A positive height asks for the whole cell, a negative one for the em alone, and 0 for the
  // default cell.
  int32_t h = lf.lfHeight == 0 ? kDefaultCellHeight : lf.lfHeight;
  bool by_cell = h > 0;
  int64_t mag = h > 0 ? int64_t(h) : -int64_t(h);
  // With 2048 units per em and a cell of 2288, height 16 gives 14 pixels per em, while height -16
  // gives 16. The limit is applied before the narrowing cast.
  fi->ppem = by_cell ? scale_round(mag, u.upem, cell) : int32_t(std::min<int64_t>(mag, kMaxEmPixels));
  if (fi->ppem < 1) fi->ppem = 1;
  // Once the em is capped the requested cell cannot be met, so the metrics follow the capped size
  // instead.
  if (fi->ppem > kMaxEmPixels) {
    fi->ppem = kMaxEmPixels;
    by_cell = false;
  }
  if (by_cell) {
    // A cell height is met exactly, shared between ascent and descent as the face shares it.
    fi->ascent = scale_round(mag, u.ascent, cell);
    // The descent takes what is left, so the two always add up to the requested height; rounding
    // each alone could miss it by a pixel.
    fi->descent = int32_t(mag) - fi->ascent;
  } else {
    fi->ascent = scale_round(u.ascent, fi->ppem, u.upem);
    fi->descent = scale_round(u.descent, fi->ppem, u.upem);
  }
  fi->internal_leading = std::max(0, fi->ascent + fi->descent - fi->ppem);
  fi->external_leading = std::max(0, scale_round(u.line_gap_extra, fi->ppem, u.upem));
  fi->ave_width = scale_round(u.ave_width, fi->ppem, u.upem);
  fi->max_width = scale_round(u.max_width, fi->ppem, u.upem);
  fi->underline_size = std::max(1, scale_round(u.ul_size, fi->ppem, u.upem));
  // Font units count up and pixel rows count down, hence the sign change. The underline starts at
  // least one pixel below the baseline.
  fi->underline_top = std::max(1, scale_round(-u.ul_pos, fi->ppem, u.upem));
  // Keep the underline inside the cell.
  if (fi->underline_top + fi->underline_size > fi->descent)
    fi->underline_top = std::max(1, fi->descent - fi->underline_size);
  fi->strikeout_size = std::max(1, scale_round(u.so_size, fi->ppem, u.upem));
  fi->strikeout_top = -scale_round(u.so_pos, fi->ppem, u.upem);
  if (fi->synthetic_bold) {
    ++fi->ave_width;
    ++fi->max_width;
  }
}

int quarter_turns(LONG escapement) {
  // Rounded to the nearest quarter turn; only quarter turns are drawn.
  int64_t e = escapement % 3600;
  // The remainder keeps the sign, so -900 becomes 2700, which is three quarter turns.
  if (e < 0) e += 3600;
  // The last modulo folds angles near a full circle back to none: (3200 + 450) / 900 is 4, which
  // becomes 0.
  return int((e + 450) / 900) % 4;
}

void copy_bitmap(const FT_Bitmap& b, GlyphImage* g) {
  g->width = int32_t(b.width);
  g->rows = int32_t(b.rows);
  g->pitch = (g->width + 7) / 8;
  g->bits.assign(size_t(g->pitch) * size_t(g->rows), 0);
  for (int32_t y = 0; y < g->rows; ++y) {
    // A negative pitch means the bottom row is stored first, so rows are taken from the far end to
    // keep the copy top down.
    const unsigned char* src =
        b.pitch >= 0 ? b.buffer + size_t(y) * size_t(b.pitch) : b.buffer + size_t(g->rows - 1 - y) * size_t(-b.pitch);
    uint8_t* dst = g->bits.data() + size_t(y) * size_t(g->pitch);
    if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
      // Both sides put the leftmost pixel in the highest bit. The source row may be padded, so
      // only the bytes in use are copied.
      std::memcpy(dst, src, size_t(g->pitch));
    } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
      // Grey pixels are cut to one bit at half coverage.
      for (int32_t x = 0; x < g->width; ++x)
        if (src[x] >= 128) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
}

}  // namespace

const char* font_alias_target(const char* face) {
  if (!face) return nullptr;
  for (const Alias& a : kAliases)
    if (std::strcmp(a.windows, face) == 0) return a.family;
  return nullptr;
}

FontInstance* font_realize(const LOGFONTA& lf) {
  Engine* e = engine();
  std::lock_guard<std::mutex> g(e->lock);
  char face[LF_FACESIZE];
  std::memcpy(face, lf.lfFaceName, sizeof face);
  face[LF_FACESIZE - 1] = 0;
  const char* family = face[0] ? face : kDefaultFamily;
  if (const char* t = font_alias_target(face)) family = t;
  // Zero means the caller does not care and gets the normal weight; 1000 is the top of the scale.
  int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
  bool italic = lf.lfItalic != 0;
  Match m;
  if (!match_font(e, family, weight, italic, &m)) return nullptr;
  FT_Face ft = open_face(e, m.file, m.index);
  if (!ft) return nullptr;
  FontInstance* fi = new (std::nothrow) FontInstance;
  if (!fi) return nullptr;
  FT_Size size = nullptr;
  if (FT_New_Size(ft, &size) != 0) {
    delete fi;
    return nullptr;
  }
  fi->face = ft;
  fi->size = size;
  fi->file = m.file;
  fi->index = m.index;
  // This is the family that was matched, not the one asked for, and it is what GetTextFaceA
  // reports.
  std::strncpy(fi->face_name, m.family.c_str(), LF_FACESIZE - 1);
  fi->weight = weight;
  fi->italic = italic;
  fi->underline = lf.lfUnderline != 0;
  fi->strikeout = lf.lfStrikeOut != 0;
  // Bold and slant are imitated only when they were asked for and the matched face lacks them, as
  // applying them to a real bold or italic would double the effect.
  fi->synthetic_bold = weight >= 600 && m.weight < FC_WEIGHT_DEMIBOLD;
  fi->synthetic_italic = italic && m.slant == FC_SLANT_ROMAN;
  fi->fixed_pitch = FT_IS_FIXED_WIDTH(ft);
  fi->quarter_turns = quarter_turns(lf.lfEscapement);
  set_metrics(fi, lf, unit_metrics(ft));
  // FT_Set_Pixel_Sizes changes the face's active size, so without this step it would resize
  // another font sharing the face.
  FT_Activate_Size(size);
  if (FT_Set_Pixel_Sizes(ft, 0, FT_UInt(fi->ppem)) != 0) {
    tb_printf("font_engine: %s cannot be sized to %d pixels\n", fi->face_name, fi->ppem);
    font_instance_free(fi);
    return nullptr;
  }
  return fi;
}

void font_instance_free(FontInstance* fi) {
  if (!fi) return;
  if (fi->size) {
    Engine* e = engine();
    std::lock_guard<std::mutex> g(e->lock);
    // Only the size is released, under the lock because it is tied to the shared face; the face
    // stays with the engine.
    FT_Done_Size(static_cast<FT_Size>(fi->size));
  }
  delete fi;
}

uint32_t font_glyph_index(FontInstance* fi, uint32_t code_point) {
  // A negative entry has not been looked up yet. Index 0, the missing glyph, is a real answer and
  // is cached too.
  if (code_point < 256 && fi->latin_glyph[code_point] >= 0) return uint32_t(fi->latin_glyph[code_point]);
  Engine* e = engine();
  std::lock_guard<std::mutex> g(e->lock);
  uint32_t gi = FT_Get_Char_Index(static_cast<FT_Face>(fi->face), code_point);
  if (code_point < 256) fi->latin_glyph[code_point] = int32_t(gi);
  return gi;
}

const GlyphImage* font_glyph(FontInstance* fi, uint32_t glyph) {
  auto it = fi->glyphs.find(glyph);
  if (it != fi->glyphs.end()) return &it->second;
  GlyphImage img;
  {
    Engine* e = engine();
    std::lock_guard<std::mutex> g(e->lock);
    FT_Face face = static_cast<FT_Face>(fi->face);
    FT_Activate_Size(static_cast<FT_Size>(fi->size));
    if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO) == 0) {
      FT_GlyphSlot slot = face->glyph;
      // The outline has to be changed before it is rendered, and the advance is read afterwards so
      // that it includes the emboldening.
      if (fi->synthetic_italic) FT_GlyphSlot_Oblique(slot);
      if (fi->synthetic_bold) FT_GlyphSlot_Embolden(slot);
      if (slot->format == FT_GLYPH_FORMAT_BITMAP || FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
        copy_bitmap(slot->bitmap, &img);
        img.left = slot->bitmap_left;
        img.top = slot->bitmap_top;
      }
      // Advances are in 64ths of a pixel and are rounded to the nearest: 600 gives 9 and 608 gives
      // 10.
      img.advance = int32_t((slot->advance.x + 32) >> 6);
    }
  }
  // A glyph that failed to load is stored as well, as an empty image, so it is not tried again.
  return &fi->glyphs.emplace(glyph, std::move(img)).first->second;
}

const std::vector<std::string>& font_face_names() {
  Engine* e = engine();
  std::lock_guard<std::mutex> g(e->lock);
  if (e->names_ready || !e->config) return e->names;
  // Set before the listing, so that an empty or failed one is not repeated. The list does not
  // change afterwards, which keeps the returned reference usable.
  e->names_ready = true;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  FcFontSet* set = pat && os ? FcFontList(e->config, pat, os) : nullptr;
  std::vector<std::string>& names = e->names;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* fam = nullptr;
      // A font can carry several family names, for instance in different languages, and each is
      // listed.
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &fam) == FcResultMatch; ++k)
        names.emplace_back(reinterpret_cast<const char*>(fam));
    }
    FcFontSetDestroy(set);
  }
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const Alias& a : kAliases)
    if (std::binary_search(names.begin(), names.end(), std::string(a.family))) names.emplace_back(a.windows);
  // Aliases were added at the end, so the order is restored, and a name that is both installed and
  // an alias is kept once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace gdi
