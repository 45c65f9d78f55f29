#include "toolkit/platform/gp_palette.h"
#include <filesystem>
#include <utility>
#include <vector>

#include "core/hooks.h"
#include "gp_fakes.h"
#include "support/temp_dir.h"
#include "toolkit/platform/gp_draw.h"

namespace gp_palette_test {
namespace {
using namespace gptest;

TEST_F(GpTest, PaletteStartsWithBlackAndNearWhite) {
  EXPECT_EQ(definedCount, 2);
  EXPECT_EQ(gp_numColors(), 5153);
  EXPECT_EQ(gp_displayDepth(), 24);
  uint8_t r, g, b;
  ASSERT_EQ(gp_getRGB(0, &r, &g, &b), 1);
  EXPECT_EQ(r + g + b, 0);
  ASSERT_EQ(gp_getRGB(1, &r, &g, &b), 1);
  EXPECT_EQ(r, 250);
  EXPECT_EQ(b, 250);
  // No entry holds pure white: the nearest one, the 250 grey, stands for it (never black).
  EXPECT_EQ(gp_findColorIndex(255, 255, 255), 1);
  EXPECT_EQ(gp_findColorIndex(20, 10, 0), 0);
  ASSERT_EQ(gp_getRGB(definedCount + 1, &r, &g, &b), 1);
  EXPECT_EQ(r & g & b, 255);
  r = 7;
  EXPECT_EQ(gp_getRGB(-1, &r, &g, &b), 0);
  EXPECT_EQ(r, 7);  // untouched
  EXPECT_EQ(gp_getRGB(definedCount, &r, &g, &b), 1);  // the next entry, still black
  EXPECT_EQ(r, 0);
}

TEST_F(GpTest, SetcolorChecksTheIndex) {
  EXPECT_EQ(gp_setcolor(nullptr, gp_numColors(), 1, 2, 3), -1);
  EXPECT_EQ(printed(), "invalid color index: 5153\n");
  EXPECT_EQ(gp_setcolor(nullptr, gp_numColors() - 1, 1, 2, 3), gp_numColors() - 1);
  EXPECT_EQ(definedCount, gp_numColors());
  uint16_t r, g, b;
  EXPECT_EQ(gp_getcolor(nullptr, 5152, &r, &g, &b), 0);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(gp_getcolor(nullptr, -1, &r, &g, &b), -1);
  // The print palette takes white as asked; the display palette keeps entry 1 off white.
  gp_beginCapture(0, pt_make(4, 4), 1);
  gp_setPaletteEntry(1, 255, 255, 255);
  uint8_t pr, pg, pb;
  gp_getRGB(1, &pr, &pg, &pb);
  EXPECT_EQ(pr, 255);
  gp_endCapture();
  gp_getRGB(1, &pr, &pg, &pb);
  EXPECT_EQ(pr, 250);
}

TEST_F(GpTest, NewEntriesRebuildThePlatformPaletteChangedOnesAnimateIt) {
  gp_setPaletteFlags(0, 10, 1);
  gp_updatePalette(0);
  ASSERT_NE(gp_platformPalette(), nullptr);
  EXPECT_EQ(GetPaletteEntries(gp_platformPalette(), 0, 0, nullptr), 2u);
  EXPECT_EQ(paletteDirty, 0);

  gp_setPaletteEntry(5, 10, 20, 30);  // beyond definedCount: the palette grows
  EXPECT_EQ(paletteRebuild & 1, 1);
  gp_updatePalette(1);
  EXPECT_EQ(GetPaletteEntries(gp_platformPalette(), 0, 0, nullptr), 6u);

  HPALETTE before = gp_platformPalette();
  paletteDirty = paletteRebuild = 0;
  gp_setPaletteEntry(5, 10, 20, 30);  // same colour: nothing changes
  EXPECT_EQ(paletteDirty, 0);
  gp_setPaletteEntry(5, 11, 22, 33);  // colour only: animated in place
  EXPECT_EQ(paletteDirty, 1);
  EXPECT_EQ(paletteRebuild, 0);
  gp_updatePalette(1);
  EXPECT_EQ(gp_platformPalette(), before);
  PALETTEENTRY e;
  GetPaletteEntries(gp_platformPalette(), 5, 1, &e);
  EXPECT_EQ(e.peRed, 11);
  EXPECT_EQ(e.peBlue, 33);
  EXPECT_EQ(fiveBitTable[5][2], 11 >> 3);
  EXPECT_EQ(fiveBitTable[5][0], 33 >> 3);
}

TEST_F(GpTest, APaletteStillHeldByTheCachedWindowContextIsRemadeInPlace) {
  // The window context stays cached, its palette selected, after its user ends it; a colour
  // added then rebuilds the palette when the next memory context begins.
  HDC win = gp_beginWindowDC(&main_win);
  ASSERT_NE(win, nullptr);
  gp_endWindowDC(&main_win, win);
  HPALETTE held = gp_platformPalette();
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(win->st.palette, held);
  ASSERT_EQ(GetPaletteEntries(held, 0, 0, nullptr), 2u);

  const int added = gp_allocColor(10, 200, 30);
  ASSERT_EQ(added, 2);
  HDC mem = gp_beginMemoryDC(nullptr, nullptr);
  ASSERT_NE(mem, nullptr);
  // One palette serves both contexts and holds the new colour; the old one is not left behind
  // (the address sanitizer reports a palette dropped while held).
  EXPECT_EQ(gp_platformPalette(), held);
  EXPECT_EQ(mem->st.palette, held);
  ASSERT_EQ(GetPaletteEntries(win->st.palette, 0, 0, nullptr), 3u);
  PALETTEENTRY e{};
  ASSERT_EQ(GetPaletteEntries(win->st.palette, UINT(added), 1, &e), 1u);
  EXPECT_EQ(e.peRed, 10);
  EXPECT_EQ(e.peGreen, 200);
  EXPECT_EQ(e.peBlue, 30);
  EXPECT_EQ(paletteDirty, 0);
  EXPECT_EQ(paletteRebuild, 0);
  gp_endMemoryDC(mem);

  // Once no context holds it, a rebuild replaces it.
  gp_releaseWindowDC(&main_win, nullptr);
  gp_allocColor(1, 2, 3);
  gp_updatePalette(0);
  ASSERT_NE(gp_platformPalette(), nullptr);
  EXPECT_EQ(GetPaletteEntries(gp_platformPalette(), 0, 0, nullptr), 4u);
}

TEST_F(GpTest, ColourCountFollowsTheScreenDepth) {
  struct Case {
    int bpp, depth, colours;
  } cases[] = {{8, 8, 256}, {16, 8, 256}, {24, 24, 5153}, {32, 24, 5153}};
  for (const auto& c : cases) {
    gp_freePaletteState();
    SetScreenFormat(ScreenFormat{1280, 1024, c.bpp});
    ASSERT_EQ(gp_initPaletteState(), 0);
    EXPECT_EQ(gp_displayDepth(), c.depth) << c.bpp;
    EXPECT_EQ(gp_numColors(), c.colours) << c.bpp;
    EXPECT_EQ(gp_screenBitsPerPixel(), c.bpp);
  }
  // 250 entries in use of 256: six indexes remain.
  gp_freePaletteState();
  SetScreenFormat(ScreenFormat{1280, 1024, 8});
  ASSERT_EQ(gp_initPaletteState(), 0);
  gp_setPaletteEntry(249, 1, 1, 1);
  int n = 10;
  int32_t* a = gp_getcolorindex(&n);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(n, 6);
  for (int k = 0; k < n; ++k) EXPECT_EQ(a[k], k);
  dm_free(a);
  // A 16-bit screen also finds colours by their 5-bit values.
  gp_freePaletteState();
  SetScreenFormat(ScreenFormat{1280, 1024, 16});
  ASSERT_EQ(gp_initPaletteState(), 0);
  gp_setPaletteEntry(2, 200, 100, 50);
  EXPECT_EQ(gp_findColorIndex(200 >> 3, 100 >> 3, 50 >> 3), 2);
}

TEST_F(GpTest, AllocationFindsNearestAndWithin) {
  EXPECT_EQ(gp_allocColor(0, 0, 0), 0);
  EXPECT_EQ(gp_allocColor(10, 200, 30), 2);
  EXPECT_EQ(gp_allocColor(10, 200, 30), 2);
  EXPECT_EQ(definedCount, 3);
  EXPECT_EQ(gp_findColorIndex(10, 200, 30), 2);
  EXPECT_EQ(gp_nearestColorIndex(20, 190, 40), 2);
  EXPECT_EQ(gp_nearestColorIndex(240, 240, 240), 1);
  EXPECT_EQ(gp_findColorWithin(nullptr, 12, 2, 198, 2, 30, 0), 2);
  EXPECT_EQ(gp_findColorWithin(nullptr, 12, 1, 198, 2, 30, 0), -1);
  gp_setPaletteEntry(gp_numColors() - 3, 9, 9, 9);
  EXPECT_EQ(gp_allocColor(4, 5, 6), gp_numColors() - 2);  // one short of full: still appended
  EXPECT_EQ(definedCount, gp_numColors() - 1);
  EXPECT_EQ(gp_allocColor(1, 2, 3), gp_numColors() - 1);  // full: the last index, nothing stored
  uint8_t r, g, b;
  gp_getRGB(gp_numColors() - 1, &r, &g, &b);
  EXPECT_EQ(r, 0);
}

// A palette made from a table marks the entries whose flag byte is set; the plain one (the
// capture's) marks none. Two-bit images are kept as four-bit; a rectangle's corners are its origin
// and origin plus extent.
TEST_F(GpTest, PaletteFlagsPlainPalettesAndSmallConversions) {
  paletteEntry table[3] = {{1, 2, 3, 0}, {4, 5, 6, 1}, {7, 8, 9, 5}};
  HPALETTE marked = gp_createPalette(table, 3), plain = gp_createPlainPalette(table, 3);
  ASSERT_NE(marked, nullptr);
  ASSERT_NE(plain, nullptr);
  PALETTEENTRY m[3], p[3];
  ASSERT_EQ(GetPaletteEntries(marked, 0, 3, m), 3u);
  ASSERT_EQ(GetPaletteEntries(plain, 0, 3, p), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m[i].peFlags != 0, table[i].flags != 0);
    EXPECT_EQ(p[i].peFlags, 0);
    EXPECT_EQ(m[i].peRed, table[i].red);
    EXPECT_EQ(p[i].peBlue, table[i].blue);
  }
  gp_deleteObject(marked);
  gp_deleteObject(plain);
  EXPECT_EQ(gp_createPalette(table, 0), nullptr);
  for (auto [depth, kept] : {std::pair{1, 1}, {2, 4}, {4, 4}, {8, 8}, {16, 16}}) EXPECT_EQ(gp_storageDepth(depth), kept);
  const GpRect r{-3, 4, 10, 20};
  int32_t c[4];
  gp_rectToCorners(c, &r);
  EXPECT_EQ(std::vector<int32_t>(c, c + 4), (std::vector<int32_t>{-3, 4, 7, 24}));
}

TEST_F(GpTest, PaletteDumpReadsAsAColourTable) {
  TempDir dir;
  std::string old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  gp_dumpDisplayPalette();
  std::FILE* f = std::fopen("debugpal", "r");
  ASSERT_NE(f, nullptr);
  char line[128];
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof line, f)) lines.push_back(line);
  std::fclose(f);
  std::filesystem::current_path(old);
  ASSERT_EQ(lines.size(), 260u);
  EXPECT_EQ(lines[0], "COLORREF Palette[256]= {\n");
  EXPECT_EQ(lines[2], "/*1  */ RGB(250, 250, 250),\n");
  EXPECT_EQ(lines[257], "};\n");
  EXPECT_EQ(lines[258], "//==============================\n");
}

}  // namespace
}  // namespace gp_palette_test
