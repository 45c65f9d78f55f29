// The local contrast of an intensity frame against the numpy reference point for point (flat,
// dark and saturated neighbourhoods included), and the window check.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/image_contrast.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "test_data.h"

TEST(ImageContrast, MatchesTheReferencePointForPoint) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/analysis/image_contrast.txt");
  ASSERT_TRUE(in) << "tools/image_contrast_reference.py writes the fixture";
  int w = 0, h = 0;
  in >> w >> h;
  acmat ac;
  dm_init_ac(&ac);
  ac.window = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
  ac.n_frames = 1;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  for (int i = 0; i < w * h; ++i) {
    int v = 0;
    in >> v;
    ac.matrix[i] = static_cast<uint16_t>(v);
  }
  std::string word;
  in >> word;
  ASSERT_EQ(word, "expected");
  datamat out;
  dm_init_data(&out);
  out.window = ac.window;
  ASSERT_EQ(dm_alloc_data(&out), 0);
  ASSERT_EQ(mt_image_contrast(&ac, 1000, &out), 0);
  int mismatches = 0, invalid = 0;
  for (int i = 0; i < w * h; ++i) {
    in >> word;
    const int32_t expected = word == "X" ? kNoData : std::stoi(word);
    invalid += word == "X";
    if (out.matrix[i] != expected && ++mismatches <= 5)
      ADD_FAILURE() << "point (" << i % w << ", " << i / w << "): " << out.matrix[i] << " != " << word;
  }
  EXPECT_EQ(mismatches, 0);
  // The last row and column, the dark patch and the saturated pixel's neighbourhoods.
  EXPECT_GT(invalid, w + h - 1 + 4);
  datamat other;
  dm_init_data(&other);
  other.window = {0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(h)};
  ASSERT_EQ(dm_alloc_data(&other), 0);
  EXPECT_EQ(mt_image_contrast(&ac, 1000, &other), ERR_WINDOWS_MISMATCHED);
  dm_free_data(&other);
  dm_free_data(&out);
  dm_free_ac(&ac);
}
