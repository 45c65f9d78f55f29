// Fonts and text of the framebuffer GDI. Glyph pixels are checked against FreeType rendering
// done here in the test from the face fontconfig names, and otherwise by geometry: advances,
// cells, bounding boxes and the turned copies of one text.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/text_decode.h"

namespace gdi_text_test {

using namespace gdi;

namespace {

// Pixels read back from a surface are 0xRRGGBB: the clipping test sets RGB(255, 0, 0) as
// background and finds it as 0xFF0000.
constexpr uint32_t kWhite = 0xFFFFFF;

// A 32-bit bitmap selected into a memory context. Tests draw through dc and read the result
// straight from bm->s, so no GDI call stands between the drawing and the check. Declare a Canvas
// before the UseFont that works on it: locals are destroyed in reverse order, and the font has to
// be deselected while the context still exists.
struct Canvas {
  HBITMAP bm;
  HDC dc;
  HGDIOBJ old;
  Canvas(int w, int h, uint32_t fill = kWhite) {
    bm = CreateBitmap(w, h, 1, 32, nullptr);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) surface_put(&bm->s, x, y, fill);
  }
  // The original bitmap goes back in first, because a GDI object must not be deleted while it is
  // selected into a context.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  uint32_t at(int x, int y) const { return surface_get(&bm->s, x, y); }
  // Pixels of one value.
  std::set<std::pair<int, int>> pixels(uint32_t v) const {
    // Pixels are matched by exact value, which suffices because UseFont asks for text without
    // antialiasing. Sets compare without regard to drawing order, so two canvases can be checked
    // with one EXPECT_EQ.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < bm->s.height; ++y)
      for (int x = 0; x < bm->s.width; ++x)
        if (at(x, y) == v) out.insert({x, y});
    return out;
  }
  RECT box(uint32_t v) const {
    // Right and bottom are exclusive: a single pixel at (3, 4) gives {3, 4, 4, 5}. With no
    // matching pixel the start values remain and the box is inverted, with left far greater than
    // right.
    RECT r{1 << 30, 1 << 30, -1, -1};
    for (auto [x, y] : pixels(v)) {
      r.left = std::min<LONG>(r.left, x);
      r.top = std::min<LONG>(r.top, y);
      r.right = std::max<LONG>(r.right, x + 1);
      r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
    return r;
  }
};

// A font selected into a context for the time of a scope.
struct UseFont {
  // The context is borrowed, not owned, and must outlive this object; the font is created and
  // deleted here.
  HDC dc;
  HFONT f;
  HGDIOBJ old;
  // A negative height asks for an em of that many pixels, a positive one for a whole cell of that
  // many.
  UseFont(HDC d, int height, const char* face, int weight = FW_NORMAL, int escapement = 0, bool underline = false,
          bool strike = false)
      : dc(d) {
    // Escapement and orientation get the same angle, in tenths of a degree, so the glyphs turn
    // together with the line they stand on. NONANTIALIASED_QUALITY keeps each ink pixel at exactly
    // the text colour, which Canvas::pixels relies on.
    f = CreateFontA(height, 0, escapement, escapement, weight, 0, underline, strike, ANSI_CHARSET, 0, 0,
                    NONANTIALIASED_QUALITY, 0, face);
    old = SelectObject(dc, f);
  }
  ~UseFont() {
    SelectObject(dc, old);
    DeleteObject(f);
  }
};

// The length is counted in bytes up to the terminator, one byte per character in the ANSI code
// page. If the call fails without writing, the size stays 0 by 0.
SIZE extent(HDC dc, const char* t) {
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, t, int(std::strlen(t)), &s);
  return s;
}

std::set<std::string> face_names() {
  std::set<std::string> out;
  EnumFontFamiliesA(
      nullptr, nullptr,
      [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, intptr_t p) {
        // The callback captures nothing, so that it converts to a plain function pointer; the set
        // travels through the intptr_t argument instead. Returning 1 keeps the enumeration going.
        reinterpret_cast<std::set<std::string>*>(p)->insert(lf->lfFaceName);
        return 1;
      },
      reinterpret_cast<intptr_t>(&out));
  return out;
}

// FreeType's own monochrome, fully hinted rendering of one character of an installed family.
struct ReferenceGlyph {
  // left and top are FreeType's bearings: left counts from the pen to the first column, top counts
  // upward from the baseline to the first row. Row y of the ink therefore lies at baseline - top +
  // y. The advance is in whole pixels.
  int left = 0, top = 0, advance = 0;
  std::vector<std::pair<int, int>> ink;  // relative to the top-left pixel
};

// Renders without going through the GDI code, so that the tests have an independent result to
// compare with. Fontconfig returns its best match even for a family that is not installed, so
// callers pass the Liberation names rather than the Windows ones.
ReferenceGlyph reference_glyph(const char* family, int ppem, uint32_t cp) {
  ReferenceGlyph g;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(nullptr, pat, &res);
  FcChar8* file = nullptr;
  int index = 0;
  // The file string belongs to the matched pattern, so m has to stay alive until FreeType has
  // opened the face.
  FcPatternGetString(m, FC_FILE, 0, &file);
  FcPatternGetInteger(m, FC_INDEX, 0, &index);
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(lib, reinterpret_cast<const char*>(file), index, &face), 0);
  // A width of 0 means the same as the height. The size is that of the em, so it corresponds to a
  // negative GDI height: ppem 24 goes with a height of -24.
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem));
  FT_Load_Char(face, cp, FT_LOAD_TARGET_MONO | FT_LOAD_RENDER);
  const FT_Bitmap& b = face->glyph->bitmap;
  g.left = face->glyph->bitmap_left;
  g.top = face->glyph->bitmap_top;
  // The advance is in 26.6 fixed point; adding 32, half a pixel, rounds to nearest. For example
  // 614, about 9.6 pixels, becomes 646 >> 6 = 10.
  g.advance = int((face->glyph->advance.x + 32) >> 6);
  // The bitmap has one bit per pixel, most significant bit first, in rows of pitch bytes. Column
  // 10 is in byte 1 of its row, shifted down by 7 - 2 = 5.
  for (unsigned y = 0; y < b.rows; ++y)
    for (unsigned x = 0; x < b.width; ++x)
      if ((b.buffer[y * unsigned(b.pitch) + x / 8] >> (7 - x % 8)) & 1) g.ink.push_back({int(x), int(y)});
  // The ink has been copied by now; b refers into the face and is invalid after this. The face is
  // released before the library that owns it.
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  FcPatternDestroy(m);
  FcPatternDestroy(pat);
  return g;
}

TEST(GdiTextDecode, CodePage1252AndUtf16) {
  // ASCII and the range from 0xA0 up map to themselves, while 0x80 to 0x9F hold the code page's
  // own characters, such as the euro sign at 0x80. 0x81 has no character assigned and is expected
  // to pass through unchanged.
  struct Case {
    uint8_t c;
    uint32_t cp;
  } cases[] = {{'A', 'A'},       {0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x96, 0x2013},
               {0x9F, 0x0178},   {0x81, 0x0081}, {0xA0, 0x00A0}, {0xB0, 0x00B0}, {0xB5, 0x00B5},
               {0xD7, 0x00D7},   {0xFF, 0x00FF}};
  for (const Case& c : cases) EXPECT_EQ(cp1252_to_unicode(c.c), c.cp) << int(c.c);

  // The pair D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low surrogate after
  // it and the high one at the very end have no partner, so each becomes U+FFFD. Six units thus
  // give five code points.
  const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xDC00, u'b', 0xD800};
  uint32_t cps[6];
  int32_t first[6];
  ASSERT_EQ(decode_utf16(units, 6, cps, first), 5);
  EXPECT_EQ(std::vector<uint32_t>(cps, cps + 5), (std::vector<uint32_t>{'a', 0x1F600, 0xFFFD, 'b', 0xFFFD}));
  // first holds the index of the unit each code point starts at; it jumps from 1 to 3 across the
  // surrogate pair.
  EXPECT_EQ(std::vector<int32_t>(first, first + 5), (std::vector<int32_t>{0, 1, 3, 4, 5}));

  // The encoder returns the byte count, and the strings below are built from that count rather
  // than from a terminator.
  char u8[4];
  ASSERT_EQ(utf8_encode(0xB5, u8), 2);
  EXPECT_EQ(std::string(u8, 2), "\xC2\xB5");
  ASSERT_EQ(utf8_encode(0x20AC, u8), 3);
  EXPECT_EQ(std::string(u8, 3), "\xE2\x82\xAC");
}

TEST(GdiFonts, WindowsFacesAreListedThroughTheirLiberationFaces) {
  std::set<std::string> names = face_names();
  for (const char* f : {"Arial", "Courier New", "Times New Roman", "Liberation Mono", "Liberation Sans"})
    EXPECT_TRUE(names.count(f)) << f;
  // The set compares case, so a lower-case spelling would show up as an entry of its own.
  EXPECT_FALSE(names.count("courier new"));
  EXPECT_FALSE(names.count("No Such Face"));

  // Asking for one face calls back once; an unknown one never.
  int calls = 0;
  auto count = [](const LOGFONTA*, const TEXTMETRICA*, DWORD type, intptr_t p) {
    EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));
    ++*reinterpret_cast<int*>(p);
    return 1;
  };
  EnumFontFamiliesA(nullptr, "Courier New", count, reinterpret_cast<intptr_t>(&calls));
  EnumFontFamiliesA(nullptr, "No Such Face", count, reinterpret_cast<intptr_t>(&calls));
  // The counter runs across both enumerations, so 1 means one call for the known face and none for
  // the unknown one.
  EXPECT_EQ(calls, 1);

  Canvas c(4, 4);
  UseFont f(c.dc, -16, "Courier New");
  char face[LF_FACESIZE];
  GetTextFaceA(c.dc, LF_FACESIZE, face);
  // The context reports the face that was really chosen, not the name that was asked for.
  EXPECT_STREQ(face, "Liberation Mono");
}

TEST(GdiFonts, HeightsFollowTheEmAndCellRules) {
  Canvas c(4, 4);
  for (const char* face : {"Courier New", "Arial", "Times New Roman"}) {
    for (int h : {8, 12, 16, 23, 40}) {
      TEXTMETRICA em, cell;
      {
        // Each font lives in its own block, so the first is deselected and deleted before the
        // second one is selected.
        UseFont f(c.dc, -h, face);
        ASSERT_TRUE(GetTextMetricsA(c.dc, &em));
      }
      {
        UseFont f(c.dc, h, face);
        ASSERT_TRUE(GetTextMetricsA(c.dc, &cell));
      }
      // Negative: the em is h pixels, the cell adds the internal leading.
      EXPECT_EQ(em.tmHeight - em.tmInternalLeading, h) << face << " " << h;
      EXPECT_EQ(em.tmAscent + em.tmDescent, em.tmHeight);
      // The comparison is strict because these faces have internal leading: at height -16 the em
      // is 16 and the cell is taller, while at height 16 the cell is 16 and the em is smaller.
      EXPECT_GT(em.tmHeight, h);
      // Positive: the cell is exactly h pixels.
      EXPECT_EQ(cell.tmHeight, h) << face;
      EXPECT_EQ(cell.tmAscent + cell.tmDescent, h);
      EXPECT_LT(cell.tmHeight - cell.tmInternalLeading, h);
    }
  }
  // Height 0 is the default cell of 16 pixels.
  UseFont f(c.dc, 0, "Arial");
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc, &tm);
  EXPECT_EQ(tm.tmHeight, 16);
}

TEST(GdiFonts, AdvancesAreWholePixelsWithoutKerning) {
  Canvas c(4, 4);
  {
    UseFont f(c.dc, -16, "Courier New");
    TEXTMETRICA tm;
    GetTextMetricsA(c.dc, &tm);
    SIZE m = extent(c.dc, "M");
    // The GDI advance must equal FreeType's hinted advance after rounding, not a scaled fractional
    // width.
    EXPECT_EQ(m.cx, reference_glyph("Liberation Mono", 16, 'M').advance);
    EXPECT_EQ(extent(c.dc, "i").cx, m.cx);  // fixed pitch
    EXPECT_EQ(extent(c.dc, "Hello, World").cx, 12 * m.cx);
    EXPECT_EQ(extent(c.dc, "Hello").cy, tm.tmHeight);
    EXPECT_EQ(extent(c.dc, "").cx, 0);
    // The flag reads the opposite of its name: TMPF_FIXED_PITCH is set for variable-pitch fonts,
    // so a fixed-pitch font has it clear.
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  }
  UseFont f(c.dc, -13, "Arial");
  // "AV" is a typical kerning pair. If kerning were applied, the pair would measure less than the
  // sum of its two letters.
  SIZE av = extent(c.dc, "AV"), a = extent(c.dc, "A"), v = extent(c.dc, "V");
  EXPECT_EQ(av.cx, a.cx + v.cx);
  EXPECT_EQ(a.cx, reference_glyph("Liberation Sans", 13, 'A').advance);
  EXPECT_LT(extent(c.dc, "iii").cx, extent(c.dc, "WWW").cx);
  // Wide text measures the same as the 8-bit text.
  SIZE w{0, 0};
  GetTextExtentPoint32W(c.dc, u"AV", 2, &w);
  EXPECT_EQ(w.cx, av.cx);
}

TEST(GdiFonts, AFaceThatIsNotInstalledFallsBackToAnInstalledOne) {
  Canvas c(4, 4);
  UseFont f(c.dc, -16, "No Such Face");
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
  // The requested height still applies to the substitute face.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);
  EXPECT_GT(extent(c.dc, "abc").cx, 0);
}

TEST(GdiText, GlyphPixelsAreFreeTypesMonochromeRendering) {
  for (const char* face : {"Liberation Mono", "Liberation Serif"}) {
    // The letters cover a descender, a wide shape and a character outside ASCII. 0xB5 has the same
    // number in code page 1252 and in Unicode, so one value serves both TextOutA and the
    // reference.
    for (uint32_t ch : {uint32_t('g'), uint32_t('W'), uint32_t(0xB5)}) {
      Canvas c(60, 60);
      UseFont f(c.dc, -24, face);
      SetBkMode(c.dc, TRANSPARENT);
      char t = char(ch);
      ASSERT_TRUE(TextOutA(c.dc, 10, 12, &t, 1));
      TEXTMETRICA tm;
      GetTextMetricsA(c.dc, &tm);
      ReferenceGlyph g = reference_glyph(face, 24, ch);
      std::set<std::pair<int, int>> want;
      // The text is placed by the top left of its cell, so the baseline is at 12 + tmAscent. The
      // glyph's first row lies g.top above that, and its first column g.left from x = 10.
      for (auto [x, y] : g.ink) want.insert({10 + g.left + x, 12 + tm.tmAscent - g.top + y});
      // Without this check, two empty sets would compare equal and the test would pass with
      // nothing drawn.
      EXPECT_FALSE(want.empty());
      EXPECT_EQ(c.pixels(0), want) << face << " " << ch;
    }
  }
}

TEST(GdiText, OpaqueTextFillsItsCellTransparentTextOnlyItsInk) {
  // The fill differs from both the text and the background colour, so every pixel the text touched
  // can be told apart from the rest.
  Canvas c(100, 40, 0x123456);
  UseFont f(c.dc, -16, "Arial");
  SetTextColor(c.dc, RGB(0, 0, 0));
  SetBkColor(c.dc, RGB(255, 255, 255));
  TEXTMETRICA tm;
  GetTextMetricsA(c.dc, &tm);
  SIZE e = extent(c.dc, "Hey");
  TextOutA(c.dc, 5, 3, "Hey", 3);
  std::set<std::pair<int, int>> ink = c.pixels(0), back = c.pixels(kWhite);
  // Ink and background together number exactly the cell's area. Along with the bounding box below,
  // this shows that the cell is filled without gaps and that nothing lies outside it.
  EXPECT_EQ(LONG(ink.size() + back.size()), e.cx * tm.tmHeight);
  RECT both = c.box(0);
  for (auto [x, y] : back) {
    both.left = std::min<LONG>(both.left, x);
    both.top = std::min<LONG>(both.top, y);
    both.right = std::max<LONG>(both.right, x + 1);
    both.bottom = std::max<LONG>(both.bottom, y + 1);
  }
  EXPECT_EQ(both.left, 5);
  EXPECT_EQ(both.top, 3);
  EXPECT_EQ(both.right, 5 + e.cx);
  EXPECT_EQ(both.bottom, 3 + tm.tmHeight);

  // No colours are set here: the default text colour is black, so the ink can be compared directly
  // with that of the opaque text.
  Canvas t(100, 40, 0x123456);
  UseFont g(t.dc, -16, "Arial");
  SetBkMode(t.dc, TRANSPARENT);
  TextOutA(t.dc, 5, 3, "Hey", 3);
  EXPECT_EQ(t.pixels(0), ink);
  EXPECT_EQ(t.pixels(kWhite).size(), 0u);
}

TEST(GdiText, AlignmentMovesTheReferencePoint) {
  Canvas a(120, 60), b(120, 60);
  UseFont fa(a.dc, -20, "Times New Roman"), fb(b.dc, -20, "Times New Roman");
  TEXTMETRICA tm;
  GetTextMetricsA(a.dc, &tm);
  SIZE e = extent(a.dc, "Tg");
  SetBkMode(a.dc, TRANSPARENT);
  SetBkMode(b.dc, TRANSPARENT);
  TextOutA(a.dc, 10, 5, "Tg", 2);
  SetTextAlign(b.dc, TA_RIGHT | TA_BASELINE);
  EXPECT_EQ(GetTextAlign(b.dc), UINT(TA_RIGHT | TA_BASELINE));
  // The same text, given by the right end of its baseline instead of its top left corner. Moving
  // the point by the width and the ascent has to cancel the change of alignment exactly.
  TextOutA(b.dc, 10 + e.cx, 5 + tm.tmAscent, "Tg", 2);
  EXPECT_EQ(a.pixels(0), b.pixels(0));
}

// Turned text is the upright text turned about the reference point: the text pixel (u, v)
// lies at (x + u, y + v) upright, (x + v, y - u - 1) turned up and (x - v - 1, y + u) turned down.
TEST(GdiText, QuarterTurnsTurnTheUprightPixels) {
  // The fonts are underlined so that the line is checked for turning with the glyphs. The default
  // opaque background does not show, as it is white on white.
  Canvas up(80, 80), ccw(80, 80), cw(80, 80);
  UseFont f0(up.dc, -18, "Arial", FW_NORMAL, 0, true);
  UseFont f1(ccw.dc, -18, "Arial", FW_NORMAL, 900, true);
  UseFont f3(cw.dc, -18, "Arial", FW_NORMAL, -900, true);
  TextOutA(up.dc, 5, 10, "Fjq", 3);
  TextOutA(ccw.dc, 10, 70, "Fjq", 3);
  TextOutA(cw.dc, 70, 5, "Fjq", 3);
  std::set<std::pair<int, int>> want_ccw, want_cw;
  for (auto [x, y] : up.pixels(0)) {
    // An upright pixel at (8, 12) has u = 3, v = 2 and is expected at (12, 66) turned up and at
    // (67, 8) turned down. The extra 1 is there because a pixel covers a unit square: mirroring an
    // axis turns its far edge into its near one.
    int u = x - 5, v = y - 10;
    want_ccw.insert({10 + v, 70 - u - 1});
    want_cw.insert({70 - v - 1, 5 + u});
  }
  EXPECT_GT(want_ccw.size(), 50u);
  EXPECT_EQ(ccw.pixels(0), want_ccw);
  EXPECT_EQ(cw.pixels(0), want_cw);
  // The measured extent does not turn.
  SIZE a = extent(up.dc, "Fjq"), b = extent(ccw.dc, "Fjq");
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(a.cy, b.cy);
}

// A surface shows the part of turned text that falls on it, whatever hangs off its edges: a small
// canvas is the window [40, 80) x [40, 80) of a large one holding the same text.
TEST(GdiText, TurnedTextHangingOffTheSurfaceIsClippedToIt) {
  for (int escapement : {900, 1800, -900}) {
    Canvas large(120, 120), small(40, 40);
    UseFont f0(large.dc, -24, "Arial", FW_NORMAL, escapement);
    UseFont f1(small.dc, -24, "Arial", FW_NORMAL, escapement);
    TextOutA(large.dc, 60, 60, "WgjQ", 4);
    // (20, 20) here is (60, 60) in the large canvas less the window's corner (40, 40), so both
    // texts share one reference point.
    TextOutA(small.dc, 20, 20, "WgjQ", 4);
    std::set<std::pair<int, int>> want;
    for (auto [x, y] : large.pixels(0))
      if (x >= 40 && x < 80 && y >= 40 && y < 80) want.insert({x - 40, y - 40});
    // Makes sure that enough ink falls inside the window for the comparison to mean something.
    EXPECT_GT(want.size(), 20u) << escapement;
    EXPECT_EQ(small.pixels(0), want) << escapement;
  }
}

TEST(GdiText, UnderlineAndStrikeOutRunTheWholeWidthInsideTheCell) {
  for (bool underline : {true, false}) {
    Canvas plain(120, 40), lined(120, 40);
    UseFont f0(plain.dc, -20, "Courier New");
    // Exactly one of the two lines is on in each pass. The space in "a b" shows that the line also
    // crosses gaps between letters.
    UseFont f1(lined.dc, -20, "Courier New", FW_NORMAL, 0, underline, !underline);
    SetBkMode(plain.dc, TRANSPARENT);
    SetBkMode(lined.dc, TRANSPARENT);
    TextOutA(plain.dc, 4, 2, "a b", 3);
    TextOutA(lined.dc, 4, 2, "a b", 3);
    TEXTMETRICA tm;
    GetTextMetricsA(lined.dc, &tm);
    SIZE e = extent(lined.dc, "a b");
    int baseline = 2 + tm.tmAscent;
    std::set<std::pair<int, int>> p = plain.pixels(0), l = lined.pixels(0);
    for (auto px : p) EXPECT_TRUE(l.count(px));
    // The extra ink is whole rows across the text's width, below the baseline for an underline
    // and above it for a strike-out.
    std::set<int> rows;
    // Only pixels missing from the plain text name a row, so rows where the letters alone have ink
    // are not taken for part of the line.
    for (auto [x, y] : l)
      if (!p.count({x, y})) rows.insert(y);
    ASSERT_FALSE(rows.empty());
    for (int y : rows) {
      for (int x = 4; x < 4 + e.cx; ++x) EXPECT_EQ(lined.at(x, y), 0u) << x << "," << y;
      // The columns just outside the text, 3 and 4 + e.cx, must stay clear: the line ends exactly
      // with the advance width.
      EXPECT_NE(lined.at(3, y), 0u);
      EXPECT_NE(lined.at(4 + e.cx, y), 0u);
      if (underline) {
        EXPECT_GE(y, baseline);
        EXPECT_LT(y, 2 + tm.tmHeight);
      } else {
        EXPECT_LT(y, baseline);
        EXPECT_GT(y, 2 + tm.tmInternalLeading);
      }
    }
  }
}

TEST(GdiText, BoldIsHeavierAndItalicLeans) {
  Canvas n(200, 40), b(200, 40);
  UseFont fn(n.dc, -20, "Arial"), fb(b.dc, -20, "Arial", FW_BOLD);
  TEXTMETRICA tm;
  GetTextMetricsA(b.dc, &tm);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  TextOutA(n.dc, 2, 2, "Heavy", 5);
  TextOutA(b.dc, 2, 2, "Heavy", 5);
  // Bold needs more than a quarter more ink: 200 normal pixels would call for over 250.
  EXPECT_GT(b.pixels(0).size(), n.pixels(0).size() * 5 / 4);
  EXPECT_GT(extent(b.dc, "Heavy").cx, extent(n.dc, "Heavy").cx);
}

TEST(GdiText, RulesClippingAndCodePage) {
  // Exclusive or twice leaves the surface as it was.
  Canvas c(80, 30, 0x00FF00);
  UseFont f(c.dc, -16, "Arial");
  SetBkColor(c.dc, RGB(10, 20, 30));
  SetTextColor(c.dc, RGB(200, 100, 50));
  SetROP2(c.dc, R2_XORPEN);
  TextOutA(c.dc, 3, 3, "Xor", 3);
  // Shows that the first pass did change the surface; otherwise the restored count below would
  // prove nothing.
  EXPECT_LT(c.pixels(0x00FF00).size(), size_t(80 * 30));
  TextOutA(c.dc, 3, 3, "Xor", 3);
  EXPECT_EQ(c.pixels(0x00FF00).size(), size_t(80 * 30));

  // A clip rectangle limits every pixel, background included.
  Canvas k(80, 30);
  UseFont g(k.dc, -16, "Arial");
  SetBkColor(k.dc, RGB(255, 0, 0));
  RECT r{10, 5, 20, 12};
  // ETO_CLIPPED without ETO_OPAQUE uses the rectangle only as a limit; the red still comes from
  // the background of the text's own cell.
  ExtTextOutA(k.dc, 3, 3, ETO_CLIPPED, &r, "Clip", 4, nullptr);
  RECT ink = k.box(0), back = k.box(0xFF0000);
  EXPECT_EQ(back.left, 10);
  EXPECT_EQ(back.top, 5);
  EXPECT_LE(ink.right, 20);
  EXPECT_LE(ink.bottom, 12);
  // The clip rectangle is 10 by 7 pixels, so 2400 - 70 = 2330 stay white. The equality also
  // requires all 70 inside to be painted, red or black.
  EXPECT_EQ(k.pixels(kWhite).size(), size_t(80 * 30 - 10 * 7));

  // The micro and euro signs of code page 1252 are the Unicode characters.
  Canvas a(60, 30), w(60, 30);
  UseFont fa(a.dc, -16, "Times New Roman"), fw(w.dc, -16, "Times New Roman");
  // The bytes 0xB5 and 0x80 must draw the same glyphs as U+00B5 and U+20AC in the wide call.
  TextOutA(a.dc, 2, 2, "5\xB5m\x80", 4);
  TextOutW(w.dc, 2, 2, u"5\u00B5m\u20AC", 4);
  EXPECT_EQ(a.pixels(0), w.pixels(0));
  EXPECT_GT(a.pixels(0).size(), 20u);
}

// Keeps copies of each run's text, pen positions and width, and accepts every document call
// without effect. It must outlive the context made from it.
struct RunRecorder : PrinterSink {
  std::vector<std::string> texts;
  std::vector<std::vector<LONG>> pens;
  std::vector<LONG> widths;
  // 300 dots an inch in both directions and 2400 pixels across; any other index answers 3300.
  int deviceCaps(int i) override { return i == LOGPIXELSY || i == LOGPIXELSX ? 300 : i == HORZRES ? 2400 : 3300; }
  int escape(int, const void*, int) override { return 1; }
  int startDoc(const char*) override { return 1; }
  int endDoc() override { return 1; }
  int startPage() override { return 1; }
  int endPage() override { return 1; }
  void selectPalette(const Palette*) override {}
  bool textOut(const PrinterTextRun& run) override {
    texts.emplace_back(run.utf8, size_t(run.utf8_len));
    pens.emplace_back(run.pen, run.pen + run.n);
    widths.push_back(run.width);
    EXPECT_EQ(run.quarter_turns, 0);
    EXPECT_NE(std::string(run.font_file).find("LiberationMono"), std::string::npos);
    return true;
  }
  int stretchDIB(int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT, DWORD) override {
    return 0;
  }
};

TEST(GdiPrinterText, RunsCarryTheTextAsUtf8AndTheMeasuredLayout) {
  RunRecorder rec;
  HDC dc = CreatePrinterDC(&rec);
  // The default printer font: Courier New at 10 points, here at 300 pixels an inch.
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  // 10 points at 300 dots an inch are 10 * 300 / 72 = 41.67 pixels, rounded to an em of 42.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 42);
  ASSERT_TRUE(TextOutA(dc, 100, 200, "5 \xB5m", 4));
  SIZE e{0, 0};
  GetTextExtentPoint32A(dc, "5 \xB5m", 4, &e);
  ASSERT_EQ(rec.texts.size(), 1u);
  EXPECT_EQ(rec.texts[0], "5 \xC2\xB5m");
  EXPECT_EQ(rec.widths[0], e.cx);
  // One pen for each character, not for each byte: the text is four characters but five bytes of
  // UTF-8.
  ASSERT_EQ(rec.pens[0].size(), 4u);
  EXPECT_EQ(rec.pens[0][0], 0);
  // Pens are offsets from the start of the run, so with a fixed advance a they read 0, a, 2a, 3a.
  EXPECT_EQ(rec.pens[0][2], 2 * rec.pens[0][1]);
  DeleteDC(dc);
}

}  // namespace

}  // namespace gdi_text_test
