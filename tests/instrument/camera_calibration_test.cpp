// The camera's dark calibration on the simulated two-mode camera (640 x 480 12-bit, 320 x 240
// 8-bit) with planted stuck, dead and noisy pixels: a bad-pixel block for each of the six
// configurations whose pixels are those a numpy classification of the configuration's dark stack
// finds, the planted pixels at full resolution; six pedestal files whose sums, read back as data
// files, are 100 times the world's dark level; the mode, subsampling and live video as found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "acq_test_support.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "phase/camera_calibration.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace camera_calibration_test {

namespace {

using Pixels = std::set<std::pair<int, int>>;

const std::vector<SimBadPixel> kPlanted = {{100, 50, true}, {201, 103, false}, {250, 180, false, 400}};

// A dark world: no light, a pedestal of 800 counts with a pattern of up to 3 counts, 16 counts
// of read noise (12-bit counts; the 8-bit mode sees 1/16 of them).
struct DarkCamera {
  TempDir dir;
  CapturePrintf cap;
  Started acq;
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  DarkCamera() {
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    EXPECT_EQ(acq.result, 0) << cap.text();
    si->valid = 1;
    si->board_type = kBoardTarn;
    si->sysSerial = 4711;
    for (auto& p : si->calBadPixels) p[0] = p[1] = -1;
    world.light = 0;
    world.pedestal = 800;
    world.pedestal_pattern = 3;
    world.noise = 16;
    world.bad_pixels = kPlanted;
  }
  ~DarkCamera() {
    cb_free_bad_pixels(si);
    unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  int use(int slot, int factor) {
    acqWindowSettings req{slot, si->grab_skip, factor, {}};
    int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr);
    return e ? e : pl_update_sysinfo(si, 0);
  }
};

// The pixels and flags numpy finds in a stack.
std::vector<std::pair<std::pair<int, int>, int>> numpy_bad_pixels(const fbmat& f) {
  TempDir dir;
  const std::string path = dir / "stack.bin";
  FILE* o = std::fopen(path.c_str(), "wb");
  const int32_t head[5] = {f.elem_size, f.elem_res, f.stored.width, f.stored.height, f.n_buckets};
  std::fwrite(head, sizeof head, 1, o);
  const size_t plane = size_t(f.stored.width) * f.stored.height;
  for (int b = 0; b < f.n_buckets; ++b) std::fwrite(f.blocks[b], size_t(f.elem_size), plane, o);
  std::fclose(o);
  const ScriptAnswer a =
      run_python_cached(std::string(TS_TOOLS_DIR) + "/camera_pixel_stats_reference.py", {script_input(path)});
  EXPECT_TRUE(a.ok()) << a.text();
  std::istringstream in(a.out);
  std::string word;
  double stats[4];
  in >> word >> stats[0] >> stats[1] >> stats[2] >> stats[3];
  std::vector<std::pair<std::pair<int, int>, int>> out;
  for (int x, y, flags; in >> x >> y >> flags;) out.push_back({{x, y}, flags});
  return out;
}

struct Blocks {
  cbBadInfo b[kCbMaxBlocks];
  int32_t n = 0;
  Blocks() {
    for (cbBadInfo& x : b) dm_init_slice(&x.pixels);
  }
  ~Blocks() {
    for (cbBadInfo& x : b) dm_free_slice(&x.pixels);
  }
  Pixels pixels(int i) const {
    Pixels p;
    for (int k = 0; k < b[i].pixels.count; ++k) p.insert({b[i].pixels.items[k].x, b[i].pixels.items[k].y});
    return p;
  }
};

}  // namespace

TEST(CameraCalibration, BadPixelsOfEveryConfiguration) {
  DarkCamera cam;
  sysInfo* si = cam.si;
  ASSERT_EQ(cam.use(1, 1), 0);
  ASSERT_EQ(fg_set_live(si, 1), 0);
  ASSERT_EQ(cam_bad_pix_calibrate_all(si, 1), 0) << cam.cap.text();
  EXPECT_EQ(si->acqModeSlot, 1);
  EXPECT_EQ(si->acqSubsample, 1);
  EXPECT_EQ(si->acqRunning, 1);
  ASSERT_EQ(fg_set_live(si, 0), 0);
  EXPECT_EQ(si->badPixelFileFlag, 1);
  EXPECT_GT(si->badPixelCount, 0) << "the new file loaded";

  char path[kCbPathBytes];
  ASSERT_EQ(gen_bad_pix_filename(nullptr, nullptr, path, si), 0);
  Blocks file;
  char message[kCbMessageBytes] = "";
  ASSERT_EQ(cb_read_bad_pix_file(path, file.b, &file.n, message), 0) << message;
  ASSERT_EQ(file.n, 6);
  const struct {
    int mode, factor, width, height;
  } configs[] = {{0, 1, 640, 480}, {0, 2, 320, 240}, {0, 4, 160, 120},
                 {1, 1, 320, 240}, {1, 2, 160, 120}, {1, 4, 80, 60}};
  const Pixels plant = {{100, 50}, {201, 103}, {250, 180}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const cbBadInfo& b = file.b[i];
    EXPECT_EQ(b.grabMode, configs[i].mode);
    EXPECT_EQ(b.grabUnder, configs[i].factor);
    EXPECT_EQ(b.grabWidth, configs[i].width);
    EXPECT_EQ(b.grabHeight, configs[i].height);
    // At full resolution the planted pixels are bad, beside a few whose noise reaches six
    // deviations (numpy finds those too, below).
    if (configs[i].factor == 1) {
      const Pixels got = file.pixels(i);
      EXPECT_TRUE(std::includes(got.begin(), got.end(), plant.begin(), plant.end()));
      EXPECT_LE(got.size(), plant.size() + 4);
    }
    // The stack of the same configuration (the simulated camera's noise repeats from grab to
    // grab: the calibration's own stack), classified by numpy, has the same bad pixels.
    ASSERT_EQ(cam.use(configs[i].mode, configs[i].factor), 0);
    fbmat f;
    dm_init_fbmat(&f);
    ASSERT_EQ(cam_grab_stack(si, &f), 0) << cam.cap.text();
    EXPECT_EQ(f.n_buckets, 120);
    EXPECT_EQ(f.stored.width, configs[i].width);
    Pixels want;
    for (const auto& p : numpy_bad_pixels(f)) want.insert(p.first);
    EXPECT_EQ(file.pixels(i), want);
    dm_free_fbmat(&f);
  }
}

// A pedestal file per configuration, read back as a data file: the sum of 100 dark frames, the
// count in its header, 100 times the world's dark level within the noise of the sum.
TEST(CameraCalibration, PedestalFilesOfEveryConfiguration) {
  DarkCamera cam;
  sysInfo* si = cam.si;
  cam.world.bad_pixels.clear();
  ASSERT_EQ(cam.acq.sim.control("grab_noise", 1), 1) << "each single-frame grab its own noise";
  ASSERT_EQ(cam.use(0, 2), 0);
  ASSERT_EQ(cam_ped_calibrate_all(si), 0) << cam.cap.text();
  EXPECT_EQ(si->acqModeSlot, 0);
  EXPECT_EQ(si->acqSubsample, 2);
  EXPECT_EQ(si->acqRunning, 0);
  const struct {
    int mode, factor, width, height, rate, bits;
  } configs[] = {{0, 1, 640, 480, 30, 12}, {0, 2, 320, 240, 30, 12}, {0, 4, 160, 120, 30, 12},
                 {1, 1, 320, 240, 60, 8},  {1, 2, 160, 120, 60, 8},  {1, 4, 80, 60, 60, 8}};
  for (const auto& c : configs) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.factor));
    char name[64];
    std::snprintf(name, sizeof name, "cp_%d_%d_%dx%d_%d.dat", c.mode, c.factor, c.width, c.height, c.rate);
    dfAttr attr{};
    datamat sum;
    dm_init_data(&sum);
    ASSERT_EQ(df_read_data_file((cam.dir / name).c_str(), nullptr, &attr, nullptr, &sum), 0) << name;
    EXPECT_EQ(attr.intens_avg_cnt, 100);
    EXPECT_EQ(attr.camera_width, c.width);
    EXPECT_EQ(attr.camera_height, c.height);
    EXPECT_FLOAT_EQ(attr.wavelength_in, 6.328e-7f);
    EXPECT_FLOAT_EQ(attr.intf_scale_factor, 0.5f);
    ASSERT_EQ(sum.window.width, c.width);
    ASSERT_EQ(sum.window.height, c.height);
    // A mode of 8 bits reads 255/4095 of the 12-bit counts; a subsampled pixel is the mean of
    // its camera pixels' levels. The read noise of a sum of 100 frames is 10 x 16 counts over
    // the subsampled pixels (rounding adds at most half a count a frame). The noise follows the
    // grabs made before in the process, and the largest of 300,000 normal deviates passes five
    // of their deviations in a few runs in a hundred: six keep the bound out of the noise.
    const double scale = c.bits == 8 ? 255.0 / 4095 : 1.0;
    const double tolerance = 100 * (6 * 16 * scale / 10 / c.factor + 0.5);
    double worst = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        double level = 0;
        for (int j = 0; j < c.factor; ++j)
          for (int i = 0; i < c.factor; ++i) level += cam.world.pedestal_at(x * c.factor + i, y * c.factor + j);
        level *= scale / (c.factor * c.factor);
        worst = std::max(worst, std::fabs(sum.matrix[y * c.width + x] - 100 * level));
      }
    EXPECT_LT(worst, tolerance);
    dm_free_data(&sum);
  }
}

namespace {
int g_checks = 0;
int abort_at_once(void*) { return ++g_checks >= 1; }
}  // namespace

// Stopped after the first mode, the bad-pixel calibration writes no file and answers 308; the
// pedestal calibration keeps the first mode's files and answers the live restart's 0. Without
// a board neither runs.
TEST(CameraCalibration, StoppedAndRefused) {
  DarkCamera cam;
  sysInfo* si = cam.si;
  ASSERT_EQ(cam.use(1, 4), 0);
  auto saved = tb_check_abort;
  g_checks = 0;
  tb_check_abort = abort_at_once;
  const int bad = cam_bad_pix_calibrate_all(si, 1);
  const int ped = cam_ped_calibrate_all(si);
  tb_check_abort = saved;
  EXPECT_EQ(bad, ERR_TIDEBASE_ABORTED);
  char path[kCbPathBytes];
  ASSERT_EQ(gen_bad_pix_filename(nullptr, nullptr, path, si), 0);
  EXPECT_NE(access(path, F_OK), 0) << "no bad-pixel file";
  EXPECT_EQ(ped, 0);
  for (const char* name : {"cp_0_1_640x480_30.dat", "cp_0_2_320x240_30.dat", "cp_0_4_160x120_30.dat"})
    EXPECT_EQ(access((cam.dir / name).c_str(), F_OK), 0) << name;
  EXPECT_NE(access((cam.dir / "cp_1_1_320x240_60.dat").c_str(), F_OK), 0);
  EXPECT_EQ(si->acqModeSlot, 1);
  EXPECT_EQ(si->acqSubsample, 4);
  si->board_type = 0;
  EXPECT_EQ(cam_bad_pix_calibrate_all(si, 1), ERR_WRONG_INSTR_BOARD);
  EXPECT_EQ(cam_ped_calibrate_all(si), ERR_WRONG_INSTR_BOARD);
  EXPECT_EQ(cam_bad_pix_calibrate_all(nullptr, 1), ERR_SYS_INFO_NOT_AVAIL);
}

namespace {
sysInfo* g_si = nullptr;
uint32_t g_live_mode = 0;
// The user stops the calibration after its first mode, and from then on the live mode is one the
// camera does not have.
int stop_and_lose_the_live_mode(void*) {
  g_live_mode = g_si->modeIds[g_si->liveModeSlot];
  g_si->modeIds[g_si->liveModeSlot] = 0x7777;
  return 1;
}
}  // namespace

// Live video that cannot be started again at the end: the pedestal calibration gives up after a
// few tries with the camera's error instead of trying for ever, the files of the first mode kept.
TEST(CameraCalibration, LiveVideoThatNeverComesBack) {
  DarkCamera cam;
  sysInfo* si = cam.si;
  ASSERT_EQ(cam.use(1, 4), 0);
  ASSERT_EQ(fg_set_live(si, 1), 0);
  auto saved = tb_check_abort;
  g_si = si;
  tb_check_abort = stop_and_lose_the_live_mode;
  const int e = cam_ped_calibrate_all(si);
  tb_check_abort = saved;
  si->modeIds[si->liveModeSlot] = g_live_mode;
  EXPECT_NE(e, 0) << cam.cap.text();
  EXPECT_EQ(si->acqRunning, 0);
  EXPECT_EQ(access((cam.dir / "cp_0_4_160x120_30.dat").c_str(), F_OK), 0) << "the first mode's files kept";
  ASSERT_EQ(fg_set_live(si, 1), 0) << "the camera back, live video starts";
  ASSERT_EQ(fg_set_live(si, 0), 0);
}

}  // namespace camera_calibration_test
