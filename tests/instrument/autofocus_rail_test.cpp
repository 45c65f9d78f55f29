// The slider's phase autofocus on the simulated interferometer: a slider whose two rails alone show
// fringes, at a known place, defocus and tilt; the rails the search finds are read back from the
// video overlay's recorded graphics, the focus and the level from the simulator.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "phase_af_rig.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "core/text/byte_order.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/autofocus/rail_autofocus.h"
#include "support/capture_printf.h"

namespace autofocus_rail_test {

namespace {

using namespace af_rig;

// The rectangles from a modulated area of known size, against the nominal slider.
// The rails' fringe frequency: rows of 20 cycles in 64 pixels beside a weaker wave of 27 cycles,
// no fringe down the columns. numpy (the profile about its rounded mean, Hann window over 64
// points, bins from 0.2 x 64 cycles) gives the 20-cycle peak 35.46 times the mean power of the
// bins with a second wave of 430 counts, and 34.14 times with one of 480: the first passes the
// rails' ratio of 35, the second does not.
TEST(RailTilt, FringeFrequencyAboveTheRailsPowerRatio) {
  install_kernels();
  const double lambda = 632.8e-9, res = 20e-6;
  struct Case {
    double second;
    bool found;
  } cases[] = {{430, true}, {480, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    fbmat fb;
    dm_init_fbmat(&fb);
    fb.elem_size = 2, fb.elem_res = 12;
    const windowInfo win{0, 0, 64, 64};
    ASSERT_EQ(dm_resize_fbmat(&fb, &win, 1, 0), 0);
    auto* px = static_cast<uint16_t*>(fb.blocks[0]);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        px[size_t(y) * fb.stored.width + x] = uint16_t(std::lround(2000 + 1000 * std::cos(2 * std::numbers::pi * 20 * x / 64) +
                                                                   c.second * std::cos(2 * std::numbers::pi * 27 * x / 64)));
    double roll = -1, pitch = -1;
    ASSERT_EQ(rw_calc_tilt_fb(&fb, &win, nullptr, lambda, res, &roll, &pitch), 0);
    EXPECT_NEAR(roll, c.found ? std::atan(20.0 / 64 * lambda / 2 / res) * 180 / std::numbers::pi : 0, 1e-9);
    EXPECT_EQ(pitch, 0);
    dm_free_fbmat(&fb);
  }
}

TEST(RailRects, FromTheModulatedAreaAndTheNominalSlider) {
  struct Case {
    const char* name;
    int width, height;  // of the modulated area
    int slider, rail, prox, taper;
    int result, rail_w, rail_h;
  } cases[] = {
      {"ratio 1.175", 470, 300, 400, 40, 0, 0, 0, 47, 300},
      {"ratio 1.225", 490, 300, 400, 40, 0, 0, ERR_RW_CANT_FIND_RAILS, 0, 0},
      {"ratio 0.85 keeps the rail width", 340, 300, 400, 40, 0, 0, 0, 40, 300},
      {"ratio 1.1, rails of 50", 440, 300, 400, 50, 0, 0, 0, 55, 300},
      {"taper 300, head 20, area 400 high", 400, 400, 400, 50, 20, 300, 0, 50, 280},
      {"taper 300, head 20, area 200 high", 400, 200, 400, 50, 20, 300, ERR_RW_CANT_FIND_RAILS, 0, 0},
      {"no higher than the head", 400, 20, 400, 50, 20, 0, ERR_RW_CANT_FIND_RAILS, 0, 0},
      {"one row above the head", 400, 21, 400, 50, 20, 0, 0, 50, 1},
      // The width's 20 % both ways, on and one pixel past.
      {"ratio 1.2", 480, 300, 400, 40, 0, 0, 0, 48, 300},
      {"ratio 1.2025", 481, 300, 400, 40, 0, 0, ERR_RW_CANT_FIND_RAILS, 0, 0},
      {"ratio 0.8", 320, 300, 400, 40, 0, 0, 0, 40, 300},
      {"ratio 0.7975", 319, 300, 400, 40, 0, 0, ERR_RW_CANT_FIND_RAILS, 0, 0},
      {"ratio 1.15 rounds 51.75 up", 460, 300, 400, 45, 0, 0, 0, 52, 300},
      // The taper's 20 %: rails of 224 of 280 rows are found, of 223 not.
      {"rails of 0.8 of the taper", 400, 244, 400, 50, 20, 300, 0, 50, 224},
      {"rails just short of 0.8 of the taper", 400, 243, 400, 50, 20, 300, ERR_RW_CANT_FIND_RAILS, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rwRails r;
    dm_init_mask(&r.rail_mask);
    r.rail_mask.window = {0, 0, 1000, 1000};
    ASSERT_EQ(dm_alloc_mask(&r.rail_mask), 0);
    mt_fill_mask(&r.rail_mask, 0);
    r.slider_width = c.slider, r.rail_width = c.rail, r.prox_length = c.prox, r.taper = c.taper;
    const windowInfo d{100, 50, int16_t(c.width), int16_t(c.height)};
    EXPECT_EQ(rw_make_rail_rect_mask(r, &d), c.result);
    if (c.result == 0) {
      EXPECT_EQ(r.rail_mask.bits, 1);
      EXPECT_EQ(r.rail1.x, 100);
      EXPECT_EQ(r.rail1.y, 50 + c.prox);
      EXPECT_EQ(r.rail1.width, c.rail_w);
      EXPECT_EQ(r.rail1.height, c.rail_h);
      EXPECT_EQ(r.rail2.x, 100 + c.width - c.rail_w);
      EXPECT_EQ(r.rail2.width, c.rail_w);
      // The mask holds the two rectangles and nothing between them.
      EXPECT_EQ(*mt_mask_elem(&r.rail_mask, 100, int16_t(50 + c.prox)), 1);
      EXPECT_EQ(*mt_mask_elem(&r.rail_mask, int16_t(100 + c.rail_w), int16_t(50 + c.prox)), 0);
      EXPECT_EQ(*mt_mask_elem(&r.rail_mask, int16_t(100 + c.width - 1), int16_t(50 + c.prox + c.rail_h - 1)), 1);
    } else {
      EXPECT_EQ(r.rail_mask.bits, 0);
    }
    dm_free_mask(&r.rail_mask);
  }
  rwRails r;
  dm_init_mask(&r.rail_mask);
  r.rail_mask.window = {0, 0, 100, 100};
  ASSERT_EQ(dm_alloc_mask(&r.rail_mask), 0);
  r.slider_width = 80, r.rail_width = 10;
  const windowInfo outside{50, 50, 80, 40};
  EXPECT_EQ(rw_make_rail_rect_mask(r, &outside), ERR_WINDOWS_MISMATCHED);
  dm_free_mask(&r.rail_mask);
}

// The interferometer of the phase autofocus with a slider of 160 x 150 pixels and rails of 30
// centred in its frame.
struct SliderRig : PhaseAfRig {
  SliderRig() {
    if (result) return;
    rig.world.focus_scene.slider_w = 160;
    rig.world.focus_scene.slider_h = 150;
    rig.world.focus_scene.rail_w = 30;
    rig.si->displayType = 8;  // the overlay in image coordinates
  }
};

struct RailCase {
  const char* name;
  double defocus, roll, pitch, max_adj, depth_um, roll_offs;
  int result;
};

// A case prints as its name: gtest would otherwise print its bytes, the padding among them.
void PrintTo(const RailCase& c, std::ostream* os) { *os << c.name; }

class RailRun : public testing::TestWithParam<RailCase> {};

TEST_P(RailRun, FindsTheRailsFocusesAndLevelsThem) {
  const RailCase c = GetParam();
  CapturePrintf cap;
  SliderRig s;
  ASSERT_EQ(s.result, 0) << cap.text();
  AfRig& rig = s.rig;
  rig.world.focus_scene.depth = c.depth_um * 1e-6;
  rig.focus_at(c.defocus);
  rig.world.focus_scene.roll_level = rig.roll() - c.roll;
  rig.world.focus_scene.pitch_level = rig.pitch() - c.pitch;
  const double depth_uin = c.depth_um * 1e-6 / kUin;
  const Found before(rig);
  const double z0 = rig.z_uin(), r0 = rig.roll();
  acParms parms = s.parms();
  const int W = rig.si->acqWidth, H = rig.si->acqHeight;
  const windowInfo w{int16_t(W / 2 - 128), int16_t(H / 2 - 120), 256, 240};
  const int graphics0 = rig.acq.sim.graphics_count();
  const double tol = 0.004, lat_res_z = rig.world.pitch / (rig.world.wavelength / 2) * 4096;
  const int e = rw_phase_auto_focus_and_tilt(rig.si, &w, &parms, nullptr, 0, rig.world.pitch, lat_res_z, true,
                                             depth_uin, c.max_adj, 0, 60, true, 0, 0.5, 20, c.roll_offs, 0, tol,
                                             tol, 0, 0, 160, 30, 0, 0, 1);
  EXPECT_EQ(e, c.result) << tb_err_name(e) << "\n" << cap.text();
  Found(rig).expect_same(before, c.name);
  if (c.result) {
    EXPECT_NEAR(rig.z_uin(), z0, 10);
    EXPECT_NEAR(rig.roll(), r0, 1e-4);
    return;
  }
  EXPECT_LE(std::fabs(rig.focus_error_uin()), depth_uin / 4);
  EXPECT_NEAR(rig.roll() - rig.world.focus_scene.roll_level, -c.roll_offs, 2 * tol);
  EXPECT_NEAR(rig.pitch() - rig.world.focus_scene.pitch_level, 0, 2 * tol);
  // The rails drawn on the overlay: where the simulator put them, 30 pixels wide and 150 long.
  const int x1 = (W - 160) / 2, x2 = x1 + 160 - 30, y = (H - 150) / 2;
  std::vector<std::vector<int32_t>> rects;
  for (int k = graphics0; k < rig.acq.sim.graphics_count(); ++k) {
    uint8_t b[80];
    ASSERT_TRUE(rig.acq.sim.graphics_get(k, b));
    std::vector<int32_t> word(5);
    for (int i = 0; i < 5; ++i) word[size_t(i)] = int32_t(u_load_le32(b + 4 * i));
    if (word[0] == 4) rects.push_back(word);
  }
  ASSERT_GE(rects.size(), 2u);
  EXPECT_EQ(rects[0], (std::vector<int32_t>{4, x1, y, x1 + 29, y + 149}));
  EXPECT_EQ(rects[1], (std::vector<int32_t>{4, x2, y, x2 + 29, y + 149}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RailRun,
    testing::Values(RailCase{"near_focus", 400, 0.03, -0.02, 1500, 25, 0, 0},
                    RailCase{"zigzag_and_roll_offset", -700, -0.02, 0.02, 790, 8, 0.01, 0},
                    RailCase{"out_of_range", 1500, 0.0, 0.0, 300, 8, 0, ERR_AUTO_FOCUS_FAILED}),
    [](const testing::TestParamInfo<RailCase>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace autofocus_rail_test
