// The phase acquisition chain on the simulated VKTR profiler: the s-factor estimators against
// 256 cos(step), averaged grabs against the mean of the frames the world renders, the ramp-gain
// calibration against the gain that steps a quarter fringe in the simulator, and the exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/bucket_grab.h"
#include "instrument/phase_acquisition/frame_average.h"
#include "instrument/phase_acquisition/gain_control.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "phase_rig.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace phase_acquire_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// An owned frame buffer of `buckets` buckets over w.
struct Buckets {
  fbmat fb;
  Buckets(windowInfo w, int buckets, int elem_size, int elem_res) {
    dm_init_fbmat(&fb);
    fb.elem_size = elem_size;
    fb.elem_res = elem_res;
    EXPECT_EQ(dm_resize_fbmat(&fb, &w, buckets, 0), 0);
  }
  ~Buckets() { dm_free_fbmat(&fb); }
  void set(int k, size_t i, int v) {
    if (fb.elem_size == 1) static_cast<uint8_t*>(fb.blocks[k])[i] = uint8_t(v);
    else static_cast<uint16_t*>(fb.blocks[k])[i] = uint16_t(v);
  }
  size_t plane() const { return size_t(fb.stored.width) * fb.stored.height; }
};

// Frames A + B cos(phi + k alpha) with phi running over the pixels: every counted pixel's quotient
// is 256 cos(alpha) up to the integer arithmetic, so the mean is within a few units of it.
TEST(RampSfac, EstimatorsGive256CosOfTheStep) {
  struct Case {
    int buckets, elem_size, elem_res;
    double step_deg;  // between the frames the estimator uses
    double a, b;
  } cases[] = {
      {5, 2, 12, 90, 2000, 1500},  {5, 2, 12, 75, 2000, 1500}, {5, 2, 12, 105, 2000, 1500},
      {11, 2, 12, 80, 2000, 1500}, {7, 2, 12, 90, 2000, 1500}, {7, 2, 12, 100, 2000, 1500},
      {8, 2, 12, 84, 2000, 1500},  {13, 2, 12, 95, 2000, 1500}, {5, 1, 8, 96, 120, 100},
      {7, 1, 8, 86, 120, 100},     {13, 1, 8, 92, 120, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buckets) + " buckets, " + std::to_string(c.elem_res) + " bits, step " +
                 std::to_string(c.step_deg));
    Buckets b(windowInfo{0, 0, 64, 48}, c.buckets, c.elem_size, c.elem_res);
    // 11 and 13 buckets step half as far per frame: the estimators use every other frame.
    const double per_frame = (c.buckets >= 11 ? c.step_deg / 2 : c.step_deg) * kPi / 180;
    for (int k = 0; k < c.buckets; ++k)
      for (size_t i = 0; i < b.plane(); ++i)
        b.set(k, i, int(std::lround(c.a + c.b * std::cos(0.173 * double(i) + k * per_frame))));
    const double want = 256 * std::cos(c.step_deg * kPi / 180);
    EXPECT_NEAR(ac_ramp_sfac(&b.fb, nullptr, 1), want, c.elem_size == 1 ? 6 : 2);
    EXPECT_NEAR(ac_ramp_sfac(&b.fb, nullptr, 3), want, c.elem_size == 1 ? 8 : 3);  // the staggered grid
  }
  // No estimator for 9 buckets; no usable pixel: saturated, or too dark.
  Buckets nine(windowInfo{0, 0, 8, 8}, 9, 2, 12);
  EXPECT_EQ(ac_ramp_sfac(&nine.fb, nullptr, 1), 0);
  for (int v : {4095, 3}) {
    Buckets flat(windowInfo{0, 0, 8, 8}, 5, 2, 12);
    for (int k = 0; k < 5; ++k)
      for (size_t i = 0; i < flat.plane(); ++i) flat.set(k, i, v);
    EXPECT_EQ(ac_ramp_sfac(&flat.fb, nullptr, 1), kSfacNone) << v;
  }
}

// Only pixels inside the mask count: a mask holding the half of the frame stepped 60 degrees gives
// that half's s-factor, not the other's.
TEST(RampSfac, MaskChoosesThePixels) {
  const windowInfo w{0, 0, 32, 16};
  Buckets b(w, 5, 2, 12);
  for (int k = 0; k < 5; ++k)
    for (size_t i = 0; i < b.plane(); ++i) {
      const double step = (i % 32) < 16 ? kPi / 3 : kPi / 2;
      b.set(k, i, int(std::lround(2000 + 1500 * std::cos(0.31 * double(i) + k * step))));
    }
  mask m;
  dm_init_mask(&m);
  m.window = w;
  m.bits = 1;
  ASSERT_EQ(dm_alloc_mask(&m), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) *mt_mask_elem(&m, int16_t(x), int16_t(y)) = x < 16 ? 1 : 0;
  EXPECT_NEAR(ac_ramp_sfac(&b.fb, &m, 1), 128, 2);
  m.bits = 2;  // no pixel carries this bit
  EXPECT_EQ(ac_ramp_sfac(&b.fb, &m, 1), kSfacNone);
  dm_free_mask(&m);
}

// One pixel's admission and quotient at the edges: the intensity sum of the first four frames
// (15 counts, 14 does not), their contrast (9 counts, 8 does not), a value at the saturated 4095
// in any frame used, the branch chosen on a tie, the quotient's accepted range and its truncation
// toward zero. Expected values worked by hand from 128 (I1 - I4) / (I2 - I3) and its kin.
TEST(RampSfac, OnePixelAtTheEdges) {
  constexpr int32_t kNone = kSfacNone;
  struct Case {
    const char* name;
    int buckets;
    int v[7];
    int32_t want;
  } cases[] = {
      // five frames: the ideal quarter step, q = 128
      {"ideal", 5, {3000, 2000, 1000, 2000, 3000}, 0},
      {"sum 15", 5, {5, 0, 0, 10, 0}, -128},
      {"sum 14", 5, {4, 0, 0, 10, 0}, kNone},
      {"contrast 9", 5, {2005, 2000, 1996, 2000, 2004}, 0},
      {"contrast 8", 5, {2004, 2000, 1996, 2000, 2004}, kNone},
      {"value 4094 used", 5, {3000, 2000, 1000, 2000, 4094}, 140},
      {"value 4095 used", 5, {3000, 2000, 1000, 2000, 4095}, kNone},
      {"I0 at 4095", 5, {4095, 2000, 1000, 2000, 3000}, kNone},
      {"tie takes the second quotient", 5, {2100, 2000, 1900, 2000, 2300}, 256},
      {"q 384 counts", 5, {2000, 1872, 1872, 2000, 2256}, 256},
      {"q 385 does not", 5, {2000, 1872, 1872, 2000, 2257}, kNone},
      {"q -128 counts", 5, {2000, 1872, 1872, 2000, 1744}, -256},
      {"q -129 does not", 5, {2000, 1872, 1872, 2000, 1743}, kNone},
      {"q -85.3 truncates to -85", 5, {2100, 1997, 1997, 2000, 1995}, -213},
      // seven frames: F = 2 (I5 + I1) - 4 I3 = 256 with T = 0, q = I6 + I0 - I4 - I2
      {"7: q 256 counts", 7, {2000, 2064, 2000, 2000, 2000, 2064, 2256}, 256},
      {"7: q 257 does not", 7, {2000, 2064, 2000, 2000, 2000, 2064, 2257}, kNone},
      {"7: q -256 counts", 7, {2000, 2064, 2000, 2000, 2000, 2064, 1744}, -256},
      {"7: q -257 does not", 7, {2000, 2064, 2000, 2000, 2000, 2064, 1743}, kNone},
      // |F| = |T| = 256 takes the F quotient (36); the T one would give 256 * 20 / 128 = 40
      {"7: tie takes F", 7, {2000, 2074, 2064, 2000, 2000, 2054, 2100}, 36},
      // |F| = 216 < |T| = 256: 256 (I1 - I5) / (T / 2) = 40
      {"7: T quotient over T / 2", 7, {2000, 2074, 2064, 2010, 2000, 2054, 2100}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buckets b(windowInfo{0, 0, 1, 1}, c.buckets, 2, 12);
    for (int k = 0; k < c.buckets; ++k) b.set(k, 0, k < 7 ? c.v[k] : 0);
    EXPECT_EQ(ac_ramp_sfac(&b.fb, nullptr, 1), c.want);
  }
}

// The staggered grid of step 2 over a 4 x 4 window uses (0,0), (2,0), (1,2) and (3,2) only: those
// pixels step a quarter fringe (s 0), every other pixel a sixth (q 384, s 256).
TEST(RampSfac, StaggeredGridPicksItsPixels) {
  Buckets b(windowInfo{0, 0, 4, 4}, 5, 2, 12);
  const int quarter[5] = {3000, 2000, 1000, 2000, 3000}, other[5] = {2000, 1872, 1872, 2000, 2256};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool used = (y == 0 && (x == 0 || x == 2)) || (y == 2 && (x == 1 || x == 3));
      for (int k = 0; k < 5; ++k) b.set(k, size_t(y) * 4 + size_t(x), used ? quarter[k] : other[k]);
    }
  EXPECT_EQ(ac_ramp_sfac(&b.fb, nullptr, 2), 0);
  EXPECT_EQ(ac_ramp_sfac(&b.fb, nullptr, 1), 256 * 12 / 16);  // all sixteen: (4 x 0 + 12 x 256) / 16
}

// The abort check runs at the start of every pass: here it gives each pass its own noise, so the
// averages can be checked against the frames the world renders for each pass.
std::vector<uint64_t> g_seeds;
SimWorld* g_world = nullptr;
int g_abort_at = -1;
int NextPass(void*) {
  if (int(g_seeds.size()) == g_abort_at) return 1;
  g_world->seed = 1000 + g_seeds.size();
  g_seeds.push_back(g_world->seed);
  return 0;
}

// Averaged grabs without a ramp, 8 and 12 bits, against the integer mean of the rendered passes: a
// saturated sample makes its pixel 65535 unless saturated samples are kept.
TEST(BucketGrab, AveragesAreTheMeanOfThePasses) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  SimWorld& w = rig.world;
  g_world = &w;
  auto saved = tb_check_abort;
  tb_check_abort = &NextPass;
  struct Case {
    int slot, avg, keep;
  } cases[] = {{0, 4, 0}, {0, 3, 1}, {1, 4, 0}, {1, 5, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("slot " + std::to_string(c.slot) + " avg " + std::to_string(c.avg) + " keep " +
                 std::to_string(c.keep));
    ASSERT_EQ(rig.use_mode(c.slot), 0);
    const bool eight = c.slot == 1;
    const int bits = eight ? 8 : 12, full = (1 << bits) - 1;
    w.noise = eight ? 6 : 60;
    w.bits = bits;  // the counts below are the mode's
    w.a = eight ? 170 : 2900;  // the brightest pixels saturate in some passes only
    w.b = eight ? 120 : 2100;
    const windowInfo win{8, 4, 24, 12};
    Buckets b(win, 3, eight ? 1 : 2, bits);
    acmat frames;
    dm_init_ac(&frames);
    ASSERT_EQ(dm_resize_ac(&frames, &b.fb.stored, 3, 0), 0);
    acContext ctx;
    ac_init_context(&ctx, rig.si, &b.fb, &frames, c.avg, nullptr, 0, 0, win, nullptr);
    g_seeds.clear();
    ASSERT_EQ(ac_grab_buckets_avg(&ctx, c.avg, c.keep), 0) << cap.text();
    ASSERT_EQ(int(g_seeds.size()), c.avg);
    EXPECT_EQ(ctx.grab_count, 1);
    const windowInfo& st = b.fb.stored;
    int saturated = 0;
    for (int k = 0; k < 3; ++k) {
      std::vector<int64_t> sum(b.plane(), 0);
      std::vector<bool> bad(b.plane(), false);
      for (uint64_t seed : g_seeds) {
        SimWorld pass = w;
        pass.seed = seed;
        pass.bits = bits;
        std::vector<uint16_t> px(b.plane());
        pass.render(k, rig.si->acqWidth, rig.si->acqHeight, st.x, st.y, st.width, st.height, px.data(), st.width);
        for (size_t i = 0; i < px.size(); ++i) {
          sum[i] += px[i];
          if (px[i] >= full) bad[i] = !c.keep, ++saturated;
        }
      }
      for (size_t i = 0; i < b.plane(); ++i)
        ASSERT_EQ(frames.matrix[size_t(k) * b.plane() + i], bad[i] ? 65535 : sum[i] / c.avg) << k << " " << i;
    }
    EXPECT_GT(saturated, 0);
    dm_free_ac(&frames);
  }
  // An abort before the second pass: 308, and the count of grabs stays.
  {
    Buckets b(windowInfo{0, 0, 16, 8}, 2, 2, 12);
    acmat frames;
    dm_init_ac(&frames);
    ASSERT_EQ(dm_resize_ac(&frames, &b.fb.stored, 2, 0), 0);
    acContext ctx;
    ac_init_context(&ctx, rig.si, &b.fb, &frames, 3, nullptr, 0, 0, b.fb.window, nullptr);
    g_seeds.clear();
    g_abort_at = 1;
    EXPECT_EQ(ac_grab_buckets_avg(&ctx, 3, 0), ERR_TIDEBASE_ABORTED);
    EXPECT_EQ(ctx.grab_count, 0);
    g_abort_at = -1;
    dm_free_ac(&frames);
  }
  tb_check_abort = saved;
  // 1-byte sums live in 16-bit frames: more than 256 grabs could reach 65535.
  Buckets b(windowInfo{0, 0, 8, 8}, 1, 1, 8);
  acmat frames;
  dm_init_ac(&frames);
  ASSERT_EQ(dm_resize_ac(&frames, &b.fb.stored, 1, 0), 0);
  acContext ctx;
  ac_init_context(&ctx, rig.si, &b.fb, &frames, 257, nullptr, 0, 0, b.fb.window, nullptr);
  EXPECT_EQ(ac_grab_buckets_avg(&ctx, 257, 0), ERR_PARAM_OUT_OF_RANGE);
  dm_free_ac(&frames);
}

// The calibration from a miscalibrated phase shifter (epsilon) ends within the tolerance with the
// gain that steps a quarter fringe in the simulator (kappa and epsilon), and leaves that gain on
// the board. A tolerance it cannot meet ends after 25 (5/11) or 5 (7/13) tries.
TEST(RampCalibration, ConvergesToTheSimulatorsQuarterWaveGain) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  rig.world.radius = 0.3;  // fringes all over the window
  struct Case {
    int buckets;
    double epsilon;
    int16_t limit;
    int result;
    int tries;  // grabs after the priming one, when it gives up
  } cases[] = {
      {5, 0.05, 3, 0, 0},   {5, -0.05, 3, 0, 0},  {11, 0.05, 3, 0, 0}, {11, -0.05, 3, 0, 0},
      {7, 0.05, 3, 0, 0},   {7, -0.05, 3, 0, 0},  {13, 0.05, 3, 0, 0}, {13, -0.05, 3, 0, 0},
      {5, 0.05, -1, ERR_AC_CANT_CALIBRATE, 25}, {7, 0.05, -1, ERR_AC_CANT_CALIBRATE, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buckets) + " buckets, epsilon " + std::to_string(c.epsilon) + ", limit " +
                 std::to_string(c.limit));
    cap.clear();
    rig.world.epsilon = c.epsilon;
    rig.si->rampIndex = -1;
    acParms p{};
    p.n_buckets = c.buckets;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    p.sfac_limit = c.limit;
    p.ramp_cal = 1;
    const windowInfo win{160, 120, 320, 240};
    fbmat fb;
    dm_init_fbmat(&fb);
    ASSERT_EQ(ac_acquire(rig.si, &p, &win, &fb, nullptr), c.result) << cap.text();
    if (c.result) {
      const std::string msg = std::string(c.buckets == 5 ? "ac_ramp_calibrate_5_11" : "ac_ramp_calibrate_7_13") +
                              ": giving up after " + std::to_string(c.tries) + " tries\n";
      EXPECT_NE(cap.text().find(msg), std::string::npos) << cap.text();
      EXPECT_EQ(p.ramp_gain, 2048);  // a failed calibration leaves the gain asked for
      EXPECT_EQ(fb.blocks, nullptr);  // and the caller's buffer emptied
      continue;
    }
    const double want = rig.quarter_wave_gain(c.buckets, 30);
    // Within the tolerance |256 cos(step)| <= limit (three times that for 7 and 13 buckets), the
    // step is within asin(limit / 256) of a quarter fringe, the gain within that fraction.
    const int limit = c.buckets == 5 || c.buckets == 11 ? c.limit : 3 * c.limit;
    const double fraction = std::asin(limit / 256.0) / (kPi / 2);
    EXPECT_NEAR(p.ramp_gain, want, want * fraction + 2) << cap.text();
    EXPECT_EQ(rig.link.board().state.pzt[0], p.ramp_gain);
    EXPECT_LE(std::abs(ac_ramp_sfac(&fb, nullptr, 1)), limit + 2);
    dm_free_fbmat(&fb);
  }
}

// The calibration also gives up once the acquisition has grabbed 99 times in all (the gain
// control's grabs count too): from 98 one more grab, from 97 two.
TEST(RampCalibration, GivesUpAtTheNinetyNinthGrabOfTheAcquisition) {
  struct Case {
    int32_t grabbed;
    int tries;
  } cases[] = {{98, 1}, {97, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grabbed);
    CapturePrintf cap;
    PhaseRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(rig.use_mode(0), 0);
    rig.world.radius = 0.3;
    rig.world.epsilon = 0.05;
    const windowInfo win{160, 120, 320, 240};
    // A plain acquisition first makes the five-bucket ramp resident.
    rig.si->rampIndex = -1;
    acParms first{};
    first.n_buckets = 5;
    first.ramp_gain = first.ramp_gain_dflt = 2048;
    {
      fbmat fb;
      dm_init_fbmat(&fb);
      ASSERT_EQ(ac_acquire(rig.si, &first, &win, &fb, nullptr), 0) << cap.text();
      dm_free_fbmat(&fb);
    }
    Buckets b(win, 5, 2, 12);
    acContext ctx;
    // The calibration's grabs play that ramp, as a measurement's do.
    ac_init_context(&ctx, rig.si, &b.fb, nullptr, 0, &rig.si->rampTable[rig.si->rampIndex], 0, 0, win, nullptr);
    ASSERT_EQ(ac_grab_buckets(&ctx, 0, 0), 0) << cap.text();
    cap.clear();
    ctx.grab_count = c.grabbed;
    acParms p{};
    p.n_buckets = 5;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    p.sfac_limit = -1;  // never met
    EXPECT_EQ(ac_ramp_calibrate(&ctx, &p), ERR_AC_CANT_CALIBRATE) << cap.text();
    EXPECT_NE(cap.text().find("ac_ramp_calibrate_5_11: giving up after " + std::to_string(c.tries) + " tries\n"),
              std::string::npos)
        << cap.text();
    EXPECT_EQ(ctx.grab_count, 99);
  }
}

// The routine goes by the bucket count of the frame buffer: 5 and 11 to the secant search, 7, 8
// and 13 to the quarter-wave scaling; any other count is refused before either routine runs.
TEST(RampCalibration, RoutineChosenByBucketCount) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  struct Case {
    int buckets;
    const char* routine;  // none: refused
  } cases[] = {
      {4, nullptr},  {5, "ac_ramp_calibrate_5_11"}, {6, nullptr}, {7, "ac_ramp_calibrate_7_13"},
      {8, "ac_ramp_calibrate_7_13"}, {9, nullptr}, {10, nullptr}, {11, "ac_ramp_calibrate_5_11"},
      {12, nullptr}, {13, "ac_ramp_calibrate_7_13"}, {14, nullptr},
  };
  const windowInfo win{0, 0, 16, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buckets);
    Buckets b(win, c.buckets, 2, 12);
    acContext ctx;
    ac_init_context(&ctx, rig.si, &b.fb, nullptr, 0, nullptr, 0, 0, win, nullptr);
    acParms p{};
    p.n_buckets = c.buckets;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    p.sfac_limit = 32767;  // the dark frames' first estimate ends either routine without a grab
    p.ramp_cal_debug = 1;
    cap.clear();
    const int result = ac_ramp_calibrate(&ctx, &p);
    if (!c.routine) {
      EXPECT_EQ(result, ERR_INVALID_PARAM);
      EXPECT_EQ(cap.text(), "");
    } else {
      EXPECT_NE(result, ERR_INVALID_PARAM);
      EXPECT_EQ(cap.text().rfind(std::string("Begin ") + c.routine + "\n", 0), 0u) << cap.text();
    }
    EXPECT_EQ(ctx.grab_count, 0);
  }
  // A wave-monitor system's gains run to 65535: frames stepped by a quarter fringe end either
  // routine at once, and the gain they keep is the whole gain.
  for (int buckets : {5, 7}) {
    SCOPED_TRACE(buckets);
    Buckets b(win, buckets, 2, 12);
    for (int k = 0; k < buckets; ++k)
      for (size_t i = 0; i < b.plane(); ++i) b.set(k, i, int(std::lround(2000 + 1500 * std::cos(0.37 * i + k * kPi / 2))));
    acContext ctx;
    ac_init_context(&ctx, rig.si, &b.fb, nullptr, 0, nullptr, 0, 0, win, nullptr);
    acParms p{};
    p.n_buckets = buckets;
    p.ramp_gain = p.ramp_gain_dflt = 40000;
    p.sfac_limit = 3;
    EXPECT_EQ(ac_ramp_calibrate(&ctx, &p), 0) << cap.text();
    EXPECT_EQ(p.ramp_gain, 40000);
    EXPECT_EQ(ctx.grab_count, 0);
  }
  // Dark frames have no usable pixel: the five-bucket calibration stops on the invalid estimate,
  // traced or not, before any grab.
  for (int8_t debug : {int8_t(0), int8_t(1)}) {
    Buckets b(win, 5, 2, 12);
    for (int k = 0; k < 5; ++k)
      for (size_t i = 0; i < b.plane(); ++i) b.set(k, i, 0);
    acContext ctx;
    ac_init_context(&ctx, rig.si, &b.fb, nullptr, 0, nullptr, 0, 0, win, nullptr);
    acParms p{};
    p.n_buckets = 5;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    p.sfac_limit = 3;
    p.ramp_cal_debug = debug;
    cap.clear();
    EXPECT_EQ(ac_ramp_calibrate(&ctx, &p), ERR_AC_CANT_CALIBRATE);
    EXPECT_NE(cap.text().find("ac_ramp_calibrate_5_11: invalid s-factor\n"), std::string::npos) << cap.text();
    EXPECT_EQ(p.ramp_gain, 2048);
    EXPECT_EQ(ctx.grab_count, 0);
  }
}

// The grab's checks in their order, each before anything is grabbed.
TEST(BucketGrab, ChecksInTheirOrder) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  const windowInfo win{0, 0, 16, 8};
  rampInfo ramp{};
  struct Row {
    const char* what;
    int elem_size;
    bool si, frames, live, ramp;
    int32_t n;
    int result;
  } rows[] = {
      {"no value size, and no record", 0, false, false, false, false, 0, ERR_BAD_PARAM},
      {"no record, and a negative count", 2, false, false, false, false, -1, ERR_SYS_INFO_NOT_AVAIL},
      {"a negative count", 2, true, true, false, false, -1, ERR_INVALID_PARAM},
      {"an average without frames", 2, true, false, false, false, 1, ERR_INVALID_PARAM},
      {"two sets while live video runs", 2, true, true, true, false, 2, ERR_INVALID_PARAM},
      {"a ramp while live video runs", 2, true, false, true, true, 0, ERR_INVALID_PARAM},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Buckets b(win, 5, 2, 12);
    b.fb.elem_size = r.elem_size;
    acmat frames;
    dm_init_ac(&frames);
    ASSERT_EQ(dm_resize_ac(&frames, &b.fb.stored, 5, 0), 0);
    acContext ctx;
    ac_init_context(&ctx, r.si ? rig.si : nullptr, &b.fb, r.frames ? &frames : nullptr, 0, r.ramp ? &ramp : nullptr, 0,
                    0, win, nullptr);
    ctx.frames = r.frames ? &frames : nullptr;
    const int8_t running = rig.si->acqRunning;
    rig.si->acqRunning = r.live ? 1 : 0;
    EXPECT_EQ(ac_grab_buckets_avg(&ctx, r.n, 0), r.result);
    rig.si->acqRunning = running;
    EXPECT_EQ(ctx.grab_count, 0);
    dm_free_ac(&frames);
  }
}

// The calibration's trace, replayed: the gain range and first-step factor from the default gain
// (m = 90 % of it; factor 4 above 1200), the first step g + factor x s, then secant steps rounded
// half away from zero (5 and 11 buckets), or g (1 + 2x / (pi - 2x)) + 0.5 with x = s / 256 clamped
// into the range (7 and 13). A gain out of the range ends with its message, the trace off or on.
TEST(RampCalibration, TraceFollowsTheGainRule) {
  struct Case {
    int buckets;
    int16_t dflt;
    int32_t lo, hi, factor;
    int8_t debug;
    int16_t start = 2048;
    double epsilon = 0.05;
  } cases[] = {
      {5, 0, 0, 4095, 4, 1},      {5, 1000, 100, 1900, 2, 1}, {5, 1200, 120, 2280, 2, 1},
      {5, 1201, 121, 2281, 4, 1}, {5, 3000, 300, 4095, 4, 1}, {5, 1000, 100, 1900, 2, 0},
      {7, 2000, 200, 3800, 0, 1}, {7, 1000, 100, 1900, 0, 1},
      // A quarter fringe near gain 400: the first step overshoots, the secant steps come back
      // with the estimate's sign turned.
      {5, 0, 0, 4095, 4, 1, 450, 4.12},
  };
  int secants = 0;
  std::string traced_ending;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buckets) + " buckets, default " + std::to_string(c.dflt) + ", trace " +
                 std::to_string(c.debug));
    CapturePrintf cap;
    PhaseRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(rig.use_mode(0), 0);
    rig.world.radius = 0.3;
    rig.world.epsilon = c.epsilon;
    const windowInfo win{160, 120, 320, 240};
    rig.si->rampIndex = -1;
    acParms p{};
    p.n_buckets = c.buckets;
    p.ramp_gain = c.start;
    p.ramp_gain_dflt = c.dflt;
    p.sfac_limit = 3;
    p.ramp_cal = 1;
    p.ramp_cal_debug = c.debug;
    fbmat fb;
    dm_init_fbmat(&fb);
    const int result = ac_acquire(rig.si, &p, &win, &fb, nullptr);
    dm_free_fbmat(&fb);
    const std::string text = cap.text();
    const std::string name = c.buckets == 5 ? "ac_ramp_calibrate_5_11" : "ac_ramp_calibrate_7_13";
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t nl = text.find('\n', at);
      lines.push_back(text.substr(at, nl - at));
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
    if (!c.debug) {
      // No trace, but the ending message the traced run of the same case gave.
      EXPECT_EQ(text.find("Begin "), std::string::npos) << text;
      EXPECT_EQ(text.find("count="), std::string::npos) << text;
      ASSERT_FALSE(traced_ending.empty());
      EXPECT_NE(text.find(traced_ending + "\n"), std::string::npos) << text;
      EXPECT_EQ(result, ERR_AC_CANT_CALIBRATE);
      EXPECT_EQ(p.ramp_gain, c.start);
      continue;
    }
    const auto begin = std::find(lines.begin(), lines.end(), "Begin " + name);
    const auto end = std::find(begin, lines.end(), "End " + name);
    ASSERT_NE(end, lines.end()) << text;
    lines = std::vector<std::string>(begin, end + 1);
    ASSERT_GE(lines.size(), 3u) << text;
    char want[160];
    std::snprintf(want, sizeof want, "cur_gain=%d  dflt_gain=%d  min_gain=%d  max_gain=%d", c.start, c.dflt, c.lo, c.hi);
    EXPECT_EQ(lines[1], want);
    int32_t g = c.start, g_prev = c.start, s_prev = 0;
    size_t i = 2;
    bool ended = false;
    for (int tries = 0; i + 1 < lines.size() && !ended; ++tries) {
      int t = -1, s = 0;
      if (c.buckets == 7 && tries == 5) {
        EXPECT_EQ(lines[i], "ac_ramp_calibrate_7_13: giving up after 5 tries");
        EXPECT_EQ(result, ERR_AC_CANT_CALIBRATE);
        EXPECT_EQ(p.ramp_gain, c.start);
        ended = true;
        break;
      }
      if (c.buckets == 5) {
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "count=%d sfac=%d", &t, &s), 2) << lines[i];
      } else {
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "i=%d  sfac=%d", &t, &s), 2) << lines[i];
      }
      EXPECT_EQ(t, tries);
      ++i;
      const int tolerance = c.buckets == 5 ? 3 : 9;
      if (std::abs(s) <= tolerance) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(p.ramp_gain, g);
        ended = true;
        break;
      }
      int32_t next;
      if (c.buckets == 5) {
        if (tries == 0 || s == s_prev || g == g_prev) {
          next = g + c.factor * s;
        } else {
          const double q = double(s) * (g - g_prev) / double(s_prev - s);
          next = g + int32_t(q < 0 ? std::ceil(q - 0.5) : std::floor(q + 0.5));
          secants += s * (g - g_prev) < 0 ? 1 : 0;
        }
      } else {
        const double x = s / 256.0;
        next = int32_t(std::floor((1 + 2 * x / (kPi - 2 * x)) * g + 0.5));
      }
      ASSERT_LT(i, lines.size());
      EXPECT_EQ(lines[i], (c.buckets == 5 ? "gain=" : "new gain = ") + std::to_string(next)) << text;
      ++i;
      if (c.buckets == 5 && (next < c.lo || next > c.hi)) {
        char out[160];
        std::snprintf(out, sizeof out, "ac_ramp_calibrate_5_11: gain=%d out of range [%d,%d]", next, c.lo, c.hi);
        ASSERT_LT(i, lines.size());
        EXPECT_EQ(lines[i], out);
        traced_ending = out;
        EXPECT_EQ(result, ERR_AC_CANT_CALIBRATE);
        EXPECT_EQ(p.ramp_gain, c.start);
        ended = true;
        break;
      }
      g_prev = g, s_prev = s;
      g = c.buckets == 5 ? next : std::clamp(next, c.lo, c.hi);
    }
    EXPECT_TRUE(ended) << text;
  }
  EXPECT_GT(secants, 0);  // a secant step with a negative numerator was replayed
}

// Where ac_acquire ends, by knob: its error, live video as found, and the outputs emptied on
// failure.
TEST(PhaseAcquire, ExitPaths) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  auto* control = rig.acq.sim.control;
  struct Case {
    const char* name;
    int buckets, avg;
    const char* knob;
    double value;
    int repeats;
    int result;
    const char* log;
  } cases[] = {
      {"one lost frame: the pass is repeated", 5, 0, "lost_frame", 2, 1, 0, ""},
      {"a frame lost twice", 5, 0, "lost_frame", 2, 2, ERR_LOST_FRAME, ""},
      {"a time-out once", 7, 0, "timeout_frame", 0, 1, 0, ""},
      {"a frame never comes", 7, 0, "never_frame", 3, 1, ERR_ACQ_TIMEOUT, ""},
      {"lost in an averaged grab", 5, 2, "lost_frame", 1, 2, ERR_LOST_FRAME, ""},
      {"negative average count", 5, -1, nullptr, 0, 0, ERR_PARAM_OUT_OF_RANGE, "ac_acquire: avg_count = -1\n"},
      {"no buckets", 0, 0, nullptr, 0, 0, ERR_PARAM_OUT_OF_RANGE, "ac_acquire: invalid n_buckets 0\n"},
      {"no ramp for 9 buckets", 9, 0, nullptr, 0, 0, ERR_INVALID_RAMP_INDEX, "ac_acquire: rr_get_ramp_index failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cap.clear();
    if (c.knob) {
      control("lost_repeats", c.repeats);
      control(c.knob, c.value);
    }
    rig.si->rampIndex = -1;
    ASSERT_EQ(fg_set_live(rig.si, 1), 0);
    acParms p{};
    p.n_buckets = c.buckets;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    p.avg_count = int16_t(c.avg);
    fbmat fb;
    dm_init_fbmat(&fb);
    acmat frames;
    dm_init_ac(&frames);
    // Both records hold an earlier acquisition's frames: a failure must not leave them to be read
    // as this one's.
    const windowInfo earlier{0, 0, 16, 8};
    fb.elem_size = 1;
    fb.elem_res = 8;
    ASSERT_EQ(dm_resize_fbmat(&fb, &earlier, 1, 1), 0);
    ASSERT_EQ(dm_resize_ac(&frames, &earlier, 1, 1), 0);
    EXPECT_EQ(ac_acquire(rig.si, &p, nullptr, &fb, &frames), c.result) << cap.text();
    EXPECT_EQ(rig.si->acqRunning, 1);
    if (c.result) {
      EXPECT_EQ(fb.blocks, nullptr);
      EXPECT_EQ(frames.matrix, nullptr);
      if (*c.log) {
        EXPECT_NE(cap.text().find(c.log), std::string::npos) << cap.text();
      }
    } else {
      EXPECT_NE(c.avg ? static_cast<void*>(frames.matrix) : fb.blocks, nullptr);
    }
    dm_free_fbmat(&fb);
    dm_free_ac(&frames);
    control("lost_frame", -1);
    control("timeout_frame", -1);
    control("never_frame", -1);
    control("lost_repeats", 1);
  }
  // A ramp chosen for another bucket count is verified, not replaced.
  cap.clear();
  acParms p{};
  p.n_buckets = 5;
  p.ramp_gain = 2048;
  fbmat fb;
  dm_init_fbmat(&fb);
  rig.si->rampIndex = int32_t(rig.find(7, 30) - rig.si->rampTable);
  EXPECT_EQ(ac_acquire(rig.si, &p, nullptr, &fb, nullptr), ERR_INVALID_PARAM);
  EXPECT_NE(cap.text().find("ac_acquire: invalid ramp: "), std::string::npos) << cap.text();
  EXPECT_EQ(rig.si->rampIndex, int32_t(rig.find(7, 30) - rig.si->rampTable));
  // A window beyond the camera's.
  rig.si->rampIndex = -1;
  const windowInfo outside{600, 400, 100, 100};
  EXPECT_EQ(ac_acquire(rig.si, &p, &outside, &fb, nullptr), ERR_IMPROPER_WINDOW);
  p.ramp_cal = 1;
  p.n_buckets = 1;
  EXPECT_EQ(ac_acquire(rig.si, &p, nullptr, &fb, nullptr), ERR_INVALID_PARAM);
  EXPECT_NE(cap.text().find("ac_acquire: ramp_cal and n_buckets==1\n"), std::string::npos);
  // The records each average count needs, and a system record that is missing or not valid.
  p.ramp_cal = 0;
  p.n_buckets = 5;
  acmat frames;
  dm_init_ac(&frames);
  p.avg_count = 0;
  EXPECT_EQ(ac_acquire(rig.si, &p, nullptr, nullptr, &frames), ERR_INVALID_PARAM) << "no frame buffer";
  p.avg_count = 1;
  EXPECT_EQ(ac_acquire(rig.si, &p, nullptr, &fb, nullptr), ERR_INVALID_PARAM) << "no frames record";
  EXPECT_EQ(ac_acquire(nullptr, &p, nullptr, &fb, &frames), ERR_SYS_INFO_NOT_AVAIL);
  const auto valid = rig.si->valid;
  rig.si->valid = 0;
  EXPECT_EQ(ac_acquire(rig.si, &p, nullptr, &fb, &frames), ERR_SYS_INFO_NOT_AVAIL);
  EXPECT_EQ(ac_acquire_inten_strm(rig.si, &p, nullptr, &fb, &frames), ERR_SYS_INFO_NOT_AVAIL);
  rig.si->valid = valid;
  // One row more than the full camera window is refused.
  rig.si->rampIndex = -1;
  p.avg_count = 0;
  const windowInfo taller{0, 0, int16_t(rig.si->acqWidth / rig.si->acqSubsample),
                          int16_t(rig.si->acqHeight / rig.si->acqSubsample + 1)};
  EXPECT_EQ(ac_acquire(rig.si, &p, &taller, &fb, nullptr), ERR_IMPROPER_WINDOW);
  dm_free_ac(&frames);
  dm_free_fbmat(&fb);
}

// The averaged frame of the live stream against numpy's integer mean of the same frames without
// their saturated samples (65535 where the first is saturated), 12 and 8 bits, for several thread
// counts; the frames are the world's, numbered from the live frame the test sets.
TEST(FrameAverage, LiveAverageIsNumpysMeanWithoutSaturatedSamples) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  SimWorld& w = rig.world;
  w.step = 0;  // frames differ by their noise alone
  for (int slot : {0, 1}) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    ASSERT_EQ(rig.use_mode(slot), 0);
    rig.si->liveModeSlot = int8_t(slot);  // the stream runs in the acquisition mode
    const bool eight = slot == 1;
    const int bits = eight ? 8 : 12, n = eight ? 9 : 6;
    w.noise = eight ? 8 : 90;
    w.bits = bits;  // the counts below are the mode's
    w.a = eight ? 170 : 2900;
    w.b = eight ? 120 : 2100;
    const int width = rig.si->acqWidth, height = rig.si->acqHeight;
    const size_t P = size_t(width) * height;
    std::string in = rig.ramps.dir / "frames.bin", out = rig.ramps.dir / "mean.bin";
    {
      std::ofstream f(in, std::ios::binary);
      const int32_t head[4] = {n, int32_t(P), eight ? 1 : 2, (1 << bits) - 1};
      f.write(reinterpret_cast<const char*>(head), sizeof head);
      SimWorld frame = w;
      frame.bits = bits;
      std::vector<uint16_t> px(P);
      for (int k = 0; k < n; ++k) {
        frame.render(k, width, height, 0, 0, width, height, px.data(), width);
        for (uint16_t v : px)
          if (eight) f.put(char(v));
          else f.write(reinterpret_cast<const char*>(&v), 2);
      }
    }
    const std::string cmd = std::string("/usr/bin/python3 ") + TS_FRAME_AVERAGE_REFERENCE + " " + in + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<uint16_t> want(P);
    std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(want.data()), std::streamsize(2 * P));
    size_t invalid = 0;
    for (uint16_t v : want) invalid += v == 65535;
    EXPECT_GT(invalid, 0u);  // saturation in the first frame shows
    for (int threads : {1, 2, 5}) {
      SCOPED_TRACE(threads);
      u_set_parallel_threads(threads);
      rig.acq.sim.control("live_frame", 0);
      acParms p{};
      p.n_buckets = 1;
      p.avg_count = int16_t(n);
      windowInfo win{};
      fbmat fb;
      dm_init_fbmat(&fb);
      acmat frames;
      dm_init_ac(&frames);
      ASSERT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), 0) << cap.text();
      EXPECT_EQ(win.width, width);
      EXPECT_EQ(win.height, height);
      ASSERT_EQ(size_t(frames.window.width) * frames.window.height, P);
      EXPECT_EQ(std::vector<uint16_t>(frames.matrix, frames.matrix + P), want);
      dm_free_fbmat(&fb);
      dm_free_ac(&frames);
    }
    u_set_parallel_threads(0);
  }
  // 1-byte sums share the 16-bit frame with 65535: 259 frames of 8 bits could reach it.
  acParms p{};
  p.n_buckets = 1;
  p.avg_count = 259;
  windowInfo win{};
  fbmat fb;
  dm_init_fbmat(&fb);
  acmat frames;
  dm_init_ac(&frames);
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(frames.matrix, nullptr);
  p.avg_count = 258;  // 258 x 254 stays below 65535
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), 0) << cap.text();
  // A copy that times out is tried once more for the same frame; a second time-out ends the average
  // with the time-out and no frame. No frames asked for: none copied, the frame sized.
  struct Retry {
    int timeouts, result;
  } retries[] = {{1, 0}, {2, ERR_ACQ_TIMEOUT}};
  p.avg_count = 4;
  for (const Retry& r : retries) {
    SCOPED_TRACE(r.timeouts);
    ASSERT_EQ(rig.acq.sim.control("live_timeouts", r.timeouts), 1);
    EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), r.result) << cap.text();
    EXPECT_EQ(frames.matrix == nullptr, r.result != 0);
    (void)rig.acq.sim.control("live_timeouts", 0);
  }
  p.avg_count = 0;  // two time-outs in wait would fail any copy
  ASSERT_EQ(rig.acq.sim.control("live_timeouts", 2), 1);
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), 0) << cap.text();
  EXPECT_NE(frames.matrix, nullptr);
  EXPECT_EQ(frames.window.width, win.width);
  (void)rig.acq.sim.control("live_timeouts", 0);
  dm_free_fbmat(&fb);
  dm_free_ac(&frames);
}

}  // namespace

namespace {

// The k-th largest value (k from 0).
int kth_largest(std::vector<int> v, size_t k) {
  if (k >= v.size()) return 0;
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end(), std::greater<int>());
  return v[k];
}

// The gain controls through ac_acquire from both ends of the light range: the static one (one
// bucket) leaves the brightest counted pixel of the whole frame between the target and 98 % of
// full scale; the phase one (5 and 7 buckets) leaves frames whose brightest sample reaches the
// target with no more saturated samples than its tolerance lets through. Too dark at full light
// is no error; frames saturated at any level are.
TEST(GainControl, SettlesFromEitherEndOfTheRange) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  si->llc[0].rangeLow = 0;
  si->llc[0].rangeHigh = 4095;
  SimWorld& w = rig.world;
  w.radius = 0.6;
  struct Case {
    const char* name;
    int buckets;
    double start_pct, gain, pedestal;
    int result;
  } cases[] = {
      {"static from 0 %", 1, 0, 2.5, 20, 0},          {"static from 100 %", 1, 100, 2.5, 20, 0},
      {"phase, 5 buckets, from 0 %", 5, 0, 2.5, 20, 0}, {"phase, 5 buckets, from 100 %", 5, 100, 2.5, 20, 0},
      {"phase, 7 buckets, from 0 %", 7, 0, 2.5, 20, 0}, {"phase, 7 buckets, from 100 %", 7, 100, 2.5, 20, 0},
      {"static, too dark at 100 %", 1, 100, 0.3, 20, 0}, {"phase, too dark at 100 %", 5, 100, 0.3, 20, 0},
      {"static, too dark from 50 % up to 100 %", 1, 50, 0.3, 20, 0},
      {"static, too dark from 0 % up to 100 %", 1, 0, 0.3, 20, 0},
      {"static, saturated at every level", 1, 50, 2.5, 5000, ERR_AC_CANT_AGC},
      {"phase, saturated at every level", 5, 50, 2.5, 5000, ERR_AC_CANT_AGC},
  };
  const int full = 4095, n_sat_skip = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cap.clear();
    w.gain = c.gain;
    w.pedestal = c.pedestal;
    int start = 0;
    ASSERT_EQ(ac_llc_pct_to_count(si, float(c.start_pct), &start), 0);
    acParms p{};
    p.n_buckets = c.buckets;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    p.sw_llc = 1;
    p.light_level = start;
    p.target_range = 0.25;
    p.n_sat_skip = n_sat_skip;
    p.min_mod = 20;
    p.min_mod_count = 100;
    si->rampIndex = -1;
    fbmat fb;
    dm_init_fbmat(&fb);
    const windowInfo win{160, 120, 320, 240};
    ASSERT_EQ(ac_acquire(si, &p, c.buckets == 1 ? nullptr : &win, &fb, nullptr), c.result) << cap.text();
    if (c.result) {
      dm_free_fbmat(&fb);
      continue;
    }
    EXPECT_EQ(p.light_level, inst_current_camera(si)->light_level);
    std::vector<int> samples;
    const windowInfo& st = fb.stored;
    for (int k = 0; k < c.buckets; ++k)
      for (int r = 0; r < fb.window.height; ++r)
        for (int col = 0; col < fb.window.width; ++col)
          samples.push_back(static_cast<const uint16_t*>(fb.blocks[k])[(fb.window.y - st.y + r) * st.width +
                                                                       fb.window.x - st.x + col]);
    const int target = int(0.75 * full);
    if (c.gain < 1) {  // too dark even at full light: left there, or as near as its steps go
      int near_full = 0;
      ASSERT_EQ(ac_llc_pct_to_count(si, 99, &near_full), 0);
      if (c.start_pct == 100) {
        EXPECT_EQ(p.light_level, 0);
      } else {
        EXPECT_LE(p.light_level, near_full);
      }
      EXPECT_LT(kth_largest(samples, n_sat_skip), target);
    } else if (c.buckets == 1) {
      const int level = kth_largest(samples, n_sat_skip);
      EXPECT_GE(level, int(75.0 / 100 * full + 0.5));
      EXPECT_LE(level, int(98.0 / 100 * full + 0.5));
    } else {
      EXPECT_GE(kth_largest(samples, 0) < full ? kth_largest(samples, 0) : full, target);
      const size_t saturated = size_t(std::count(samples.begin(), samples.end(), full));
      EXPECT_LE(saturated, size_t(2 * (n_sat_skip + 3)));
      EXPECT_NE(p.light_level, start);
    }
    dm_free_fbmat(&fb);
  }
  w.gain = 1;
  w.pedestal = 20;
}

// The static gain control's target: a frame whose level (the brightest but the tolerated pixels)
// is 3950 of 4095 counts is bright enough for every target from 96 % (L = trunc(0.96 x 4095 +
// 0.5) = 3931) up, as a target above 96 % counts as 96 %, so the light level stays; a 97 % target
// taken as it is (L = 3972) would turn the light up. At 3910 counts even the 96 % it becomes is
// not reached, and the light goes up. Targets below 0 or above 100 % are refused.
TEST(GainControl, StaticTargetAbove96IsTakenAs96) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  si->llc[0].rangeLow = 0;
  si->llc[0].rangeHigh = 4095;
  SimWorld& w = rig.world;
  w.radius = 0.6;
  w.pedestal = 20;
  const int n_sat_skip = 10;
  int start = 0;
  ASSERT_EQ(ac_llc_pct_to_count(si, 50, &start), 0);
  acParms base{};
  base.n_buckets = 1;
  base.ramp_gain = base.ramp_gain_dflt = 2048;
  base.light_level = start;
  base.n_sat_skip = n_sat_skip;
  si->rampIndex = -1;
  // The frame's level at the start, with the light level held.
  auto level = [&] {
    acParms p = base;
    p.sw_llc = 0;
    EXPECT_EQ(ac_llc_set_level_and_wait(si, start), 0);
    fbmat fb;
    dm_init_fbmat(&fb);
    EXPECT_EQ(ac_acquire(si, &p, nullptr, &fb, nullptr), 0) << cap.text();
    std::vector<int> samples;
    const windowInfo& st = fb.stored;
    for (int r = 0; r < fb.window.height; ++r)
      for (int col = 0; col < fb.window.width; ++col)
        samples.push_back(
            static_cast<const uint16_t*>(fb.blocks[0])[(fb.window.y - st.y + r) * st.width + fb.window.x - st.x + col]);
    dm_free_fbmat(&fb);
    return kth_largest(samples, n_sat_skip);
  };
  w.gain = 1;
  const int at_one = level();
  ASSERT_GT(at_one, 100);
  const struct {
    int counts;
    double target_pct;
    int result;
    bool kept;
  } cases[] = {{3950, 95, 0, true},
               {3950, 96, 0, true},
               {3950, 96.5, 0, true},
               {3950, 97, 0, true},
               {3950, 100, 0, true},
               {3950, 100.5, ERR_PARAM_OUT_OF_RANGE, true},
               {3950, -0.5, ERR_PARAM_OUT_OF_RANGE, true},
               {3910, 95, 0, true},
               {3910, 100, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.counts) + " counts, target " + std::to_string(c.target_pct));
    w.gain = (c.counts - 20.0) / (at_one - 20);
    const int lit = level();
    ASSERT_GE(lit, c.counts - 10);
    ASSERT_LE(lit, c.counts + 10);
    ASSERT_EQ(ac_llc_set_level_and_wait(si, start), 0);
    acParms p = base;
    p.sw_llc = 1;
    p.target_range = 1 - c.target_pct / 100;
    fbmat fb;
    dm_init_fbmat(&fb);
    EXPECT_EQ(ac_acquire(si, &p, nullptr, &fb, nullptr), c.result) << cap.text();
    dm_free_fbmat(&fb);
    EXPECT_EQ(inst_current_camera(si)->light_level == start, c.kept) << "the light level stays";
  }
  w.gain = 1;
}

// The sample plans of the four-frame measure.
TEST(GainControl, SamplePlans) {
  struct Case {
    int buckets;
    float interval;
    std::vector<int16_t> starts;
  } cases[] = {
      {13, 0.125f, {0, 1, 5, 6}}, {11, 0.125f, {0, 1, 3, 4}}, {7, 0.25f, {0, 3}}, {5, 0.25f, {0, 1}},
      {4, 0.25f, {0}},            {8, 0.125f, {0, 1}},        {5, 0.3f, {0}},     {6, 0.125f, {0}},
      // the intervals are known within 0.001
      {13, 0.1259f, {0, 1, 5, 6}}, {13, 0.1241f, {0, 1, 5, 6}}, {13, 0.1262f, {0}}, {7, 0.2509f, {0, 3}},
      {7, 0.2488f, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buckets) + " buckets at " + std::to_string(c.interval));
    short_ary s;
    dm_init_short_ary(&s);
    int n = -1;
    ASSERT_EQ(ag_sample_plan(nullptr, c.buckets, c.interval, &n, &s, 0), 0);
    EXPECT_EQ(std::vector<int16_t>(s.items, s.items + s.count), c.starts);
    EXPECT_EQ(n, int(c.starts.size()));
    dm_free_short_ary(&s);
  }
}

// The judgement at each of its edges, 12-bit frames (two thirds of full scale: 2730), target 3000
// and at least 100 modulated pixels: from an OK set, one field moved onto and just past its limit.
TEST(GainControl, JudgementAtItsEdges) {
  acParms p{};
  p.min_mod_count = 100;
  const agQuality ok{2000, 0, 2000, 3000, 1980, 100};  // avg n_sat avg_mod max_mod avg_mod_depth n_mod_depth
  struct Case {
    const char* name;
    void (*change)(agQuality&);
    int bits;
  } cases[] = {
      {"as it is", [](agQuality&) {}, kAgOk},
      {"intensity 40 over modulation, bright", [](agQuality& q) { q.avg_mod = 2020, q.avg = 3001; }, kAgOk},
      {"41 over modulation, brighter than the target", [](agQuality& q) { q.avg_mod = 2021, q.avg = 3001; }, kAgTooBright},
      {"41 over modulation at the target", [](agQuality& q) { q.avg_mod = 2021, q.avg = 3000; }, kAgOk},
      {"too few modulated at two thirds", [](agQuality& q) { q.n_mod_depth = 99, q.avg = 2730; }, kAgTooBright},
      {"too few modulated below two thirds", [](agQuality& q) { q.n_mod_depth = 99, q.avg = 2729; }, kAgTooDark},
      {"enough modulated at two thirds", [](agQuality& q) { q.avg = 2730; }, kAgOk},
      {"one saturated", [](agQuality& q) { q.n_sat = 1; }, kAgTooBright},
      {"peak one short of the target", [](agQuality& q) { q.max_mod = 2999; }, kAgTooDark},
  };
  for (const Case& c : cases) {
    agQuality q = ok;
    c.change(q);
    EXPECT_EQ(ag_judge_quality(&p, 3000, 4095, &q), c.bits) << c.name;
  }
}

// The min/max measure's reduction: pixels without both extremes take no part, a largest sample at
// full scale is saturated, modulation must exceed min_mod, and the counts scale by the step.
TEST(GainControl, QualityFromExtremes) {
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_res = 8;
  const windowInfo w{0, 0, 5, 1};
  datamat hi, lo;
  dm_init_data(&hi);
  dm_init_data(&lo);
  ASSERT_EQ(dm_resize_data(&hi, &w, 0), 0);
  ASSERT_EQ(dm_resize_data(&lo, &w, 0), 0);
  const int32_t his[] = {255, -1, 100, 11, 254}, los[] = {5, 3, 0x7FFFFFF8, 0, 200};
  std::copy(his, his + 5, hi.matrix);
  std::copy(los, los + 5, lo.matrix);
  struct Case {
    int step, skip;
    agQuality want;
  } cases[] = {
      // mids 130, 5, 227; modulated (over 11): 250 and 54
      {1, 0, {362 / 3, 1, 357 / 2, 255, 304 / 2, 2}},
      {1, 1, {362 / 3, 0, 357 / 2, 255, 304 / 2, 2}},
      {2, 0, {362 / 3, 4, 357 / 2, 255, 304 / 2, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " skip " << c.skip);
    acParms p{};
    p.min_mod = 11;
    p.n_sat_skip = c.skip;
    agQuality q{};
    ASSERT_EQ(ag_quality_from_extremes(&p, &fb, c.step, &hi, &lo, &q), 0);
    EXPECT_EQ(q.avg, c.want.avg);
    EXPECT_EQ(q.n_sat, c.want.n_sat);
    EXPECT_EQ(q.avg_mod, c.want.avg_mod);
    EXPECT_EQ(q.max_mod, c.want.max_mod);
    EXPECT_EQ(q.avg_mod_depth, c.want.avg_mod_depth);
    EXPECT_EQ(q.n_mod_depth, c.want.n_mod_depth);
  }
  dm_free_data(&hi);
  dm_free_data(&lo);
}

// The four-frame measure's saturated count: the tolerated samples come off the top first, the
// rest counts a quarter each; check_sat counts pixels against its tolerance.
TEST(GainControl, SaturationCounts) {
  struct Case {
    int saturated, skip, n_sat;
  } cases[] = {{10, 10, 0}, {11, 10, 0}, {14, 10, 1}, {8, 0, 2}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saturated) + " saturated, " + std::to_string(c.skip) + " skipped");
    Buckets b(windowInfo{0, 0, 16, 8}, 4, 2, 12);
    for (int k = 0; k < 4; ++k)
      for (size_t i = 0; i < b.plane(); ++i) b.set(k, i, 1000 + 400 * (k == 1 || k == 3) + 800 * (k == 2));
    for (int s = 0; s < c.saturated; ++s) b.set(0, size_t(s), 4095);  // each in a modulated pixel
    acParms p{};
    p.n_sat_skip = c.skip;
    p.min_mod = 10;
    agQuality q{};
    ASSERT_EQ(ag_data_quality(&b.fb, &p, 1, 0, 0.25f, &q), 0);
    EXPECT_EQ(q.n_sat, c.n_sat);
  }
  struct SatCase {
    int saturated;
    uint32_t tolerance;
    int result, excess;
  } sat[] = {{5, 5, 0, 0}, {6, 5, ERR_AC_OVER_SATURATION, 1}, {0, 0, 0, 0}, {9, 2, ERR_AC_OVER_SATURATION, 7}};
  for (const SatCase& c : sat) {
    SCOPED_TRACE(std::to_string(c.saturated) + " saturated of " + std::to_string(c.tolerance));
    Buckets b(windowInfo{0, 0, 12, 6}, 1, 1, 8);
    for (size_t i = 0; i < b.plane(); ++i) b.set(0, i, 100);
    for (int s = 0; s < c.saturated; ++s) b.set(0, size_t(s), 255);
    int32_t excess = -1;
    EXPECT_EQ(check_sat(&b.fb, c.tolerance, &excess), c.result);
    EXPECT_EQ(excess, c.excess);
    EXPECT_EQ(check_sat(&b.fb, c.tolerance, nullptr), c.result);
  }
  // 12-bit samples and a window inside the stored frame: only full samples inside the window
  // count (one short of full does not), on every row of it.
  Buckets b(windowInfo{0, 0, 12, 6}, 1, 2, 12);
  for (size_t i = 0; i < b.plane(); ++i) b.set(0, i, i % 5 == 0 ? 4095 : i % 7 == 0 ? 4094 : 100);
  b.fb.window = windowInfo{3, 1, 7, 4};
  uint32_t inside = 0;
  for (int y = 1; y < 5; ++y)
    for (int x = 3; x < 10; ++x) inside += (y * 12 + x) % 5 == 0;
  ASSERT_EQ(inside, 6u);
  int32_t excess = -1;
  EXPECT_EQ(check_sat(&b.fb, inside, &excess), 0);
  EXPECT_EQ(excess, 0);
  EXPECT_EQ(check_sat(&b.fb, inside - 2, &excess), ERR_AC_OVER_SATURATION);
  EXPECT_EQ(excess, 2);
  EXPECT_EQ(check_sat(&b.fb, inside, nullptr), 0);
  EXPECT_EQ(check_sat(&b.fb, inside - 1, nullptr), ERR_AC_OVER_SATURATION);
}

}  // namespace

namespace {

// The intensity stream: successive frames without a ramp, the mask's outside invalid in every
// one of them; ramp calibration refused whatever the count; a failing grab leaves the caller's
// frame buffer as it was.
TEST(PhaseAcquire, IntensityStream) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  const windowInfo full{0, 0, int16_t(si->acqWidth), int16_t(si->acqHeight)};
  mask m;
  dm_init_mask(&m);
  m.window = full;
  m.bits = 1;
  ASSERT_EQ(dm_alloc_mask(&m), 0);
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x) *mt_mask_elem(&m, int16_t(x), int16_t(y)) = x < 200 ? 1 : 0;
  for (int avg : {0, 2}) {
    SCOPED_TRACE("avg_count " + std::to_string(avg));
    acParms p{};
    p.n_buckets = 3;
    p.avg_count = int16_t(avg);
    p.mask = &m;
    si->rampIndex = 4;
    fbmat fb;
    dm_init_fbmat(&fb);
    acmat frames;
    dm_init_ac(&frames);
    ASSERT_EQ(ac_acquire_inten_strm(si, &p, nullptr, &fb, &frames), 0) << cap.text();
    EXPECT_EQ(si->rampIndex, -1);
    for (int k = 0; k < 3; ++k) {
      int outside_invalid = 0, inside_invalid = 0;
      for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x) {
          const size_t i = size_t(y) * full.width + x;
          const uint32_t v = avg ? frames.matrix[size_t(k) * full.width * full.height + i]
                                 : static_cast<const uint16_t*>(fb.blocks[k])[i];
          const bool invalid = v == (avg ? 0xFFFFu : 4095u);
          (x < 200 ? inside_invalid : outside_invalid) += invalid;
        }
      EXPECT_EQ(inside_invalid, 0) << k;
      EXPECT_EQ(outside_invalid, (full.width - 200) * full.height) << k;
    }
    if (avg) {
      EXPECT_EQ(frames.range, 4095);
    }
    dm_free_fbmat(&fb);
    dm_free_ac(&frames);
  }
  dm_free_mask(&m);
  acParms p{};
  p.n_buckets = 5;
  p.ramp_cal = 1;
  fbmat fb;
  dm_init_fbmat(&fb);
  // Refused, the stream empties a frames record that holds older frames and keeps the caller's buffer.
  const windowInfo older{0, 0, 16, 8};
  acmat stale;
  dm_init_ac(&stale);
  ASSERT_EQ(dm_resize_ac(&stale, &older, 1, 1), 0);
  fb.elem_size = 1;
  fb.elem_res = 8;
  ASSERT_EQ(dm_resize_fbmat(&fb, &older, 1, 1), 0);
  EXPECT_EQ(ac_acquire_inten_strm(si, &p, nullptr, &fb, &stale), ERR_INVALID_PARAM);
  EXPECT_NE(cap.text().find("ac_acquire: ramp_cal and n_buckets==1\n"), std::string::npos);
  EXPECT_EQ(stale.matrix, nullptr);
  EXPECT_NE(fb.blocks, nullptr);
  dm_free_ac(&stale);
  // A frame that never comes: the error, live video as found, the caller's buffer kept.
  p.ramp_cal = 0;
  p.n_buckets = 2;
  ASSERT_EQ(ac_acquire_inten_strm(si, &p, nullptr, &fb, nullptr), 0);
  ASSERT_EQ(fg_set_live(si, 1), 0);
  rig.acq.sim.control("never_frame", 1);
  EXPECT_EQ(ac_acquire_inten_strm(si, &p, nullptr, &fb, nullptr), ERR_ACQ_TIMEOUT);
  rig.acq.sim.control("never_frame", -1);
  EXPECT_EQ(si->acqRunning, 1);
  EXPECT_NE(fb.blocks, nullptr);
  dm_free_fbmat(&fb);
}

std::vector<int> g_z_loop_writes;  // the values the Z axis's external closed loop was given
int RecordZLoop(int, int, int, uint16_t value, const char*) {
  g_z_loop_writes.push_back(value);
  return 0;
}

// What the average refuses, and what it sets up around the frames: the ramp left unselected, the
// Z axis's external closed loop held off (0) for the frames and given back (2), the window the
// acquisition mode's over its subsampling, a sample size below one byte refused.
TEST(FrameAverage, ChecksAndSetUp) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  rig.si->liveModeSlot = 0;
  acParms p{};
  p.n_buckets = 1;
  p.avg_count = 2;
  windowInfo win{};
  fbmat fb;
  dm_init_fbmat(&fb);
  acmat frames;
  dm_init_ac(&frames);
  EXPECT_EQ(ac_acquire_avg(nullptr, &p, &win, &fb, &frames), 406);
  rig.si->valid = 0;
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), 406);
  rig.si->valid = 1;
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, nullptr, &frames), 242);
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, nullptr), 242);

  rig.si->rampIndex = 3;
  rig.si->zExternalClosedLoop = 1;
  auto* const saved = mc_can_sdo_write2;
  mc_can_sdo_write2 = RecordZLoop;
  g_z_loop_writes.clear();
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), 0) << cap.text();
  EXPECT_EQ(g_z_loop_writes, (std::vector<int>{0, 2}));
  mc_can_sdo_write2 = nullptr;  // no way to the closed loop: the average is refused before any frame
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), ERR_MC_NOT_AVAIL);
  mc_can_sdo_write2 = saved;
  rig.si->zExternalClosedLoop = 0;
  EXPECT_EQ(rig.si->rampIndex, -1);

  const auto sub = rig.si->acqSubsample;
  rig.si->acqSubsample = 2;
  p.avg_count = 0;
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), 0) << cap.text();
  EXPECT_EQ(win.width, rig.si->acqWidth / 2);
  EXPECT_EQ(win.height, rig.si->acqHeight / 2);
  rig.si->acqSubsample = sub;

  const auto size = rig.si->modeParams[6];
  rig.si->modeParams[6] = 0;
  EXPECT_EQ(ac_acquire_avg(rig.si, &p, &win, &fb, &frames), 46);
  EXPECT_EQ(frames.matrix, nullptr);
  rig.si->modeParams[6] = size;
  dm_free_fbmat(&fb);
  dm_free_ac(&frames);
}

// A calibration file is looked for in the current directory, then in the system-characterisation
// directory; only regular files count, and a path that would not fit is none.
TEST(FrameAverage, FindsCalibrationFiles) {
  TempDir here, syschar;
  char keep[4096];
  ASSERT_NE(getcwd(keep, sizeof keep), nullptr);
  ASSERT_EQ(chdir(here.path().c_str()), 0);
  setenv("TB_SYSCHAR_DIR", syschar.path().c_str(), 1);
  tb_reset_config_dirs();
  std::ofstream(here / "both.cal") << "x";
  std::ofstream(syschar / "both.cal") << "x";
  std::ofstream(syschar / "far.cal") << "x";
  mkdir((here / "dir.cal").c_str(), 0700);
  std::ofstream(syschar / "dir.cal") << "x";
  const std::string cwd = u_getcwd();
  struct Case {
    const char* name;
    size_t size;
    std::string want;
  } cases[] = {
      {"both.cal", 4096, cwd + "/both.cal"},   {"far.cal", 4096, syschar / "far.cal"},
      {"dir.cal", 4096, syschar / "dir.cal"},  {"none.cal", 4096, ""},
      {"both.cal", cwd.size() + 10, cwd + "/both.cal"}, {"both.cal", cwd.size() + 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.size));
    std::vector<char> path(c.size, 'z');
    EXPECT_EQ(ac_find_cal_file(c.name, path.data(), path.size()), 0);
    EXPECT_EQ(std::string(path.data()), c.want);
  }
  ASSERT_EQ(chdir(keep), 0);
  unsetenv("TB_SYSCHAR_DIR");
  tb_reset_config_dirs();
}

}  // namespace

namespace {

int g_polls = 0, g_input_at = -1, g_abort_answer = 0;
int CountPolls() { return ++g_polls == g_input_at ? 1 : 0; }
int AnswerAbort(void*) { return g_abort_answer; }

// The ramp-saturation control on a scan ramp: the level comes down in whole steps until a whole
// ramp passes; saturated at 0 % it fails; the third lost frame ends it; input ends it (an abort
// with 308); it polls once per two seconds of video, and every frame for a camera slower than half
// a frame per second.
TEST(GainControl, RampSaturationSteps) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  sysInfo* si = rig.si;
  si->llc[0].rangeLow = 0;
  si->llc[0].rangeHigh = 4095;
  sysPifoc pifoc{};
  pifoc.offset = 32768;
  pifoc.serial = 12345;
  si->pifoc = &pifoc;
  rr_free_ramp_table(si);
  ASSERT_EQ(rr_get_ramp_info(si), 0) << cap.text();  // with the PIFOC's scan ramps now
  int index = -1;
  for (int i = 0; i < si->rampCount && index < 0; ++i) {
    const rampInfo& e = si->rampTable[i];
    if (e.hdr.rampType == 0 && std::fabs(e.hdr.cameraRate - si->camera_rate) < 0.1 && e.hdr.nBuckets > 0) index = i;
  }
  ASSERT_GE(index, 0);
  const int frames = si->rampTable[index].hdr.nBuckets;
  auto saved_now = tb_check_abort_now;
  auto saved_abort = tb_check_abort;
  tb_check_abort_now = &CountPolls;
  tb_check_abort = &AnswerAbort;
  SimWorld& w = rig.world;
  struct Case {
    const char* name;
    float start, step;
    double gain, pedestal, rate;
    int lost;  // repeats of a lost frame 2
    int input_at, abort;
    int result;
  } cases[] = {
      {"steps down from 90 % (the step's sign ignored)", 90, -10, 2.5, 20, 0, 0, -1, 0, 0},
      {"saturated down to 0 %", 40, 20, 2.5, 5000, 0, 0, -1, 0, ERR_AC_CANT_AGC},
      {"a frame lost three times", 20, 10, 1, 20, 0, 3, -1, 0, ERR_LOST_FRAME},
      {"a frame lost twice", 20, 10, 1, 20, 0, 2, -1, 0, 0},
      {"an abort", 90, 10, 1, 20, 0, 0, 1, 1, ERR_TIDEBASE_ABORTED},
      {"another key", 90, 10, 1, 20, 0, 0, 1, 0, 0},
      {"a slow camera polls every frame", 20, 10, 1, 20, 0.3, 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cap.clear();
    w.gain = c.gain;
    w.pedestal = c.pedestal;
    ASSERT_EQ(ac_llc_set_level_pct(si, c.start, 1), 0);
    ASSERT_EQ(ac_llc_wait(si), 0);
    if (c.lost) {
      rig.acq.sim.control("lost_repeats", c.lost);
      rig.acq.sim.control("lost_frame", 2);
    }
    g_polls = 0;
    g_input_at = c.input_at;
    g_abort_answer = c.abort;
    si->rampIndex = index;
    // Live video runs, except for the slow camera: stopping it would read the mode's rate back.
    ASSERT_EQ(fg_set_live(si, c.rate > 0 ? 0 : 1), 0);
    const double rate = si->camera_rate;
    if (c.rate > 0) si->camera_rate = c.rate;
    EXPECT_EQ(ag_ramp_sat_agc(si, nullptr, 5, c.step), c.result) << cap.text();
    si->camera_rate = rate;
    EXPECT_EQ(si->acqRunning, c.rate > 0 ? 0 : 1);
    float pct = -1;
    ASSERT_EQ(ac_llc_get_level_pct(si, &pct), 0);
    if (c.gain > 2 && c.result == 0 && c.input_at < 0) {
      const float steps = (c.start - pct) / std::fabs(c.step);
      EXPECT_GE(steps, 1);
      EXPECT_NEAR(steps, std::round(steps), 0.02) << pct;
    }
    if (c.input_at > 0) {
      EXPECT_NEAR(pct, c.start, 0.05);  // the first poll ends it
    }
    // Every frame for the slow camera; else the first frame of each pass and each 60th frame
    // (two seconds at 30 frames per second) of the one that passes.
    if (c.rate > 0) {
      EXPECT_EQ(g_polls, frames) << cap.text();
    } else if (c.result == 0 && c.input_at < 0 && c.gain < 2) {
      EXPECT_EQ(g_polls, c.lost + 1 + (frames - 1) / 60);
    }
    rig.acq.sim.control("lost_frame", -1);
    rig.acq.sim.control("lost_repeats", 1);
  }
  tb_check_abort_now = saved_now;
  tb_check_abort = saved_abort;
  si->pifoc = nullptr;
  w.gain = 1;
  w.pedestal = 20;
  // Not a scan ramp; no ramp.
  si->rampIndex = int32_t(rig.find(5, 30) - si->rampTable);
  EXPECT_EQ(ag_ramp_sat_agc(si, nullptr, 5, 10), ERR_INVALID_PARAM);
  si->rampIndex = -1;
  EXPECT_EQ(ag_ramp_sat_agc(si, nullptr, 5, 10), ERR_INVALID_RAMP_INDEX);
}

}  // namespace

}  // namespace phase_acquire_test
