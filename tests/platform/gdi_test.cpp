#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/gdi/bmp_file.h"

namespace gdi_test {

using namespace gdi;

namespace {

// A memory context on a fresh 32-bit bitmap, filled with one value.
struct Canvas {
  HBITMAP bm;
  HDC dc;
  HGDIOBJ old;
  Canvas(int w, int h, uint32_t fill = 0, int bpp = 32) {
    bm = CreateBitmap(w, h, 1, UINT(bpp), nullptr);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bm);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) surface_put(&bm->s, x, y, fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  uint32_t at(int x, int y) const { return surface_get(&bm->s, x, y); }
  // '#' where the pixel differs from the fill value.
  std::vector<std::string> mask(uint32_t fill, int x0, int y0, int w, int h) const {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
      std::string r;
      for (int x = x0; x < x0 + w; ++x) r += at(x, y) != fill ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
};

TEST(GdiEdges, FilledRectanglesExcludeRightAndBottomLinesExcludeTheEndPoint) {
  Canvas c(8, 6);
  RECT r{1, 1, 4, 3};
  HBRUSH br = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(c.dc, &r, br);
  DeleteObject(br);
  EXPECT_EQ(c.mask(0, 0, 0, 6, 4), (std::vector<std::string>{"......", ".###..", ".###..", "......"}));

  Canvas l(8, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(l.dc, pen);
  MoveToEx(l.dc, 0, 0, nullptr);
  LineTo(l.dc, 5, 2);  // y = 0.4 x rounded to the nearest row; (5, 2) itself is not drawn
  SelectObject(l.dc, old);
  DeleteObject(pen);
  EXPECT_EQ(l.mask(0, 0, 0, 7, 3), (std::vector<std::string>{"##.....", "..##...", "....#.."}));
  EXPECT_EQ(l.at(0, 0), 0x0000FFu);
}

// A rectangle with a pen and a brush: the pen's line runs round the inside of the box (right and
// bottom excluded), the brush fills what the line leaves.
TEST(GdiEdges, ARectanglesOutlineIsThePensAndItsInsideTheBrushs) {
  Canvas c(9, 8);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH br = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ op = SelectObject(c.dc, pen), ob = SelectObject(c.dc, br);
  Rectangle(c.dc, 1, 1, 7, 6);
  SelectObject(c.dc, op);
  SelectObject(c.dc, ob);
  DeleteObject(pen);
  DeleteObject(br);
  const uint32_t red = c.at(1, 1), blue = c.at(3, 3);
  EXPECT_NE(red, blue);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool in = x >= 1 && x < 7 && y >= 1 && y < 6;
      const bool edge = in && (x == 1 || x == 6 || y == 1 || y == 5);
      EXPECT_EQ(c.at(x, y), edge ? red : in ? blue : 0u) << x << "," << y;
    }
}

// A new context maps one to one: both extents start at 1, so in the anisotropic mode a window
// extent of 2 alone halves every logical coordinate.
TEST(GdiMapping, ExtentsStartAtOneAndAWindowExtentAloneScales) {
  Canvas c(8, 6);
  SIZE wext{}, vext{};
  ASSERT_TRUE(GetWindowExtEx(c.dc, &wext));
  ASSERT_TRUE(GetViewportExtEx(c.dc, &vext));
  EXPECT_EQ(wext.cx, 1);
  EXPECT_EQ(wext.cy, 1);
  EXPECT_EQ(vext.cx, 1);
  EXPECT_EQ(vext.cy, 1);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  ASSERT_TRUE(SetWindowExtEx(c.dc, 2, 2, nullptr));
  RECT r{2, 2, 8, 6};
  HBRUSH br = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(c.dc, &r, br);
  DeleteObject(br);
  EXPECT_EQ(c.mask(0, 0, 0, 6, 4), (std::vector<std::string>{"......", ".###..", ".###..", "......"}));
}

// Solid fills of every length around the ones a row's fill treats apart (a few pixels stored
// one by one, the rest copied from them): each row holds the brush's value from its left edge up
// to, not including, its right one, and the pixels either side keep theirs.
TEST(GdiEdges, SolidFillsOfEveryLengthCoverTheirSpanExactly) {
  const int widths[] = {1, 2, 15, 16, 17, 31, 32, 33, 47, 64, 65, 100, 255, 256, 257, 600};
  for (const int w : widths) {
    SCOPED_TRACE(w);
    Canvas c(w + 7, 3, 0x123456);
    RECT r{3, 1, 3 + w, 2};
    HBRUSH br = CreateSolidBrush(RGB(0xAB, 0xCD, 0xEF));
    FillRect(c.dc, &r, br);
    DeleteObject(br);
    int wrong = 0;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w + 7; ++x) {
        const bool inside = y == 1 && x >= 3 && x < 3 + w;
        wrong += c.at(x, y) != (inside ? 0xABCDEFu : 0x123456u);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GdiEdges, LinesFarOutsideAreClippedWithoutWalkingThemAndKeepTheirPixels) {
  Canvas c(16, 16);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(c.dc, pen);
  MoveToEx(c.dc, -2000000000, 8, nullptr);
  LineTo(c.dc, 2000000000, 8);
  MoveToEx(c.dc, -3, -3, nullptr);
  LineTo(c.dc, 20, 20);
  SelectObject(c.dc, old);
  DeleteObject(pen);
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(c.at(x, 8), 0xFFFFFFu);
    EXPECT_EQ(c.at(x, x), 0xFFFFFFu);
  }
  EXPECT_EQ(c.at(3, 4), 0u);
}

TEST(GdiEllipse, PixelCentresInsideTheInscribedEllipse) {
  struct Case {
    int w, h;
    std::vector<std::string> rows;  // from tools/gdi_reference_values.py
  } cases[] = {
      {9, 6, {"..#####..", ".#######.", "#########", "#########", ".#######.", "..#####.."}},
      {4, 4, {".##.", "####", "####", ".##."}},
      {3, 3, {"###", "###", "###"}},
      {12, 5, {"..########..", ".##########.", "############", ".##########.", "..########.."}},
  };
  for (const auto& k : cases) {
    Canvas c(k.w + 4, k.h + 4);
    HBRUSH br = CreateSolidBrush(RGB(9, 9, 9));
    HGDIOBJ ob = SelectObject(c.dc, br);
    HGDIOBJ op = SelectObject(c.dc, GetStockObject(NULL_PEN));
    Ellipse(c.dc, 2, 2, 2 + k.w, 2 + k.h);
    SelectObject(c.dc, ob);
    SelectObject(c.dc, op);
    DeleteObject(br);
    EXPECT_EQ(c.mask(0, 2, 2, k.w, k.h), k.rows) << k.w << "x" << k.h;
    // Nothing outside the box.
    EXPECT_EQ(c.mask(0, 0, 0, k.w + 4, 2), std::vector<std::string>(2, std::string(size_t(k.w + 4), '.')));
    EXPECT_EQ(c.mask(0, k.w + 2, 0, 2, k.h + 4), std::vector<std::string>(size_t(k.h + 4), ".."));
  }
}

TEST(GdiEllipse, OutlineAndInteriorNeverOverlapUnderExclusiveOr) {
  for (int pen_width : {1, 3}) {
    Canvas c(40, 30);
    HPEN pen = CreatePen(PS_SOLID, pen_width, RGB(255, 255, 255));
    HBRUSH br = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ op = SelectObject(c.dc, pen), ob = SelectObject(c.dc, br);
    SetROP2(c.dc, R2_XORPEN);
    Ellipse(c.dc, 3, 2, 36, 27);
    // Every pixel of the ellipse is toggled exactly once: the result is the filled ellipse.
    Canvas ref(40, 30);
    HBRUSH rb = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ rob = SelectObject(ref.dc, rb), rop = SelectObject(ref.dc, GetStockObject(NULL_PEN));
    Ellipse(ref.dc, 3, 2, 36, 27);
    EXPECT_EQ(c.mask(0, 0, 0, 40, 30), ref.mask(0, 0, 0, 40, 30)) << pen_width;
    SelectObject(ref.dc, rob);
    SelectObject(ref.dc, rop);
    DeleteObject(rb);
    SelectObject(c.dc, op);
    SelectObject(c.dc, ob);
    DeleteObject(pen);
    DeleteObject(br);
  }
}

TEST(GdiPolygon, EvenOddFillLeavesTheStarsCentreEmpty) {
  Canvas c(40, 40);
  HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
  HGDIOBJ ob = SelectObject(c.dc, br), op = SelectObject(c.dc, GetStockObject(NULL_PEN));
  POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  Polygon(c.dc, star, 5);
  EXPECT_EQ(c.at(20, 20), 0u);           // inside two edges pairs: even, empty
  EXPECT_EQ(c.at(20, 8), 0x010203u);     // top point
  EXPECT_EQ(c.at(6, 15), 0x010203u);     // left arm
  // A square polygon covers what the rectangle fill covers.
  Canvas sq(12, 12), rc(12, 12);
  HGDIOBJ sb = SelectObject(sq.dc, br), sp = SelectObject(sq.dc, GetStockObject(NULL_PEN));
  POINT square[] = {{2, 3}, {9, 3}, {9, 10}, {2, 10}};
  Polygon(sq.dc, square, 4);
  RECT r{2, 3, 9, 10};
  FillRect(rc.dc, &r, br);
  EXPECT_EQ(sq.mask(0, 0, 0, 12, 12), rc.mask(0, 0, 0, 12, 12));
  SelectObject(sq.dc, sb);
  SelectObject(sq.dc, sp);
  SelectObject(c.dc, ob);
  SelectObject(c.dc, op);
  DeleteObject(br);
}

TEST(GdiPattern, BrushOriginSetsTheTilingPhase) {
  // A 4 x 4 pattern whose pixel value encodes its position.
  HBITMAP pat = CreateBitmap(4, 4, 1, 32, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) surface_put(&pat->s, x, y, uint32_t(y * 4 + x));
  HBRUSH br = CreatePatternBrush(pat);
  DeleteObject(pat);
  Canvas c(16, 16, 0xABCDEF);
  HGDIOBJ ob = SelectObject(c.dc, br);
  SetBrushOrgEx(c.dc, 1, 2, nullptr);
  PatBlt(c.dc, 3, 5, 9, 7, PATCOPY);
  for (int y = 5; y < 12; ++y)
    for (int x = 3; x < 12; ++x) EXPECT_EQ(c.at(x, y), uint32_t(((y - 2) & 3) * 4 + ((x - 1) & 3))) << x << "," << y;
  EXPECT_EQ(c.at(2, 5), 0xABCDEFu);
  EXPECT_EQ(c.at(12, 11), 0xABCDEFu);
  SelectObject(c.dc, ob);
  DeleteObject(br);
}

TEST(GdiBlit, MonochromeAndColourConversions) {
  Canvas mono(8, 1, 0, 1);
  surface_put(&mono.bm->s, 1, 0, 1);
  surface_put(&mono.bm->s, 6, 0, 1);
  Canvas col(8, 1, 0x123456);
  SetTextColor(col.dc, RGB(0x10, 0x20, 0x30));  // 0 bits
  SetBkColor(col.dc, RGB(0xA0, 0xB0, 0xC0));    // 1 bits
  BitBlt(col.dc, 0, 0, 8, 1, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(col.at(0, 0), 0x102030u);
  EXPECT_EQ(col.at(1, 0), 0xA0B0C0u);
  EXPECT_EQ(col.at(6, 0), 0xA0B0C0u);
  // Back to monochrome: pixels equal to the source's background colour become 1.
  Canvas back(8, 1, 0, 1);
  SetBkColor(col.dc, RGB(0xA0, 0xB0, 0xC0));
  BitBlt(back.dc, 0, 0, 8, 1, col.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(back.mask(0, 0, 0, 8, 1), (std::vector<std::string>{".#....#."}));
}

TEST(GdiBlit, OverlappingCopyWithinOneSurfaceReadsTheSourceFirst) {
  Canvas c(10, 1);
  for (int x = 0; x < 10; ++x) surface_put(&c.bm->s, x, 0, uint32_t(x));
  BitBlt(c.dc, 2, 0, 6, 1, c.dc, 0, 0, SRCCOPY);
  std::vector<uint32_t> got;
  for (int x = 0; x < 10; ++x) got.push_back(c.at(x, 0));
  EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 0, 1, 2, 3, 4, 5, 8, 9}));
}

TEST(GdiClip, RegionsAndClipRectanglesLimitDrawing) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), SIMPLEREGION);
  RECT box;
  GetRgnBox(out, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(CombineRgn(out, a, b, RGN_XOR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(out, 2, 2));
  EXPECT_FALSE(PtInRegion(out, 7, 7));
  EXPECT_TRUE(PtInRegion(out, 12, 12));
  Canvas c(20, 20);
  SelectClipRgn(c.dc, out);
  RECT all{0, 0, 20, 20};
  HBRUSH br = CreateSolidBrush(RGB(255, 255, 255));
  SetROP2(c.dc, R2_XORPEN);
  FillRect(c.dc, &all, br);
  EXPECT_EQ(c.at(2, 2), 0xFFFFFFu);
  EXPECT_EQ(c.at(7, 7), 0u);
  EXPECT_EQ(c.at(16, 16), 0u);
  SelectClipRgn(c.dc, nullptr);
  int saved = SaveDC(c.dc);
  IntersectClipRect(c.dc, 18, 18, 30, 30);
  FillRect(c.dc, &all, br);
  RestoreDC(c.dc, saved);
  EXPECT_EQ(c.at(18, 18), 0xFFFFFFu);
  EXPECT_EQ(c.at(17, 18), 0u);
  DeleteObject(br);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(out);
}

TEST(GdiDib, RowsRoundTripAtEveryDepth) {
  // Colours each depth holds exactly: black and white at 1 bit, entries of the default palette
  // at 4 and 8 bits, components that survive 5 bits at 16.
  struct Depth {
    int bpp;
    uint32_t colours[4];
  } depths[] = {{1, {0x000000, 0xFFFFFF}},
                {4, {0x000000, 0x800000, 0x008000, 0x808000}},
                {8, {0x000080, 0x800080, 0x008080, 0xC0C0C0}},
                {16, {0x000000, 0xFFFFFF, 0x840000, 0x008484}},
                {24, {0x123456, 0xFFFFFF, 0xABCDEF, 0x010203}},
                {32, {0x123456, 0xFEDCBA, 0xABCDEF, 0x010203}}};
  for (const Depth& dp : depths) {
    int bpp = dp.bpp;
    const uint32_t* colours = dp.colours;
    Canvas c(13, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 13; ++x) surface_put(&c.bm->s, x, y, colours[bpp == 1 ? (x + y) % 2 : (x + y) % 4]);
    BITMAPINFO256 info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 13;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biBitCount = WORD(bpp);
    std::vector<uint8_t> rows(size_t(((13 * bpp + 31) / 32) * 4) * 3);
    ASSERT_EQ(GetDIBits(c.dc, c.bm, 0, 3, rows.data(), as_info(&info), DIB_RGB_COLORS), 3) << bpp;
    Canvas d(13, 3, 0x777777);
    ASSERT_EQ(SetDIBits(d.dc, d.bm, 0, 3, rows.data(), as_info(&info), DIB_RGB_COLORS), 3) << bpp;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 13; ++x) EXPECT_EQ(d.at(x, y), c.at(x, y)) << bpp << " at " << x << "," << y;
  }
}

TEST(GdiDib, BottomUpRowsStartWithTheLastImageRow) {
  Canvas c(4, 2);
  surface_put(&c.bm->s, 0, 1, 0x0000FF);  // bottom-left pixel blue
  BITMAPINFO256 info{};
  info.bmiHeader = BITMAPINFOHEADER{40, 4, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  uint8_t rows[24];
  GetDIBits(c.dc, c.bm, 0, 2, rows, as_info(&info), DIB_RGB_COLORS);
  EXPECT_EQ(rows[0], 0xFF);  // blue byte first
  EXPECT_EQ(rows[12], 0x00);
}

// One colour-count rule for every reader of a DIB: the colours-used count when set, else the
// depth's; a count the depth cannot index is refused, never cut to 256.
TEST(GdiDib, TheColourCountIsTheOneSetOrTheDepthsAndABrokenOneIsRefused) {
  const struct {
    int bpp;
    uint32_t used;
    int rows_set;  // 0: refused
    uint32_t pixel;  // the first pixel, index 1 at up to 8 bits
  } cases[] = {
      {8, 2, 1, 0x00FE01}, {8, 0, 1, 0x00FE01}, {8, 256, 1, 0x00FE01}, {8, 257, 0, 0x777777},
      {4, 17, 0, 0x777777}, {24, 256, 1, 0x010101}, {24, 257, 0, 0x777777}, {8, 300, 0, 0x777777},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bits, " << c.used << " colours used");
    BITMAPINFO256 info{};
    info.bmiHeader = BITMAPINFOHEADER{40, 2, 1, 1, WORD(c.bpp), BI_RGB, 0, 0, 0, c.used, 0};
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), 0, 0};
    uint8_t row[8] = {c.bpp == 4 ? uint8_t(0x10) : uint8_t(1), 1, 1, 1, 1, 1};
    Canvas d(2, 1, 0x777777);
    EXPECT_EQ(SetDIBits(d.dc, d.bm, 0, 1, row, as_info(&info), DIB_RGB_COLORS), c.rows_set);
    EXPECT_EQ(d.at(0, 0), c.pixel);
  }
}

// A BMP file: 14-byte header, 40-byte info header, colour table, rows.
std::vector<uint8_t> make_bmp(int w, int h, int bpp, int table_entries) {
  int stride = ((w * bpp + 31) / 32) * 4;
  uint32_t off = 14 + 40 + uint32_t(table_entries) * 4;
  std::vector<uint8_t> f(off + size_t(stride) * size_t(h < 0 ? -h : h));
  auto p32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  auto p16 = [&](size_t at, uint16_t v) { std::memcpy(&f[at], &v, 2); };
  f[0] = 'B';
  f[1] = 'M';
  p32(2, uint32_t(f.size()));
  p32(10, off);
  p32(14, 40);
  p32(18, uint32_t(w));
  p32(22, uint32_t(h));
  p16(26, 1);
  p16(28, uint16_t(bpp));
  for (int i = 0; i < table_entries; ++i) {
    f[54 + 4 * i] = uint8_t(i);       // blue
    f[54 + 4 * i + 2] = uint8_t(255 - i);  // red
  }
  return f;
}

TEST(GdiBmp, DecodesPalettedAndTopDownFiles) {
  std::vector<uint8_t> f = make_bmp(3, 2, 8, 256);
  size_t off = 14 + 40 + 1024;
  f[off + 0] = 7;  // bottom row, first pixel
  f[off + 4 + 2] = 9;  // top row, third pixel
  HBITMAP bm = nullptr;
  BmpInfo info{};
  ASSERT_EQ(bmp_decode(f.data(), f.size(), &bm, &info), 0);
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(info.bits_per_pixel, 8);
  EXPECT_EQ(surface_get(&bm->s, 0, 1), uint32_t((255 - 7) << 16 | 7));
  EXPECT_EQ(surface_get(&bm->s, 2, 0), uint32_t((255 - 9) << 16 | 9));
  DeleteObject(bm);

  std::vector<uint8_t> td = make_bmp(2, -2, 24, 0);
  td[54 + 2] = 0xEE;  // first stored row is the top row: its first pixel red
  ASSERT_EQ(bmp_decode(td.data(), td.size(), &bm, &info), 0);
  EXPECT_EQ(surface_get(&bm->s, 0, 0), 0xEE0000u);
  DeleteObject(bm);
}

TEST(GdiBmp, RejectsMalformedFiles) {
  auto with = [](std::vector<uint8_t> f, size_t at, uint32_t v, int bytes) {
    std::memcpy(&f[at], &v, size_t(bytes));
    return f;
  };
  std::vector<uint8_t> good = make_bmp(4, 4, 24, 0);
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<uint8_t> bad_table = make_bmp(4, 4, 8, 0);  // 8 bits but no room for the table
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated rows", truncated},
      {"pixel offset past the end", with(good, 10, 0xFFFFFFF0u, 4)},
      {"pixel offset inside the header", with(good, 10, 20, 4)},
      {"huge width", with(good, 18, 0x7FFFFFFFu, 4)},
      {"zero height", with(good, 22, 0, 4)},
      {"most negative height", with(good, 22, 0x80000000u, 4)},
      {"two planes", with(good, 26, 2, 2)},
      {"odd depth", with(good, 28, 7, 2)},
      {"compressed", with(good, 30, BI_RLE8, 4)},
      {"header size", with(good, 14, 1000, 4)},
      {"colour table missing", bad_table},
      {"colours used beyond the depth", with(make_bmp(4, 4, 1, 2), 46, 3, 4)},
      {"colours used beyond a palette", with(good, 46, 257, 4)},
      {"not a bitmap", with(good, 0, 'X', 1)},
  };
  for (const auto& c : cases) {
    HBITMAP bm = reinterpret_cast<HBITMAP>(1);
    EXPECT_NE(bmp_decode(c.bytes.data(), c.bytes.size(), &bm, nullptr), 0) << c.what;
    EXPECT_EQ(bm, nullptr) << c.what;
  }
  HBITMAP bm = nullptr;
  ASSERT_EQ(bmp_decode(good.data(), good.size(), &bm, nullptr), 0);
  DeleteObject(bm);
}

// A 1-bit file of 32767 x 32767 pixels is 128 MiB on disk but 4 GiB decoded: refused before any
// allocation. The file is built whole in memory, since the reader checks the rows are there.
TEST(GdiBmp, DecodedSizeIsBoundedBeforeAllocating) {
  struct Case {
    int side;
    size_t limit;
    int expected;
  } cases[] = {
      {32767, 0, ERR_NO_MEM},           // the default 256 MiB
      {64, 64 * 64 * 4 - 1, ERR_NO_MEM},  // one byte short of the limit
      {64, 64 * 64 * 4, 0},               // exactly at the limit
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = make_bmp(c.side, c.side, 1, 2);
    bmp_set_decode_limit(c.limit);
    HBITMAP bm = nullptr;
    EXPECT_EQ(bmp_decode(f.data(), f.size(), &bm, nullptr), c.expected) << c.side << " " << c.limit;
    EXPECT_EQ(bm != nullptr, c.expected == 0);
    if (bm) DeleteObject(bm);
  }
  bmp_set_decode_limit(0);
  EXPECT_EQ(bmp_decode_limit(), kBmpDefaultDecodeLimit);
}

}  // namespace

}  // namespace gdi_test
