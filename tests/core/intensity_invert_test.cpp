// Intensity inversion, the interlace offset, phase-count scale and white-light scan parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/map/acquisition_math.h"
#include "core/map/intensity_invert.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "matrix_test_maps.h"

namespace intensity_invert_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// An acquisition of one frame whose window starts at row 1, holding `values` row by row.
struct Frames {
  acmat m;
  Frames(windowInfo w, int frames, const std::vector<uint16_t>& values) {
    dm_init_ac(&m);
    m.window = w;
    m.n_frames = int16_t(frames);
    EXPECT_EQ(dm_alloc_ac(&m), 0);
    for (size_t i = 0; i < values.size(); ++i) m.matrix[i] = values[i];
  }
  ~Frames() { dm_free_ac(&m); }
  uint16_t at(int i) const { return m.matrix[i]; }
};

TEST(IntensityInvert, RobustRangeAndExcludedOutliers) {
  std::vector<uint16_t> v;
  for (int i = 100; i < 200; ++i) v.push_back(uint16_t(i));
  Frames f(W(0, 1, 10, 10), 1, v);
  ASSERT_EQ(mt_invert_ac(&f.m), 0);
  // Four dropped at each end: lo 104, hi 195.
  EXPECT_EQ(f.m.range, 91);
  EXPECT_EQ(f.at(50), 195 - 150);
  EXPECT_EQ(f.at(1), 0xFFFF);
  EXPECT_EQ(f.at(98), 0xFFFF);
  EXPECT_EQ(f.at(4), 195 - 104);
  EXPECT_EQ(f.at(95), 0);

  // Pixels already at the excluded value are neither counted nor changed: with four of them
  // beside the same hundred values the robust range stays 104 .. 195.
  v.insert(v.end(), 4, uint16_t(0xFFFF));
  Frames g(W(0, 1, 8, 13), 1, v);
  ASSERT_EQ(mt_invert_ac(&g.m), 0);
  EXPECT_EQ(g.m.range, 91);
  EXPECT_EQ(g.at(50), 195 - 150);
  EXPECT_EQ(g.at(95), 0);
  EXPECT_EQ(g.at(96), 0xFFFF);
  for (int i = 100; i < 104; ++i) EXPECT_EQ(g.at(i), 0xFFFF);
}

TEST(IntensityInvert, FewPixelsAndCameraRowZero) {
  // Two frames of 3 x 3 from camera row 0: row 0 is excluded in both, leaving 12 countable pixels.
  std::vector<uint16_t> v(18, 0);
  for (int i = 0; i < 18; ++i) v[size_t(i)] = uint16_t(10 + i);
  Frames f(W(0, 0, 3, 3), 2, v);
  ASSERT_EQ(mt_invert_ac(&f.m), 0);
  for (int frame = 0; frame < 2; ++frame)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.at(frame * 9 + i), 0xFFFF);
  // Countable: 13 .. 18 and 22 .. 27; without the four lowest and highest, lo = 17 and hi = 23.
  EXPECT_EQ(f.m.range, 6);
  EXPECT_EQ(f.at(9 + 5), 0xFFFF) << "24 lies above hi";
  EXPECT_EQ(f.at(5), 0xFFFF) << "15 lies below lo";
  EXPECT_EQ(f.at(8), 23 - 18);

  // Eight countable pixels: nothing is left after the drops and only row 0 changes.
  std::vector<uint16_t> few = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Frames g(W(0, 0, 4, 3), 1, few);
  ASSERT_EQ(mt_invert_ac(&g.m), 0);
  EXPECT_EQ(g.m.range, 0);
  EXPECT_EQ(g.at(0), 0xFFFF);
  EXPECT_EQ(g.at(4), 5);
  EXPECT_EQ(g.at(11), 12);
}

TEST(IntensityInvert, QueueChecks) {
  fbmat fb;
  dm_init_fbmat(&fb);
  uint16_t range = 7;
  EXPECT_EQ(mt_invert_fb(nullptr, &range), ERR_INVALID_PARAM);
  EXPECT_EQ(range, 0);
  fb.elem_size = 2;
  fb.elem_res = 16;
  range = 7;
  EXPECT_EQ(mt_invert_fb(&fb, &range), ERR_INVALID_PARAM) << "no storage";
  EXPECT_EQ(range, 0);
  EXPECT_EQ(mt_invert_ac(nullptr), ERR_INVALID_PARAM);
  acmat bare;
  dm_init_ac(&bare);
  bare.range = 9;
  EXPECT_EQ(mt_invert_ac(&bare), ERR_INVALID_PARAM) << "no storage";
  EXPECT_EQ(bare.range, 9);
  fb.elem_size = 1;
  fb.elem_res = 8;
  windowInfo w = W(0, 2, 4, 2);
  ASSERT_EQ(dm_resize_fbmat(&fb, &w, 1, 0), 0);
  EXPECT_EQ(mt_invert_fb(&fb, &range), ERR_INVALID_PARAM) << "byte pixels";
  dm_free_fbmat(&fb);
  // A 12-bit queue excludes with 4095.
  dm_init_fbmat(&fb);
  fb.elem_size = 2;
  fb.elem_res = 12;
  ASSERT_EQ(dm_resize_fbmat(&fb, &w, 1, 0), 0);
  auto* p = static_cast<uint16_t*>(fb.matrix);
  for (int i = 0; i < fb.stored.width * fb.stored.height; ++i) p[i] = 4095;
  void* row;
  windowInfo r0 = W(0, 2, 4, 1), r1 = W(0, 3, 4, 1);
  mt_get_fb_rows(&fb, &r0, 0, &row);
  uint16_t* a = static_cast<uint16_t*>(row);
  mt_get_fb_rows(&fb, &r1, 0, &row);
  uint16_t* b = static_cast<uint16_t*>(row);
  for (int i = 0; i < 4; ++i) a[i] = uint16_t(1000 + i), b[i] = uint16_t(2000 + i);
  b[3] = 4095;  // already excluded: neither counted nor changed
  ASSERT_EQ(mt_invert_fb(&fb, &range), 0);
  EXPECT_EQ(range, 0) << "seven countable pixels";
  EXPECT_EQ(b[3], 4095);
  dm_free_fbmat(&fb);
}

TEST(AcquisitionMath, InterlaceOffset) {
  for (int y0 : {2, 3}) {
    Map m(W(0, y0, 2, 4));
    m.fill(10);
    m.at(1, y0 + 1) = kNoData;
    mt_interlace_offset(&m, 1, 1, 0.25);  // round(32768 * 0.25 / 4) = 2048
    for (int y = y0; y < y0 + 4; ++y) {
      EXPECT_EQ(m.at(0, y), y % 2 ? 2058 : 10) << "row " << y;
      if (y == y0 + 1) {
        EXPECT_EQ(m.at(1, y), kNoData);
      }
    }
  }
  Map m(W(0, 0, 1, 2));
  m.fill(0);
  mt_interlace_offset(&m, 0, 0, -0.000366);  // 4096 * -0.000366 / 2 = -0.75 -> -1
  EXPECT_EQ(m.at(0, 1), -1);
}

TEST(AcquisitionMath, ResScaleAndScanParameters) {
  EXPECT_EQ(u_res_scale(2, 3, 0.5f, 4.0f, 2.0f, 1.5f, 0.25f), 131072.0f * 3 * 0.5f / 4 * 2 * 1.5f * 0.25f);
  // Codes other than 1 and 2 mean 4096 counts per fringe.
  const std::pair<int, float> codes[] = {{-1, 4096}, {0, 4096}, {1, 32768}, {2, 131072}, {3, 4096}, {7, 4096}};
  for (auto [code, counts] : codes) EXPECT_EQ(u_res_scale(code, 1, 1, 1, 1, 1, 1), counts) << code;

  sysInfo si{};
  si.grab_skip = 1;
  si.camera_rate = 60;
  si.zAxisBacklash = 10;
  const double inch = 3.937007874015748e-05;
  double len = 100, start, step, end, offset;
  int frames, count;
  ac_calc_swli_scan(&si, &len, 0.6e-6, 0.25, 1, 0, &start, &frames, &step, &count, &end, &offset);
  const double w = 1e6 * 0.6e-6 * 0.25 / 2;  // 0.075 per frame
  EXPECT_DOUBLE_EQ(len, 115);
  EXPECT_DOUBLE_EQ(step, 30 * w * inch);
  EXPECT_DOUBLE_EQ(start, 17.5);
  EXPECT_DOUBLE_EQ(offset, 7.5);
  EXPECT_EQ(frames, int(115 / w + 0.5));
  EXPECT_EQ(count, int(1000 * 0.5 * 10 * inch / step));
  EXPECT_DOUBLE_EQ(end, (17.5 + 115) * inch / step);
  len = 100;
  ac_calc_swli_scan(&si, &len, 0.6e-6, 0.25, 2, 1, &start, nullptr, nullptr, &count, nullptr, &offset);
  EXPECT_DOUBLE_EQ(offset, -57.5);
  EXPECT_DOUBLE_EQ(start, 67.5);
  EXPECT_EQ(count, 30);
  // Only direction code 2 negates the offset.
  for (int dir : {0, 1, 3}) {
    len = 100;
    ac_calc_swli_scan(&si, &len, 0.6e-6, 0.25, dir, 1, nullptr, nullptr, nullptr, nullptr, nullptr, &offset);
    EXPECT_DOUBLE_EQ(offset, 57.5) << dir;
  }
}

}  // namespace

}  // namespace intensity_invert_test
