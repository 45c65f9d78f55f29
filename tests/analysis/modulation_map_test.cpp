// The modulation maps of phase-shifted frames of a frames record and of 8- and 16-bit frame
// queues against numpy on the same frames, over four and ten or more frames, a map window inside
// the source's and a queue's first bucket; and the refusals (too few frames, buckets past the
// queue, a window outside the source's).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/image_contrast.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace modulation_map_test {

namespace {

// numpy's map of the planes (height x width, as stored) for the map window at (x, y) in them.
std::vector<int32_t> numpy_map(int elem_size, int limit, int w, int h, int buckets, int first, int x, int y,
                               const windowInfo& mw, const void* planes) {
  TempDir dir;
  const std::string path = dir / "case.bin";
  FILE* o = std::fopen(path.c_str(), "wb");
  // Ten 32-bit values, 40 bytes, precede the raw planes. Here x and y count from the first pixel
  // of a plane, not in the window coordinates of the record.
  const int32_t head[10] = {elem_size, limit, w, h, buckets, first, x, y, mw.width, mw.height};
  std::fwrite(head, sizeof head, 1, o);
  std::fwrite(planes, size_t(elem_size), size_t(buckets) * w * h, o);
  // Closing flushes the buffered planes, so the script finds the whole file under this path.
  std::fclose(o);
  const ScriptAnswer a =
      run_python_cached(std::string(TS_TOOLS_DIR) + "/modulation_map_reference.py", {script_input(path)});
  // An ASSERT cannot be used in a function that returns a value, so a failed script is only
  // recorded here. The callers' size check then stops the test before it compares pixels.
  EXPECT_TRUE(a.ok()) << a.text();
  std::vector<int32_t> out;
  std::istringstream in(a.out);
  // An X marks a pixel without a valid modulation and becomes kNoData, so the answer compares
  // directly with the map's matrix, index by index.
  for (std::string word; in >> word;) out.push_back(word == "X" ? kNoData : std::stoi(word));
  return out;
}

// Random intensities below the limit with planted saturated values and an all-dark pixel.
template <typename T>
void fill(std::vector<T>& v, int plane, int buckets, int limit, uint32_t seed, int at = 0) {
  std::mt19937 rng(seed);
  // The remainder stays at or below limit - 1, so only the pixels planted below reach saturation.
  // The fixed seed gives the same frames on every run.
  for (auto& e : v) e = T(rng() % uint32_t(limit));
  for (int b = 0; b < buckets; ++b) v[size_t(b) * plane + at + 7] = 0;
  // One saturated frame is planted per pixel, here in bucket 2, so at least three buckets are
  // needed. In the 17-wide frames record, index 20 is row 1, column 3, which is pixel 1 of the map
  // tested there.
  v[size_t(2) * plane + at + 20] = T(limit);
  v[size_t(buckets - 1) * plane + at + 33] = T(limit);
}

}  // namespace

TEST(ModulationMap, FramesRecordMatchesNumpy) {
  for (int n : {4, 7, 12}) {
    SCOPED_TRACE(n);
    acmat ac;
    dm_init_ac(&ac);
    ac.window = {5, 4, 17, 9};
    ac.n_frames = int16_t(n);
    ASSERT_EQ(dm_alloc_ac(&ac), 0);
    std::vector<uint16_t> v(size_t(n) * 17 * 9);
    fill(v, 17 * 9, n, 0xFFFF, uint32_t(n));
    std::copy(v.begin(), v.end(), ac.matrix);
    // The map starts 2 columns and 1 row inside the source (7 - 5 and 5 - 4), the offsets handed
    // to numpy_map below.
    const windowInfo mw = {7, 5, 12, 6};
    DataOwner m;
    ASSERT_EQ(m.alloc(mw), 0);
    ASSERT_EQ(mt_ac_modulation_map(&ac, &m.m), 0);
    const std::vector<int32_t> want = numpy_map(2, 0xFFFF, 17, 9, n, 0, 2, 1, mw, v.data());
    // The loop runs over want, so without this check an empty answer would pass with nothing
    // compared.
    ASSERT_EQ(want.size(), size_t(12 * 6));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(m.m.matrix[i], want[i]) << "pixel " << i;
    DataOwner outside;
    // Column 4 lies one to the left of the source's first column, 5.
    ASSERT_EQ(outside.alloc(windowInfo{4, 4, 3, 3}), 0);
    EXPECT_EQ(mt_ac_modulation_map(&ac, &outside.m), ERR_IMPROPER_WINDOW);
    dm_free_ac(&ac);
  }
}

TEST(ModulationMap, QueuesMatchNumpyFromTheirFirstBucket) {
  struct Case {
    int elem_size, res, buckets, first;
  };
  // The starts leave 4, 9, 4 and 7 buckets to use. The last case is the tightest for a long queue:
  // start 3 of 10 is accepted, while start 4 is refused further down.
  for (const Case& c : {Case{1, 8, 4, 0}, Case{1, 7, 12, 3}, Case{2, 12, 6, 2}, Case{2, 16, 10, 3}}) {
    SCOPED_TRACE("elem_size " + std::to_string(c.elem_size) + " buckets " + std::to_string(c.buckets));
    fbmat fb;
    dm_init_fbmat(&fb);
    fb.window = {3, 2, 13, 7};
    fb.n_buckets = int16_t(c.buckets);
    fb.elem_size = c.elem_size;
    fb.elem_res = c.res;
    ASSERT_EQ(dm_alloc_fbmat(&fb), 0);
    // The stored area may differ from the window, so planes are sized and indexed by the stored
    // one. The limit follows the resolution, not the element size: 7 bits in 8-bit elements
    // saturate at 127.
    const int w = fb.stored.width, h = fb.stored.height, plane = w * h, limit = (1 << c.res) - 1;
    const int at = (fb.window.y - fb.stored.y) * w + (fb.window.x - fb.stored.x);  // the window's first pixel
    std::vector<uint8_t> v8(size_t(plane) * c.buckets);
    std::vector<uint16_t> v16(size_t(plane) * c.buckets);
    if (c.elem_size == 1) {
      fill(v8, plane, c.buckets, limit, 3, at);
      // The test data is one contiguous run of planes, but each bucket has its own block, so the
      // copy goes bucket by bucket.
      for (int b = 0; b < c.buckets; ++b) std::copy_n(v8.data() + size_t(b) * plane, plane, static_cast<uint8_t*>(fb.blocks[b]));
    } else {
      fill(v16, plane, c.buckets, limit, 4, at);
      for (int b = 0; b < c.buckets; ++b)
        std::copy_n(v16.data() + size_t(b) * plane, plane, static_cast<uint16_t*>(fb.blocks[b]));
    }
    const windowInfo mw = fb.window;
    DataOwner m;
    ASSERT_EQ(m.alloc(mw), 0);
    ASSERT_EQ(mt_fb_modulation_map(&fb, c.first, &m.m), 0);
    // The cast gives both branches a common type, since pointers to 8-bit and 16-bit elements have
    // none.
    const void* planes = c.elem_size == 1 ? static_cast<const void*>(v8.data()) : v16.data();
    const std::vector<int32_t> want =
        numpy_map(c.elem_size, limit, w, h, c.buckets, c.first, mw.x - fb.stored.x, mw.y - fb.stored.y, mw, planes);
    ASSERT_EQ(want.size(), size_t(mw.width) * mw.height);
    int invalid = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(m.m.matrix[i], want[i]) << "pixel " << i;
      invalid += want[i] == kNoData;
    }
    // Guards the test itself: at least one planted pixel must have come out as no data in the
    // reference.
    EXPECT_GT(invalid, 0);
    // The frames used may not run past the queue's last bucket.
    EXPECT_EQ(mt_fb_modulation_map(&fb, c.buckets - (c.buckets >= 10 ? 6 : 3), &m.m), ERR_BAD_PARAM);
    EXPECT_EQ(mt_fb_modulation_map(&fb, -1, &m.m), ERR_BAD_PARAM);
    DataOwner wider;
    // Same origin as the source but 14 columns against 13, so it reaches one column too far.
    ASSERT_EQ(wider.alloc(windowInfo{3, 2, 14, 7}), 0);
    EXPECT_EQ(mt_fb_modulation_map(&fb, 0, &wider.m), ERR_IMPROPER_WINDOW);
    dm_free_fbmat(&fb);
  }
}

TEST(ModulationMap, ThreeFramesAreRefusedEverywhere) {
  acmat ac;
  dm_init_ac(&ac);
  ac.window = {0, 0, 8, 8};
  ac.n_frames = 3;
  ac.range = 4095;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.window = ac.window;
  fb.n_buckets = 3;
  fb.elem_size = 2;
  fb.elem_res = 12;
  ASSERT_EQ(dm_alloc_fbmat(&fb), 0);
  DataOwner m;
  // The map has the source's own window, which leaves the frame count as the reason for refusal.
  ASSERT_EQ(m.alloc(ac.window), 0);
  double contrast = 0;
  EXPECT_EQ(mt_ac_modulation_map(&ac, &m.m), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fb_modulation_map(&fb, 0, &m.m), ERR_BAD_PARAM);
  EXPECT_EQ(mt_ac_image_contrast(&ac, 0.1, nullptr, &contrast), ERR_BAD_PARAM);
  // The variable started at 0, so this shows that the refused call itself stores DBL_MAX.
  EXPECT_EQ(contrast, DBL_MAX);
  EXPECT_EQ(mt_fb_image_contrast(&fb, 0.1, nullptr, &contrast), ERR_BAD_PARAM);
  EXPECT_EQ(contrast, DBL_MAX);
  dm_free_fbmat(&fb);
  dm_free_ac(&ac);
}

}  // namespace modulation_map_test
