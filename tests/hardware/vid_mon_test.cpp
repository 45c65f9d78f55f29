// The video monitor's overlay writing on the simulated acquisition device: coordinate extents and
// translation tables against the worked values of their rules, the graphics command records
// decoded by an outside reader (tools/overlay_record.py), the image bytes they carry, and what the
// simulated monitor shows afterwards.
#include "views/monitor/vid_mon_vw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "instrument/acq_test_support.h"
#include "instrument/frame_grabber_overlay.h"
#include "support/overlay_record.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/font.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/resources/bit_map.h"

namespace vid_mon_test {
namespace {

class VidMonTest : public layertest::LayerFixture {};

sysInfo live(int w, int h, int subsample = 1, uint32_t displayType = 0, int dw = 0, int dh = 0) {
  sysInfo si{};
  si.liveWidth = int16_t(w), si.liveHeight = int16_t(h), si.liveSubsample = int8_t(subsample);
  si.displayType = displayType, si.displayWidth = int16_t(dw), si.displayHeight = int16_t(dh);
  return si;
}

TEST_F(VidMonTest, CoordinateExtents) {
  struct Row {
    const char* what;
    sysInfo si;
    PT application;  // the application layer's extent
    PT std, cur;
  } rows[] = {
      {"640 x 480", live(640, 480), pt_make(339, 400), pt_make(320, 240), pt_make(320, 240)},
      {"usable 700 x 600", live(640, 480), pt_make(700, 680), pt_make(320, 240), pt_make(640, 480)},
      {"usable 1300 x 1000", live(640, 480), pt_make(1300, 1080), pt_make(320, 240), pt_make(1280, 960)},
      {"equal width", live(640, 480), pt_make(640, 600), pt_make(320, 240), pt_make(640, 480)},
      {"1024 x 768", live(1024, 768), pt_make(339, 400), pt_make(256, 192), pt_make(256, 192)},
      {"333 x 300", live(333, 300), pt_make(339, 400), pt_make(333, 300), pt_make(333, 300)},
      {"live divided by 2", live(1280, 960, 2), pt_make(339, 400), pt_make(320, 240), pt_make(320, 240)},
      {"fixed display", live(640, 480, 1, 2, 1024, 768), pt_make(339, 400), pt_make(256, 192), pt_make(256, 192)},
      {"fixed display bit among others", live(640, 480, 1, 10, 768, 576), pt_make(339, 400), pt_make(256, 192),
       pt_make(256, 192)},
      {"334 x 300: halved", live(334, 300), pt_make(339, 400), pt_make(167, 150), pt_make(334, 300)},
      {"too narrow", live(640, 480), pt_make(99, 400), pt_make(320, 240), 0},
      {"just wide enough", live(640, 480), pt_make(100, 400), pt_make(320, 240), pt_make(91, 68)},
      {"too low", live(640, 480), pt_make(339, 179), pt_make(320, 240), 0},
      {"just high enough", live(640, 480), pt_make(339, 180), pt_make(320, 240), pt_make(128, 96)},
      {"no display", live(0, 0), pt_make(339, 400), 0, 0},
  };
  for (Row& r : rows) {
    EXPECT_EQ(vid_mon::std_coord_extent(&r.si), r.std) << r.what;
    EXPECT_EQ(vid_mon::cur_coord_extent(&r.si, r.application), r.cur) << r.what;
    EXPECT_EQ(VidMonVw::getVidMonVwStdCoordExtent(&r.si), r.std) << r.what;
  }
}

TEST_F(VidMonTest, TranslationTables) {
  // Distinct pixel values, then two colours sharing one, where the later setting wins.
  const VidMonColours c{10, 11, 12, 13, 14, 15, 16};
  struct Row {
    int code;
    uint32_t displayType;
    std::vector<std::pair<int, int>> set;  // (pixel value, overlay value)
  } rows[] = {
      {0, 0, {{10, 0}, {16, 255}, {11, 255}}},
      {1, 0, {{14, 2}, {10, 255}, {16, 0}, {11, 228}}},
      {1, 8, {{14, 2}, {10, 255}, {16, 0}, {11, 128}}},
      {2, 0, {{12, 255}, {10, 0}, {16, 2}, {11, 228}}},
      {3, 0, {{10, 0}, {12, 255}, {13, 255}, {15, 2}, {16, 255}, {11, 255}}},
      {4, 0, {{10, 255}, {13, 255}, {14, 2}, {15, 2}, {16, 228}}},
      {4, 8, {{10, 255}, {13, 255}, {14, 2}, {15, 2}, {16, 128}}},
      {5, 0, {{12, 255}, {13, 2}, {15, 255}, {16, 2}, {11, 2}}},
      {vid_mon::kOtherOutput, 0, {{16, 255}, {15, 2}, {13, 255}}},
  };
  for (const Row& r : rows) {
    uint8_t table[256];
    vid_mon::translation_table(r.code, c, r.displayType, table);
    std::vector<int> expected(256, 1);
    for (auto [pixel, value] : r.set) expected[size_t(pixel)] = value;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], expected[size_t(i)]) << "code " << r.code << " index " << i;
  }
  // Code 1 with black and the text colour on one value: the text colour's 0 comes last.
  const VidMonColours shared{20, 21, 22, 23, 24, 25, 20};
  uint8_t table[256];
  vid_mon::translation_table(1, shared, 0, table);
  EXPECT_EQ(table[20], 0);
}

TEST_F(VidMonTest, AnImageRecordCarriesEvenRowsAndItsFields) {
  Started started;
  ASSERT_EQ(started.result, 0);
  started.fixedMonitor(640, 480);
  SimControls& overlay = started.sim;
  ASSERT_TRUE(overlay.graphics_image && overlay.overlay_pixel && overlay.overlay_extent);
  // A 3 x 2 image: odd rows get one zero byte more.
  BitMap* b = BitMap::withOriginImage(pt_make(40, 50), pt_make(3, 2), nullptr, 8);
  // Indexes of distinct colours, so that each reads back as itself.
  const int indexes[2][3] = {{2, 3, 4}, {5, 2, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b->valueAtPut(pt_make(x, y), indexes[y][x]);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(200 + i % 50);
  const int before = started.sim.graphics_count();
  ASSERT_TRUE(vid_mon::write_bitmap(b, pt_make(17, 9), pt_make(320, 240), table));
  ASSERT_TRUE(vid_mon::write_bitmap(b, pt_make(1, 2), pt_make(160, 120), nullptr));
  ASSERT_EQ(started.sim.graphics_count(), before + 2);
  struct Expect {
    std::vector<long> fields;
    std::vector<uint8_t> bytes;
  } expect[] = {{{7, 4, 2, 320, 240, 17, 9, 1, 2, 1, 1}, {202, 203, 204, 0, 205, 202, 201, 0}},
                {{7, 4, 2, 160, 120, 1, 2, 1, 2, 1, 1}, {2, 3, 4, 0, 5, 2, 1, 0}}};
  for (int k = 0; k < 2; ++k) {
    uint8_t record[80];
    ASSERT_TRUE(started.sim.graphics_get(before + k, record));
    EXPECT_EQ(overlay_record_fields(record), expect[k].fields) << k;
    std::vector<uint8_t> bytes(8);
    ASSERT_EQ(overlay.graphics_image(before + k, bytes.data(), 8), 8);
    EXPECT_EQ(bytes, expect[k].bytes) << k;
  }
  // The 640 x 480 monitor shows the second image at (1, 2) of 160 x 120, four pixels a unit; where
  // it holds the value 1 the overlay stays as it was.
  ASSERT_EQ(overlay.overlay_extent(), 640 << 16 | 480);
  EXPECT_EQ(overlay.overlay_pixel(4, 8), 2);
  EXPECT_EQ(overlay.overlay_pixel(12, 8), 4);
  EXPECT_EQ(overlay.overlay_pixel(4, 12), 5);
  EXPECT_EQ(overlay.overlay_pixel(13, 15), 0);
  EXPECT_EQ(overlay.overlay_pixel(3, 8), 0);
  // The first: (17, 9) of 320 x 240 at two pixels a unit; its last pixel (value 201) at (38, 20).
  EXPECT_EQ(overlay.overlay_pixel(34, 18), 202);
  EXPECT_EQ(overlay.overlay_pixel(39, 21), 201);
  b->free();
}

TEST_F(VidMonTest, AReadoutShowsItsTextOnTheMonitor) {
  Started started;
  ASSERT_EQ(started.result, 0);
  started.fixedMonitor(640, 480);
  SimControls& overlay = started.sim;
  sysInfo* si = started.si;
  DispText* text = VidMonVw::createReadoutDispText("    12.70000 mm");
  EXPECT_STREQ(text->font()->fontName(), "Courier New(-12)");
  BitMap* b = VidMonVw::createReadoutBitMap(text);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->origin(), 0u);
  EXPECT_EQ(b->extent(), text->defaultExtent());
  const PT extent = VidMonVw::getVidMonVwStdCoordExtent(si);
  const int before = started.sim.graphics_count();
  EXPECT_EQ(VidMonVw::displayReadout(si, text, b, pt_make(30, 10), extent), 0);
  ASSERT_EQ(started.sim.graphics_count(), before + 1);
  uint8_t record[80];
  ASSERT_TRUE(started.sim.graphics_get(before, record));
  const int w = b->width(), h = b->height(), row = w + w % 2;
  const std::vector<long> expected{7, row, h, pt_x(extent), pt_y(extent), 30, 10, 1, 2, 1, 1};
  EXPECT_EQ(overlay_record_fields(record), expected);
  EXPECT_EQ(extent, pt_make(320, 240));
  // The text's pixels are 255, the rest 2 (the padding 0); the first blank columns carry no ink.
  std::vector<uint8_t> bytes(size_t(row) * size_t(h));
  ASSERT_EQ(overlay.graphics_image(before, bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
  int ink = 0, blankInk = 0;
  const int blankColumns = text->font()->widthOf("  ");
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < row; ++x) {
      const uint8_t v = bytes[size_t(y) * size_t(row) + size_t(x)];
      if (x >= w) {
        EXPECT_EQ(v, 0);
        continue;
      }
      ASSERT_TRUE(v == 2 || v == 255) << x << "," << y << ": " << int(v);
      ink += v == 255;
      if (x < blankColumns) blankInk += v == 255;
    }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(blankInk, 0);
  // On the monitor at the scale the extent gives (640 / 320 = 2 pixels a unit).
  const int scale = 640 / pt_x(extent);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(overlay.overlay_pixel((30 + x) * scale, (10 + y) * scale), bytes[size_t(y) * size_t(row) + size_t(x)]);
  b->free();
  text->free();
}

}  // namespace
}  // namespace vid_mon_test
