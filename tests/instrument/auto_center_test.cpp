// Centring on the brightest area on the simulated stage: a bright box on the part moves with X
// and Y, and the stage must bring it onto the reference centre (judged by where the simulator puts
// it); the box search itself on images at and above the size it searches under-sampled.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "autofocus_rig.h"
#include "analysis/bright_box.h"
#include "analysis/texture/frames/intensity_image.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "hardware/auto_center.h"
#include "instrument/acquisition/ac_parms.h"

namespace auto_center_test {

namespace {

using namespace af_rig;

struct Image {
  datamat m;
  Image() { dm_init_data(&m); }
  ~Image() { dm_free_data(&m); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
};

// An image of w x h pixels of 10 with a box of 200.
void make(Image* im, int w, int h, windowInfo bright) {
  const windowInfo win{0, 0, int16_t(w), int16_t(h)};
  ASSERT_EQ(dm_resize_data(&im->m, &win, 0), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in = x >= bright.x && x < bright.x + bright.width && y >= bright.y && y < bright.y + bright.height;
      im->m.matrix[size_t(y) * w + x] = in ? 200 : 10;
    }
}

TEST(BrightBox, FullResolutionUpTo300000PixelsAndUnderSampledAbove) {
  Image im;
  int32_t cx = 0, cy = 0;
  make(&im, 600, 500, {101, 203, 40, 30});  // 300000 pixels: searched as it is
  ASSERT_EQ(af_find_bright_box(&im.m, 40, 30, &cx, &cy), 0);
  EXPECT_EQ(cx, 121);
  EXPECT_EQ(cy, 218);
  // 300001 pixels: every fourth column and row; the best box of 10 x 2 samples starts at sample
  // column 251 (pixels 1004..1040 all bright) and sample row 1 (rows 4 and 8).
  make(&im, 23077, 13, {1001, 3, 40, 8});
  ASSERT_EQ(af_find_bright_box(&im.m, 40, 8, &cx, &cy), 0);
  EXPECT_EQ(cx, 1004 + 20);
  EXPECT_EQ(cy, 4 + 4);
  // A box as large as the image: its centre.
  make(&im, 64, 48, {0, 0, 0, 0});
  ASSERT_EQ(af_find_bright_box(&im.m, 64, 48, &cx, &cy), 0);
  EXPECT_EQ(cx, 32);
  EXPECT_EQ(cy, 24);
  // Either side not positive is refused, and the centre outputs are -1; a 1 x 1 box is a box.
  const struct {
    int32_t w, h, error;
  } sizes[] = {{0, 48, ERR_PARAM_OUT_OF_RANGE}, {64, 0, ERR_PARAM_OUT_OF_RANGE}, {-1, 48, ERR_PARAM_OUT_OF_RANGE},
               {64, -1, ERR_PARAM_OUT_OF_RANGE}, {1, 1, 0}};
  for (const auto& c : sizes) {
    cx = cy = 7;
    EXPECT_EQ(af_find_bright_box(&im.m, c.w, c.h, &cx, &cy), c.error) << c.w << " x " << c.h;
    if (c.error) {
      EXPECT_EQ(cx, -1) << c.w << " x " << c.h;
      EXPECT_EQ(cy, -1) << c.w << " x " << c.h;
    }
  }
}

// Where the simulator puts the bright box's centre now (pixels).
void spot_centre(const AfRig& rig, double* col, double* row) {
  const auto& s = rig.world.focus_scene;
  float x = 0, y = 0;
  EXPECT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x), 0);
  EXPECT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y), 0);
  *col = rig.si->acqWidth / 2.0 + s.spot_x + x * 0.0254 / rig.world.pitch;
  *row = rig.si->acqHeight / 2.0 + s.spot_y - y * 0.0254 / rig.world.pitch;
}

void grab(AfRig& rig, Image* im) {
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = 1, fb.elem_res = 8;
  windowInfo w = rig.full();
  ASSERT_EQ(dm_resize_fbmat(&fb, &w, 1, 0), 0);
  ASSERT_EQ(fg_grab_buckets(rig.si, &fb, 1, 5), 0);
  ASSERT_EQ(dm_resize_data(&im->m, &fb.window, 0), 0);
  ASSERT_EQ(mt_copy_fb_frame_to_data(&fb, 0, 1, &im->m), 0);
  dm_free_fbmat(&fb);
}

TEST(AutoCenter, BringsTheBrightAreaOntoTheReferenceCentre) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  auto& s = rig.world.focus_scene;
  s.spot_x = -70, s.spot_y = 35, s.spot_w = 40, s.spot_h = 30, s.spot_gain = 2.5;
  rig.focus_at(0);
  rig.world.a = 60;
  const windowInfo reference{20, 12, int16_t(rig.si->acqWidth - 40), int16_t(rig.si->acqHeight - 40)};
  const double rx = reference.x + reference.width / 2, ry = reference.y + reference.height / 2;
  const Found before(rig);
  double col = 0, row = 0;
  // Report only: the box, and no move.
  Image im;
  grab(rig, &im);
  windowInfo box{};
  spot_centre(rig, &col, &row);
  ASSERT_EQ(af_auto_center_data(rig.si, &im.m, &reference, 40, 30, rig.world.pitch, &box, 1), 0);
  EXPECT_NEAR(box.x + 20, col, 1);
  EXPECT_NEAR(box.y + 15, row, 1);
  double col2 = 0, row2 = 0;
  spot_centre(rig, &col2, &row2);
  EXPECT_EQ(col2, col);
  EXPECT_EQ(row2, row);
  // On an image it acquires.
  acParms p{};
  p.n_buckets = 1;
  p.light_level = 1000;
  ASSERT_EQ(af_auto_center_acquire(rig.si, &p, &reference, 40, 30, rig.world.pitch), 0);
  spot_centre(rig, &col, &row);
  EXPECT_NEAR(col, rx, 1);
  EXPECT_NEAR(row, ry, 1);
  Found(rig).expect_same(before, "acquire");
  // On the caller's image, the bright area elsewhere on the part.
  s.spot_x += 45, s.spot_y -= 25;
  grab(rig, &im);
  ASSERT_EQ(af_auto_center_data(rig.si, &im.m, &reference, 40.7, 30.2, rig.world.pitch, nullptr, 0), 0);
  spot_centre(rig, &col, &row);
  EXPECT_NEAR(col, rx, 1);
  EXPECT_NEAR(row, ry, 1);
  Found(rig).expect_same(before, "data");
  p.ramp_cal = 1;
  EXPECT_EQ(af_auto_center_acquire(rig.si, &p, &reference, 40, 30, rig.world.pitch), ERR_INVALID_PARAM);
  p.ramp_cal = 0, p.sw_llc = 1;
  EXPECT_EQ(af_auto_center_acquire(rig.si, &p, &reference, 40, 30, rig.world.pitch), ERR_INVALID_PARAM);
  EXPECT_EQ(af_auto_center_data(rig.si, &im.m, &reference, 0, 30, rig.world.pitch, nullptr, 0),
            ERR_PARAM_OUT_OF_RANGE);
  Found(rig).expect_same(before, "refusals");
  // Any report-only value of 1 or more leaves the stage where it is.
  spot_centre(rig, &col, &row);
  s.spot_x -= 30;
  grab(rig, &im);
  ASSERT_EQ(af_auto_center_data(rig.si, &im.m, &reference, 40, 30, rig.world.pitch, &box, 2), 0);
  spot_centre(rig, &col2, &row2);
  EXPECT_EQ(col2, col - 30);
  EXPECT_EQ(row2, row);
  // No controller, and a controller without its X or its Y axis.
  mcInfo* mc = rig.si->motionCtrlInfo;
  rig.si->motionCtrlInfo = nullptr;
  EXPECT_EQ(af_auto_center_data(rig.si, &im.m, &reference, 40, 30, rig.world.pitch, nullptr, 0), ERR_MC_NOT_AVAIL);
  p.sw_llc = 0;
  EXPECT_EQ(af_auto_center_acquire(rig.si, &p, &reference, 40, 30, rig.world.pitch), ERR_MC_NOT_AVAIL);
  rig.si->motionCtrlInfo = mc;
  for (uint16_t* axis : {&mc->x_axis, &mc->y_axis}) {
    const uint16_t keep = *axis;
    *axis = MC_AXIS_NOT_FOUND;
    EXPECT_EQ(af_auto_center_data(rig.si, &im.m, &reference, 40, 30, rig.world.pitch, nullptr, 0),
              ERR_MC_INVALID_CONFIG);
    EXPECT_EQ(af_auto_center_acquire(rig.si, &p, &reference, 40, 30, rig.world.pitch), ERR_MC_INVALID_CONFIG);
    *axis = keep;
  }
  Found(rig).expect_same(before, "no controller or axis");
}

}  // namespace

}  // namespace auto_center_test
