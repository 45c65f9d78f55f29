// Three-dimensional meshes: view octants, the back-to-front order of the quadrilaterals, sampling,
// and the plot's errors, abort and drawing into a memory device.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_plot3d.h"
#include "test_data.h"

namespace tg_plot3d_test {

namespace {

int open3d(int side) {
  const int dev = gopen("/dev/null", 0, "SMDpixel", 4, 8);
  const int32_t size[2] = {side, side};
  gescape_out out{1, nullptr, 0};
  gescape(dev, SMD_DEFINE_XY, size, &out);
  return dev;
}

class Plot3d : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int d = 0; d < kDeviceCount; ++d) gclose(d);
    tb_check_abort = saved_;
  }
  tb_check_abort_fn saved_ = tb_check_abort;
};

TEST_F(Plot3d, OctantIsTheCornerFarthestBack) {
  // Worked by hand from the row-vector rotations: z after X by a: -y sin a + z cos a; after the
  // height rotation (kernel Y) by b: x sin b + z cos b.
  struct {
    float x, y, z;
    int octant;
  } cases[] = {{0, 0, 0, 1}, {180, 0, 0, 5}, {100, 0, 0, 7}, {0, 0, -100, 6}, {0, 0, 30, 1}, {0, 0, -30, 2}};
  const int dev = open3d(16);
  for (auto c : cases) EXPECT_EQ(tg_view_octant(dev, c.x, c.y, c.z), c.octant) << c.x << " " << c.z;
}

TEST_F(Plot3d, MeshRunsFromTheFarSideToTheOctantCorner) {
  const int rows = 3, cols = 4;
  for (int octant = 1; octant <= 8; ++octant) {
    std::vector<int32_t> order(size_t(rows * cols * 2), -1);
    tg_mesh_order(octant, rows, cols, order.data());
    std::set<std::pair<int, int>> seen;
    for (size_t k = 0; k < order.size(); k += 2) seen.insert({order[k], order[k + 1]});
    EXPECT_EQ(seen.size(), size_t(rows * cols)) << octant;
    // The corner's column is at x = C for octants 2, 3, 6, 7 and its row at z = R for 5..8.
    const bool right = octant == 2 || octant == 3 || octant == 6 || octant == 7, far = octant >= 5;
    const int cr = far ? rows - 1 : 0, cc = right ? cols - 1 : 0;
    EXPECT_EQ(order[order.size() - 2], cr) << octant;
    EXPECT_EQ(order[order.size() - 1], cc) << octant;
    EXPECT_EQ(order[0], rows - 1 - cr) << octant;
    EXPECT_EQ(order[1], cols - 1 - cc) << octant;
  }
  // Octants 6 and 7 run over rows outside, 2 and 3 over columns.
  std::vector<int32_t> o(size_t(rows * cols * 2));
  tg_mesh_order(6, rows, cols, o.data());
  EXPECT_EQ((std::vector<int32_t>{o[0], o[1], o[2], o[3]}), (std::vector<int32_t>{0, 0, 0, 1}));
  tg_mesh_order(2, rows, cols, o.data());
  EXPECT_EQ((std::vector<int32_t>{o[0], o[1], o[2], o[3]}), (std::vector<int32_t>{2, 0, 1, 0}));
}

TEST_F(Plot3d, SamplingTakesEveryNthValue) {
  std::vector<int32_t> v(100 * 60);
  for (size_t k = 0; k < v.size(); ++k) v[k] = int32_t(k);
  datamat src{int32_t(v.size()), windowInfo{0, 0, 100, 60}, v.data(), nullptr};
  datamat dst{};
  ASSERT_EQ(tg_sample_data(&src, &dst, 30), 0);
  EXPECT_EQ(dst.window.width, 3);
  EXPECT_EQ(dst.window.height, 2);
  EXPECT_EQ(dst.matrix[0], 0);
  EXPECT_EQ(dst.matrix[2], 60);
  EXPECT_EQ(dst.matrix[3 + 1], 30 * 100 + 30);
  dm_free_data(&dst);
  datamat small{};
  EXPECT_EQ(tg_sample_data(&src, &small, 40), ERR_PARAM_OUT_OF_RANGE);
  // Two columns are enough, one is not.
  datamat tall{int32_t(v.size()), windowInfo{0, 0, 60, 100}, v.data(), nullptr};
  datamat narrow{};
  ASSERT_EQ(tg_sample_data(&tall, &narrow, 30), 0);
  EXPECT_EQ(narrow.window.width, 2);
  EXPECT_EQ(narrow.window.height, 3);
  dm_free_data(&narrow);
  datamat one{};
  EXPECT_EQ(tg_sample_data(&tall, &one, 31), ERR_PARAM_OUT_OF_RANGE);
}

TEST_F(Plot3d, BadArgumentsAbortAndDrawing) {
  const int dev = open3d(64);
  tg_colors c{};
  c.plot_background = 1, c.fill_color = 2, c.data_color = 3, c.axis_color = 4, c.grid_color = 5, c.box_color = 6;
  std::vector<int32_t> entries(8);
  tg_color_table t{100, 0, 0x7FFFFFF8, 0x7FFFFFF8, 8, 0, entries.data()};
  ASSERT_EQ(tg_init_plot_3d(dev, 4, 0, &c, &t), 0);
  std::vector<int32_t> v(16, 50);
  datamat m{16, windowInfo{0, 0, 4, 4}, v.data(), nullptr};
  EXPECT_EQ(tg_do_plot_3d(dev, &m, 60, 0, 30, 10, 10, 0.5f, 0, 0, &c, &t), ERR_BAD_PARAMETER);
  EXPECT_EQ(tg_do_plot_3d(dev, &m, 60, 0, 30, 100, 0, 1.5f, 0, 0, &c, &t), ERR_BAD_PARAMETER);
  EXPECT_EQ(tg_do_plot_3d(dev, &m, 60, 0, 30, 100, 0, 0.5f, 4, 0, &c, &t), ERR_BAD_PARAMETER);
  // The magnification from 0 to 1 and the types 0 to 3, each end and just past it; a range that
  // runs backwards is as empty as none.
  const struct {
    int32_t max, min;
    float mag;
    int type, error;
  } edges[] = {{100, 0, 0, 0, 0},   {100, 0, 1, 3, 0},   {100, 0, -0.01f, 0, ERR_BAD_PARAMETER},
               {100, 0, 1.01f, 0, ERR_BAD_PARAMETER}, {100, 0, 0.5f, -1, ERR_BAD_PARAMETER},
               {0, 10, 0.5f, 0, ERR_BAD_PARAMETER},   {11, 10, 0.5f, 1, 0}};
  for (const auto& e : edges)
    EXPECT_EQ(tg_do_plot_3d(dev, &m, 60, 0, 30, e.max, e.min, e.mag, e.type, 0, &c, &t), e.error)
        << e.max << " " << e.min << " " << e.mag << " " << e.type;
  tb_check_abort = [](void*) { return 1; };
  EXPECT_EQ(tg_do_plot_3d(dev, &m, 60, 0, 30, 100, 0, 0.5f, 0, 1, &c, &t), ERR_TIDEGRAPH_ABORTED);
  tb_check_abort = saved_;

  // A flat 4 x 4 map seen from above: filled black, edged in the data colour, box and grid drawn.
  ASSERT_EQ(tg_do_plot_3d(dev, &m, 60, 0, 30, 100, 0, 0.5f, 0, 1, &c, &t), 0);
  std::set<int> colours;
  const uint8_t* px = gdev_pixels(dev);
  for (int k = 0; k < 64 * 64; ++k) colours.insert(px[k]);
  for (int want : {1, 2, 3, 4}) EXPECT_TRUE(colours.count(want)) << want;
  EXPECT_GT(std::count(px, px + 64 * 64, uint8_t(2)), 100);  // the quadrilaterals' insides
  // Without data at one corner of every quadrilateral nothing of the mesh is drawn.
  std::vector<int32_t> holes(16, 50);
  for (int k : {5, 6, 9, 10}) holes[size_t(k)] = 0x7FFFFFF8;
  datamat h{16, windowInfo{0, 0, 4, 4}, holes.data(), nullptr};
  ASSERT_EQ(tg_do_plot_3d(dev, &h, 60, 0, 30, 100, 0, 0.5f, 0, 0, &c, &t), 0);
  for (int k = 0; k < 64 * 64; ++k) ASSERT_EQ(px[k], 1) << k;
}

TEST_F(Plot3d, MeshPictureMatchesTheIndependentModel) {
  // tools/mesh_golden.py works the picture out from the plot's rules. A pixel may differ where an
  // edge slips by one pixel (both pictures then hold the other's colour next to it); a few such
  // slips come from the order of the float sums in the matrix products.
  std::ifstream f(std::string(TS_TEST_DATA) + "/plots/mesh.txt");
  std::string word;
  int C = 0, R = 0, side = 0, lo = 0, hi = 0;
  float rx = 0, ry = 0, rz = 0, mag = 0;
  f >> word >> C >> R >> side >> rx >> ry >> rz >> lo >> hi >> mag;
  ASSERT_EQ(word, "mesh");
  std::vector<int32_t> v;
  for (int k = 0; k < C * R; ++k) {
    f >> word;
    v.push_back(word == "N" ? 0x7FFFFFF8 : std::stoi(word));
  }
  std::vector<int32_t> entries(8);
  f >> word;
  for (int32_t& e : entries) f >> e;
  std::vector<int> want;
  for (std::string b; f >> b;) want.push_back(std::stoi(b, nullptr, 16));
  ASSERT_EQ(want.size(), size_t(side * side));

  const int dev = open3d(side);
  tg_colors c{};
  c.plot_background = 1, c.fill_color = 2, c.data_color = 3;
  std::vector<int32_t> scratch(8);
  tg_color_table t{hi, lo, 0x7FFFFFF8, 0x7FFFFFF8, 8, 0, scratch.data()};
  ASSERT_EQ(tg_init_plot_3d(dev, std::max(C, R), 0, &c, &t), 0);
  t.entries = entries.data();
  datamat m{C * R, windowInfo{0, 0, int16_t(C), int16_t(R)}, v.data(), nullptr};
  ASSERT_EQ(tg_do_plot_3d(dev, &m, rx, ry, rz, hi, lo, mag, 1, 0, &c, &t), 0);
  const uint8_t* px = gdev_pixels(dev);
  const int stride = (side + 3) & ~3;
  auto got = [&](int x, int y) { return int(px[y * stride + x]); };
  auto near = [&](auto at, int x, int y, int colour) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (x + dx >= 0 && x + dx < side && y + dy >= 0 && y + dy < side && at(x + dx, y + dy) == colour) return true;
    return false;
  };
  auto golden = [&](int x, int y) { return want[size_t(y * side + x)]; };
  int slips = 0, wrong = 0, drawn = 0;
  std::string where;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      drawn += golden(x, y) != 1;
      if (got(x, y) == golden(x, y)) continue;
      if (near(got, x, y, golden(x, y)) && near(golden, x, y, got(x, y))) {
        ++slips;
      } else {
        ++wrong;
        where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  EXPECT_GT(drawn, side * side / 4);
  EXPECT_EQ(wrong, 0) << where;
  EXPECT_LE(slips, 6);
}

}  // namespace

}  // namespace tg_plot3d_test
