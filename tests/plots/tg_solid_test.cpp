// Solid plots: the shaded relief in the map's geometry and as an oblique view, replayed against
// pictures that tools/solid_golden.py models with numpy, plus the shading of flat and tilted
// surfaces, the oblique fit check and the printed failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "platform/gdi/gdi.h"
#include "plots/gkernel/gdevice.h"
#include "plots/tidegraph/tg_buffer.h"
#include "plots/tidegraph/tg_solid.h"
#include "support/capture_printf.h"
#include "test_data.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"

namespace tg_solid_test {

namespace {

struct Golden {
  int cols = 0, rows = 0;
  std::vector<int32_t> map, entries;
  struct Case {
    std::string kind;
    std::vector<int> args;
    int width = 0, height = 0;
    std::vector<uint8_t> rows;  // stored row 0 first
  };
  std::vector<Case> cases;
};

Golden load() {
  Golden g;
  std::ifstream f(std::string(TS_TEST_DATA) + "/plots/solid.txt");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "map") {
      in >> g.cols >> g.rows;
      for (int r = 0; r < g.rows && std::getline(f, line); ++r) {
        std::istringstream values(line);
        for (std::string v; values >> v;) g.map.push_back(v == "N" ? kTgNone : std::stoi(v));
      }
    } else if (word == "table") {
      for (int e; in >> e;) g.entries.push_back(e);
    } else if (word == "case") {
      Golden::Case c;
      in >> c.kind;
      std::vector<int> numbers;
      for (int v; in >> v;) numbers.push_back(v);
      c.height = numbers.back(), numbers.pop_back();
      c.width = numbers.back(), numbers.pop_back();
      c.args = numbers;
      for (int r = 0; r < c.height && std::getline(f, line); ++r) {
        std::istringstream bytes(line);
        for (std::string b; bytes >> b;) c.rows.push_back(uint8_t(std::stoi(b, nullptr, 16)));
      }
      g.cases.push_back(c);
    }
  }
  return g;
}

class SolidPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    gdi::SetScreenFormat(gdi::ScreenFormat{1280, 1024, 24});
    ASSERT_EQ(gp_initPaletteState(), 0);
  }
  void TearDown() override {
    for (int d = 0; d < kDeviceCount; ++d) gclose(d);
    gp_freePaletteState();
    tb_check_abort = saved_;
  }
  tg_smd_buffer buffer(int w, int h, int depth, int32_t fill) {
    const int dev = gopen("/dev/null", 0, "SMDpixel", 0, depth);
    tg_smd_buffer b{int16_t(w), int16_t(h), nullptr, 0, 0};
    EXPECT_EQ(tg_smd_alloc(dev, &b), 0);
    tg_smd_fill_color(&b, fill);
    return b;
  }
  // The bytes of the picture, row by row, without the row padding.
  static std::vector<uint8_t> pixels(const tg_smd_buffer& b) {
    std::vector<uint8_t> out;
    const int stride = tg_smd_row_bytes(&b), row = b.width * tg_smd_pixel_bytes(&b);
    for (int r = 0; r < b.height; ++r) out.insert(out.end(), b.data + r * stride, b.data + r * stride + row);
    return out;
  }
  tb_check_abort_fn saved_ = tb_check_abort;
};

TEST_F(SolidPlot, PicturesMatchTheIndependentModel) {
  Golden g = load();
  ASSERT_EQ(g.cases.size(), 2u);
  datamat m{g.cols * g.rows, windowInfo{0, 0, int16_t(g.cols), int16_t(g.rows)}, g.map.data(), nullptr};
  tg_color_table t{100, 0, kTgNone, kTgNone, int32_t(g.entries.size()), 0, g.entries.data()};
  for (const Golden::Case& c : g.cases) {
    SCOPED_TRACE(c.kind);
    if (c.kind == "plain") {
      tg_smd_buffer b = buffer(c.width, c.height, 8, 0);
      tg_plot_solid(&m, &b, c.args[0], c.args[1], c.args[2], uint8_t(c.args[3]), &t, 3);
      EXPECT_EQ(pixels(b), c.rows);
    } else {
      const int bg = c.args[0];
      tg_smd_buffer b = buffer(c.width, c.height, 8, bg);
      tg_plot_solid_oblique(&m, &b, &t, bg);
      EXPECT_EQ(pixels(b), c.rows);
      // The same drawing on a 24-bit buffer writes the palette's blue, green and red.
      std::vector<uint8_t> want;
      for (uint8_t index : c.rows) {
        uint8_t r = 0, gr = 0, bl = 0;
        gp_getRGB(index, &r, &gr, &bl);
        want.insert(want.end(), {bl, gr, r});
      }
      tg_smd_buffer deep = buffer(c.width, c.height, 24, bg);
      tg_plot_solid_oblique(&m, &deep, &t, bg);
      EXPECT_EQ(pixels(deep), want);
    }
  }
}

TEST_F(SolidPlot, FlatAndTiltedSurfacesTakeTheirTableEntries) {
  // A flat map: every interior point in the last entry, the border in the no-data colour. A
  // tilted plane has one slope level, which falls on entry n - 1 - c, c = (int)(0.7071 n + 1)
  // (entry 0 when c reaches n). The planes are chosen so that their normalised heights are exact.
  struct Case {
    int a, b, count, entry;
  } cases[] = {{0, 0, 8, 7}, {3, 1, 8, 1}, {-3, 1, 16, 3}, {1, 0, 10, 1}, {1, 1, 3, 0}};
  for (const Case& c : cases) {
    std::vector<int32_t> v(5 * 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) v[size_t(y * 5 + x)] = 1000 + c.a * x + c.b * y;
    datamat m{25, windowInfo{0, 0, 5, 5}, v.data(), nullptr};
    std::vector<int32_t> entries(size_t(c.count));
    for (int e = 0; e < c.count; ++e) entries[size_t(e)] = 40 + e;
    tg_color_table t{1, 0, kTgNone, kTgNone, c.count, 0, entries.data()};
    tg_smd_buffer b = buffer(5, 5, 8, 0);
    tg_plot_solid(&m, &b, 1, 0, 0, 1, &t, 9);
    const std::vector<uint8_t> px = pixels(b);
    for (int r = 0; r < 5; ++r)
      for (int x = 0; x < 5; ++x) {
        const bool border = r == 0 || r == 4 || x == 0 || x == 4;
        EXPECT_EQ(px[size_t(r * 5 + x)], border ? 9 : 40 + c.entry) << c.a << " " << c.b << " n " << c.count;
      }
  }
}

TEST_F(SolidPlot, ObliqueFitAbortAndBadArgumentsArePrinted) {
  // A flat 100 x 100 map is 130 columns wide and reaches 50 screen rows.
  std::vector<int32_t> v(100 * 100, 5);
  datamat m{10000, windowInfo{0, 0, 100, 100}, v.data(), nullptr};
  std::vector<int32_t> entries{40, 41, 42, 43};
  tg_color_table t{1, 0, kTgNone, kTgNone, 4, 0, entries.data()};
  struct Case {
    int w, h;
    const char* printed;
  } cases[] = {{129, 60, "ERR_CANT_CALCULATE\n"}, {130, 49, "ERR_CANT_CALCULATE\n"}, {130, 50, ""}};
  for (const Case& c : cases) {
    CapturePrintf out;
    tg_smd_buffer b = buffer(c.w, c.h, 8, 2);
    tg_plot_solid_oblique(&m, &b, &t, 2);
    EXPECT_EQ(out.text(), c.printed) << c.w << " x " << c.h;
    const std::vector<uint8_t> px = pixels(b);
    const auto painted = std::count(px.begin(), px.end(), uint8_t(43));
    if (*c.printed)
      EXPECT_EQ(painted, 0);
    else
      EXPECT_GT(painted, 98 * 40);  // the interior's columns, each filled over its rows
  }
  CapturePrintf out;
  tg_smd_buffer b = buffer(200, 80, 8, 2);
  tb_check_abort = [](void*) { return 1; };
  tg_plot_solid_oblique(&m, &b, &t, 2);
  tb_check_abort = saved_;
  tg_plot_solid_oblique(&m, &b, nullptr, 2);
  tg_plot_solid(nullptr, &b, 1, 0, 0, 1, &t, 2);
  EXPECT_EQ(out.text(), "Tidegraph: ERR_TIDEGRAPH_ABORTED\nERR_BAD_PARAM\nERR_BAD_PARAM\n");
  const std::vector<uint8_t> px = pixels(b);
  EXPECT_EQ(std::count(px.begin(), px.end(), uint8_t(2)), 200 * 80);
}

}  // namespace

}  // namespace tg_solid_test
