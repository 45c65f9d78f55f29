// The absolute-test reductions against their numpy transcription (tools/absolute_tests_reference.py)
// on random maps with their own windows and holes, point for point; and the filed maps stay as
// they were filed whatever the reduction does with its copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analysis/procedures/absolute_tests.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace absolute_tests_test {

namespace {

// A map of the window with random values, a share of them no data.
DataOwner random_map(windowInfo w, uint32_t seed, double holes = 0.05, int spread = 200000) {
  DataOwner m;
  EXPECT_EQ(m.alloc(w), 0);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-spread, spread);
  std::uniform_real_distribution<double> u(0, 1);
  // About one point in twenty becomes a hole by default. A value is drawn only for the other
  // points, so changing the share of holes also shifts the values that follow, even with the same
  // seed.
  for (int64_t i = 0; i < int64_t(w.width) * w.height; ++i) m.m.matrix[i] = u(rng) < holes ? kNoData : value(rng);
  return m;
}

// Each map is a head of four 32-bit integers (x, y, width, height) followed by its values row by
// row. No count of maps is written: a 60 x 50 map takes 16 + 12000 bytes and the next head follows
// directly.
void write_maps(const std::string& path, const std::vector<const datamat*>& maps) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  for (const datamat* m : maps) {
    const int32_t head[4] = {m->window.x, m->window.y, m->window.width, m->window.height};
    std::fwrite(head, sizeof head, 1, f);
    std::fwrite(m->matrix, sizeof(int32_t), size_t(m->window.width) * m->window.height, f);
  }
  std::fclose(f);
}

struct Read {
  windowInfo w{};
  std::vector<int32_t> v;
};
std::vector<Read> read_maps(const std::string& path) {
  std::vector<Read> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (!f) return out;
  int32_t head[4];
  // The end of the file is found by a head that can't be read in full. A file that can't be opened
  // gives an empty list, which the callers' checks of the size then catch.
  while (std::fread(head, sizeof head, 1, f) == 1) {
    Read r;
    r.w = windowInfo{int16_t(head[0]), int16_t(head[1]), int16_t(head[2]), int16_t(head[3])};
    r.v.resize(size_t(head[2]) * head[3]);
    EXPECT_EQ(std::fread(r.v.data(), sizeof(int32_t), r.v.size(), f), r.v.size());
    out.push_back(std::move(r));
  }
  std::fclose(f);
  return out;
}

// Runs one reduction of the reference script: the maps go through a file, and the parameters
// travel as a single argument of words parted by blanks, such as "40 33 1 0". The checks here are
// EXPECT because an ASSERT can't be used in a function that returns a value.
std::vector<Read> numpy(const char* kind, const std::vector<const datamat*>& maps, const std::string& words) {
  TempDir dir;
  const std::string in = dir.path() + "/in.bin", out = dir.path() + "/out.bin";
  write_maps(in, maps);
  const ScriptAnswer a =
      run_python_cached(TS_ABSOLUTE_TESTS_REFERENCE, {kind, script_input(in), script_output(out), words});
  EXPECT_TRUE(a.ok()) << a.text();
  return read_maps(out);
}

void expect_same(const datamat& got, const Read& want, const char* what) {
  // The windows are compared first, since the loop below indexes both maps by the size of the
  // expected one. A failed ASSERT leaves only this function, and the calling test goes on.
  ASSERT_EQ(got.window.x, want.w.x) << what;
  ASSERT_EQ(got.window.y, want.w.y) << what;
  ASSERT_EQ(got.window.width, want.w.width) << what;
  ASSERT_EQ(got.window.height, want.w.height) << what;
  size_t differ = 0, first = want.v.size();
  // Two points that are both at or above kNoDataMin count as equal whatever their exact values.
  // Differences are counted, not reported singly, so a wrong map gives one message with its first
  // differing index.
  for (size_t i = 0; i < want.v.size(); ++i)
    if (got.matrix[i] != want.v[i] && !(got.matrix[i] >= kNoDataMin && want.v[i] >= kNoDataMin)) {
      if (!differ) first = i;
      ++differ;
    }
  EXPECT_EQ(differ, 0u) << what << ": first at " << first << " " << (first < want.v.size() ? got.matrix[first] : 0)
                        << " vs " << (first < want.v.size() ? want.v[first] : 0);
}

std::vector<int32_t> values(const datamat& m) {
  return {m.matrix, m.matrix + size_t(m.window.width) * m.window.height};
}

}  // namespace

// The five maps on windows that overlap but differ, turned about a centre inside them, cropped or
// extended, the part or the transmission sphere.
TEST(AbsoluteTests, TwoSphereEqualsNumpyOnCopiesOfTheFiledMaps) {
  // The rectangle common to all five is columns 12-67 and rows 10-56, and every centre used below
  // lies in it.
  const windowInfo wins[5] = {{10, 8, 60, 50}, {12, 8, 58, 52}, {10, 10, 60, 48}, {9, 7, 61, 50}, {11, 9, 57, 49}};
  std::vector<DataOwner> maps;
  for (int k = 0; k < 5; ++k) maps.push_back(random_map(wins[k], 11 + k));
  const datamat* in[5];
  std::vector<std::vector<int32_t>> filed;
  // The addresses are taken only after the vector is complete, because a push_back may move its
  // elements. The copied values are what the inputs are held against after each case.
  for (int k = 0; k < 5; ++k) in[k] = &maps[k].m, filed.push_back(values(maps[k].m));
  struct Case {
    bool intersect, ts;
    int cx, cy;
  } cases[] = {{true, false, 40, 33}, {true, true, 38, 31}, {false, false, 40, 33}, {false, true, 41, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "intersect " << c.intersect << " ts " << c.ts);
    DataOwner result;
    MaskOwner valid;
    valid.m.bits = 1;
    // The mask is requested only without intersection, the case in which the script answers with a
    // second map to compare it with.
    ASSERT_EQ(abs_two_sphere(in, c.cx, c.cy, c.intersect, c.ts, &result.m, c.intersect ? nullptr : &valid.m), 0);
    char words[64];
    std::snprintf(words, sizeof words, "%d %d %d %d", c.cx, c.cy, c.intersect, c.ts);
    const std::vector<Read> want = numpy("two_sphere", {in[0], in[1], in[2], in[3], in[4]}, words);
    ASSERT_EQ(want.size(), c.intersect ? 1u : 2u);
    expect_same(result.m, want[0], "result");
    if (!c.intersect) {
      ASSERT_EQ(valid.m.window.width, want[1].w.width);
      // Masks are stored bottom-up.
      const int stride = mask_padded_width(valid.m.window);
      // Map row y is mask row height - 1 - y, so in a mask 50 rows high map row 0 is found in row
      // 49. Rows are stepped by the padded width, which may exceed the window's, and both sides
      // are reduced to true or false before they are compared.
      size_t differ = 0;
      for (int y = 0; y < want[1].w.height; ++y)
        for (int x = 0; x < want[1].w.width; ++x)
          differ += ((valid.m.matrix[(want[1].w.height - 1 - y) * stride + x] & 1) != 0) != (want[1].v[size_t(y) * want[1].w.width + x] != 0);
      EXPECT_EQ(differ, 0u) << "the points valid in all five";
    }
    // The same five maps serve all the cases, so a reduction that wrote to them would also spoil
    // the cases after it.
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(in[k]->window.width, wins[k].width) << "filed map " << k << " keeps its window";
      EXPECT_EQ(values(*in[k]), filed[size_t(k)]) << "filed map " << k << " keeps its values";
    }
  }
}

TEST(AbsoluteTests, TwoSphereWithoutACommonPointIsDisjoint) {
  std::vector<DataOwner> maps;
  // The windows start at columns 0, 30, 60, 90 and 120 and are 20 wide, which leaves ten empty
  // columns between neighbours.
  for (int k = 0; k < 5; ++k) maps.push_back(random_map({int16_t(k * 30), 0, 20, 20}, uint32_t(k)));
  const datamat* in[5] = {&maps[0].m, &maps[1].m, &maps[2].m, &maps[3].m, &maps[4].m};
  DataOwner result;
  EXPECT_EQ(abs_two_sphere(in, 10, 10, true, false, &result.m, nullptr), ERR_WINDOWS_DISJOINT);
}

// Every flat and both turns, with three and four pairs.
TEST(AbsoluteTests, ThreeFlatEqualsNumpyForEveryChoice) {
  const windowInfo wins[4] = {{0, 0, 40, 36}, {2, 1, 40, 36}, {1, 0, 39, 37}, {0, 2, 41, 33}};
  std::vector<DataOwner> maps;
  for (int k = 0; k < 4; ++k) maps.push_back(random_map(wins[k], 40 + k));
  const datamat* in[4] = {&maps[0].m, &maps[1].m, &maps[2].m, &maps[3].m};
  for (int four = 0; four < 2; ++four)
    for (int rotate = 1; rotate <= 2; ++rotate)
      for (int surface = 1; surface <= 3; ++surface) {
        SCOPED_TRACE(testing::Message() << "four " << four << " rotate " << rotate << " surface " << surface);
        DataOwner v, h;
        // The horizontal result is passed in either case but compared only with four pairs, when
        // the script returns a second map.
        ASSERT_EQ(abs_three_flat(in, four, rotate, surface, &v.m, &h.m), 0);
        char words[32];
        std::snprintf(words, sizeof words, "%d %d %d", four, rotate, surface);
        const std::vector<Read> want = numpy("three_flat", {in[0], in[1], in[2], in[3]}, words);
        ASSERT_EQ(want.size(), four ? 2u : 1u);
        expect_same(v.m, want[0], "vertical");
        if (four) expect_same(h.m, want[1], "horizontal");
      }
  EXPECT_EQ(in[3]->window.height, 33) << "the filed maps keep their windows";
}

// The strip about the centre column loses its plane: on a plane map the strip becomes zero and
// the rest stays; a map one column too narrow for the strip is refused.
TEST(AbsoluteTests, StripProfileRemovesThePlaneOfItsStripOnly) {
  // The strip is 21 columns wide and starts 11 before the centre column. Width 22 is the least
  // that holds it: columns 0-20 are levelled and only column 21 stays. At width 40 it covers
  // columns 9-29.
  for (const int width : {22, 40}) {
    DataOwner m;
    ASSERT_EQ(m.alloc({5, 3, int16_t(width), 30}), 0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < width; ++x) m.m.matrix[y * width + x] = 1000 + 30 * (x + 5) - 20 * (y + 3);
    int line[4];
    ASSERT_EQ(abs_strip_profile(&m.m, true, line), 0);
    // The line is given in the map's own coordinates, not as matrix indices: at width 22 it stands
    // at column 5 + 11 = 16 and runs from row 3 to row 32.
    EXPECT_EQ(line[0], 5 + width / 2);
    EXPECT_EQ(line[1], 3);
    EXPECT_EQ(line[3], 32);
    const int x0 = width / 2 - 11;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < width; ++x) {
        const int32_t v = m.m.matrix[y * width + x];
        // Inside the strip one unit is allowed for rounding in the removal of the plane; outside
        // it the values must be exactly the ones written.
        if (x >= x0 && x < x0 + 21)
          EXPECT_NEAR(v, 0, 1) << x << "," << y;
        else
          EXPECT_EQ(v, 1000 + 30 * (x + 5) - 20 * (y + 3));
      }
  }
  // The horizontal strip about the centre row, the line along that row from edge to edge.
  for (const int height : {22, 40}) {
    DataOwner m;
    ASSERT_EQ(m.alloc({5, 3, 30, int16_t(height)}), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 30; ++x) m.m.matrix[y * 30 + x] = 1000 + 30 * (x + 5) - 20 * (y + 3);
    int line[4];
    ASSERT_EQ(abs_strip_profile(&m.m, false, line), 0);
    EXPECT_EQ(line[0], 5);
    EXPECT_EQ(line[1], 3 + height / 2);
    EXPECT_EQ(line[2], 5 + 29);
    EXPECT_EQ(line[3], 3 + height / 2);
    const int y0 = height / 2 - 11;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < 30; ++x) {
        const int32_t v = m.m.matrix[y * 30 + x];
        if (y >= y0 && y < y0 + 21)
          EXPECT_NEAR(v, 0, 1) << x << "," << y;
        else
          EXPECT_EQ(v, 1000 + 30 * (x + 5) - 20 * (y + 3)) << x << "," << y;
      }
  }
  // At width 21 the strip would start at column 10 - 11 = -1, hence the refusal. The 30 rows of
  // the same map hold the horizontal strip in rows 4-24.
  DataOwner narrow;
  ASSERT_EQ(narrow.alloc({0, 0, 21, 30}, 5), 0);
  int line[4];
  EXPECT_EQ(abs_strip_profile(&narrow.m, true, line), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(abs_strip_profile(&narrow.m, false, line), 0) << "30 rows hold the horizontal strip";
}

TEST(AbsoluteTests, HomogeneityEqualsNumpy) {
  const windowInfo wins[4] = {{4, 4, 50, 40}, {5, 3, 48, 42}, {4, 5, 50, 38}, {3, 4, 52, 40}};
  std::vector<DataOwner> maps;
  for (int k = 0; k < 4; ++k) maps.push_back(random_map(wins[k], 70 + k));
  for (const double n : {1.5, 1.0, 1.4567}) {
    SCOPED_TRACE(n);
    DataOwner out;
    ASSERT_EQ(out.alloc(wins[0], 0), 0);
    ASSERT_EQ(abs_homogeneity(&maps[0].m, &maps[1].m, &maps[2].m, &maps[3].m, n, &out.m), 0);
    char words[32];
    // Seventeen significant digits let the script read back exactly the same double; fewer could
    // change the index slightly and with it some rounded results.
    std::snprintf(words, sizeof words, "%.17g", n);
    const std::vector<Read> want = numpy("homogeneity", {&maps[0].m, &maps[1].m, &maps[2].m, &maps[3].m}, words);
    ASSERT_EQ(want.size(), 1u);
    // The result shrunk to its data, placed back on the cavity's window.
    DataOwner placed;
    // The script's map covers the whole first window, so the points outside the shrunk result must
    // be no data here too. A result starting at (5, 5) puts its first value in row 1, column 1 of
    // the window at (4, 4), which is index 51.
    ASSERT_EQ(placed.alloc(wins[0], kNoData), 0);
    const windowInfo& g = out.m.window;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        placed.m.matrix[(g.y + y - wins[0].y) * wins[0].width + (g.x + x - wins[0].x)] = out.m.matrix[y * g.width + x];
    expect_same(placed.m, want[0], "W");
  }
}

}  // namespace absolute_tests_test
