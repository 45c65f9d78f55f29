// Areal ten-point heights over lines, separate regions, grids and cells.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/texture/statistics/areal_peak_valley.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"

namespace areal_peak_valley_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// Five separate peaks 10 .. 50 and five valleys -10 .. -50 about a mean of 0: ten-point height 60.
constexpr int32_t kLine[10] = {10, -10, 20, -20, 30, -30, 40, -40, 50, -50};

TEST(ArealRz, RowsAndColumnsWithLineResults) {
  // Rows scaled by 1, (flat), 2 and 3 at (5, 6); the flat row has no ten-point height.
  const int32_t scale[4] = {1, 0, 2, 3};
  Map rows(W(5, 6, 10, 4)), cols(W(0, 0, 4, 10));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 10; ++c) {
      rows.at(5 + c, 6 + r) = scale[r] * kLine[c];
      cols.at(r, c) = scale[r] * kLine[c];
    }
  flt_pnt2_ary lines;
  dm_init_flt_pnt2_ary(&lines);
  double out = 0;
  ASSERT_EQ(mt_rz_rows_pts(&rows, nullptr, &lines, &out), 0);
  EXPECT_EQ(out, 120);
  ASSERT_EQ(lines.count, 4);
  EXPECT_EQ(lines.items[0].x, 0);
  EXPECT_EQ(lines.items[0].y, 60);
  EXPECT_EQ(lines.items[1].x, 1);
  EXPECT_EQ(lines.items[1].y, 120) << "ordinals count the computed lines only";
  EXPECT_EQ(lines.items[2].y, 180);
  EXPECT_EQ(lines.items[3].y, FLT_MAX);
  ASSERT_EQ(mt_rz_cols_pts(&cols, nullptr, &lines, &out), 0);
  EXPECT_EQ(out, 120);
  EXPECT_EQ(lines.count, 4);
  dm_free_flt_pnt2_ary(&lines);

  windowInfo w = W(5, 8, 10, 2);
  ASSERT_EQ(mt_rz_rows(&rows, &w, &out), 0);
  EXPECT_EQ(out, 150);
  w = W(5, 7, 10, 1);
  ASSERT_EQ(mt_rz_rows(&rows, &w, &out), 0);
  EXPECT_EQ(out, HUGE_VAL) << "no row with a height still answers 0";
  ASSERT_EQ(mt_rz_cols(&rows, nullptr, &out), 0);
  EXPECT_EQ(out, HUGE_VAL);
  w = W(4, 6, 10, 4);
  EXPECT_EQ(mt_rz_rows(&rows, &w, &out), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(out, HUGE_VAL);
}

TEST(ArealRz, RadialLines) {
  // Heights varying along y only: both diagonals of a 2-wide window see all ten rows, every
  // left-to-right line sees fewer and has too few peaks.
  Map tall(W(0, 0, 2, 10)), wide(W(0, 0, 10, 2));
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 2; ++j) {
      tall.at(j, i) = kLine[i];
      wide.at(i, j) = kLine[i];
    }
  double out = 0;
  ASSERT_EQ(mt_rz_radial(&tall, nullptr, &out), 0);
  EXPECT_EQ(out, 60);
  ASSERT_EQ(mt_rz_radial(&wide, nullptr, &out), 0);
  EXPECT_EQ(out, 60);
  Map flat(W(0, 0, 4, 3));
  flat.fill(1);
  EXPECT_EQ(mt_rz_radial(&flat, nullptr, &out), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(out, HUGE_VAL);

  flt_pnt2 items[6] = {{0, 4}, {1, 0}, {2, 1}, {3, 3}, {4, 2}, {5, FLT_MAX}};
  flt_pnt2_ary p{6, 6, items};
  ASSERT_EQ(sm_trimmed_mean(&p, 0.5, 0, &out), 0);
  EXPECT_EQ(out, 3.5);
  ASSERT_EQ(sm_trimmed_mean(&p, 0, 0.5, &out), 0);
  EXPECT_EQ(out, 1.5);
  ASSERT_EQ(sm_trimmed_mean(&p, 1, 0, &out), 0);
  EXPECT_EQ(out, 0) << "an empty range";
}

// A 9 x 9 map at (10, 20): hills 50 (with a neighbour of 45 in the same region), 40, 30, 20, 10
// and pits -50 .. -10, all apart, on a plane of 0.
void make_hills(Map& m) {
  m.fill(0);
  auto at = [&](int c, int r) -> int32_t& { return m.at(10 + c, 20 + r); };
  at(1, 1) = 50;
  at(2, 1) = 45;
  at(4, 1) = 40;
  at(7, 1) = 30;
  at(1, 4) = 20;
  at(4, 4) = 10;
  at(7, 4) = -50;
  at(1, 7) = -40;
  at(4, 7) = -30;
  at(7, 7) = -20;
  at(3, 5) = -10;
}

// A window large enough for the shared workers, holes and flat rows among waves of every line
// length: the rows', columns' and radial lines' heights (and the lines' lists) the same on 3
// and 40 threads as on one.
TEST(ArealRz, LargeWindowsAreTheSameOnAnyThreads) {
  Map m(W(0, 0, 720, 520));
  for (int y = 0; y < 520; ++y)
    for (int x = 0; x < 720; ++x)
      m.at(x, y) = (x * 13 + y * 7) % 29 == 0 ? kNoData
                   : y % 50 == 3             ? 100
                                             : int32_t(1000 * std::sin(x * 0.37 + y * 0.011) + 700 * std::cos(y * 0.23) + (x ^ y) % 17);
  const windowInfo w = W(8, 6, 700, 500);
  struct Out {
    double rows, cols, radial;
    std::vector<flt_pnt2> row_lines, col_lines;
  };
  std::vector<Out> got;
  for (int threads : {1, 3, 40}) {
    u_set_parallel_threads(threads);
    Out o{};
    flt_pnt2_ary lines;
    dm_init_flt_pnt2_ary(&lines);
    ASSERT_EQ(mt_rz_rows_pts(&m, &w, &lines, &o.rows), 0);
    o.row_lines.assign(lines.items, lines.items + lines.count);
    ASSERT_EQ(mt_rz_cols_pts(&m, &w, &lines, &o.cols), 0);
    o.col_lines.assign(lines.items, lines.items + lines.count);
    dm_free_flt_pnt2_ary(&lines);
    ASSERT_EQ(mt_rz_radial(&m, &w, &o.radial), 0);
    got.push_back(o);
  }
  u_set_parallel_threads(0);
  EXPECT_GT(got[0].rows, 1000);
  EXPECT_EQ(got[0].row_lines.size(), 500u);
  for (size_t t = 1; t < got.size(); ++t) {
    EXPECT_EQ(got[t].rows, got[0].rows) << t;
    EXPECT_EQ(got[t].cols, got[0].cols) << t;
    EXPECT_EQ(got[t].radial, got[0].radial) << t;
    ASSERT_EQ(got[t].row_lines.size(), got[0].row_lines.size());
    ASSERT_EQ(got[t].col_lines.size(), got[0].col_lines.size());
    for (size_t k = 0; k < got[0].row_lines.size(); ++k)
      ASSERT_TRUE(got[t].row_lines[k].x == got[0].row_lines[k].x && got[t].row_lines[k].y == got[0].row_lines[k].y) << k;
    for (size_t k = 0; k < got[0].col_lines.size(); ++k)
      ASSERT_TRUE(got[t].col_lines[k].x == got[0].col_lines[k].x && got[t].col_lines[k].y == got[0].col_lines[k].y) << k;
  }
}

// The ten-point height of a window's regions by its definition: the values beyond the truncated
// mean kept, then the first highest (lowest) in row order taken with its 4-connected region, n times.
double rz_regions_by_definition(Map& m, const windowInfo& w, int n) {
  std::vector<int32_t> v(size_t(w.width) * w.height);
  double sum = 0;
  int64_t count = 0;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const int32_t z = m.at(w.x + x, w.y + y);
      v[size_t(y) * w.width + x] = z;
      if (z != kNoData) sum += z, ++count;
    }
  const int32_t t = int32_t(sum / double(count));
  double total[2] = {0, 0}, third[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    std::vector<int32_t> u = v;
    for (auto& z : u)
      if (z != kNoData && (side == 0 ? z <= t : z >= t)) z = kNoData;
    for (int k = 0; k < n; ++k) {
      size_t at = u.size();
      for (size_t i = 0; i < u.size(); ++i)
        if (u[i] != kNoData && (at == u.size() || (side == 0 ? u[i] > u[at] : u[i] < u[at]))) at = i;
      if (at == u.size()) return -1;
      total[side] += u[at];
      if (k == 2) third[side] = u[at];
      std::vector<size_t> stack{at};
      u[at] = kNoData;
      while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        const int x = int(i % size_t(w.width)), y = int(i / size_t(w.width));
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int d = 0; d < 4; ++d) {
          if (nx[d] < 0 || ny[d] < 0 || nx[d] >= w.width || ny[d] >= w.height) continue;
          const size_t j = size_t(ny[d]) * w.width + nx[d];
          if (u[j] != kNoData) u[j] = kNoData, stack.push_back(j);
        }
      }
    }
  }
  return n == 5 ? (total[0] - total[1]) / 5 : third[0] - third[1];
}

// A window large enough for the shared workers, with regions that wind over many rows and holes:
// the ten-point heights of its regions (five and three) by the definition on any threads.
TEST(ArealRz, LargeWindowRegionsFollowTheDefinitionOnAnyThreads) {
  Map m(W(0, 0, 720, 520));
  for (int y = 0; y < 520; ++y)
    for (int x = 0; x < 720; ++x)
      m.at(x, y) = (x * 13 + y * 7) % 31 == 0 ? kNoData
                                               : int32_t(900 * std::sin(x * 0.05 + y * 0.031) * std::cos(y * 0.043 - x * 0.012) +
                                                         40 * std::sin(x * 0.9 + y * 1.7) + (x * 7 + y * 3) % 23);
  const windowInfo w = W(8, 6, 700, 500);
  const double five = rz_regions_by_definition(m, w, 5), three = rz_regions_by_definition(m, w, 3);
  ASSERT_GT(five, 0);
  for (int threads : {1, 3, 40}) {
    u_set_parallel_threads(threads);
    double out = 0;
    EXPECT_EQ(mt_rzi(&m, &w, &out), 0);
    EXPECT_EQ(out, five) << threads;
    EXPECT_EQ(mt_r3zi(&m, &w, &out), 0);
    EXPECT_EQ(out, three) << threads;
  }
  u_set_parallel_threads(0);
}

TEST(ArealRz, SeparatePeaksAndValleys) {
  Map m(W(10, 20, 9, 9));
  make_hills(m);
  double out = 0;
  ASSERT_EQ(mt_rzi(&m, nullptr, &out), 0);
  EXPECT_EQ(out, (150 + 150) / 5.0) << "the 45 goes with the 50's region";
  ASSERT_EQ(mt_r3zi(&m, nullptr, &out), 0);
  EXPECT_EQ(out, 30 - -30);
  const std::vector<int32_t> before = m.values();
  windowInfo w = W(10, 20, 6, 3);  // two hills (50 and 40) only
  EXPECT_EQ(mt_r3zi(&m, &w, &out), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(m.values(), before) << "the map itself is not changed";
  EXPECT_EQ(mt_rz_points(&m, nullptr, &out, 4), ERR_INVALID_PARAM);
  w = W(10, 20, 10, 9);
  EXPECT_EQ(mt_rzi(&m, &w, &out), ERR_IMPROPER_WINDOW);
  Map none(W(0, 0, 3, 3));
  none.fill(kNoData);
  EXPECT_EQ(mt_rzi(&none, nullptr, &out), ERR_NOT_ENOUGH_DATA);
}

TEST(ArealRz, GridAndCells) {
  // Heights x^2 along a 10-wide map: grid columns of 3, 3 and 4 pixels give cell pvs 4, 16, 45.
  Map m(W(3, 4, 10, 3));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 10; ++c) m.at(3 + c, 4 + r) = c * c;
  double out = -1;
  windowInfo w = W(4, 4, 2, 2);
  ASSERT_EQ(mt_rzd(&m, &w, &out), 0);
  EXPECT_DOUBLE_EQ(out, 3 * (4 + 16 + 45) / 9.0) << "the map's own window, not the argument";
  m.at(3, 4) = m.at(4, 4) = m.at(5, 4) = kNoData;
  EXPECT_EQ(mt_rzd(&m, nullptr, &out), ERR_ALL_BAD_DATA);
  EXPECT_EQ(out, 0);
  w = W(3, 4, 11, 3);
  EXPECT_EQ(mt_rzd(&m, &w, &out), ERR_IMPROPER_WINDOW);

  // Heights x on a 12 x 12 map in 5 x 5 cells: cell widths 3, 3, 2, 2, 2 from columns 0, 3, 6, 8, 10.
  Map g(W(0, 0, 12, 12));
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) g.at(c, r) = c;
  double mp, mv, pv1, pv2, mx1, r3, mx2;
  ASSERT_EQ(pv_iso_cells(&g, nullptr, 5, &mp, &mv, &pv1, &pv2, &mx1, &r3, &mx2), 0);
  EXPECT_DOUBLE_EQ(mp, (2 + 5 + 7 + 9 + 11) / 5.0);
  EXPECT_DOUBLE_EQ(mv, (0 + 3 + 6 + 8 + 10) / 5.0);
  EXPECT_DOUBLE_EQ(pv1, (2 + 2 + 1 + 1 + 1) / 5.0);
  EXPECT_EQ(pv2, pv1);
  EXPECT_EQ(mx1, 2);
  EXPECT_EQ(mx2, 2);
  EXPECT_EQ(r3, HUGE_VAL) << "a tilted cell has no three separate peaks";
  // A window inside the map only has to lie inside it: the cells are still those of the map's own
  // window, as for the grid above.
  windowInfo sub = W(2, 1, 7, 6);
  ASSERT_EQ(pv_iso_cells(&g, &sub, 5, &mp, &mv, &pv1, nullptr, &mx1, nullptr, nullptr), 0);
  EXPECT_DOUBLE_EQ(mp, (2 + 5 + 7 + 9 + 11) / 5.0) << "the map's own window, not the argument";
  EXPECT_DOUBLE_EQ(mv, (0 + 3 + 6 + 8 + 10) / 5.0);
  EXPECT_DOUBLE_EQ(pv1, (2 + 2 + 1 + 1 + 1) / 5.0);
  EXPECT_EQ(mx1, 2);
  sub = W(6, 0, 7, 12);
  EXPECT_EQ(pv_iso_cells(&g, &sub, 5, &mp, nullptr, nullptr, nullptr, &mx1, nullptr, nullptr), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mp, HUGE_VAL);
  EXPECT_EQ(mx1, HUGE_VAL);

  Map h(W(10, 20, 9, 9));
  make_hills(h);
  ASSERT_EQ(pv_iso_cells(&h, nullptr, 1, &mp, nullptr, nullptr, nullptr, &mx1, &r3, nullptr), 0);
  EXPECT_EQ(mp, 50);
  EXPECT_EQ(mx1, 100);
  EXPECT_EQ(r3, 60);
  ASSERT_EQ(pv_iso_cells(&h, nullptr, 0, &mp, nullptr, nullptr, nullptr, &mx1, &r3, nullptr), 0);
  EXPECT_EQ(mp, HUGE_VAL);
  ASSERT_EQ(pv_iso_cells(&h, nullptr, 40, &mp, &mv, nullptr, nullptr, &mx1, &r3, nullptr), 0);
  EXPECT_DOUBLE_EQ(mp, 45 / 81.0) << "81 single-pixel cells; those past the map's size are empty";
  EXPECT_EQ(mx1, 0);
  EXPECT_EQ(r3, HUGE_VAL);
}

}  // namespace

}  // namespace areal_peak_valley_test
