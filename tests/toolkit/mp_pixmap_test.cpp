/*
 * Exercises the off-screen pixmap calls and the kernel device hooks against the fake host of the
 * GpTest fixture. The drawing calls take palette indexes while the backing surface holds 24-bit
 * colours, so tests that look at the surface set palette entries first and then search for the
 * matching RGB value. Pixel counts next to single-pixel probes show both that the right pixels
 * changed and that no others did. Pixmaps are released by hand with mp_destroy, and image or index
 * buffers the library allocates go back through dm_free.
 */
#include "toolkit/platform/mp_pixmap.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "gp_fakes.h"
#include "toolkit/platform/gp_draw.h"

namespace mp_pixmap_test {
namespace {
using namespace gptest;

// Compares surface colours, not palette indexes: v is 0xRRGGBB. Two indexes with the same colour
// would be counted together, so the tests give the indexes they count distinct entries.
int count_value(const mp_pixmap* pm, uint32_t v) {
  int n = 0;
  for (int y = 0; y < pm->height; ++y)
    for (int x = 0; x < pm->width; ++x) n += surface_get(&pm->bitmap->s, x, y) == v;
  return n;
}

TEST_F(GpTest, PixmapDepthsAndIllegalDepth) {
  EXPECT_EQ(mp_createAny(pt_make(4, 4), 24), nullptr);
  EXPECT_EQ(printed(), "NT 3.1 Tidepool: function mp_createAny: illegal pixel depth 24");
  for (int d : {0, 3, 5, 15, 32}) EXPECT_EQ(mp_createAny(pt_make(4, 4), d), nullptr) << d;
  for (int d : {1, 2, 4, 8, 16}) {
    mp_pixmap* pm = mp_createAny(pt_make(5, 3), d);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(pm->depth, d);
    ASSERT_NE(pm->bitmap, nullptr);
    mp_destroy(pm);
  }
  // mp_create yields the depth of 24 that mp_createAny has just refused.
  mp_pixmap* pm = mp_create(pt_make(7, 2));
  EXPECT_EQ(pm->depth, 24);
  mp_destroy(pm);
}

TEST_F(GpTest, ImageRowsRoundTripAtTheirLengths) {
  for (int i = 2; i < 12; ++i) gp_setPaletteEntry(i, i * 20, 255 - i * 10, i);
  // 8 bits, 10 wide: rows of 10 bytes of palette indexes.
  uint8_t rows8[3 * 10];
  // Indexes 0 to 11 each occur at least twice, so the used-colour list below must merge duplicates
  // to come out at 12 entries.
  for (int i = 0; i < 30; ++i) rows8[i] = uint8_t(i % 12);
  GpPoint size8{10, 3};
  mp_pixmap* pm = mp_setImage(nullptr, 8, &size8, rows8);
  // With a null buffer the result is allocated and the caller frees it; with a buffer, as below,
  // that same pointer comes back and there is nothing to free.
  uint8_t* back = mp_getImage(pm, 8, nullptr, nullptr);
  EXPECT_EQ(std::memcmp(back, rows8, sizeof rows8), 0);
  dm_free(back);
  uint8_t buf[30];
  EXPECT_EQ(mp_getImage(pm, 8, nullptr, buf), buf);
  EXPECT_EQ(std::memcmp(buf, rows8, sizeof rows8), 0);
  int n;
  const uint16_t* used = mp_usedColors(pm, &n);
  ASSERT_EQ(n, 12);
  EXPECT_EQ(used[11], 11);
  mp_destroy(pm);

  // 1 bit, 16 wide: rows of 2 bytes, first pixel in the lowest bit.
  const uint8_t rows1[2 * 2] = {0x01, 0x80, 0xF0, 0x0F};
  GpPoint size1{16, 2};
  pm = mp_setImage(nullptr, 1, &size1, rows1);
  // Byte 0x01 sets only the lowest bit, so pixel 0 is white and pixel 1 black. A set bit becomes
  // full white here, not the 0xFAFAFA that palette index 1 gives in the line test below.
  EXPECT_EQ(surface_get(&pm->bitmap->s, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(surface_get(&pm->bitmap->s, 1, 0), 0u);
  uint8_t* b1 = mp_getImage(pm, 1, nullptr, nullptr);
  EXPECT_EQ(std::memcmp(b1, rows1, 4), 0);
  dm_free(b1);
  mp_destroy(pm);

  // A size other than the pixmap's: the overlapping top-left part.
  pm = mp_createAny(pt_make(4, 4), 8);
  mp_fill(pm, nullptr, 3, 5);
  GpPoint small{2, 2};
  const uint8_t two[2 * 2] = {7, 7, 7, 7};
  // The result is not taken because an existing pixmap is changed in place: it stays 4 x 4, (1, 1)
  // turns 7 and (2, 2) keeps the 5.
  mp_setImage(pm, 8, &small, two);
  GpPoint p{1, 1}, q{2, 2};
  EXPECT_EQ(mp_getPixel(pm, &p), 7);
  EXPECT_EQ(mp_getPixel(pm, &q), 5);
  mp_destroy(pm);
}

TEST_F(GpTest, PixmapFillsClipAndPixelsStayInside) {
  gp_setPaletteEntry(6, 1, 2, 3);
  mp_pixmap* pm = mp_createAny(pt_make(20, 20), 8);
  GpRect r{-5, -5, 10, 10};
  // The rectangle spans -5 to 4 on both axes, so 5 x 5 = 25 pixels survive the clipping.
  mp_fill(pm, &r, 3, 6);
  EXPECT_EQ(count_value(pm, 0x010203), 25);
  EXPECT_EQ(surface_get(&pm->bitmap->s, 4, 4), 0x010203u);
  GpRect outside{30, 30, 5, 5};
  mp_fill(pm, &outside, 3, 6);
  EXPECT_EQ(count_value(pm, 0x010203), 25);
  GpPoint edge{20, 0}, in{10, 10};
  mp_putpixel(pm, &edge, 6, 3);
  EXPECT_EQ(count_value(pm, 0x010203), 25);
  mp_putpixel(pm, &in, 6, 12);  // copy inverted: exactly one pixel
  EXPECT_EQ(count_value(pm, 0xFEFDFC), 1);
  // 25 filled pixels and the single inverted one are the 26 that are no longer 0.
  EXPECT_EQ(count_value(pm, 0), 400 - 26);
  // The last column and row take pixels; one beyond, or before the first, does not.
  for (GpPoint p : {GpPoint{-1, 5}, GpPoint{5, -1}, GpPoint{5, 20}}) mp_putpixel(pm, &p, 6, 3);
  EXPECT_EQ(count_value(pm, 0x010203), 25);
  GpPoint last{19, 19};
  mp_putpixel(pm, &last, 6, 3);
  EXPECT_EQ(surface_get(&pm->bitmap->s, 19, 19), 0x010203u);
  EXPECT_EQ(mp_getPixel(pm, &last), 6);
  GpPoint beyond{20, 19};
  // A read outside answers 0, which a caller cannot tell from a pixel of index 0.
  EXPECT_EQ(mp_getPixel(pm, &beyond), 0);
  mp_destroy(pm);
}

TEST_F(GpTest, PixmapCopiesLinesAndColours) {
  mp_pixmap* a = mp_createAny(pt_make(8, 8), 8);
  mp_pixmap* b = mp_createAny(pt_make(8, 8), 8);
  gp_setPaletteEntry(9, 9, 9, 9);
  mp_fill(a, nullptr, 3, 9);
  int stencil = 1;
  GpRect dst{2, 2, 3, 3};
  // A stencil only draws a warning: the copy still happens unmasked, returns 0 and sets all 3 x 3
  // pixels.
  EXPECT_EQ(mp_copy(b, &dst, 3, a, &stencil, nullptr), 0);
  EXPECT_EQ(host.calls.back(), "box Warning: No stencils");
  EXPECT_EQ(count_value(b, 0x090909), 9);
  GpRect src{2, 2, 3, 3};
  GpPoint to{-1, 6};
  // The target covers columns -1 to 1 and rows 6 to 8; columns 0 and 1 of rows 6 and 7 remain,
  // hence 4 more pixels.
  mp_copyWithin(b, &src, &to, 3);  // cut at the left and the bottom
  EXPECT_EQ(count_value(b, 0x090909), 9 + 4);

  mp_pixmap* mono = mp_createAny(pt_make(8, 8), 1);
  GpPoint p0{0, 0}, p1{7, 0};
  // Both end points are drawn: x from 0 to 7 makes 8 pixels.
  mp_line(mono, &p0, &p1, nullptr, 1, 3);
  EXPECT_EQ(count_value(mono, 0xFAFAFA), 8);  // the white index
  mp_convertColor(mono, gp_whiteIndex(), 9);
  EXPECT_EQ(count_value(mono, 0x090909), 8);

  mp_pixmap* tile = mp_createAny(pt_make(2, 2), 8);
  GpPoint one{1, 1};
  mp_putpixel(tile, &one, 9, 3);
  mp_pixmap* t = mp_createAny(pt_make(6, 6), 8);
  // A null origin starts the tiles at (0, 0), so the one marked pixel falls on odd columns and odd
  // rows: 3 x 3 = 9 times.
  mp_tile(t, nullptr, 0, tile, nullptr, 3);
  EXPECT_EQ(count_value(t, 0x090909), 9);
  GpPoint q{3, 3};
  EXPECT_EQ(mp_getPixel(t, &q), 9);

  int32_t* idx = mp_asColorIndexes(t);
  ASSERT_NE(idx, nullptr);
  // The indexes run row by row at the pixmap's width, so (3, 3) is entry 3 * 6 + 3.
  EXPECT_EQ(idx[3 * 6 + 3], 9);
  EXPECT_EQ(idx[0], 0);
  dm_free(idx);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
  table[9] = 1;
  // Source and target are the same pixmap, so mapping must work in place. The table is the
  // identity except that 9 becomes 1.
  mp_mapColors(t, t, table);
  EXPECT_EQ(count_value(t, 0xFAFAFA), 9);
  for (mp_pixmap* pm : {a, b, mono, tile, t}) mp_destroy(pm);
}

TEST_F(GpTest, PixmapAreasKeepTheirOwnAxes) {
  for (int i = 2; i < 12; ++i) gp_setPaletteEntry(i, i * 20, 255 - i * 10, i);
  // Clipping against a pixmap that is not square: each edge against its own side.
  gp_setPaletteEntry(6, 1, 2, 3);
  mp_pixmap* tall = mp_createAny(pt_make(10, 20), 8);
  GpRect down{2, 8, 3, 30};
  // Rows 8 to 37 stop at the height of 20, leaving 12; clipping by the width of 10 would leave
  // only 2.
  mp_fill(tall, &down, 3, 6);
  EXPECT_EQ(count_value(tall, 0x010203), 3 * 12);
  mp_pixmap* wide = mp_createAny(pt_make(20, 10), 8);
  GpRect across{15, 2, 10, 3};
  mp_fill(wide, &across, 3, 6);
  EXPECT_EQ(count_value(wide, 0x010203), 5 * 3);

  // A copy takes its block from the source point and lays it at the rectangle's position.
  gp_setPaletteEntry(9, 9, 9, 9);
  mp_pixmap* a = mp_createAny(pt_make(8, 8), 8);
  mp_pixmap* b = mp_createAny(pt_make(8, 8), 8);
  GpPoint spot{1, 4};
  mp_putpixel(a, &spot, 9, 3);
  GpRect dst{5, 2, 2, 2};
  // The block starts at (1, 4) in the source, so its marked corner must land on (5, 2); the count
  // shows that nothing else was carried over.
  mp_copy(b, &dst, 3, a, nullptr, &spot);
  GpPoint landed{5, 2};
  EXPECT_EQ(mp_getPixel(b, &landed), 9);
  EXPECT_EQ(count_value(b, 0x090909), 1);

  // Tiling from an origin: the tile's top-left corner falls on (1, 0) and every 2 from it, so
  // the tile's pixel (1, 1) lands on even columns and odd rows.
  mp_pixmap* tile = mp_createAny(pt_make(2, 2), 8);
  GpPoint one{1, 1};
  mp_putpixel(tile, &one, 9, 3);
  mp_pixmap* t = mp_createAny(pt_make(6, 6), 8);
  GpPoint origin{1, 0};
  // Tiles also extend back from the origin: one starts at x = -1, which is why column 0 is marked.
  mp_tile(t, &origin, 0, tile, nullptr, 3);
  EXPECT_EQ(count_value(t, 0x090909), 9);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      GpPoint p{int16_t(x), int16_t(y)};
      EXPECT_EQ(mp_getPixel(t, &p), x % 2 == 0 && y % 2 == 1 ? 9 : 0) << x << "," << y;
    }

  // Reading at another size goes through a pixmap of that size: rows of its width.
  mp_pixmap* src = mp_createAny(pt_make(4, 4), 8);
  mp_fill(src, nullptr, 3, 5);
  GpPoint mark{0, 1};
  mp_putpixel(src, &mark, 7, 3);
  GpPoint part{2, 3};
  // The 7 at (0, 1) comes out as byte 2 because rows are 2 wide; at the source's width of 4 it
  // would be byte 4.
  uint8_t* rows = mp_getImage(src, 8, &part, nullptr);
  ASSERT_NE(rows, nullptr);
  const uint8_t want[6] = {5, 5, 7, 5, 5, 5};
  EXPECT_EQ(std::vector<uint8_t>(rows, rows + 6), std::vector<uint8_t>(want, want + 6));
  dm_free(rows);

  // Converting colours makes an 8-bit pixmap of any depth.
  mp_pixmap* mono = mp_createAny(pt_make(4, 4), 1);
  mp_convertColor(mono, 0, 9);
  EXPECT_EQ(mono->depth, 8);
  mp_pixmap* mono2 = mp_createAny(pt_make(4, 4), 1);
  mp_convertMono(mono2, 9, 6);
  EXPECT_EQ(mono2->depth, 8);
  for (mp_pixmap* pm : {tall, wide, a, b, tile, t, src, mono, mono2}) mp_destroy(pm);
}

TEST_F(GpTest, LoadedBitmapFilesBecomePixmaps) {
  char name[] = "/tmp/gp_bmpXXXXXX";
  int fd = mkstemp(name);
  // 2 x 1, 24 bits: a red and a blue pixel.
  const uint8_t file[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                          24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          0, 0, 255, 255, 0, 0, 0, 0};
  ASSERT_EQ(write(fd, file, sizeof file), ssize_t(sizeof file));
  close(fd);
  PT size;
  int bpp;
  mp_pixmap* pm = mp_loadBMP(nullptr, &size, &bpp, name);
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(size, pt_make(2, 1));
  EXPECT_EQ(bpp, 24);
  EXPECT_EQ(surface_get(&pm->bitmap->s, 0, 0), 0xFF0000u);
  EXPECT_EQ(surface_get(&pm->bitmap->s, 1, 0), 0x0000FFu);
  // A failed load hands back the pixmap it was given, which the caller still owns, or null if
  // there was none.
  EXPECT_EQ(mp_loadBMP(pm, nullptr, nullptr, "/nonexistent"), pm);
  mp_destroy(pm);
  EXPECT_EQ(mp_loadBMP(nullptr, nullptr, nullptr, "/nonexistent"), nullptr);
  unlink(name);
}

// Records the last fake call: a resize stores device + width + height, a close the negated device.
// The start value matches neither result the test expects.
int g_opened = -2;
HWND g_attached = nullptr;
int fake_gopen(const char*, int, const char* driver, int, int) { return std::strcmp(driver, "winNT") == 0 ? 17 : -1; }
void fake_gclose(int d) { g_opened = -d; }
int fake_resize(int d, int w, int h, int) { return g_opened = d + w + h; }
int fake_set_window(int, HWND w) {
  g_attached = w;
  return 0;
}

TEST_F(GpTest, KernelDevicesOpenThroughTheHooks) {
  EXPECT_EQ(gp_gopen(0, nullptr, 8), -1);  // no kernel yet
  GpKernelHooks hooks{fake_gopen, fake_gclose, fake_resize, fake_set_window};
  gp_setKernelHooks(&hooks);
  EXPECT_EQ(gp_gopen(4, nullptr, 8), 17);
  // Opening also resizes the device and attaches the main window, with no further call from the
  // test.
  EXPECT_EQ(g_opened, 17 + 10 + 10);
  EXPECT_EQ(g_attached, &main_win);
  gp_gclose(17);
  EXPECT_EQ(g_opened, -17);
  // Puts back the state without a kernel that the first check depends on, so later tests in this
  // process do not reach the fakes.
  gp_setKernelHooks(nullptr);
}

}  // namespace
}  // namespace mp_pixmap_test
