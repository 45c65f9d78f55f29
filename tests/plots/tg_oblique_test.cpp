// Oblique plots: the floor and profile steps compared with tools/oblique_golden.py's model for
// every plot type, the plot's geometry edge cases, colour entries, and the whole plot drawn into
// a memory device with and without axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "plots/gkernel/gdevice.h"
#include "plots/tidegraph/tg_oblique.h"
#include "test_data.h"

namespace tg_oblique_test {

namespace {

// The map holds rows x cols values, row after row. One maximum and minimum serve both colour
// tables, since the table2 section carries entries only.
struct Model {
  int cols = 0, rows = 0, low = 0, high = 0;
  std::vector<int32_t> map, t1, t2;
  int32_t t1_max = 0, t1_min = 0;
  std::vector<std::vector<tg_oblique_op>> steps;  // by type
};

// Each section opens with a keyword line, and map and type then consume their own lines, so the
// outer loop sees only headers. A file that cannot be opened leaves the model empty, which the
// caller's check for five types catches.
Model load() {
  Model m;
  std::ifstream f(std::string(TS_TEST_DATA) + "/plots/oblique.txt");
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "map") {
      in >> m.cols >> m.rows >> m.low >> m.high;
      for (int r = 0; r < m.rows && std::getline(f, line); ++r) {
        std::istringstream values(line);
        for (std::string v; values >> v;) m.map.push_back(v == "N" ? kTgNone : std::stoi(v));
      }
    } else if (word == "table1") {
      in >> m.t1_max >> m.t1_min;
      for (int e; in >> e;) m.t1.push_back(e);
    } else if (word == "table2") {
      for (int e; in >> e;) m.t2.push_back(e);
    } else if (word == "type") {
      int type = 0, count = 0;
      in >> type >> count;
      // Blocks are stored in the order they appear and the type number read above is not used, so
      // the file must list types 0 to 4 in order.
      m.steps.emplace_back();
      // The count is tested before getline; the other way round, the header of the next section
      // would be swallowed.
      for (int k = 0; k < count && std::getline(f, line); ++k) {
        std::istringstream op(line);
        // Zeroed first, so operands that a short line leaves out compare as 0.
        tg_oblique_op o{};
        op >> o.kind >> o.color >> o.a >> o.b >> o.c >> o.d;
        m.steps.back().push_back(o);
      }
    }
  }
  return m;
}

class ObliquePlot : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each part has its own colour number, apart from the table entries used below, so a pixel
    // tells what drew it.
    colors_.plot_background = 1;
    colors_.axis_color = 2;
    colors_.grid_color = 4;
    colors_.data_color = 5;
    colors_.text_color = 6;
    colors_.no_data_color = 0;
  }
  void TearDown() override {
    // Runs over every slot, so a device is closed even when a failed ASSERT left the test early.
    for (int d = 0; d < kDeviceCount; ++d) gclose(d);
    tb_check_abort = saved_;
  }
  tg_colors colors_{};
  // Taken when the fixture is built, before a test body can replace the global hook; without the
  // restore, a hook that always aborts would reach later tests.
  tb_check_abort_fn saved_ = tb_check_abort;
};

TEST_F(ObliquePlot, StepsOfEveryTypeMatchTheModel) {
  Model m = load();
  ASSERT_EQ(m.steps.size(), 5u);
  datamat map{m.cols * m.rows, windowInfo{0, 0, int16_t(m.cols), int16_t(m.rows)}, m.map.data(), nullptr};
  tg_color_table t1{m.t1_max, m.t1_min, kTgNone, kTgNone, int32_t(m.t1.size()), 0, m.t1.data()};
  tg_color_table t2{m.t1_max, m.t1_min, kTgNone, kTgNone, int32_t(m.t2.size()), 0, m.t2.data()};
  for (int type = 0; type < 5; ++type) {
    std::vector<tg_oblique_op> got;
    ASSERT_EQ(tg_oblique_trace(&map, m.low, m.high, &t1, &t2, &colors_, type, &got), 0);
    const std::vector<tg_oblique_op>& want = m.steps[size_t(type)];
    // Must hold before the loop, which indexes both lists with the same k.
    ASSERT_EQ(got.size(), want.size()) << "type " << type;
    for (size_t k = 0; k < got.size(); ++k) {
      const tg_oblique_op &g = got[k], &w = want[k];
      ASSERT_EQ(g.kind, w.kind) << "type " << type << " step " << k;
      ASSERT_EQ(g.color, w.color) << "type " << type << " step " << k;
      for (auto [a, b] : {std::pair{g.a, w.a}, {g.b, w.b}, {g.c, w.c}, {g.d, w.d}})
        ASSERT_NEAR(a, b, 1e-9) << "type " << type << " step " << k;
    }
  }
}

TEST_F(ObliquePlot, PlottedRowsFloorCellsAndEntries) {
  std::vector<int32_t> e1{30, 31, 32, 33}, e2{40, 41};
  // One of the 4 entries spans (1000 + 200) / 4 = 300. So 250 lies 450 / 300 = 1.5 entries up and
  // gives 2, -50 lies 0.5 up and gives 1, and -51 falls just short and gives 0.
  tg_color_table t1{1000, -200, kTgNone, kTgNone, 4, 0, e1.data()};
  tg_color_table t2{1000, -200, kTgNone, kTgNone, 2, 0, e2.data()};
  // Flat maps: type 4 draws every plotted row whole (a move, C - 1 draws, the drop at its end);
  // type 0 shows every row too, each above the rows in front of it.
  struct Case {
    // 7, 1 and 10 rows give 3, 1 and 4 plotted rows, as many as rows 0, 3, 6 and so on.
    int rows, type;
    size_t moves, draws;
  } cases[] = {{7, 4, 3 * 2, 3 * 5}, {1, 4, 2, 5}, {7, 0, 3, 3 * 4}, {10, 0, 4, 4 * 4}};
  for (const Case& c : cases) {
    std::vector<int32_t> v(size_t(5 * c.rows), 100);
    datamat m{5 * c.rows, windowInfo{0, 0, 5, int16_t(c.rows)}, v.data(), nullptr};
    std::vector<tg_oblique_op> ops;
    ASSERT_EQ(tg_oblique_trace(&m, 0, 500, &t1, &t2, &colors_, c.type, &ops), 0);
    auto count = [&](char k) { return size_t(std::count_if(ops.begin(), ops.end(), [&](auto& o) { return o.kind == k; })); };
    EXPECT_EQ(count('m'), c.moves) << c.rows << " rows, type " << c.type;
    EXPECT_EQ(count('d'), c.draws) << c.rows << " rows, type " << c.type;
  }
  // The floor: cells of step 2 drawn as rectangles once n t reaches 10000, of step 1 as
  // parallelograms below 5000.
  struct Floor {
    // In the 148-row cases n is the columns plus t less 1: 50 columns give 99 x 50 = 4950, 51 give
    // 5000, 150 give 9950 and 151 give 10000, so each threshold is tried from both sides.
    int cols, rows, type;
    char kind;
    double step;
  } floors[] = {{200, 298, 2, 'r', 2}, {200, 298, 3, 'r', 2}, {40, 60, 3, 'p', 1},
                // type 3 over 148 rows (t = 50): n t of 4950, 5000, 9950 and 10000
                {50, 148, 3, 'p', 1}, {51, 148, 3, 'p', 2}, {150, 148, 3, 'p', 2}, {151, 148, 3, 'r', 2}};
  for (const Floor& c : floors) {
    std::vector<int32_t> v(size_t(c.cols * c.rows), 300);
    datamat m{c.cols * c.rows, windowInfo{0, 0, int16_t(c.cols), int16_t(c.rows)}, v.data(), nullptr};
    std::vector<tg_oblique_op> ops;
    ASSERT_EQ(tg_oblique_trace(&m, 0, 500, &t1, &t2, &colors_, c.type, &ops), 0);
    std::set<char> cells;
    for (const tg_oblique_op& o : ops)
      if (o.kind == 'r' || o.kind == 'p') {
        cells.insert(o.kind);
        EXPECT_EQ(o.kind == 'r' ? o.a - o.c : o.c, c.step);
      }
    // Comparing whole sets fails on a mix of shapes and also on a floor with no cells.
    EXPECT_EQ(cells, std::set<char>{c.kind}) << c.cols << " x " << c.rows;
  }
  // Entries are rounded half away from zero and kept in the table.
  for (auto [v, e] : {std::pair{-200, 0}, {-50, 1}, {-51, 0}, {250, 2}, {5000, 3}, {-9000, 0}})
    EXPECT_EQ(tg_oblique_entry(&t1, v), e) << v;
  // With maximum equal to minimum there is no range to divide by; the entry is 0 even for a value
  // above both.
  tg_color_table empty{5, 5, kTgNone, kTgNone, 4, 0, e1.data()};
  EXPECT_EQ(tg_oblique_entry(&empty, 7), 0);
}

TEST_F(ObliquePlot, DrawnIntoAMemoryDevice) {
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 8);
  const int32_t size[2] = {160, 120};
  gescape_out out{1, nullptr, 0};
  gescape(dev, SMD_DEFINE_XY, size, &out);
  std::vector<int32_t> e1(8), e2(8);
  tg_color_table t1{1000, 0, kTgNone, kTgNone, 8, 0, e1.data()};
  tg_color_table t2{1000, 0, kTgNone, kTgNone, 8, 0, e2.data()};
  ASSERT_EQ(tg_init_plot_oblique(dev, &colors_, 0, 1, &t1, &t2), 0);
  // Filled after the init call, which is handed both tables, so anything it stores there is
  // replaced. The ranges 100 to 107 and 120 to 127 keep the two tables apart in the pixels.
  for (int e = 0; e < 8; ++e) e1[size_t(e)] = 100 + e, e2[size_t(e)] = 120 + e;
  std::vector<int32_t> v(30 * 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) v[size_t(y * 30 + x)] = 500 + int(450 * std::sin(x / 3.0) * std::cos(y * 1.1));
  datamat m{900, windowInfo{0, 0, 30, 30}, v.data(), nullptr};
  const std::string long_units(300, 'u');
  auto colours = [&] {
    // Fetched anew on each call because plot redefines the surface. The width of 160 is a multiple
    // of 4, so the rows have no padding and 160 * 120 bytes cover the picture.
    const uint8_t* px = gdev_pixels(dev);
    return std::set<int>(px, px + 160 * 120);
  };
  auto plot = [&](int type, int axes) {
    gescape(dev, SMD_DEFINE_XY, size, &out);  // a fresh, cleared surface
    return tg_do_plot_oblique(dev, &m, 0, 1000, 0, 30, 0, 30, 0, 1, "%.1f", "%.1f", "%.3f", long_units.c_str(), "mm",
                              "um", &t1, &t2, &colors_, type, 0, uint8_t(axes));
  };
  // The device's extent: margins s/8, s/3, s/6 with axes, s/12 all round without (s = 30 here).
  auto extent = [&] {
    const gdevice* d = gdev_get(dev);
    return std::vector<float>{d->vdc_min[0], d->vdc_min[1], d->vdc_max[0], d->vdc_max[1]};
  };
  ASSERT_EQ(plot(2, 2), 0);
  // In x the map's 30 is followed by a further 10 and the margin 30 / 3 = 10, making 50; without
  // axes the same 30 + 10 gets only 30 / 12 = 2.5, making 42.5.
  EXPECT_EQ(extent(), (std::vector<float>{-3.75f, -5, 50, 15 + 10 + 2.5f}));
  std::set<int> seen = colours();
  for (int want : {2, 4, 6, 100, 107}) EXPECT_TRUE(seen.count(want)) << want;  // box, hidden edges, labels, bar, floor
  ASSERT_EQ(plot(0, 0), 0);
  EXPECT_EQ(extent(), (std::vector<float>{-2.5f, -2.5f, 42.5f, 7.5f + 15 + 2.5f}));
  seen = colours();
  EXPECT_FALSE(seen.count(2));  // no box
  EXPECT_FALSE(seen.count(6));  // no labels
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int c) { return c >= 120 && c < 128; }));  // undersides
  ASSERT_EQ(plot(4, 1), 0);
  seen = colours();
  EXPECT_TRUE(seen.count(5));  // the data colour only
  // Covers the entries of both tables, so this type must take no colour from either.
  for (int e = 100; e < 128; ++e) EXPECT_FALSE(seen.count(e)) << e;

  // The range runs backwards, from 10 down to 5, and is refused.
  EXPECT_EQ(tg_do_plot_oblique(dev, &m, 10, 5, 0, 1, 0, 1, 0, 1, "%g", "%g", "%g", "", "", "", &t1, &t2, &colors_, 0,
                               0, 1),
            1003);
  // Type 5 is one past the last valid type.
  EXPECT_EQ(plot(5, 1), 1003);
  // Kept last because any later plot in this test would abort too; TearDown puts the saved hook
  // back.
  tb_check_abort = [](void*) { return 1; };
  EXPECT_EQ(plot(1, 1), 1006);
}

}  // namespace

}  // namespace tg_oblique_test
