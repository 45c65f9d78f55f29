/*
 * Checks drawing on bitmaps and windows, line clipping, row conversion, window geometry and error
 * output against values worked out in the tests. The GpTest fixture sets up a screen surface, two
 * fake windows and a recording host before each test and takes them down after it. Bitmap tests
 * make their own bitmaps, read them back with surface_get and delete them. Colours are passed as
 * palette indexes, so a test sets the palette entry before it draws with it. Window tests look at
 * the shared screen through px(), or compare the host's list of calls, where order counts.
 */
#include "toolkit/platform/gp_draw.h"

#include <cstring>
#include <vector>

#include "gp_fakes.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_rows.h"

namespace gp_draw_test {
namespace {
using namespace gptest;

// The sixteen rules as the X11 graphics functions define them, on the drawn value s and the
// value d already there.
uint32_t gx(int rule, uint32_t s, uint32_t d) {
  switch (rule) {
    case 0: return 0;             // clear
    case 1: return s & d;         // and
    case 2: return s & ~d;        // and reverse
    case 3: return s;             // copy
    case 4: return ~s & d;        // and inverted
    case 5: return d;             // no-op
    case 6: return s ^ d;         // xor
    case 7: return s | d;         // or
    case 8: return ~(s | d);      // nor
    case 9: return ~(s ^ d);      // equiv
    case 10: return ~d;           // invert
    case 11: return s | ~d;       // or reverse
    case 12: return ~s;           // copy inverted
    case 13: return ~s | d;       // or inverted
    case 14: return ~(s & d);     // nand
    default: return ~0u;          // set
  }
}

// In each of their three bytes kS and kD together hold all four pairs of a source and a
// destination bit, so the sixteen rules give sixteen different results and a mixed-up rule cannot
// pass. The mask drops the high byte, which the inverting rules set.
constexpr uint32_t kD = 0x5A3C96, kS = 0xC30F66, kMask = 0xFFFFFF;

// The surface takes the 24-bit value v as it is, without a palette lookup. The caller owns the
// bitmap and has to delete it.
HBITMAP filled(int w, int h, uint32_t v) {
  HBITMAP bm = gp_createBitmap(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) surface_put(&bm->s, x, y, v);
  return bm;
}

TEST_F(GpTest, SixteenRulesOnFillsPixelsLinesAndBlits) {
  gp_setPaletteEntry(7, 0xC3, 0x0F, 0x66);  // the drawn value kS
  HBITMAP src = filled(6, 3, kS);
  for (int rule = 0; rule < 16; ++rule) {
    // For rule 6, xor, 0xC30F66 over 0x5A3C96 gives 0x9933F0.
    uint32_t want = gx(rule, kS, kD) & kMask;
    HBITMAP bm = filled(6, 3, kD);
    // Width 3 from x = 1 covers columns 1 to 3, so column 4 must keep kD. The fill takes the rule
    // number itself, while the pixel, line and blit calls below need it translated by gp_penRop or
    // gp_copyRop. Each of the three primitives has its own row of bm, so none draws over another's
    // result.
    gp_fillBitmapRect(bm, 1, 0, 3, 1, rule, 7);
    EXPECT_EQ(surface_get(&bm->s, 1, 0), want) << "fill " << rule;
    EXPECT_EQ(surface_get(&bm->s, 3, 0), want) << "fill " << rule;
    EXPECT_EQ(surface_get(&bm->s, 4, 0), kD) << "fill right edge " << rule;

    gp_bitmapPixelRule(bm, 2, 1, 7, gp_penRop(rule));
    EXPECT_EQ(surface_get(&bm->s, 2, 1), want) << "pixel " << rule;
    EXPECT_EQ(surface_get(&bm->s, 1, 1), kD) << "pixel " << rule;
    EXPECT_EQ(surface_get(&bm->s, 3, 1), kD) << "pixel " << rule;

    // The end point (3, 2) is drawn too, unlike with a plain GDI LineTo, which leaves out its last
    // point.
    gp_lineOnBitmap(bm, 0, 2, 3, 2, 7, gp_penRop(rule));
    EXPECT_EQ(surface_get(&bm->s, 0, 2), want) << "line " << rule;
    EXPECT_EQ(surface_get(&bm->s, 3, 2), want) << "line end point " << rule;
    EXPECT_EQ(surface_get(&bm->s, 4, 2), kD) << "line " << rule;
    DeleteObject(bm);

    HBITMAP dst = filled(6, 3, kD);
    GpRect part{0, 0, 2, 2};
    // The 2 x 2 part lands on columns 3 and 4 of rows 1 and 2. Columns 2 and 5 are its neighbours
    // and must stay as they were.
    gp_copyBitmapRect(dst, src, &part, pt_make(3, 1), gp_copyRop(rule));
    EXPECT_EQ(surface_get(&dst->s, 3, 1), want) << "blit " << rule;
    EXPECT_EQ(surface_get(&dst->s, 4, 2), want) << "blit " << rule;
    EXPECT_EQ(surface_get(&dst->s, 2, 1), kD) << "blit " << rule;
    EXPECT_EQ(surface_get(&dst->s, 5, 1), kD) << "blit " << rule;
    DeleteObject(dst);
  }
  DeleteObject(src);
  // Any other rule draws like the copy rule.
  EXPECT_EQ(gp_penRop(20), R2_COPYPEN);
  EXPECT_EQ(gp_copyRop(-1), SRCCOPY);
  // These are the values just outside 0 to 15 at either end; the checks below hold the last and
  // first valid rules in place.
  for (int rule : {-1, 16}) {
    EXPECT_EQ(gp_penRop(rule), R2_COPYPEN) << rule;
    EXPECT_EQ(gp_copyRop(rule), SRCCOPY) << rule;
  }
  EXPECT_EQ(gp_penRop(15), R2_WHITE);
  EXPECT_EQ(gp_copyRop(15), WHITENESS);
  EXPECT_EQ(gp_penRop(0), R2_BLACK);
  EXPECT_EQ(gp_copyRop(0), BLACKNESS);
}

TEST_F(GpTest, PixelXorTwiceRestoresAndReadsBackAsIndexes) {
  gp_setPaletteEntry(4, 0, 0, 255);
  HBITMAP bm = filled(3, 3, 0x00FF00);
  // Index 4 is blue, so 0x00FF00 xor 0x0000FF gives 0x00FFFF, and the same xor again brings back
  // 0x00FF00.
  gp_bitmapPixelRule(bm, 1, 1, 4, R2_XORPEN);
  EXPECT_EQ(surface_get(&bm->s, 1, 1), 0x00FFFFu);
  gp_bitmapPixelRule(bm, 1, 1, 4, R2_XORPEN);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(surface_get(&bm->s, x, y), 0x00FF00u);
  gp_bitmapPixel(bm, 0, 0, 4);
  // The pixel holds the colour 0x0000FF, and reading gives back the palette index 4 that stands
  // for it. A point outside the bitmap reads as 0, which is also a valid index.
  EXPECT_EQ(gp_bitmapGetPixel(bm, 0, 0), 4);
  EXPECT_EQ(gp_bitmapGetPixel(bm, 9, 9), 0);  // outside
  DeleteObject(bm);
}

TEST_F(GpTest, LineClipperInFixedPoint) {
  // A clip of width 10 at x = 0 holds columns 0 to 9, so the line from (-5, 5) to (15, 5) comes
  // back as (0, 5) to (9, 5). The direction is kept: the same line given from right to left starts
  // at 9. Where want is 0, wa and wb are left empty and not compared.
  struct Case {
    GpRect clip;
    GpPoint a, b;
    int want;
    GpPoint wa, wb;
  } cases[] = {
      {{0, 0, 10, 10}, {-5, 5}, {15, 5}, 1, {0, 5}, {9, 5}},
      {{0, 0, 10, 10}, {-5, -1}, {15, -1}, 0, {}, {}},
      {{0, 0, 10, 10}, {0, 0}, {9, 9}, 1, {0, 0}, {9, 9}},
      {{0, 0, 10, 10}, {-2, 12}, {12, -2}, 1, {1, 9}, {9, 1}},   // outside two edges at each end
      {{0, 0, 10, 10}, {-1, 1}, {1, -1}, 0, {}, {}},              // touches the corner: t0 = t1
      {{0, 0, 10, 10}, {15, 5}, {-5, 5}, 1, {9, 5}, {0, 5}},
      // On the last column and row the line is inside; one beyond it is not.
      {{0, 0, 10, 10}, {9, 2}, {9, 8}, 1, {9, 2}, {9, 8}},
      {{0, 0, 10, 10}, {10, 2}, {10, 8}, 0, {}, {}},
      {{0, 0, 10, 10}, {2, 9}, {8, 9}, 1, {2, 9}, {8, 9}},
      {{0, 0, 10, 10}, {2, 10}, {8, 10}, 0, {}, {}},
      {{0, 0, 10, 10}, {0, 2}, {0, 8}, 1, {0, 2}, {0, 8}},
      {{0, 0, 10, 10}, {-1, 2}, {-1, 8}, 0, {}, {}},
  };
  for (const auto& c : cases) {
    // 77 lies outside the small clips, so a call that returned 1 without writing its points would
    // fail the checks below.
    GpPoint oa{77, 77}, ob{77, 77};
    ASSERT_EQ(gp_clipLine(&c.clip, &c.a, &c.b, &oa, &ob), c.want) << c.a.x << "," << c.a.y;
    if (!c.want) continue;
    EXPECT_EQ(oa.x, c.wa.x);
    EXPECT_EQ(oa.y, c.wa.y);
    EXPECT_EQ(ob.x, c.wb.x);
    EXPECT_EQ(ob.y, c.wb.y);
  }
  // Long lines across the whole 16-bit range clip without overflow.
  GpRect big{-100, -100, 30000, 30000};
  // The x distance is 64000, more than 16 bits can hold signed. At x = -100 the line has risen
  // 31900 * 10 / 64000 = 4.98, which rounds to 5. At the last column, -100 + 30000 - 1 = 29899, it
  // has risen 9.67, which rounds to 10. The x values may be one off through fixed-point rounding.
  GpPoint a{-32000, 0}, b{32000, 10}, oa, ob;
  ASSERT_EQ(gp_clipLine(&big, &a, &b, &oa, &ob), 1);
  EXPECT_NEAR(oa.x, -100, 1);
  EXPECT_NEAR(ob.x, 29899, 1);
  EXPECT_EQ(oa.y, 5);
  EXPECT_EQ(ob.y, 10);
}

TEST_F(GpTest, ToolkitRowsBecomeDibRowsAndBack) {
  // 1 bit, 10 x 2: source rows of 2 bytes become 4-byte rows, last row first, bits reversed.
  const uint8_t rows1[] = {0x01, 0x02, 0x80, 0x01};
  uint8_t* dib = gp_imageToDIB(rows1, 10, 2, 1);
  ASSERT_NE(dib, nullptr);
  // The second source row, 0x80 0x01, comes first as 0x01 0x80, then 0x01 0x02 as 0x80 0x40, each
  // followed by two bytes of padding. The toolkit keeps the leftmost pixel in the lowest bit, a
  // DIB in the highest.
  const uint8_t want1[] = {0x01, 0x80, 0, 0, 0x80, 0x40, 0, 0};
  EXPECT_EQ(std::memcmp(dib, want1, 8), 0);
  uint8_t back[4] = {};
  // The way back drops the padding and restores row and bit order. The caller supplies the buffer,
  // here 2 rows of 2 bytes.
  gp_dibToImage(dib, 10, 2, 1, back);
  EXPECT_EQ(std::memcmp(back, rows1, 4), 0);
  dm_free(dib);
  // 4 bits: nibbles swap; 8 bits: bytes stay.
  const uint8_t rows4[] = {0x21, 0x43, 0x05, 0x00};
  dib = gp_imageToDIB(rows4, 5, 1, 4);
  const uint8_t want4[] = {0x12, 0x34, 0x50, 0x00};
  EXPECT_EQ(std::memcmp(dib, want4, 4), 0);
  dm_free(dib);
  const uint8_t rows8[] = {1, 2, 3, 0, 4, 5, 6, 0};
  dib = gp_imageToDIB(rows8, 3, 2, 8);
  const uint8_t want8[] = {4, 5, 6, 0, 1, 2, 3, 0};
  EXPECT_EQ(std::memcmp(dib, want8, 8), 0);
  // Rows read without the top-down flag keep their order at one bit only.
  uint8_t* r1 = gp_dibToRows(want1, 10, 2, 1);
  // The first stored row begins with 0x01, which reversed is 0x80; had the rows been turned over,
  // 0x01 would stand here.
  EXPECT_EQ(r1[0], 0x80);
  uint8_t* r8 = gp_dibToRows(dib, 3, 2, 8);
  // The DIB begins with the row 4, 5, 6, so a 1 in front shows that at 8 bits the rows were turned
  // over.
  EXPECT_EQ(r8[0], 1);
  dm_free(r1);
  dm_free(r8);
  dm_free(dib);
  // An empty image gives a null pointer, so there is nothing to free.
  EXPECT_EQ(gp_imageToDIB(rows8, 0, 2, 8), nullptr);
  uint8_t cur[3] = {0x01, 0xF0, 0x80};
  // Bits are reversed within each byte, neighbouring bytes change places and everything is
  // inverted. 0x01 becomes 0x80, then 0x7F, and moves to place 1; 0xF0 becomes 0x0F, then 0xF0,
  // and moves to place 0. The third byte has no partner and stays in place as 0xFE.
  gp_reverseRowBits(cur, 3, 1, 1, 1);
  EXPECT_EQ(cur[0], 0xF0);  // bytes reversed, swapped, inverted
  EXPECT_EQ(cur[1], 0x7F);
  EXPECT_EQ(cur[2], 0xFE);
}

TEST_F(GpTest, TilingPhaseFollowsTheTileOrigin) {
  // Every tile pixel gets its own value from 0 to 255, so a shift of even one pixel shows, and
  // none equals the white background.
  HBITMAP tile = gp_createBitmap(16, 16, 8);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) surface_put(&tile->s, x, y, uint32_t(y * 16 + x));
  struct Case {
    RECT area;
    PT origin;
  } cases[] = {{{10, 10, 50, 45}, pt_make(0, 0)}, {{3, 0, 40, 40}, pt_make(-5, 7)}, {{0, 0, 17, 33}, pt_make(100, -100)}};
  for (const auto& c : cases) {
    HBITMAP bm = filled(60, 60, 0xFFFFFF);
    ASSERT_EQ(gp_tileOntoBitmap(bm, tile, &c.area, c.origin, SRCCOPY), 1);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        bool in = x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
        // The remainder of a negative number is negative in C++, hence the added 16 and the second
        // remainder. For the origin (-5, 7), pixel (3, 0) takes tile row 9, from -7 + 16, and tile
        // column 8, so it must be 9 * 16 + 8 = 152.
        uint32_t want = in ? uint32_t((((y - pt_y(c.origin)) % 16 + 16) % 16) * 16 + ((x - pt_x(c.origin)) % 16 + 16) % 16)
                           : 0xFFFFFFu;
        ASSERT_EQ(surface_get(&bm->s, x, y), want) << x << "," << y;
      }
    DeleteObject(bm);
  }
  DeleteObject(tile);
}

TEST_F(GpTest, CopyRectCutAtTheSourceEdge) {
  HBITMAP src = gp_createBitmap(10, 4, 8), dst = filled(20, 4, 0);
  // Source column x holds x + 1, so a 0 in the destination means that nothing was copied there.
  for (int x = 0; x < 10; ++x) surface_put(&src->s, x, 0, uint32_t(x + 1));
  GpRect r{-5, 0, 8, 1};
  gp_copyBitmapRect(dst, src, &r, pt_make(2, 0), SRCCOPY);
  // From x = 0 with 3 columns, to the unchanged point.
  EXPECT_EQ(surface_get(&dst->s, 1, 0), 0u);
  EXPECT_EQ(surface_get(&dst->s, 2, 0), 1u);
  EXPECT_EQ(surface_get(&dst->s, 4, 0), 3u);
  EXPECT_EQ(surface_get(&dst->s, 5, 0), 0u);
  // The cut also takes from the destination's room: 5 columns of room less 3 cut leave 2; a
  // rectangle past the source's right edge is cut there.
  struct Case {
    // The 5 columns from x = 8 bring just 9 and 10, as the source ends after column 9. A point at
    // 10 lies past the last destination column, so that row stays zero.
    GpRect rect;
    int point_x;
    std::vector<uint32_t> row;  // dst columns 0..9 after the copy
  } cases[] = {
      {{-3, 0, 10, 1}, 5, {0, 0, 0, 0, 0, 1, 2, 0, 0, 0}},
      {{-2, 0, 10, 1}, 5, {0, 0, 0, 0, 0, 1, 2, 3, 0, 0}},
      {{0, 0, 10, 1}, 5, {0, 0, 0, 0, 0, 1, 2, 3, 4, 5}},
      {{8, 0, 5, 1}, 0, {9, 10, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{0, 0, 3, 1}, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // One number names the failing case, for example -3 * 100 + 5 = -295 for the first.
    SCOPED_TRACE(c.rect.x * 100 + c.point_x);
    HBITMAP small = filled(10, 1, 0);
    gp_copyBitmapRect(small, src, &c.rect, pt_make(int16_t(c.point_x), 0), SRCCOPY);
    std::vector<uint32_t> row;
    for (int x = 0; x < 10; ++x) row.push_back(surface_get(&small->s, x, 0));
    EXPECT_EQ(row, c.row);
    DeleteObject(small);
  }
  DeleteObject(src);
  DeleteObject(dst);
}

TEST_F(GpTest, MonoBitmapsTurnColourWithTheFirstColourForOneBits) {
  // Depth 5 gives a surface of one bit per pixel, as the next check makes sure.
  HBITMAP mono = gp_createBitmap(4, 1, 5);
  ASSERT_EQ(mono->s.bpp, 1);
  surface_put(&mono->s, 2, 0, 1);
  HBITMAP col = gp_monoToColorBitmap(mono, RGB(9, 8, 7), RGB(1, 1, 1));
  ASSERT_EQ(col->s.bpp, 32);
  // Only column 2 has its bit set, and it takes the first colour. The zero bit in column 1 comes
  // out as 0, although the third argument is RGB(1, 1, 1).
  EXPECT_EQ(surface_get(&col->s, 2, 0), 0x090807u);
  EXPECT_EQ(surface_get(&col->s, 1, 0), 0u);
  // A bitmap that is already in colour is returned itself and not a copy, so one delete is enough.
  EXPECT_EQ(gp_monoToColorBitmap(col, 0, 0), col);
  DeleteObject(col);
}

TEST_F(GpTest, WindowDrawingUsesTheClientAreaAndItsOrigin) {
  gp_setPaletteEntry(3, 255, 0, 0);
  host.origins[&child_win] = pt_make(100, 200);  // logical (100, 200) is the client's corner
  gp_fillWindowRect(&child_win, 100, 200, 4, 2, 3, 3);
  EXPECT_EQ(px(50, 40), 0xFF0000u);
  EXPECT_EQ(px(53, 41), 0xFF0000u);
  EXPECT_EQ(px(54, 41), 0u);
  // Drawing stays inside the client area.
  gp_fillWindowRect(&child_win, 0, 0, 1000, 1000, 3, 3);
  // The child's client area covers columns 50 to 129 and rows 40 to 99 of the screen. The fill is
  // far larger, so its edges on the screen are those of the client area.
  EXPECT_EQ(px(49, 40), 0u);
  EXPECT_EQ(px(129, 99), 0xFF0000u);
  EXPECT_EQ(px(130, 99), 0u);
  EXPECT_EQ(gp_windowGetPixel(&child_win, 100, 200), 3);
  gp_windowPixel(&main_win, 5, 5, 3);
  EXPECT_EQ(px(5, 5), 0xFF0000u);
  gp_windowEllipse(&main_win, pt_make(0, 0), pt_make(20, 20), 1, 3, 3, 3, nullptr);
  GpRect clip{0, 0, 10, 10};
  // This ellipse lies wholly outside the clip, so its centre stays black; the first one has no
  // clip and fills (10, 10).
  gp_windowEllipse(&main_win, pt_make(100, 100), pt_make(140, 140), 2, 3, 3, 3, &clip);
  EXPECT_EQ(px(120, 120), 0u);  // clipped away
  EXPECT_EQ(px(10, 10), 0xFF0000u);
}

TEST_F(GpTest, GeometryGoesToTheWindowLayer) {
  EXPECT_EQ(gp_moveWindowTo(nullptr, 1, 2), 0);
  EXPECT_EQ(gp_moveWindowTo(&child_win, 5, 6), 1);
  EXPECT_EQ(gp_moveWindowTo(&main_win, 5, 6), 1);
  EXPECT_EQ(gp_resizeWindow(&child_win, 30, 20), 1);
  EXPECT_EQ(gp_raiseWindowTop(&child_win), 1);
  EXPECT_EQ(gp_setWindowText(&main_win, "Tessaray"), 1);
  EXPECT_EQ(gp_showWindow(&main_win, 0), 1);
  // A child is moved through setWindowPos and the main window through moveWindow, each with its
  // present size filled in. FakeHost records calls without moving anything, so the resize after
  // the move to 5,6 still finds the child at 50,40. In gp_showWindow, 0 arrives at the host as 2
  // and 1 as 1.
  std::vector<std::string> want = {"pos 0 5,6 80x60 f524", "move 5,6 200x150", "pos 0 50,40 30x20 f524",
                                   "pos 1 0,0 0x0 f3", "title Tessaray", "show 2"};
  EXPECT_EQ(host.calls, want);
  // The other primitives: a top-level resize keeps the window's place, a placement is absolute
  // for either kind, lowering keeps position and size, and the outer rectangle is read back.
  host.calls.clear();
  EXPECT_EQ(gp_resizeWindow(&main_win, 120, 90), 1);
  EXPECT_EQ(gp_placeWindow(&child_win, 7, 8, 9, 10), 1);
  EXPECT_EQ(gp_placeWindow(&main_win, 11, 12, 13, 14), 1);
  EXPECT_EQ(gp_lowerWindowBottom(&child_win), 1);
  EXPECT_EQ(gp_showWindow(&main_win, 1), 1);
  want = {"move 0,0 120x90", "pos 0 7,8 9x10 f524", "move 11,12 13x14", "pos 2 0,0 0x0 f3", "show 1"};
  EXPECT_EQ(host.calls, want);
  GpRect outer{0, 0, 0, 0};
  EXPECT_EQ(gp_windowRect(&child_win, &outer), 1);
  EXPECT_EQ(outer.x, 50);
  EXPECT_EQ(outer.y, 40);
  EXPECT_EQ(outer.width, 80);
  EXPECT_EQ(outer.height, 60);
  // Without a window nothing is asked of the window layer.
  host.calls.clear();
  EXPECT_EQ(gp_resizeWindow(nullptr, 1, 1), 0);
  EXPECT_EQ(gp_placeWindow(nullptr, 1, 1, 1, 1), 0);
  EXPECT_EQ(gp_lowerWindowBottom(nullptr), 0);
  EXPECT_EQ(gp_raiseWindowTop(nullptr), 0);
  EXPECT_EQ(gp_setWindowText(nullptr, "x"), 0);
  EXPECT_EQ(gp_showWindow(nullptr, 1), 0);
  EXPECT_EQ(gp_windowRect(nullptr, &outer), 0);
  EXPECT_TRUE(host.calls.empty());
  PT o, e;
  host.origins[&main_win] = pt_make(3, 4);
  // The origin comes from the host's table and the extent from the size of the client area.
  gp_windowBounds(&main_win, &o, &e);
  EXPECT_EQ(o, pt_make(3, 4));
  EXPECT_EQ(e, pt_make(200, 150));
}

TEST_F(GpTest, ErrorTextIsFormattedOnceAndPrintedAsIs) {
  // The argument itself holds a %d. If the finished text were used as a format again, that %d
  // would ask for an argument that does not exist.
  gp_error("value %d and %s\n", 5, "100%d");
  EXPECT_EQ(printed(), "value 5 and 100%d\n");
  // At most 1,023 characters are formatted.
  for (size_t n : {1023u, 1024u}) {
    // Captured text adds up over calls, so it is cleared for each length: 1,023 characters fit
    // exactly and 1,024 lose one.
    CapturePrintf::clear();
    gp_error("%s", std::string(n, 'e').c_str());
    EXPECT_EQ(printed().size(), 1023u) << n;
  }
  EXPECT_EQ(gp_warningBox("careful"), 1);
  EXPECT_EQ(host.calls.back(), "box Warning: careful");
}

}  // namespace
}  // namespace gp_draw_test
