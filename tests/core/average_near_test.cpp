// The similar-value average filter against a numpy float32 transcription of its rules
// (tools/average_near_reference.py): every value bit for bit, on one thread and on eight.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/map/avg_filter.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "core/system/parallel_bands.h"
#include "test_data.h"

namespace average_near_test {

namespace {

struct Case {
  int w, h;
  windowInfo window;
  int box_w, box_h, mode, pad;
  std::vector<int32_t> in, out;
};

std::vector<Case> read_cases() {
  std::vector<Case> cases;
  std::ifstream f(std::string(TS_TEST_DATA) + "/maps/average_near.txt");
  std::string word;
  while (f >> word && word == "case") {
    Case c{};
    int wx, wy, ww, wh;
    f >> c.w >> c.h >> wx >> wy >> ww >> wh >> c.box_w >> c.box_h >> c.mode >> c.pad;
    c.window = {int16_t(wx), int16_t(wy), int16_t(ww), int16_t(wh)};
    for (auto* g : {&c.in, &c.out}) {
      g->resize(size_t(c.w) * c.h);
      for (int32_t& v : *g) f >> v;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

struct Map {
  datamat m;
  Map(int w, int h, const std::vector<int32_t>& values) {
    dm_init_data(&m);
    const windowInfo win{0, 0, int16_t(w), int16_t(h)};
    EXPECT_EQ(dm_resize_data(&m, &win, 0), 0);
    std::copy(values.begin(), values.end(), m.matrix);
  }
  ~Map() { dm_free_data(&m); }
  std::vector<int32_t> values() const { return {m.matrix, m.matrix + size_t(m.window.width) * m.window.height}; }
};

TEST(AverageNear, EqualsTheFloat32TranscriptionOnAnyThreadCount) {
  const std::vector<Case> cases = read_cases();
  ASSERT_EQ(cases.size(), 8u);
  for (int threads : {1, 8}) {
    u_set_parallel_threads(threads);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      Map map(c.w, c.h, c.in);
      ASSERT_EQ(mt_filter_average_near(&map.m, &c.window, c.box_w, c.box_h, c.mode, c.pad), 0) << i;
      const std::vector<int32_t> got = map.values();
      int wrong = 0;
      for (size_t k = 0; k < got.size() && wrong < 5; ++k)
        if (got[k] != c.out[k]) {
          ++wrong;
          ADD_FAILURE() << "case " << i << " threads " << threads << " at (" << k % size_t(c.w) << ", "
                        << k / size_t(c.w) << "): " << got[k] << " != " << c.out[k];
        }
    }
  }
  u_set_parallel_threads(0);
}

TEST(AverageNear, Refusals) {
  Map map(60, 55, std::vector<int32_t>(60 * 55, 7));
  // A box of 50 is made 51 and refused; above 50 is refused at once.
  EXPECT_EQ(mt_filter_average_near(&map.m, nullptr, 50, 3, 0, 1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_filter_average_near(&map.m, nullptr, 3, 51, 0, 1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_filter_average_near_core(&map.m, nullptr, 50, 3, 0, 1), ERR_PARAM_OUT_OF_RANGE);
  // The height the same way.
  EXPECT_EQ(mt_filter_average_near(&map.m, nullptr, 3, 50, 0, 1), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_filter_average_near_core(&map.m, nullptr, 3, 50, 0, 1), ERR_PARAM_OUT_OF_RANGE);
  const windowInfo outside{50, 0, 20, 10};
  EXPECT_EQ(mt_filter_average_near(&map.m, &outside, 3, 3, 0, 1), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(map.values(), std::vector<int32_t>(60 * 55, 7));
}

// The edges: the largest box, the step that is still averaged across, and the count a box needs.
TEST(AverageNear, Edges) {
  Map big(60, 55, std::vector<int32_t>(60 * 55, 7));
  EXPECT_EQ(mt_filter_average_near(&big.m, nullptr, 49, 49, 0, 1), 0);
  EXPECT_EQ(big.values(), std::vector<int32_t>(60 * 55, 7));
  // A 3 x 3 field of 0 with one neighbour of the centre at +65535 (counted: 65535 / 9, truncated)
  // or +65536 (left out).
  for (auto [step, centre] : {std::pair{65535, 65535 / 9}, {65536, 0}, {-65535, -65535 / 9}}) {
    std::vector<int32_t> v(9, 0);
    v[5] = step;
    Map map(3, 3, v);
    ASSERT_EQ(mt_filter_average_near(&map.m, nullptr, 3, 3, 0, 1), 0);
    EXPECT_EQ(map.values()[4], centre) << step;
  }
  // A box counts only with more than (3 x 3) / 8 = 1 values: one valid pixel alone stays without
  // data, two side by side take their mean.
  for (int valid : {1, 2}) {
    std::vector<int32_t> v(25, kNoData);
    v[12] = 100;
    if (valid == 2) v[13] = 200;
    Map map(5, 5, v);
    ASSERT_EQ(mt_filter_average_near(&map.m, nullptr, 3, 3, 0, 1), 0);
    EXPECT_EQ(map.values()[12], valid == 1 ? kNoData : 150) << valid;
  }
}

}  // namespace

}  // namespace average_near_test
