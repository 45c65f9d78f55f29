// Trimming data areas, and the flood fill that outer trimming uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/numeric/flood_fill.h"
#include "matrix_test_maps.h"
#include "support/counting_alloc.h"

namespace matrix_trim_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// Maps drawn as text: '#' valid (value 1), '.' no data, 'x' an invalid value that is not the
// exact no-data value.
void draw(Map& m, const std::vector<std::string>& rows) {
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x)
      m.at(m.r.window.x + x, m.r.window.y + y) = rows[y][x] == '#' ? 1 : rows[y][x] == 'x' ? 0x7FFFFFFC : kNoData;
}
std::vector<std::string> picture(Map& m) {
  std::vector<std::string> out;
  for (int y = 0; y < m.r.window.height; ++y) {
    std::string row;
    for (int x = 0; x < m.r.window.width; ++x) {
      int32_t v = m.at(m.r.window.x + x, m.r.window.y + y);
      row += v == kNoData ? '.' : v < kNoDataMin ? '#' : 'x';
    }
    out.push_back(row);
  }
  return out;
}

using Pic = std::vector<std::string>;

TEST(Trim, ScanTrimmingRemovesOneLayerPerPass) {
  struct Case {
    const char* name;
    int (*op)(datamat*, const windowInfo*, int);
    int passes;
    Pic in, want;
  } cases[] = {
      {"full map, one pass", mt_trim_data, 1,
       {"#####", "#####", "#####", "#####", "#####"}, {".....", ".###.", ".###.", ".###.", "....."}},
      {"full map, two passes", mt_trim_data, 2,
       {"#####", "#####", "#####", "#####", "#####"}, {".....", ".....", "..#..", ".....", "....."}},
      {"a single hole takes its four neighbours", mt_trim_data, 1,
       {"#######", "#######", "#######", "###.###", "#######", "#######", "#######"},
       {".......", ".#####.", ".##.##.", ".#...#.", ".##.##.", ".#####.", "......."}},
      // A staircase edge: every point next to the invalid area goes, and no point farther in.
      {"staircase", mt_trim_data, 1,
       {"..######", "...#####", "....####", "########", "########", "########"},
       {"........", "....###.", ".....##.", "....###.", ".######.", "........"}},
      // The hole narrows downward: each row's first valid point lies under the hole and goes, and the
      // points beside it stay (a point is judged by the validity its neighbours had as the pass
      // began, not by a running state that loses track where the row above was already trimmed).
      {"narrowing hole", mt_trim_data, 1,
       {"########", "#....###", "#...####", "#..#####", "#.######", "########"},
       {"........", "......#.", ".....##.", "....###.", "...####.", "........"}},
      {"trim2 keeps the border of a full map", mt_trim_data2, 1,
       {"#####", "#####", "#####", "#####"}, {"#####", "#####", "#####", "#####"}},
      {"trim2 trims around a hole", mt_trim_data2, 1,
       {"######", "######", "###.##", "######", "######"}, {"######", "###.##", "##...#", "###.##", "######"}},
      {"trim2 takes an isolated bottom-right corner", mt_trim_data2, 1,
       {"####", "####", "###.", "##.#"}, {"####", "####", "##..", "##.."}},
      {"passes 0 change nothing", mt_trim_data, 0, {"###", "###", "###"}, {"###", "###", "###"}},
      {"negative passes change nothing", mt_trim_data, -1, {"###", "###", "###"}, {"###", "###", "###"}},
      {"negative passes, outer", mt_trim_data_outer, -1, {"###", "###", "###"}, {"###", "###", "###"}},
      {"mode with any nonzero flag trims from the outside",
       [](datamat* d, const windowInfo* w, int n) { return mt_trim_data_mode(d, w, n, 2); }, 1,
       {"#######", "#######", "###.###", "#######", "#######"}, {".......", ".#####.", ".##.##.", ".#####.", "......."}},
      {"outer trimming leaves an enclosed hole's rim", mt_trim_data_outer, 1,
       {"#######", "#######", "###.###", "#######", "#######"}, {".......", ".#####.", ".##.##.", ".#####.", "......."}},
      {"outer trimming grows in from an open edge", mt_trim_data_outer, 1,
       {"..#####", "..#####", "#######", "#######"}, {".......", "...###.", "..####.", "......."}},
      {"outer trimming, second pass reaches the hole", mt_trim_data_outer, 2,
       {"#######", "#######", "###.###", "#######", "#######"}, {".......", ".......", "..#.#..", ".......", "......."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map m(W(3, 2, int(c.in[0].size()), int(c.in.size())));
    draw(m, c.in);
    ASSERT_EQ(c.op(&m, nullptr, c.passes), 0);
    EXPECT_EQ(picture(m), c.want);
  }
}

TEST(Trim, WindowsModeAndErrors) {
  Map m(W(0, 0, 6, 5));
  m.fill(1);
  windowInfo inner = W(1, 1, 4, 3), outside = W(3, 3, 4, 4);
  EXPECT_EQ(mt_trim_data(&m, &outside, 1), ERR_IMPROPER_WINDOW);
  ASSERT_EQ(mt_trim_data_mode(&m, &inner, 1, 0), 0);
  EXPECT_EQ(picture(m), (Pic{"######", "#....#", "#.##.#", "#....#", "######"}));
  {
    CountingAllocator alloc;
    alloc.fail_after(0);
    EXPECT_EQ(mt_trim_data(&m, nullptr, 1), ERR_NO_MEM);
    EXPECT_EQ(mt_trim_data_outer(&m, nullptr, 1), ERR_NO_MEM);
  }
  EXPECT_EQ(picture(m), (Pic{"######", "#....#", "#.##.#", "#....#", "######"}));
}

TEST(Trim, OuterTrimmingTreatsOtherInvalidValuesAsData) {
  Map m(W(0, 0, 5, 3));
  draw(m, {".####", "x####", "#####"});
  ASSERT_EQ(mt_trim_data_outer(&m, nullptr, 1), 0);
  // Only exact no-data values flood; the other invalid value is trimmed like data.
  EXPECT_EQ(picture(m), (Pic{".....", ".###.", "....."}));
}

// Outer trimming as written: each pass floods from the border through exact no-data points
// (4-neighbours) and trims every other point the flood touches, the border's own included.
void outer_passes(std::vector<int32_t>& v, int w, int h, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    std::vector<char> seen(v.size(), 0), trim(v.size(), 0);
    std::deque<int> todo;
    auto touch = [&](int x, int y) {
      const int i = y * w + x;
      if (seen[i]) return;
      seen[i] = 1;
      if (v[i] == kNoData) todo.push_back(i);
      else trim[i] = 1;
    };
    for (int x = 0; x < w; ++x) touch(x, 0), touch(x, h - 1);
    for (int y = 0; y < h; ++y) touch(0, y), touch(w - 1, y);
    while (!todo.empty()) {
      const int i = todo.front(), x = i % w, y = i / w;
      todo.pop_front();
      if (x > 0) touch(x - 1, y);
      if (x + 1 < w) touch(x + 1, y);
      if (y > 0) touch(x, y - 1);
      if (y + 1 < h) touch(x, y + 1);
    }
    for (size_t i = 0; i < v.size(); ++i)
      if (trim[i]) v[i] = kNoData;
  }
}

TEST(Trim, OuterTrimmingEqualsItsPassByPassFloods) {
  // Holes from sparse to past the point where they join up, a disc (the usual aperture) with
  // holes, blocks of no data whose insides the passes reach late, and other invalid values.
  std::mt19937 rng(11);
  const int mw = 150, w = 131, h = 97, x0 = 9, y0 = 5;  // the window inside a larger map
  struct Case {
    const char* name;
    double holes;
    bool disc, blocks;
  } cases[] = {
      {"5 % holes", 0.05, false, false},   {"40 % holes", 0.40, false, false}, {"60 % holes", 0.60, false, false},
      {"disc with 10 % holes", 0.10, true, false}, {"blocks of no data", 0.02, false, true},
  };
  for (const Case& c : cases)
    for (int passes : {1, 2, 3, 7}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(passes) + " passes");
      std::vector<int32_t> map(size_t(mw) * (h + 2 * y0));
      std::uniform_real_distribution<double> u(0, 1);
      for (size_t i = 0; i < map.size(); ++i) {
        const int x = int(i % mw) - x0, y = int(i / mw) - y0;
        const bool outside_disc = c.disc && (x - 65) * (x - 65) + (y - 48) * (y - 48) > 45 * 45;
        const bool block = c.blocks && (x / 13) % 3 == 1 && (y / 11) % 2 == 1;
        const double r = u(rng);
        map[i] = outside_disc || block || r < c.holes ? kNoData : r < c.holes + 0.01 ? 0x7FFFFFFC : int32_t(i);
      }
      std::vector<int32_t> window;
      for (int y = 0; y < h; ++y)
        window.insert(window.end(), map.begin() + (y + y0) * mw + x0, map.begin() + (y + y0) * mw + x0 + w);
      outer_passes(window, w, h, passes);
      std::vector<int32_t> want = map;
      for (int y = 0; y < h; ++y) std::copy_n(window.begin() + y * w, w, want.begin() + (y + y0) * mw + x0);
      Map m(W(0, 0, mw, h + 2 * y0));
      std::copy(map.begin(), map.end(), m.r.matrix);
      const windowInfo win = W(x0, y0, w, h);
      ASSERT_EQ(mt_trim_data_outer(&m, &win, passes), 0);
      const std::vector<int32_t> got = m.values();
      if (got != want) {
        const size_t at = size_t(std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
        FAIL() << "first difference at " << at % mw << "," << at / mw << ": " << got[at] << ", expected " << want[at];
      }
    }
}

TEST(Trim, RegionMapLayer) {
  Shorts s(W(0, 0, 6, 5));
  const char* rows[5] = {"555557", "555557", "555557", "555777", "777777"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) s.at(x, y) = int16_t(rows[y][x] - '0');
  ASSERT_EQ(mt_trim_short(&s, nullptr, 5, 1, 0), 0);
  const char* want[5] = {"000007", "055507", "055007", "000777", "777777"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(s.at(x, y), want[y][x] - '0') << x << "," << y;
}

// Flood fill over a byte grid: 0 joins, anything else stops; joined points become 2.
int join(void*, uint8_t** f, int x, int y, void*, void*) { return f[y][x] == 0; }
void take(void*, uint8_t** f, int x, int y, void* count, void*) {
  f[y][x] = 2;
  ++*static_cast<int*>(count);
}

TEST(FloodFill, FillsTheConnectedAreaWithinTheBounds) {
  const char* g[6] = {"..#.....", ".##.###.", "....#.#.", "#####.#.", "....###.", "#......."};
  uint8_t cells[6][8];
  uint8_t* rows[6];
  for (int y = 0; y < 6; ++y) {
    rows[y] = cells[y];
    for (int x = 0; x < 8; ++x) cells[y][x] = g[y][x] == '#';
  }
  const windowInfo all = W(0, 0, 8, 6);
  int count = 0;
  EXPECT_EQ(u_flood_fill(0, 0, nullptr, rows, &count, nullptr, join, take, &all), ERR_INVALID_PARAM)
      << "an unmarked seed";
  rows[0][0] = 2;
  ASSERT_EQ(u_flood_fill(0, 0, nullptr, rows, &count, nullptr, join, take, &all), 0);
  // Everything connected to the top-left corner, around the walls, but not the enclosed cells
  // (5, 2) and (5, 3).
  const char* want[6] = {"**#*****", "*##*###*", "****#.#*", "#####.#*", "****###*", "#*******"};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      char c = cells[y][x] == 2 ? '*' : cells[y][x] == 1 ? '#' : '.';
      EXPECT_EQ(c, want[y][x]) << x << "," << y;
    }
  EXPECT_EQ(count, 27);
}

}  // namespace

}  // namespace matrix_trim_test
