// The pattern search by cross-correlation against a brute-force numpy search
// (tools/fiducial_reference.py): the whole correlation map, the peak and its sphere refinement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "analysis/slider/fiducial.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "test_maps.h"

namespace fiducial_pattern_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

struct Reference {
  double x = 0, y = 0;
  bool fitted = false;
  std::vector<int64_t> corr;
};

Reference reference(Map& m, const windowInfo& s, Map& p, double percent) {
  TempDir dir;
  std::ofstream f(dir / "in.txt");
  const windowInfo& mw = m.m.window;
  f << mw.x << ' ' << mw.y << ' ' << mw.width << ' ' << mw.height << '\n'
    << s.x << ' ' << s.y << ' ' << s.width << ' ' << s.height << '\n'
    << p.m.window.width << ' ' << p.m.window.height << '\n' << percent << '\n';
  for (Map* q : {&m, &p})
    for (int r = 0; r < q->m.window.height; ++r) {
      for (int c = 0; c < q->m.window.width; ++c) f << q->at(r, c) << ' ';
      f << '\n';
    }
  f.close();
  std::istringstream out(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                   "/../../tools/fiducial_reference.py " + (dir / "in.txt")));
  Reference ref;
  std::string status;
  out >> ref.x >> ref.y >> status;
  ref.fitted = status == "0";
  int64_t v;
  while (out >> v) ref.corr.push_back(v);
  EXPECT_EQ(ref.corr.size(), size_t(s.width) * s.height) << status;
  return ref;
}

// A map at its smallest value with noise-free copies of an uneven pattern planted, or a noisy map
// with holes; in every case the search agrees with the brute force.
TEST(FiducialPattern, AgreesWithBruteForceSearch) {
  struct Case {
    windowInfo map, search;
    int pw, ph, px, py;   // pattern size, planted top-left (map coordinates)
    double percent;
    int32_t amplitude;    // pattern values up to this; large ones make the scores halve
    double holes;         // fraction of invalid map pixels
    bool noise;
    int32_t ground, lift;  // the map's level and the pattern's; a map point outside the window lies below both
  };
  const Case cases[] = {
      {W(0, 0, 60, 50), W(0, 0, 60, 50), 9, 7, 21, 17, 0, 200, 0, false, 0, 0},
      {W(-10, 5, 70, 40), W(-4, 8, 50, 30), 6, 8, 13, 20, 50, 1000, 0, false, 0, 0},
      {W(0, 0, 48, 48), W(5, 5, 40, 40), 11, 11, 20, 9, 90, 30000, 0.02, true, 0, 0},
      {W(0, 0, 40, 36), W(0, 0, 40, 36), 7, 5, 4, 25, 100, 5000000, 0.01, true, 0, 0},
      // Levels that are not 0: each side is measured from its own mean, the map's over the search
      // window alone.
      {W(-10, 5, 70, 40), W(-4, 8, 50, 30), 6, 8, 13, 20, 50, 1000, 0, false, 700, 300},
      {W(0, 0, 48, 48), W(5, 5, 40, 40), 11, 11, 20, 9, 90, 3000, 0.02, true, -2000, 5000},
      // A wholly valid noisy map, most of whose offsets are scored from transforms and box sums.
      {W(0, 0, 90, 70), W(3, 2, 84, 66), 16, 12, 30, 25, 60, 1 << 20, 0, true, 123, -77},
  };
  std::mt19937 rng(136);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.px);
    Map pat(W(0, 0, c.pw, c.ph));
    std::uniform_int_distribution<int32_t> level(0, c.amplitude);
    pat.fill([&](int, int) { return c.lift + level(rng); });
    pat.at(0, 0) = c.lift;  // the pattern's valley, laid on the map's ground
    Map m(c.map, c.ground);
    if (c.noise) m.fill([&](int, int) { return c.ground + int32_t(rng() % uint32_t(c.amplitude / 10 + 1)); });
    for (int r = 0; r < c.ph; ++r)
      for (int k = 0; k < c.pw; ++k) m.at(c.py - c.map.y + r, c.px - c.map.x + k) = c.ground + pat.at(r, k) - c.lift;
    if (c.ground != 0) m.at(0, 0) = std::min(c.ground, c.lift) - 5000;  // (0, 0) lies outside the search window
    std::bernoulli_distribution hole(c.holes);
    if (c.holes > 0) m.fill([&](int r, int k) { return hole(rng) ? kNoData : m.at(r, k); });

    datamat corr;
    dm_init_data(&corr);
    double x = -1, y = -1;
    const int err = fid_find_pattern(&m.m, &c.search, &pat.m, c.percent, &corr, &x, &y);
    const Reference ref = reference(m, c.search, pat, c.percent);
    ASSERT_EQ(ref.corr.size(), size_t(corr.window.width) * corr.window.height);
    int differ = 0;
    for (size_t i = 0; i < ref.corr.size(); ++i) differ += corr.matrix[i] != ref.corr[i];
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(err == 0, ref.fitted);
    EXPECT_NEAR(x, ref.x, 1e-6);
    EXPECT_NEAR(y, ref.y, 1e-6);
    if (!c.noise) {  // a clean copy on its ground: the best score is at its centre (the
                     // refinement of a random pattern's one-pixel peak may move it a little)
      EXPECT_NEAR(x, c.px + c.pw / 2, 0.5);
      EXPECT_NEAR(y, c.py + c.ph / 2, 0.5);
    }
    dm_free_data(&corr);
  }
}

// A flat area brighter than anything in the pattern scores nothing: the copy is found, at its
// planted centre, however bright the plateau beside it.
TEST(FiducialPattern, ABrighterPlateauDoesNotOutscoreTheCopy) {
  Map pat(W(0, 0, 9, 7));
  pat.fill([](int r, int c) { return (r * 37 + c * 53) % 200; });
  Map m(W(0, 0, 60, 50), 0);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 9; ++c) m.at(5 + r, 5 + c) = pat.at(r, c);
  for (int r = 25; r < 45; ++r)
    for (int c = 35; c < 55; ++c) m.at(r, c) = 5000;
  double x = -1, y = -1;
  ASSERT_EQ(fid_find_pattern(&m.m, &m.m.window, &pat.m, 50, nullptr, &x, &y), 0);
  EXPECT_NEAR(x, 5 + 9 / 2, 0.1);
  EXPECT_NEAR(y, 5 + 7 / 2, 0.1);
}

TEST(FiducialPattern, ThreadCountDoesNotChangeTheResult) {
  Map pat(W(0, 0, 15, 12));
  pat.fill([](int r, int c) { return (r * 7 + c * 13) % 50; });
  Map m(W(0, 0, 120, 90));
  m.fill([](int r, int c) { return (r * 31 + c * 17) % 61; });
  const windowInfo s = m.m.window;
  double x1, y1, x8, y8;
  datamat c1, c8;
  dm_init_data(&c1);
  dm_init_data(&c8);
  u_set_parallel_threads(1);
  const int e1 = fid_find_pattern(&m.m, &s, &pat.m, 50, &c1, &x1, &y1);
  u_set_parallel_threads(8);
  const int e8 = fid_find_pattern(&m.m, &s, &pat.m, 50, &c8, &x8, &y8);
  u_set_parallel_threads(0);
  EXPECT_EQ(e1, e8);
  EXPECT_EQ(x1, x8);
  EXPECT_EQ(y1, y8);
  ASSERT_EQ(size_t(c1.window.width) * c1.window.height, size_t(s.width) * s.height);
  ASSERT_EQ(size_t(c8.window.width) * c8.window.height, size_t(s.width) * s.height);
  EXPECT_TRUE(std::equal(c1.matrix, c1.matrix + size_t(s.width) * s.height, c8.matrix));
  dm_free_data(&c1);
  dm_free_data(&c8);
}

TEST(FiducialPattern, EdgeCases) {
  Map m(W(0, 0, 20, 20), 0);
  Map pat(W(0, 0, 5, 5));
  pat.fill([](int r, int c) { return r * 5 + c; });
  double x = -1, y = -1;
  // A search window reaching outside the map, or smaller than the pattern.
  const windowInfo outside = W(-1, 0, 20, 20), small = W(0, 0, 4, 10), low = W(0, 0, 10, 4);
  EXPECT_EQ(fid_find_pattern(&m.m, &outside, &pat.m, 0, nullptr, &x, &y), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(fid_find_pattern(&m.m, &small, &pat.m, 0, nullptr, &x, &y), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(fid_find_pattern(&m.m, &low, &pat.m, 0, nullptr, &x, &y), ERR_IMPROPER_WINDOW);
  // A pattern as large as the window: one position, scored at its centre; one score fits no sphere.
  datamat corr;
  dm_init_data(&corr);
  const windowInfo exact = W(3, 4, 5, 5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) m.at(4 + r, 3 + c) = pat.at(r, c);
  EXPECT_NE(fid_find_pattern(&m.m, &exact, &pat.m, 0, &corr, &x, &y), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  int scored = 0;
  for (int i = 0; i < 25; ++i) scored += corr.matrix[i] < kNoDataMin;
  EXPECT_EQ(scored, 1);
  EXPECT_LT(corr.matrix[2 * 5 + 2], kNoDataMin);
  // A pattern two pixels wide: a 1 x 1 fit window fails and the integer peak comes back.
  Map thin(W(0, 0, 2, 6));
  thin.fill([](int r, int c) { return r + 3 * c; });
  const windowInfo all = m.m.window;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 2; ++c) m.at(10 + r, 12 + c) = 40 + thin.at(r, c);
  EXPECT_NE(fid_find_pattern(&m.m, &all, &thin.m, 0, nullptr, &x, &y), 0);
  EXPECT_EQ(x, std::floor(x));
  EXPECT_EQ(y, std::floor(y));
  // Full overlap: a position with one invalid map pixel under the pattern has no score.
  m.at(0, 0) = kNoData;
  const windowInfo corner = W(0, 0, 7, 7);
  (void)fid_find_pattern(&m.m, &corner, &pat.m, 100, &corr, &x, &y);  // the peak may sit where no sphere fits
  EXPECT_GE(corr.matrix[2 * 7 + 2], kNoDataMin);  // offset (0, 0) covers (0, 0)
  EXPECT_LT(corr.matrix[3 * 7 + 3], kNoDataMin);
  // The minimum count is the whole part of the pattern's share: 12 of 25 pairs valid reach 50 %
  // (12.5 pixels) and 51 % (12.75), not 52 % (13).
  Map holed(W(0, 0, 5, 5), 0);
  for (int k = 0; k < 13; ++k) holed.at(k / 5, k % 5) = kNoData;
  const struct {
    double percent;
    bool scored;
  } shares[] = {{50, true}, {51, true}, {52, false}};
  for (const auto& sh : shares) {
    (void)fid_find_pattern(&holed.m, &holed.m.window, &pat.m, sh.percent, &corr, &x, &y);
    EXPECT_EQ(corr.matrix[2 * 5 + 2] < kNoDataMin, sh.scored) << sh.percent;
  }
  dm_free_data(&corr);
}

}  // namespace

}  // namespace fiducial_pattern_test
