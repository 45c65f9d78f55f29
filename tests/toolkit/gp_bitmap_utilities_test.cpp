// The platform layer's bitmap utilities that nothing in the toolkit calls yet: palettes made from
// DIBs, the copy of a device's mapping mode, DIBs drawn on a device, parts of bitmaps and of
// windows copied, colour tables matched to the display palette, global blocks, and an image file
// named by a wide path (read back by PIL).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "gp_fakes.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "toolkit/platform/gp_bitmap.h"
#include "toolkit/platform/gp_image_file.h"
#include "toolkit/platform/gp_palette.h"

namespace gp_bitmap_utilities_test {
namespace {
using namespace gptest;

HBITMAP painted(int w, int h) {
  HBITMAP bm = gp_createBitmap(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) surface_put(&bm->s, x, y, uint32_t(0x010000 * (x + 1) + 0x000100 * (y + 1) + 7));
  return bm;
}

// A packed 24-bit DIB without a colour table, rows bottom-up: pixel (x, y) of the picture (y from
// the top) is red 40 x + 1, green 50 y + 2, blue 3.
std::vector<uint8_t> dib24(int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> b(40 + size_t(stride) * size_t(h));
  BITMAPINFOHEADER hd{40, w, h, 1, 24, BI_RGB, uint32_t(stride * h), 0, 0, 0, 0};
  std::memcpy(b.data(), &hd, 40);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.data() + 40 + size_t(h - 1 - y) * size_t(stride) + size_t(x) * 3;
      p[0] = 3, p[1] = uint8_t(50 * y + 2), p[2] = uint8_t(40 * x + 1);
    }
  return b;
}
uint32_t dib24Pixel(int x, int y) { return uint32_t((40 * x + 1) << 16 | (50 * y + 2) << 8 | 3); }

std::vector<PALETTEENTRY> entriesOf(HPALETTE p) {
  std::vector<PALETTEENTRY> e(256);
  e.resize(GetPaletteEntries(p, 0, 256, e.data()));
  return e;
}

}  // namespace

TEST_F(GpTest, DibPaletteIsItsColourTableOrTheColourCube) {
  // A 24-bit DIB without a table: red in steps of 32 changes fastest, then green in steps of 32,
  // then blue in steps of 64.
  std::vector<uint8_t> rgb = dib24(2, 2);
  HPALETTE cube = gp_dibPalette(rgb.data());
  ASSERT_NE(cube, nullptr);
  std::vector<PALETTEENTRY> e = entriesOf(cube);
  ASSERT_EQ(e.size(), 256u);
  size_t i = 0;
  for (int b = 0; b < 256; b += 64)
    for (int g = 0; g < 256; g += 32)
      for (int r = 0; r < 256; r += 32, ++i) {
        ASSERT_EQ(e[i].peRed, r) << i;
        ASSERT_EQ(e[i].peGreen, g) << i;
        ASSERT_EQ(e[i].peBlue, b) << i;
        ASSERT_EQ(e[i].peFlags, 0) << i;
      }
  DeleteObject(cube);
  EXPECT_EQ(gp_dibSize(reinterpret_cast<const BITMAPINFOHEADER*>(rgb.data())), pt_make(2, 2));

  // An 8-bit DIB using three colours: those three, flags 0.
  std::vector<uint8_t> pal(40 + 3 * 4 + 4);
  BITMAPINFOHEADER hd{40, 1, 1, 1, 8, BI_RGB, 4, 0, 0, 3, 0};
  std::memcpy(pal.data(), &hd, 40);
  const uint8_t table[] = {10, 20, 30, 9, 40, 50, 60, 9, 70, 80, 90, 9};  // blue, green, red, reserved
  std::memcpy(pal.data() + 40, table, sizeof table);
  HPALETTE three = gp_dibPalette(pal.data());
  ASSERT_NE(three, nullptr);
  e = entriesOf(three);
  ASSERT_EQ(e.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(e[k].peBlue, table[4 * k]);
    EXPECT_EQ(e[k].peGreen, table[4 * k + 1]);
    EXPECT_EQ(e[k].peRed, table[4 * k + 2]);
    EXPECT_EQ(e[k].peFlags, 0);
  }
  DeleteObject(three);

  // A header that is not the 40-byte one gives none.
  BITMAPCOREHEADER core{12, 1, 1, 1, 8};
  std::vector<uint8_t> old(12 + 3 * 256 + 4);
  std::memcpy(old.data(), &core, 12);
  EXPECT_EQ(gp_dibPalette(old.data()), nullptr);
  EXPECT_EQ(gp_dibPalette(nullptr), nullptr);
}

TEST_F(GpTest, MappingModeIsCopiedForTheTargetsSize) {
  const struct {
    const char* name;
    int mode;
    int vx, vy;  // the source's viewport extent
    PT viewportExtent, viewportOrigin, windowExtent;
  } rows[] = {
      {"anisotropic, y down", MM_ANISOTROPIC, 100, 100, pt_make(30, 20), pt_make(0, 0), pt_make(30, 20)},
      {"anisotropic, y up", MM_ANISOTROPIC, 100, -100, pt_make(30, -20), pt_make(0, 0), pt_make(30, 20)},
      {"anisotropic, x mirrored", MM_ANISOTROPIC, -100, 100, pt_make(30, 20), pt_make(0, 20), pt_make(30, 20)},
      // Any other mode: only the mode and the window origin.
      {"text", MM_TEXT, 100, -100, pt_make(7, 9), pt_make(3, 4), pt_make(7, 9)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HDC source = CreateCompatibleDC(nullptr), target = CreateCompatibleDC(nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    SetMapMode(source, row.mode);
    SetViewportExtEx(source, row.vx, row.vy, nullptr);
    SetMapMode(target, MM_ANISOTROPIC);
    SetViewportExtEx(target, 7, 9, nullptr);
    SetWindowExtEx(target, 7, 9, nullptr);
    SetViewportOrgEx(target, 3, 4, nullptr);
    SetWindowOrgEx(target, 5, 6, nullptr);
    gp_copyMappingMode(target, source, 30, 20);
    EXPECT_EQ(GetMapMode(target), row.mode);
    if (row.mode == MM_ANISOTROPIC) {
      EXPECT_EQ(gp_viewportExtent(target), row.viewportExtent);
      EXPECT_EQ(gp_windowExtent(target), row.windowExtent);
      EXPECT_EQ(gp_viewportOrigin(target), row.viewportOrigin);
    }
    EXPECT_EQ(gp_windowOrigin(target), pt_make(0, 0));
    DeleteDC(source);
    DeleteDC(target);
  }
}

TEST_F(GpTest, DibsOnADeviceAreDrawnStretchedOrTheAreaFilledWithTheRule) {
  const std::vector<uint8_t> dib = dib24(2, 2);
  HBITMAP bm = gp_createBitmap(10, 10, 8);
  HDC dc = gp_beginMemoryDC(bm, nullptr);
  ASSERT_NE(dc, nullptr);
  // Doubled into the 4 x 4 square at (1, 1): each pixel of the picture covers a 2 x 2 block.
  gp_stretchDIB(dc, 1, 1, 4, 4, dib.data(), 0, 0, 2, 2, SRCCOPY);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) ASSERT_EQ(surface_get(&bm->s, x, y), dib24Pixel((x - 1) / 2, (y - 1) / 2)) << x << "," << y;
  EXPECT_EQ(surface_get(&bm->s, 0, 0), 0u);
  EXPECT_EQ(surface_get(&bm->s, 5, 5), 0u);
  // One to one at (6, 6).
  gp_dibToDevice(dc, 6, 6, 2, 2, dib.data(), 0, 0, SRCCOPY);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(surface_get(&bm->s, 6 + x, 6 + y), dib24Pixel(x, y));
  // Without a DIB the area takes the rule alone.
  gp_stretchDIB(dc, 0, 8, 3, 2, nullptr, 0, 0, 0, 0, WHITENESS);
  gp_dibToDevice(dc, 8, 0, 2, 3, nullptr, 0, 0, WHITENESS);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool white = (y >= 8 && x < 3) || (x >= 8 && y < 3);
      if (white) {
        EXPECT_EQ(surface_get(&bm->s, x, y), 0xFFFFFFu) << x << "," << y;
      }
    }
  EXPECT_EQ(surface_get(&bm->s, 3, 9), 0u);
  gp_endMemoryDC(dc);
  DeleteObject(bm);
}

TEST_F(GpTest, PartsOfBitmapsAndOfWindowsAreCopiedPixelForPixel) {
  HBITMAP bm = painted(8, 6);
  const GpRect part{2, 1, 4, 3};
  HBITMAP cut = gp_copyBitmapPart(bm, &part);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(gp_bitmapSize(cut), pt_make(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(surface_get(&cut->s, x, y), surface_get(&bm->s, x + 2, y + 1));
  HBITMAP whole = gp_copyBitmapPart(bm, nullptr);
  EXPECT_EQ(gp_bitmapSize(whole), pt_make(8, 6));
  EXPECT_EQ(surface_get(&whole->s, 7, 5), surface_get(&bm->s, 7, 5));
  HBITMAP copy = gp_copyBitmap(nullptr, bm);
  ASSERT_NE(copy, nullptr);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(surface_get(&copy->s, x, y), surface_get(&bm->s, x, y));
  EXPECT_EQ(gp_copyBitmapPart(nullptr, &part), nullptr);

  // A rectangle of the child window (its client at (50, 40) of the screen) into a new bitmap.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) surface_put(&screen, x, y, uint32_t(x * 256 + y));
  HBITMAP grab = gp_windowRectToBitmap(&child_win, 3, 2, 5, 4);
  ASSERT_NE(grab, nullptr);
  EXPECT_EQ(gp_bitmapSize(grab), pt_make(5, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(surface_get(&grab->s, x, y), px(50 + 3 + x, 40 + 2 + y)) << x << "," << y;
  for (HBITMAP b : {bm, cut, whole, copy, grab}) DeleteObject(b);
}

TEST_F(GpTest, ColourTablesMatchTheFirstDisplayPaletteEntryOfTheSameColour) {
  gp_setPaletteEntry(3, 200, 100, 50);
  gp_setPaletteEntry(5, 1, 2, 3);
  gp_setPaletteEntry(9, 1, 2, 3);
  ASSERT_GT(definedCount, 9);
  const RGBQUAD table[] = {{50, 100, 200, 0}, {3, 2, 1, 0}, {4, 5, 6, 0}, {50, 100, 201, 0}};
  uint8_t map[4] = {99, 99, 99, 99};
  gp_mapColorTableToPalette(map, table, 4);
  // Entry 5 before 9 for the same colour; a colour the palette lacks, or one off by one, is 0.
  EXPECT_EQ(map[0], 3);
  EXPECT_EQ(map[1], 5);
  EXPECT_EQ(map[2], 0);
  EXPECT_EQ(map[3], 0);
}

TEST_F(GpTest, GlobalDibIsTheDibInAGlobalBlockAndCopiesAreIndependent) {
  HBITMAP bm = painted(5, 3);
  uint8_t* dib = gp_bitmapToDIB(nullptr, bm, BI_RGB, 24, nullptr);
  uint8_t* global = gp_bitmapToGlobalDIB(bm, BI_RGB, 24, nullptr);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(global, nullptr);
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
  const size_t bytes = h->biSize + size_t(gp_colorTableSize(h)) + h->biSizeImage;
  EXPECT_EQ(std::memcmp(dib, global, bytes), 0);
  auto* twin = static_cast<uint8_t*>(gp_duplicateGlobal(global));
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(std::memcmp(twin, global, bytes), 0);
  twin[bytes - 1] ^= 0xFF;
  EXPECT_EQ(std::memcmp(dib, global, bytes), 0) << "the copy is a block of its own";
  // The DIB made into a bitmap again holds the same picture.
  HBITMAP back = gp_dibToBitmap(dib, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(gp_bitmapSize(back), pt_make(5, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(surface_get(&back->s, x, y), surface_get(&bm->s, x, y)) << x << "," << y;
  gp_freeGlobal(twin);
  gp_freeGlobal(global);
  gp_freeGlobal(nullptr);
  dm_free(dib);
  DeleteObject(back);
  DeleteObject(bm);
}

TEST_F(GpTest, AnImageFileNamedByAWidePathIsWrittenUnderItsUtf8Name) {
  TempDir dir;
  HBITMAP bm = painted(3, 2);
  uint8_t* dib = gp_bitmapToDIB(nullptr, bm, BI_RGB, 24, nullptr);
  ASSERT_NE(dib, nullptr);
  std::u16string wide(dir.path().begin(), dir.path().end());
  wide += u"/Bild-\u00e4\U0001F600.bmp";
  const int saved = gp_imageFileFormat;
  gp_imageFileFormat = 0;
  ASSERT_EQ(gp_writeImageFileW(wide.c_str(), dib), 1);
  gp_imageFileFormat = saved;
  const std::string name = dir.path() + "/Bild-\xc3\xa4\xf0\x9f\x98\x80.bmp";
  const std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                              "print(im.format, im.size, im.convert('RGB').getpixel((2, 1)))\" '" + name + "' 2>&1";
  const std::string out = run_shell(command);
  // Pixel (2, 1): red 3, green 2, blue 7.
  EXPECT_EQ(out, "BMP (3, 2) (3, 2, 7)\n");
  EXPECT_EQ(gp_writeImageFileW(nullptr, dib), 0);
  dm_free(dib);
  DeleteObject(bm);
}

}  // namespace gp_bitmap_utilities_test
