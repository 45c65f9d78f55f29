// Three-dimensional meshes: view octants, the back-to-front order of the quadrilaterals, sampling,
// and the plot's errors, abort and drawing into a memory device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <set>
#include <tuple>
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

// Whether a pixel within one of (x, y) holds the colour.
bool colour_near(int dev, int side, float x, float y, int colour) {
  const uint8_t* px = gdev_pixels(dev);
  const int stride = (side + 3) & ~3;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int ix = int(std::lround(x)) + dx, iy = int(std::lround(y)) + dy;
      if (ix >= 0 && ix < side && iy >= 0 && iy < side && px[iy * stride + ix] == colour) return true;
    }
  return false;
}

// With the box flag and a map without data, only the box is drawn: the back grid on the three
// planes away from the octant's corner (nine heights at tenths of the range, four lines at fifths
// across), the box's twelve edges, and the three edges at the corner over them in the axis colour.
// Each line is looked for where the plot's own model matrix puts it.
TEST_F(Plot3d, TheBoxGridLiesOnThePlanesAwayFromTheOctantsCorner) {
  const int side = 240, C = 8, R = 6;
  const float lo = 0, hi = 100;
  tg_colors c{};
  c.plot_background = 1, c.fill_color = 2, c.data_color = 3, c.axis_color = 4, c.grid_color = 5, c.box_color = 6;
  std::vector<int32_t> entries(8);
  std::vector<int32_t> v(size_t(C * R), 0x7FFFFFF8);
  datamat m{C * R, windowInfo{0, 0, int16_t(C), int16_t(R)}, v.data(), nullptr};
  std::set<int> octants;
  for (auto [rx, rz] : {std::pair{60.f, 30.f}, {60.f, 150.f}, {-60.f, 30.f}, {-60.f, 210.f}, {120.f, 30.f},
                        {120.f, 150.f}, {-120.f, 120.f}, {-120.f, 300.f}}) {
    const int dev = open3d(side);
    tg_color_table t{100, 0, 0x7FFFFFF8, 0x7FFFFFF8, 8, 0, entries.data()};
    ASSERT_EQ(tg_init_plot_3d(dev, std::max(C, R), 0, &c, &t), 0);
    const int octant = tg_view_octant(dev, rx, 0, rz);
    octants.insert(octant);
    ASSERT_EQ(tg_do_plot_3d(dev, &m, rx, 0, rz, int32_t(hi), int32_t(lo), 1, 0, 1, &c, &t), 0);
    SCOPED_TRACE(testing::Message() << "rotation " << rx << ", " << rz << ": octant " << octant);
    // A segment of the box in kernel coordinates, looked for at three points along it.
    auto drawn = [&](float x0, float y0, float z0, float x1, float y1, float z1, int colour) {
      int found = 0;
      for (float f : {0.3f, 0.5f, 0.7f}) {
        float px = 0, py = 0;
        transform_point(dev, kTransformToDevice, x0 + f * (x1 - x0), y0 + f * (y1 - y0), z0 + f * (z1 - z0), &px, &py,
                        nullptr);
        found += colour_near(dev, side, px, py, colour);
      }
      return found >= 2;
    };
    const bool at_c = octant == 2 || octant == 3 || octant == 6 || octant == 7;
    const bool at_hi = octant == 3 || octant == 4 || octant == 7 || octant == 8;
    const bool at_r = octant >= 5;
    // The grid's planes: those the corner does not touch.
    const float xp = at_c ? 0 : C, yp = at_hi ? lo : hi, zp = at_r ? 0 : R;
    for (int i = 1; i <= 9; ++i) {
      const float h = lo + float(i) * (hi - lo) / 10;
      EXPECT_TRUE(drawn(xp, h, 0, xp, h, R, 5)) << "x plane, height " << h;
      EXPECT_TRUE(drawn(0, h, zp, C, h, zp, 5)) << "z plane, height " << h;
    }
    for (int i = 1; i <= 4; ++i) {
      const float x = float(i) * C / 5, z = float(i) * R / 5;
      EXPECT_TRUE(drawn(xp, lo, z, xp, hi, z, 5)) << "x plane, z " << z;
      EXPECT_TRUE(drawn(x, yp, 0, x, yp, R, 5)) << "height plane, x " << x;
      EXPECT_TRUE(drawn(0, yp, z, C, yp, z, 5)) << "height plane, z " << z;
      EXPECT_TRUE(drawn(x, lo, zp, x, hi, zp, 5)) << "z plane, x " << x;
    }
    // The corner's three edges in the axis colour, the box's other edges in its own.
    const float cx = at_c ? C : 0, cy = at_hi ? hi : lo, cz = at_r ? R : 0;
    for (float y : {lo, hi}) {
      EXPECT_TRUE(drawn(0, y, 0, C, y, 0, y == cy && cz == 0 ? 4 : 6)) << "along x at z 0, height " << y;
      EXPECT_TRUE(drawn(0, y, R, C, y, R, y == cy && cz == R ? 4 : 6)) << "along x at z R, height " << y;
      EXPECT_TRUE(drawn(0, y, 0, 0, y, R, y == cy && cx == 0 ? 4 : 6)) << "along z at x 0, height " << y;
      EXPECT_TRUE(drawn(C, y, 0, C, y, R, y == cy && cx == C ? 4 : 6)) << "along z at x C, height " << y;
    }
    for (float x : {0.f, float(C)})
      for (float z : {0.f, float(R)})
        EXPECT_TRUE(drawn(x, lo, z, x, hi, z, x == cx && z == cz ? 4 : 6)) << "vertical at " << x << ", " << z;
    gclose(dev);
  }
  EXPECT_GE(octants.size(), 6u) << "the views reach most octants";
}

// The abort check runs after each outer step of the mesh whose index is not a multiple of 4:
// seven rows of quadrilaterals (octant 1 runs over rows outside) check after steps 1, 2, 3, 5, 6.
TEST_F(Plot3d, TheMeshAsksForAnAbortAfterOuterStepsOffTheFours) {
  const int dev = open3d(64);
  tg_colors c{};
  c.plot_background = 1, c.fill_color = 2, c.data_color = 3;
  std::vector<int32_t> entries(8);
  tg_color_table t{100, 0, 0x7FFFFFF8, 0x7FFFFFF8, 8, 0, entries.data()};
  ASSERT_EQ(tg_init_plot_3d(dev, 8, 0, &c, &t), 0);
  std::vector<int32_t> v(64, 50);
  datamat m{64, windowInfo{0, 0, 8, 8}, v.data(), nullptr};
  ASSERT_EQ(tg_view_octant(dev, 0, 0, 0), 1);
  static int asked;
  asked = 0;
  tb_check_abort = [](void*) { return ++asked, 0; };
  ASSERT_EQ(tg_do_plot_3d(dev, &m, 0, 0, 0, 100, 0, 0.5f, 0, 0, &c, &t), 0);
  EXPECT_EQ(asked, 5);
}

// The rotation echo's wire house: each drawn segment of its six polylines lies where the echo's
// matrices put it, worked out here from their rules (row vectors through the rotations about Z by
// the y rotation, Y by the z rotation and X by the x rotation, the shift by 5 in z, the scale by 4
// and the perspective with c = 5), in the VDC cube of half-side 1.7.
TEST_F(Plot3d, TheEchoDrawsItsHouseInPerspective) {
  const int side = 240;
  tg_colors c{};
  c.plot_background = 1, c.axis_color = 4, c.grid_color = 5;
  const std::vector<std::vector<float>> house = {
      {-1, -1, -1, 0, -1, -1, 1, 1, 1, -1, 1, 1, 1, -1, -1, 1, -1, -1, -1, 1},
      {1, -1, -1, 0, 1, 0.4f, -1, 1, -1, -1, -1, 0, -1, 0.4f, -1, 1, 1, -1, 1, 0, 1, 0.4f, 1, 1, -1, -1, 1, 0, -1, 0.4f, 1, 1},
      {1, 0.2f, -0.2f, 0, 1, 0.2f, 0.2f, 1, 1, -0.2f, 0.2f, 1, 1, -0.2f, -0.2f, 1, 1, 0.2f, -0.2f, 1},
      {0.3f, -1, -1, 0, 0.3f, -0.2f, -1, 1, -0.3f, -0.2f, -1, 1, -0.3f, -1, -1, 1, 0.3f, -1, -1, 1},
      {0, 1, -1, 0, -1, 0.4f, -1, 1, -1, 0.4f, 1, 1, 0, 1, 1, 1, 0, 1, -1, 1},
      {0, 1, -1, 0, 1, 0.4f, -1, 1, 1, 0.4f, 1, 1, 0, 1, 1, 1, 0, 1, -1, 1}};
  for (const auto& view : {std::tuple{0.f, 0.f, 0.f}, {25.f, 0.f, 40.f}, {-30.f, 20.f, 10.f}}) {
    const auto [rx, ry, rz] = view;
    const double xr = rx, yr = ry, zr = rz;  // as the projection below sees them
    SCOPED_TRACE(testing::Message() << "rotation " << rx << ", " << ry << ", " << rz);
    const int dev = open3d(side);
    tg_echo_3d_setup(dev, &c);
    tg_echo_3d_draw(dev, rx, ry, rz);
    // VDC of two pixels give the device's linear map.
    float ax = 0, ay = 0, bx = 0, by = 0;
    transform_point(dev, kTransformDeviceToVdc, 0, 0, 0, &ax, &ay, nullptr);
    transform_point(dev, kTransformDeviceToVdc, float(side), float(side), 0, &bx, &by, nullptr);
    // The screen's edges are the cube's, whichever way the kernel counts its rows.
    EXPECT_NEAR(std::min(ax, bx), -1.7f, 1e-4f);
    EXPECT_NEAR(std::max(ax, bx), 1.7f, 1e-4f);
    EXPECT_NEAR(std::min(ay, by), -1.7f, 1e-4f);
    EXPECT_NEAR(std::max(ay, by), 1.7f, 1e-4f);
    const double d2r = 3.141592653589793 / 180;
    auto project = [&](double x, double y, double z, float* px, float* py) {
      double cs = std::cos(yr * d2r), sn = std::sin(yr * d2r);  // about Z by the y rotation
      double x1 = x * cs + y * sn, y1 = -x * sn + y * cs, z1 = z;
      cs = std::cos(zr * d2r), sn = std::sin(zr * d2r);  // about Y by the z rotation
      double x2 = x1 * cs - z1 * sn, y2 = y1, z2 = x1 * sn + z1 * cs;
      cs = std::cos(xr * d2r), sn = std::sin(xr * d2r);  // about X by the x rotation
      double x3 = x2, y3 = y2 * cs + z2 * sn, z3 = -y2 * sn + z2 * cs;
      const double X = 4 * x3, Y = 4 * y3, Z = 4 * (z3 + 5);
      const double w = X / 1e9 + Y / 1e9 + Z / 5 + 1;
      *px = float((X / w - ax) / (bx - ax) * side);
      *py = float((Y / w - ay) / (by - ay) * side);
    };
    int segments = 0;
    for (const std::vector<float>& line : house)
      for (size_t k = 4; k < line.size(); k += 4) {
        if (line[k + 3] != 1) continue;
        ++segments;
        int found = 0;
        for (double f : {0.3, 0.5, 0.7}) {
          float px = 0, py = 0;
          project(line[k - 4] + f * (line[k] - line[k - 4]), line[k - 3] + f * (line[k + 1] - line[k - 3]),
                  line[k - 2] + f * (line[k + 2] - line[k - 2]), &px, &py);
          found += colour_near(dev, side, px, py, 4);
        }
        EXPECT_GE(found, 2) << "segment " << segments;
      }
    EXPECT_EQ(segments, 24);
    gclose(dev);
  }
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
