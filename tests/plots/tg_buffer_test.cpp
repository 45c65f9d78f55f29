// Plot buffers, colour-index tables, painting maps into buffers and the library's error texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/gdi/gdi.h"
#include "plots/gkernel/gdevice.h"
#include "plots/tidegraph/tg_buffer.h"
#include "files/data_file/data_file.h"
#include "plots/tidegraph/tg_render_file.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"

namespace tg_buffer_test {

namespace {

class PlotLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    gdi::SetScreenFormat(gdi::ScreenFormat{1280, 1024, 24});
    ASSERT_EQ(gp_initPaletteState(), 0);
    map_ = ColorMap::createFor(nullptr);
    ASSERT_NE(map_, nullptr);
    colors_.high_clip_color = 901;
    colors_.low_clip_color = 902;
    colors_.no_data_color = 77;
  }
  void TearDown() override {
    for (int d = 0; d < kDeviceCount; ++d) gclose(d);
    if (map_) map_->free();
    gp_freePaletteState();
  }
  tg_color_table table(int32_t min, int32_t max, int count) {
    entries_.assign(size_t(count), -5);
    return tg_color_table{max, min, kTgNone, kTgNone, count, 0, entries_.data()};
  }
  ColorMap* map_ = nullptr;
  tg_colors colors_{};
  std::vector<int32_t> entries_;
};

TEST_F(PlotLibrary, BufferStrideAndAllocation) {
  tg_smd_buffer b{5, 2, nullptr, 8, 0};
  EXPECT_EQ(tg_smd_row_bytes(&b), 8);
  b.depth = 24;
  EXPECT_EQ(tg_smd_row_bytes(&b), 16);
  EXPECT_EQ(tg_smd_row_bytes(nullptr), 0);
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  tg_smd_buffer thin{30, 1, reinterpret_cast<uint8_t*>(&b), 8, 0};
  EXPECT_EQ(tg_smd_alloc(dev, &thin), ERR_BAD_PARAM);
  EXPECT_EQ(thin.width, 0);
  EXPECT_EQ(thin.height, 0);
  EXPECT_EQ(thin.data, nullptr);
  tg_smd_buffer ok{30, 20, nullptr, 0, 0};
  ASSERT_EQ(tg_smd_alloc(dev, &ok), 0);
  EXPECT_EQ(ok.data, gdev_pixels(dev));
  EXPECT_EQ(ok.depth, 8);
  // Copies follow the zoom rules; a wrong size copies nothing.
  tg_smd_fill_color(&ok, 3);
  ok.data[0] = 9;
  const int dev2 = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  tg_smd_buffer big{90, 40, nullptr, 0, 0};
  ASSERT_EQ(tg_smd_alloc(dev2, &big), 0);
  tg_smd_copy_zoom(&ok, &big, 3, 2);
  EXPECT_EQ(big.data[0], 9);
  EXPECT_EQ(big.data[2], 9);
  EXPECT_EQ(big.data[3], 3);
  EXPECT_EQ(big.data[tg_smd_row_bytes(&big) + 2], 9);
  EXPECT_EQ(big.data[2 * tg_smd_row_bytes(&big)], 3);
  tg_smd_fill_bytes(&big, 1);
  tg_smd_copy_zoom(&ok, &big, 2, 2);
  EXPECT_EQ(big.data[0], 1);
}

TEST_F(PlotLibrary, ColourTablesSpreadTheSetAndClip) {
  const int set = 0, start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  ASSERT_GT(size, 1);
  tg_color_table t = table(0, 999, 256);
  ASSERT_EQ(tg_make_simple_color_table(set, &colors_, &t, 0), 0);
  EXPECT_EQ(t.set_size, size);
  for (int j = 0; j < 256; ++j) EXPECT_EQ(t.entries[j], map_->colorIndexAt(start + j * size / 256)) << j;
  ASSERT_EQ(tg_make_simple_color_table(set, &colors_, &t, 1), 0);
  EXPECT_EQ(t.entries[0], map_->colorIndexAt(start + int(255 * (float(size) / 256))));
  EXPECT_EQ(t.entries[255], map_->colorIndexAt(start));
  // The level-spread table with the lower level at the minimum and no upper level is the simple one.
  std::vector<int32_t> simple(entries_);
  ASSERT_EQ(tg_make_simple_color_table(set, &colors_, &t, 0), 0);
  simple = entries_;
  ASSERT_EQ(tg_make_color_table(set, &colors_, &t, 0, 0, kTgNone), 0);
  EXPECT_EQ(entries_, simple);
  // Clips: entries from (high - min) * u take the high colour, up to (low - min) * u the low one,
  // and the low clip wins where both apply.
  t.high_clip = 500;
  t.low_clip = 600;
  ASSERT_EQ(tg_make_simple_color_table(set, &colors_, &t, 0), 0);
  const int hi = int(500 * 256.0 / 1000), lo = int(600 * 256.0 / 1000);
  EXPECT_EQ(t.entries[hi - 1], 902);
  EXPECT_EQ(t.entries[lo], 902);
  EXPECT_EQ(t.entries[lo + 1], 901);
  EXPECT_EQ(t.entries[255], 901);
  tg_color_table bad = table(5, 5, 4);
  EXPECT_EQ(tg_make_simple_color_table(set, &colors_, &bad, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(tg_make_color_table(set, &colors_, &bad, 0, kTgNone, kTgNone), ERR_BAD_COLOR_TABLE);
  EXPECT_EQ(bad.entries[0], -5);
}

TEST_F(PlotLibrary, MapsArePaintedTopDownWithZoomAndSubsampling) {
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  tg_smd_buffer b{24, 24, nullptr, 0, 0};
  ASSERT_EQ(tg_smd_alloc(dev, &b), 0);
  std::vector<int32_t> values(100);
  for (int k = 0; k < 100; ++k) values[size_t(k)] = k;
  values[11] = kTgNone;
  datamat m{100, windowInfo{0, 0, 10, 10}, values.data(), nullptr};
  tg_color_table t = table(0, 99, 4);
  for (int j = 0; j < 4; ++j) t.entries[j] = 10 + j;
  const int stride = tg_smd_row_bytes(&b);
  auto at = [&](int x, int row_from_top) { return int(b.data[(b.height - 1 - row_from_top) * stride + x]); };
  const windowInfo w{0, 0, 10, 10};
  // Subsampling by 3 paints rows and columns 0, 3, 6, 9: a 4 x 4 block.
  tg_map_to_buffer(&m, &w, -3, &colors_, &t, &b, 0, 0, 1);
  int painted = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) painted += at(x, y) != 0;
  EXPECT_EQ(painted, 16);
  EXPECT_EQ(at(1, 1), 10 + 33 * 4 / 100);  // source (3, 3)
  EXPECT_EQ(at(3, 3), 13);                 // source (9, 9)
  EXPECT_EQ(at(4, 0), 0);
  // Zoom 2 at an offset: each value a 2 x 2 block; the value without data takes its colour.
  tg_smd_fill_bytes(&b, 0);
  tg_map_to_buffer(&m, &w, 2, &colors_, &t, &b, 4, 2, 1);
  EXPECT_EQ(at(4, 2), 10);
  EXPECT_EQ(at(5, 3), 10);
  EXPECT_EQ(at(4 + 2, 2 + 2), 77);
  EXPECT_EQ(at(4 + 19, 2 + 19), 13);  // value 99, the last entry
  EXPECT_EQ(at(3, 2), 0);
  // A window outside the map paints nothing.
  tg_smd_fill_bytes(&b, 0);
  const windowInfo outside{5, 5, 10, 10};
  tg_map_to_buffer(&m, &outside, 1, &colors_, &t, &b, 0, 0, 1);
  EXPECT_EQ(at(0, 0), 0);
}

TEST_F(PlotLibrary, PaintingClipsAtTheBufferEdgesAndScalesExactly) {
  // Placements partly outside the buffer, against a pixel-by-pixel model; tables over wide ranges
  // (entries by exact integer division, both below and above 2^52 for range x count).
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  tg_smd_buffer b{23, 17, nullptr, 0, 0};
  ASSERT_EQ(tg_smd_alloc(dev, &b), 0);
  const int W = 9, H = 7;
  struct Range {
    int32_t lo, hi;
    int count;
  } ranges[] = {{-2000000000, 2000000000, 251}, {-2147483000, 2147483000, 1100000}, {-50, 50, 7}};
  for (const Range& r : ranges) {
    std::vector<int32_t> values(size_t(W * H));
    uint32_t seed = 12345;
    for (auto& v : values) {
      seed = seed * 1664525u + 1013904223u;
      v = int32_t(int64_t(r.lo) + int64_t(seed % uint32_t(int64_t(r.hi) - r.lo + 1)));
    }
    // Values right at and just below an entry's first value, and beyond both ends.
    const int64_t den = int64_t(r.hi) - r.lo + 1;
    const int64_t at = r.lo + (den * 3 + r.count - 1) / r.count;
    values[0] = int32_t(at), values[1] = int32_t(at - 1), values[2] = r.hi, values[3] = r.lo;
    values[4] = kTgNone;
    values[5] = 0x7FFFFFFF;  // any value from the no-data marker up has no data
    values[6] = 0x7FFFFFF9;
    datamat m{W * H, windowInfo{0, 0, W, H}, values.data(), nullptr};
    std::vector<int32_t> entries(size_t(r.count));
    for (int e = 0; e < r.count; ++e) entries[size_t(e)] = 1 + e % 200;
    tg_color_table t{r.hi, r.lo, kTgNone, kTgNone, r.count, 0, entries.data()};
    for (int zoom : {1, 3, -2})
      for (auto [xo, yo] : {std::pair{-4, -2}, {18, 13}, {2, 1}}) {
        tg_smd_fill_bytes(&b, 0);
        tg_map_to_buffer(&m, &m.window, zoom, &colors_, &t, &b, xo, yo, 1);
        std::vector<int> want(size_t(23 * 17), 0);
        const int step = zoom < 0 ? -zoom : 1, block = zoom > 1 ? zoom : 1;
        for (int y = 0; y < H; y += step)
          for (int x = 0; x < W; x += step) {
            const int64_t v = values[size_t(y * W + x)];
            const int colour = v >= 0x7FFFFFF8 ? 77 : entries[size_t((v - r.lo) * r.count / den)];
            for (int by = 0; by < block; ++by)
              for (int bx = 0; bx < block; ++bx) {
                const int col = xo + x / step * block + bx, row = yo + y / step * block + by;
                if (col >= 0 && col < 23 && row >= 0 && row < 17) want[size_t(row * 23 + col)] = colour;
              }
          }
        const int stride = tg_smd_row_bytes(&b);
        for (int row = 0; row < 17; ++row)
          for (int col = 0; col < 23; ++col)
            ASSERT_EQ(b.data[(16 - row) * stride + col], want[size_t(row * 23 + col)])
                << "count " << r.count << " zoom " << zoom << " at " << xo << "," << yo << " pixel " << col << "," << row;
      }
  }
}

TEST(PlotErrors, TextsAndReports) {
  EXPECT_STREQ(tg_error_text(0), "No Error");
  EXPECT_STREQ(tg_error_text(1005), "ERR_GRAPHIC_WINDOW_TOO_SMALL");
  EXPECT_STREQ(tg_error_text(1000), "Invalid error number");
  CapturePrintf out;
  tg_print_error(0);
  EXPECT_EQ(out.text(), "");
  tg_report_error("render", 1003);
  EXPECT_EQ(out.text(), "render: Tidegraph: ERR_BAD_PARAMETER\n");
  CapturePrintf::clear();
  tg_print_error(2000);
  EXPECT_EQ(out.text(), "Tidegraph: Invalid error number 2000\n");
}

}  // namespace

namespace {

// The rows PIL reads from a BMP, as "x y r g b" lines for the asked points.
std::string pil_pixels(const std::string& bmp, const std::string& points) {
  const std::string cmd = "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
                          "print(im.size[0], im.size[1]); "
                          "[print(*im.getpixel((int(a), int(b)))) for a, b in (p.split(',') for p in sys.argv[2:])]\" '" +
                          bmp + "' " + points + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// A palette colour as the "r g b" line pil_pixels prints.
std::string rgb(int index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
}

TEST_F(PlotLibrary, DataFileRendersAsAColourPlotThatPilReads) {
  constexpr int kW = 40, kH = 30;
  std::vector<int32_t> values(size_t(kW * kH));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) values[size_t(y * kW + x)] = 1000 * x;  // grows to the right
  values[size_t(5 * kW + 7)] = kTgNone;
  datamat m{kW * kH, windowInfo{0, 0, kW, kH}, values.data(), nullptr};
  TempDir tmp;
  ASSERT_EQ(df_write_data_file((tmp / "map.dat").c_str(), nullptr, nullptr, nullptr, &m), 0);
  colors_.no_data_color = map_->colorIndexAt(0);
  const int set = 0;
  ASSERT_EQ(tg_render_data_file((tmp / "map.dat").c_str(), (tmp / "map.bmp").c_str(), set, &colors_), 0);
  // Map row 0 is the picture's top row.
  const std::string got = pil_pixels(tmp / "map.bmp", "0,0 39,29 7,5 20,10");
  const int start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  auto colour_of = [&](int v) {
    const int entry = int(int64_t(v) * 256 / (39000 + 1));
    return rgb(map_->colorIndexAt(start + int(float(entry) * (float(size) / 256))));
  };
  const std::string want = "40 30\n" + colour_of(0) + colour_of(39000) + rgb(colors_.no_data_color) + colour_of(20000);
  EXPECT_EQ(got, want);
}

// The command-line tool beside the tests: build/<flavour>/tools/render_map.
std::string render_map_tool() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "render_map";
  std::string path(self, size_t(n));
  for (int up = 0; up < 3; ++up) path = path.substr(0, path.rfind('/'));
  return path + "/tools/render_map";
}

int run_status(const std::string& cmd) {
  const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(PlotLibrary, RenderMapToolWritesAPictureAndExitsWithItsErrors) {
  const std::string tool = render_map_tool();
  constexpr int kW = 24, kH = 16;
  std::vector<int32_t> values(size_t(kW * kH));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) values[size_t(y * kW + x)] = -500 + 40 * y;  // grows downward
  values[size_t(3 * kW + 20)] = kTgNone;
  datamat m{kW * kH, windowInfo{0, 0, kW, kH}, values.data(), nullptr};
  TempDir tmp;
  ASSERT_EQ(df_write_data_file((tmp / "map.dat").c_str(), nullptr, nullptr, nullptr, &m), 0);
  const int set = 2;
  ASSERT_EQ(run_status(tool + " '" + (tmp / "map.dat") + "' '" + (tmp / "map.bmp") + "' 2"), 0);
  const int start = ColorMap::colorSetStart(set), size = ColorMap::colorSetSize(set);
  auto colour_of = [&](int v) {
    const int entry = int(int64_t(v + 500) * 256 / (600 + 1));
    return rgb(map_->colorIndexAt(start + int(float(entry) * (float(size) / 256))));
  };
  EXPECT_EQ(pil_pixels(tmp / "map.bmp", "0,0 23,15 20,3 5,9"),
            "24 16\n" + colour_of(-500) + colour_of(100) + rgb(map_->colorIndexAt(0)) + colour_of(-140));
  // A missing file or an unreadable one: 1; a wrong command line: 2.
  EXPECT_EQ(run_status(tool + " '" + (tmp / "none.dat") + "' '" + (tmp / "x.bmp") + "'"), 1);
  EXPECT_EQ(run_status(tool + " '" + (tmp / "map.bmp") + "' '" + (tmp / "x.bmp") + "'"), 1);
  EXPECT_EQ(run_status(tool + " '" + (tmp / "map.dat") + "' '" + (tmp / "x.bmp") + "' 99"), 2);
  EXPECT_EQ(run_status(tool), 2);
}

}  // namespace

}  // namespace tg_buffer_test
