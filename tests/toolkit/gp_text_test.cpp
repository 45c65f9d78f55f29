/*
 * Tests fonts built from text descriptions, the counted font records, text measuring, and text
 * writing into pixmaps, windows and captures. Expected pixels come from a second route: direct()
 * writes the same strings with plain GDI calls on a white bitmap, and the tests compare its black
 * pixels with those the toolkit left. The drawing tests share a fixture with one font record and a
 * 120 by 70 white pixmap, refilled when a fresh picture is needed. Each successful font load is
 * paired with a release.
 */
#include "toolkit/platform/gp_text.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "gp_fakes.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/mp_pixmap.h"

namespace gp_text_test {
namespace {
using namespace gptest;

using Pixels = std::set<std::pair<int, int>>;

// Matches the exact 32-bit value, so a blended edge pixel would not count. The set orders pairs by
// x and then y, which makes begin() the topmost match in the leftmost column.
Pixels pixels_of(const Surface& s, uint32_t v) {
  Pixels out;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (surface_get(&s, x, y) == v) out.insert({x, y});
  return out;
}

// The same text written straight through our GDI, black on nothing.
Pixels direct(HFONT font, int w, int h, std::initializer_list<std::pair<std::pair<int, int>, const char*>> lines) {
  // The white fill has to come before the text: a new DC writes in black, which is 0, so after the
  // fill 0 can only mean ink.
  HBITMAP bm = CreateBitmap(w, h, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ ob = SelectObject(dc, bm);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ of = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  for (auto& l : lines) TextOutA(dc, l.first.first, l.first.second, l.second, int(std::strlen(l.second)));
  Pixels p = pixels_of(bm->s, 0);
  // The old font and bitmap go back before the deletions, because GDI objects should not be
  // deleted while a DC holds them. The caller's font is only borrowed.
  SelectObject(dc, of);
  SelectObject(dc, ob);
  DeleteDC(dc);
  DeleteObject(bm);
  return p;
}

TEXTMETRICA metrics(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm;
}

// A description is a face name, then a parenthesis with the height and style letters. V and v turn
// the text opposite ways, by 900 and -900 tenths of a degree; the other style letters work in
// either case, unknown letters are skipped, and the closing parenthesis may be absent. A bare face
// name gets height 0, while an empty or zero size in parentheses is refused.
TEST(GpFontText, FaceSizeAndStyleLetters) {
  struct Case {
    const char* text;
    LONG height, weight, escapement;
    BYTE italic, underline, strike;
  } cases[] = {
      {"Courier New(-16)", -16, FW_NORMAL, 0, 0, 0, 0},
      {"Courier New(-18B)", -18, FW_BOLD, 0, 0, 0, 0},
      {"Arial(-12B I)", -12, FW_BOLD, 0, 1, 0, 0},
      {"Arial(-12ib)", -12, FW_BOLD, 0, 1, 0, 0},
      {"Arial(-12V)", -12, FW_NORMAL, 900, 0, 0, 0},
      {"Arial(-12v)", -12, FW_NORMAL, -900, 0, 0, 0},
      {"Times New Roman(20Ou", 20, FW_NORMAL, 0, 0, 1, 1},
      {"Arial(-12oU)", -12, FW_NORMAL, 0, 0, 1, 1},  // the other case of each letter
      {"Arial(-12I)", -12, FW_NORMAL, 0, 1, 0, 0},
      {"Arial(-12xyz)", -12, FW_NORMAL, 0, 0, 0, 0},
      {"Arial", 0, FW_NORMAL, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    HFONT f = gp_fontFromText(c.text);
    ASSERT_NE(f, nullptr) << c.text;
    LOGFONTA lf;
    ASSERT_EQ(GetObjectFont(f, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, c.height) << c.text;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.text;
    EXPECT_EQ(lf.lfEscapement, c.escapement) << c.text;
    EXPECT_EQ(lf.lfOrientation, c.escapement) << c.text;
    EXPECT_EQ(lf.lfItalic, c.italic) << c.text;
    EXPECT_EQ(lf.lfUnderline, c.underline) << c.text;
    EXPECT_EQ(lf.lfStrikeOut, c.strike) << c.text;
    EXPECT_EQ(lf.lfQuality, NONANTIALIASED_QUALITY);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    gp_deleteObject(f);
  }
  // No font: no size, a zero size, a face written otherwise than installed, a face not
  // installed, a face longer than the face-name field.
  for (const char* bad : {"Arial(B)", "Arial()", "Arial(-)", "Arial(0)", "Arial(-0B)", "arial(-12)",
                          "No Such Face(-12)", "", "Courier New Courier New Courier New(-12)"})
    EXPECT_EQ(gp_fontFromText(bad), nullptr) << bad;
  // A null description is refused like the bad strings, the last of which has a 35-character face
  // against the 31 that LOGFONTA can hold.
  EXPECT_EQ(gp_fontFromText(nullptr), nullptr);
}

// More uses than a byte can count: the record lives until the last one is given back.
TEST_F(GpTest, FontRecordCountsBeyondAByte) {
  // The first load gives a count of 1 and the loop adds 299, making 300. A byte would wrap to 44,
  // and the record would be freed while 256 uses were still open.
  GpFontRecord* a = _mpi_loadfont("Courier New(-20)");
  ASSERT_NE(a, nullptr);
  for (int i = 1; i < 300; ++i) ASSERT_EQ(_mpi_loadfont("Courier New(-20)"), a);
  EXPECT_EQ(a->count, 300);
  for (int i = 1; i < 300; ++i) gp_releaseFont(a);
  EXPECT_EQ(a->count, 1);
  EXPECT_STREQ(a->name, "Courier New(-20)");  // still the live record
  gp_releaseFont(a);
}

TEST_F(GpTest, FontRecordsAreSharedByName) {
  GpFontRecord* a = _mpi_loadfont("Courier New(-16)");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->count, 1);
  EXPECT_STREQ(a->name, "Courier New(-16)");
  EXPECT_EQ(a->name, reinterpret_cast<char*>(a + 1));  // the copy lives right after the record
  GpFontRecord* b = _mpi_loadfont("Courier New(-16)");
  EXPECT_EQ(b, a);
  EXPECT_EQ(a->count, 2);
  GpFontRecord* other = _mpi_loadfont("Courier New(-12)");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, a);
  gp_releaseFont(b);
  EXPECT_EQ(a->count, 1);
  gp_releaseFont(a);  // frees it
  gp_releaseFont(other);
  // A face that is not installed gives no record and ends nothing.
  EXPECT_EQ(_mpi_loadfont("Helvetica Neue Ultra(-16)"), nullptr);
  EXPECT_EQ(_mpi_loadfont(nullptr), nullptr);
  // Many fonts grow the table.
  GpFontRecord* recs[40];
  for (int i = 0; i < 40; ++i) {
    recs[i] = _mpi_loadfont(("Arial(-" + std::to_string(8 + i) + ")").c_str());
    ASSERT_NE(recs[i], nullptr);
  }
  for (GpFontRecord* r : recs) gp_releaseFont(r);
  // Checked last so that it covers the failed loads too: a missing face or a null name returns
  // null without printing.
  EXPECT_EQ(printed(), "");
}

TEST_F(GpTest, ExtentsAddTwoPixelsForTheWholeText) {
  GpFontRecord* rec = _mpi_loadfont("Courier New(-16)");
  ASSERT_NE(rec, nullptr);
  TEXTMETRICA tm = metrics(rec->font);
  int adv = tm.tmAveCharWidth;  // fixed pitch
  // The two extra pixels appear only when the count equals the text's length: 1 of "A" gives adv +
  // 2, but 2 or 9 of "ABC" give 2 * adv and 3 * adv. A negative count measures the whole text
  // without the extra, and a count of 0 still has the full height.
  EXPECT_EQ(gp_textExtent("A", rec->font, 1), pt_make(adv + 2, tm.tmHeight));
  EXPECT_EQ(gp_textExtent("A", rec->font, -1), pt_make(adv, tm.tmHeight));
  EXPECT_EQ(gp_textExtent("ABC", rec->font, 2), pt_make(2 * adv, tm.tmHeight));
  EXPECT_EQ(gp_textExtent("ABC", rec->font, 0), pt_make(0, tm.tmHeight));
  EXPECT_EQ(gp_textExtent("ABC", rec->font, 9), pt_make(3 * adv, tm.tmHeight));  // not past the end
  EXPECT_EQ(gp_textExtent("ABC", nullptr, 3), 0);
  EXPECT_EQ(gp_textExtentW(u"ABC", rec->font, 3), pt_make(3 * adv + 2, tm.tmHeight));
  EXPECT_EQ(gp_fontHeight(rec), tm.tmHeight);
  EXPECT_EQ(gp_fontHeight(nullptr), 0);

  EXPECT_EQ(gp_textwidth(rec, "ABCD", 4), 4 * adv + 2);
  EXPECT_EQ(gp_textwidth(rec, "ABCD", -1), 4 * adv);
  // Wide text is measured without its byte-order mark, in either of its two forms, and from a
  // buffer at an odd address.
  for (char16_t mark : {char16_t(0xFEFF), char16_t(0xFFFE)}) {
    // The letters are in native byte order under both marks, so the mark is skipped and nothing is
    // swapped. The count of 4 covers the letters alone.
    const char16_t wide[] = {mark, u'A', u'B', u'C', u'D', 0};
    EXPECT_EQ(gp_textwidth(rec, reinterpret_cast<const char*>(wide), 4), 4 * adv + 2);
    // The buffer starts at an even address, so odd + 1 is certain to be odd. The bytes go in with
    // memcpy because a char16_t must not be stored through a misaligned pointer.
    alignas(2) char odd[1 + sizeof wide];
    std::memcpy(odd + 1, wide, sizeof wide);
    EXPECT_EQ(gp_textwidth(rec, odd + 1, -1), 4 * adv);
  }
  EXPECT_EQ(gp_textwidth(nullptr, "AB", 2), 0);
  gp_releaseFont(rec);
}

class GpTextTest : public GpTest {
 protected:
  GpFontRecord* rec = nullptr;
  mp_pixmap* pm = nullptr;
  int white = 0, black = 0, red = 0;
  void SetUp() override {
    GpTest::SetUp();
    rec = _mpi_loadfont("Times New Roman(-16)");
    ASSERT_NE(rec, nullptr);
    white = gp_whiteIndex();
    black = gp_blackIndex();
    red = gp_allocColor(255, 0, 0);
    pm = mp_create(pt_make(120, 70));
    mp_fill(pm, nullptr, 3, white);
  }
  void TearDown() override {
    mp_destroy(pm);
    gp_releaseFont(rec);
    GpTest::TearDown();
  }
  Pixels ink() const { return pixels_of(pm->bitmap->s, 0); }
  // Distance from the top of one line to the next, so with a start at 3 the following lines begin
  // at 3 + s and 3 + 2 * s.
  int step() const {
    TEXTMETRICA tm = metrics(rec->font);
    return tm.tmHeight + tm.tmExternalLeading;
  }
};

// The length counts bytes, newline included: 6 bytes of "abc", newline, "defgh" leave room for
// just "de" on the second line. Writing stops at whichever end comes first, so "cd" after two
// newlines is not drawn and a leading newline draws nothing.
TEST_F(GpTextTest, LinesEndAtTheLengthAZeroOrAnEmptyLine) {
  GpPoint at{4, 3};
  int s = step();
  struct Case {
    const char* text;
    int length;
    Pixels want;
  } cases[] = {
      {"abc\ndef", 7, direct(rec->font, 120, 70, {{{4, 3}, "abc"}, {{4, 3 + s}, "def"}})},
      {"abc\ndef", 3, direct(rec->font, 120, 70, {{{4, 3}, "abc"}})},
      {"abc\ndefgh", 6, direct(rec->font, 120, 70, {{{4, 3}, "abc"}, {{4, 3 + s}, "de"}})},
      {"ab\0cd", 5, direct(rec->font, 120, 70, {{{4, 3}, "ab"}})},
      {"ab\n\ncd", 6, direct(rec->font, 120, 70, {{{4, 3}, "ab"}})},
      {"\nab", 3, {}},
      {"a\nb\nc", 5, direct(rec->font, 120, 70, {{{4, 3}, "a"}, {{4, 3 + s}, "b"}, {{4, 3 + 2 * s}, "c"}})},
  };
  for (const Case& c : cases) {
    mp_fill(pm, nullptr, 3, white);
    EXPECT_EQ(mp_textwrite(pm, &at, c.text, c.length, rec, black, kGpTransparent, nullptr, 3), 0);
    EXPECT_EQ(ink(), c.want) << c.text << " " << c.length;
  }
  // No point means (0, 0).
  mp_fill(pm, nullptr, 3, white);
  mp_textwrite(pm, nullptr, "xy", 2, rec, black, kGpTransparent, nullptr, 3);
  EXPECT_EQ(ink(), direct(rec->font, 120, 70, {{{0, 0}, "xy"}}));
}

TEST_F(GpTextTest, BackgroundClipRuleAndWideText) {
  GpPoint at{10, 10};
  // Measured with a negative count, so the width lacks the two extra pixels; the filled cell is
  // expected to have exactly this size.
  PT e = gp_textExtent("Mix", rec->font, -1);
  // A background index fills the text's cell; 0xFFFF leaves it alone.
  mp_textwrite(pm, &at, "Mix", 3, rec, black, red, nullptr, 3);
  Pixels back = pixels_of(pm->bitmap->s, 0xFF0000);
  EXPECT_EQ(int(back.size() + ink().size()), pt_x(e) * pt_y(e));
  EXPECT_EQ(back.begin()->first, 10);
  EXPECT_EQ(back.begin()->second, 10);
  mp_fill(pm, nullptr, 3, white);
  mp_textwrite(pm, &at, "Mix", 3, rec, black, -1, nullptr, 3);
  EXPECT_TRUE(pixels_of(pm->bitmap->s, 0xFF0000).empty());
  Pixels plain = ink();

  // A clip rectangle limits the text.
  mp_fill(pm, nullptr, 3, white);
  // The fields are x, y, width and height, so columns 10 to 17 are kept, hence the filter below
  // 18. The 30 rows reach past the text, which leaves only the columns to filter.
  GpRect clip{10, 10, 8, 30};
  mp_textwrite(pm, &at, "Mix", 3, rec, black, kGpTransparent, &clip, 3);
  Pixels clipped;
  for (auto p : plain)
    if (p.first < 18) clipped.insert(p);
  EXPECT_EQ(ink(), clipped);

  // Exclusive or twice restores the image.
  mp_fill(pm, nullptr, 3, white);
  // Reads the white value from the pixmap instead of assuming it. With paper P and red R, the
  // first pass leaves P ^ R under the glyphs and the second gives P ^ R ^ R = P, so all 8400
  // pixels match again.
  uint32_t paper = surface_get(&pm->bitmap->s, 0, 0);
  mp_textwrite(pm, &at, "Mix", 3, rec, red, kGpTransparent, nullptr, 6);
  EXPECT_EQ(pixels_of(pm->bitmap->s, paper ^ 0xFF0000), plain);
  mp_textwrite(pm, &at, "Mix", 3, rec, red, kGpTransparent, nullptr, 6);
  EXPECT_EQ(pixels_of(pm->bitmap->s, paper).size(), 120u * 70u);

  // Wide text is written without its mark and with the same pixels.
  mp_fill(pm, nullptr, 3, white);
  const char16_t wide[] = {0xFEFF, u'M', u'i', u'x', 0};
  mp_textwrite(pm, &at, reinterpret_cast<const char*>(wide), 3, rec, black, kGpTransparent, nullptr, 3);
  EXPECT_EQ(ink(), plain);
}

TEST_F(GpTextTest, MissingFontsAreReported) {
  EXPECT_EQ(mp_textwrite(pm, nullptr, "a", 1, nullptr, black, white, nullptr, 3), -1);
  EXPECT_EQ(printed(), "mp_textwrite: Invalid font (0)");
  // A record without a platform font must be refused just as a null record is. This one lives on
  // the stack and must not be given to gp_releaseFont.
  GpFontRecord empty{nullptr, nullptr, 1, 0};
  CapturePrintf::clear();
  EXPECT_EQ(mp_textwrite(pm, nullptr, "a", 1, &empty, black, white, nullptr, 3), -1);
  EXPECT_EQ(printed(), "mp_textwrite: Invalid font (0)");
  // The writers and measures do nothing without a platform font.
  gp_bitmapText(pm->bitmap, "a", nullptr, 0, 0, 0, GpPoint{0, 0}, nullptr, R2_COPYPEN, 1);
  EXPECT_TRUE(ink().empty());
  EXPECT_EQ(gp_fontHeight(&empty), 0);
  EXPECT_EQ(gp_textwidth(&empty, "a", 1), 0);
}

TEST_F(GpTextTest, WindowTextLandsInTheWindowOrTheOpenCapture) {
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) surface_put(&screen, x, y, 0xFFFFFF);
  gp_windowText(&child_win, "Win", rec->font, RGB(0, 0, 0), RGB(255, 255, 255), 1, GpPoint{2, 3}, nullptr,
                R2_COPYPEN, 3);
  // The child window's origin is at (50, 40) on the screen, so text at (2, 3) in the window is
  // expected at (52, 43).
  Pixels want;
  for (auto p : direct(rec->font, 120, 70, {{{2, 3}, "Win"}})) want.insert({p.first + 50, p.second + 40});
  EXPECT_EQ(pixels_of(screen, 0), want);

  // The window context is given back as it was: its font, rule and background settings.
  HDC dc = gp_beginWindowDC(&child_win);
  EXPECT_EQ(GetCurrentObject(dc, ObjType::Font), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  gp_endWindowDC(&child_win, dc);

  // While a capture is open, window text goes to the capture bitmap instead of the screen. The
  // area is painted white first, so that 0 again stands for ink alone.
  gp_beginCapture(pt_make(0, 0), pt_make(60, 40), 0);
  RECT all{0, 0, 60, 40};
  FillRect(gp_captureDC(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const char16_t wide[] = {u'W', u'i', u'n'};
  gp_windowTextW(&main_win, wide, rec->font, RGB(0, 0, 0), 0, 1, GpPoint{2, 3}, nullptr, R2_COPYPEN, 3);
  gp_endCapture();
  HBITMAP cap = gp_copyCaptureBitmap();
  ASSERT_NE(cap, nullptr);
  Pixels in_capture = pixels_of(cap->s, 0);
  DeleteObject(cap);
  EXPECT_EQ(in_capture, direct(rec->font, 60, 40, {{{2, 3}, "Win"}}));
  EXPECT_EQ(pixels_of(screen, 0), want);  // the screen is untouched while capturing
}

}  // namespace
}  // namespace gp_text_test
