// End to end: five frames of a simulated tilted sphere with a 90-degree step, grabbed through
// the acquisition library and the frame-grabber layer, give the sphere's wrapped phase through
// the 5-bucket formula.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <vector>

#include "acq_test_support.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "phase/bucket_phase.h"
#include "phase_rig.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "surface_check.h"
#include "test_data.h"

namespace grab_phase_e2e_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The 5-bucket (Hariharan) formula for steps of 90 degrees centred on the third frame: with
// I_k = A + B cos(phi - (k - 2) pi/2), phi = atan2(2 (I_4 - I_2), 2 I_3 - I_1 - I_5).
double five_bucket(const double i[5]) { return std::atan2(2 * (i[3] - i[1]), 2 * i[2] - i[0] - i[4]); }

double wrap(double a) { return std::remainder(a, 2 * kPi); }

TEST(GrabPhaseE2E, TiltedSphereThroughTheGrabPath) {
  CapturePrintf cap;
  Started s;
  ASSERT_EQ(s.result, 0) << cap.text();
  s.si->acqModeSlot = 0;  // the 12-bit mode
  SimWorld& w = *s.sim.world();
  w.radius = 0.8;
  w.tilt_x = 3e-5;
  w.tilt_y = -2e-5;
  w.phase0 = -kPi;  // frames at -180, -90, 0, 90, 180 degrees
  w.step = kPi / 2;
  const windowInfo win{100, 80, 128, 96};
  FrameBuffer fb(win, 5);
  ASSERT_EQ(fg_grab_buckets(s.si, &fb.fb, 5, 1), 0) << cap.text();
  const windowInfo& st = fb.fb.stored;
  double worst = 0, sum2 = 0;
  int n = 0;
  for (int r = 0; r < st.height; ++r)
    for (int c = 0; c < st.width; ++c) {
      double i[5];
      for (int k = 0; k < 5; ++k) i[k] = fb.frame(k)[r * st.width + c];
      double got = five_bucket(i);
      double want = wrap(w.surface_phase(st.x + c, st.y + r, 640, 480));
      double err = std::fabs(wrap(got - want));
      worst = std::max(worst, err);
      sum2 += err * err;
      ++n;
    }
  // 12-bit quantisation of a 1000-count modulation: a few milliradians at most
  EXPECT_LT(worst, 0.01);
  EXPECT_LT(std::sqrt(sum2 / n), 0.003);
}

}  // namespace

namespace {

// The same grab through the program's own 5-bucket algorithm on the frame buffer: against frames
// A + B cos(phi + k 90 degrees) it answers -phi; the simulator's frames are
// A + B cos(phi_s - k 90 degrees), so it answers phi_s, in 4096 counts per fringe.
TEST(GrabPhaseE2E, FiveBucketAlgorithmGivesTheSurfacePhase) {
  CapturePrintf cap;
  Started s;
  ASSERT_EQ(s.result, 0) << cap.text();
  s.si->acqModeSlot = 0;
  SimWorld& w = *s.sim.world();
  w.radius = 0.8;
  w.tilt_x = 3e-5;
  w.tilt_y = -2e-5;
  w.phase0 = 0;
  w.step = kPi / 2;
  FrameBuffer fb(windowInfo{100, 80, 128, 96}, 5);
  ASSERT_EQ(fg_grab_buckets(s.si, &fb.fb, 5, 1), 0) << cap.text();
  const windowInfo& st = fb.fb.stored;
  datamat phase;
  dm_init_data(&phase);
  phase.window = st;
  ASSERT_EQ(dm_alloc_data(&phase), 0);
  ASSERT_EQ(ac_phase_fb(&fb.fb, &phase, nullptr, 1, 0), 0);
  double worst = 0;
  for (int r = 0; r < st.height; ++r)
    for (int c = 0; c < st.width; ++c) {
      double got = phase.matrix[r * st.width + c] * 2 * kPi / 4096;
      double want = w.surface_phase(st.x + c, st.y + r, 640, 480);
      worst = std::max(worst, std::fabs(wrap(got - want)));
    }
  dm_free_data(&phase);
  EXPECT_LT(worst, 0.01);
}

}  // namespace

namespace {

// The loop closed at library level: a known surface under the simulated VKTR profiler, ac_acquire
// with the ramp the board plays, the program's bucket algorithm, phase connection and scaling
// give back the surface's height (the checks and their floor: surface_check.h).
TEST(PhaseAcquireE2E, KnownSurfaceBackThroughFramesPhaseAndHeight) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  acquire_every_surface_case(rig, cap);
}

}  // namespace

namespace {

// The camera's stuck and dead pixels, listed in the bad-pixel file the calibration writes, give
// back the simulator's list as the mask of the mode, and come out of ac_acquire as invalid pixels
// of the phase map (single grabs and averaged ones), all others valid. One pixel listed in the
// file renders well in the simulator: only the correction can make it invalid.
TEST(PhaseAcquireE2E, BadPixelsAreInvalidInPhaseMaps) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  sysInfo* si = rig.si;
  SimWorld& w = rig.world;
  w.radius = 0.6;
  for (int slot : {0, 1}) {
    SCOPED_TRACE("mode slot " + std::to_string(slot));
    ASSERT_EQ(rig.use_mode(slot), 0);
    const int width = si->acqWidth, height = si->acqHeight;
    w.bad_pixels = {{100, 70, true}, {101, 70, false}, {150, 90, true}, {3, 3, true}, {width - 1, height - 1, false}};
    w.bits = slot ? 8 : 12;  // the counts below are the mode's
    w.a = slot ? 100 : 1500;
    w.b = slot ? 80 : 1000;
    std::string cmd = std::string("/usr/bin/python3 ") + TS_CAMERA_FIXTURES + " " + (rig.ramps.dir / "bpix_100001.dat") +
                      " " + std::to_string(slot) + " " + std::to_string(si->acqSubsample) + " " +
                      std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(si->camera_rate);
    for (const SimBadPixel& p : w.bad_pixels) cmd += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    cmd += " 120,100";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    si->badPixelFileFlag = 1;
    si->calBadPixels[0][0] = -1;
    ASSERT_EQ(cb_load_bad_pix_file(si), 0) << cap.text();
    ASSERT_EQ(cb_load_bad_pixels(si), 0) << cap.text();
    const mask* m = cb_get_bad_pixel_mat();
    ASSERT_NE(m, nullptr);
    std::set<std::pair<int, int>> outside, listed;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (*mt_mask_elem(m, int16_t(x), int16_t(y)) == 0) outside.insert({x, y});
    for (const SimBadPixel& p : w.bad_pixels) listed.insert({p.x, p.y});
    listed.insert({120, 100});
    EXPECT_EQ(outside, listed);

    const windowInfo win{80, 60, 120, 80};
    for (int avg : {0, 2}) {
      SCOPED_TRACE("avg_count " + std::to_string(avg));
      acParms p{};
      p.n_buckets = 5;
      p.ramp_gain = p.ramp_gain_dflt = 2048;
      p.avg_count = int16_t(avg);
      si->rampIndex = -1;
      fbmat fb;
      dm_init_fbmat(&fb);
      acmat frames;
      dm_init_ac(&frames);
      ASSERT_EQ(ac_acquire(si, &p, &win, &fb, &frames), 0) << cap.text();
      datamat phase;
      dm_init_data(&phase);
      phase.window = avg ? frames.window : fb.stored;
      ASSERT_EQ(dm_alloc_data(&phase), 0);
      ASSERT_EQ(avg ? ac_phase_fb16(&frames, &phase, nullptr, 1, 0) : ac_phase_fb(&fb, &phase, nullptr, 1, 0), 0);
      const windowInfo& st = phase.window;
      std::set<std::pair<int, int>> invalid, want;
      for (int r = 0; r < st.height; ++r)
        for (int c = 0; c < st.width; ++c) {
          const int x = st.x + c, y = st.y + r;
          const bool in_window = x >= win.x && y >= win.y && x < win.x + win.width && y < win.y + win.height;
          if (!dm_valid(phase.matrix[r * st.width + c]) && in_window) invalid.insert({x, y});
          if (in_window && listed.count({x, y})) want.insert({x, y});
        }
      EXPECT_EQ(invalid, want);
      EXPECT_EQ(want.size(), 4u);
      dm_free_data(&phase);
      dm_free_fbmat(&fb);
      dm_free_ac(&frames);
    }
  }
  cb_free_bad_pixels(si);
  si->badPixelFileFlag = 0;
}

}  // namespace

namespace {

// The phase and modulation maps of the frames ac_acquire hands back equal, bit for bit, those of
// an independent numpy transcription of the bucket formulas on the same frames: 5, 7, 11 and 13
// buckets, 8 and 12 bits, with and without read noise.
TEST(PhaseAcquireE2E, MapsEqualTheNumpyTranscription) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  SimWorld& w = rig.world;
  struct Case {
    int buckets, slot;
    double noise;  // counts of the 12-bit mode; a sixteenth of it in the 8-bit one
  } cases[] = {{5, 0, 0},  {7, 0, 0},  {11, 0, 0},  {13, 0, 0},  {5, 1, 0},  {7, 1, 0},  {11, 1, 0},  {13, 1, 0},
               {5, 0, 24}, {7, 0, 24}, {11, 0, 24}, {13, 0, 24}, {5, 1, 24}, {7, 1, 24}, {11, 1, 24}, {13, 1, 24}};
  const std::string in = rig.ramps.dir / "frames.bin", out = rig.ramps.dir / "maps.bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buckets) + " buckets, slot " + std::to_string(c.slot) + ", noise " +
                 std::to_string(c.noise));
    ASSERT_EQ(rig.use_mode(c.slot), 0);
    const bool eight = c.slot == 1;
    w.radius = eight ? 0.15 : 0.6;
    w.bits = eight ? 8 : 12;  // the counts below are the mode's
    w.a = eight ? 100 : 1500;
    w.b = eight ? 80 : 1000;
    w.noise = eight ? c.noise / 16 : c.noise;
    acParms p{};
    p.n_buckets = c.buckets;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    rig.si->rampIndex = -1;
    fbmat fb;
    dm_init_fbmat(&fb);
    const windowInfo win{64, 48, 160, 120};
    ASSERT_EQ(ac_acquire(rig.si, &p, &win, &fb, nullptr), 0) << cap.text();
    const windowInfo& st = fb.stored;
    const size_t P = size_t(st.width) * st.height;
    const int min_mod = eight ? 2 : 20, code = c.buckets % 3;
    {
      std::ofstream f(in, std::ios::binary);
      const int32_t head[7] = {c.buckets, st.width, st.height, fb.elem_size, fb.elem_res, min_mod, code};
      f.write(reinterpret_cast<const char*>(head), sizeof head);
      for (int k = 0; k < c.buckets; ++k)
        for (size_t i = 0; i < P; ++i) {
          const uint16_t v = eight ? static_cast<const uint8_t*>(fb.blocks[k])[i] : static_cast<const uint16_t*>(fb.blocks[k])[i];
          f.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    const ScriptAnswer numpy = run_python_cached(TS_ACQUIRED_PHASE_REFERENCE, {script_input(in), script_output(out)});
    ASSERT_TRUE(numpy.ok()) << numpy.text();
    std::vector<int32_t> want(2 * P);
    std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(want.data()), std::streamsize(8 * P));
    datamat phase, mod;
    dm_init_data(&phase);
    dm_init_data(&mod);
    phase.window = mod.window = st;
    ASSERT_EQ(dm_alloc_data(&phase), 0);
    ASSERT_EQ(dm_alloc_data(&mod), 0);
    ASSERT_EQ(ac_phase_fb(&fb, &phase, &mod, min_mod, code), 0);
    EXPECT_EQ(std::vector<int32_t>(phase.matrix, phase.matrix + P), std::vector<int32_t>(want.begin(), want.begin() + P));
    EXPECT_EQ(std::vector<int32_t>(mod.matrix, mod.matrix + P), std::vector<int32_t>(want.begin() + P, want.end()));
    size_t valid = 0;
    for (size_t i = 0; i < P; ++i) valid += dm_valid(phase.matrix[i]);
    EXPECT_GT(valid, P / 2);  // the window's inside
    dm_free_data(&phase);
    dm_free_data(&mod);
    dm_free_fbmat(&fb);
  }
}

}  // namespace

namespace {

// A single frame from ac_acquire is the world's frame: every pixel of the window as the world
// renders it in the mode's bits (the reference phase held still, so that the frame's time does
// not matter), in 8 and 12 bits, with live video running before and after.
TEST(PhaseAcquireE2E, SingleFrameIsTheWorldsFrame) {
  CapturePrintf cap;
  PhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  SimWorld& w = rig.world;
  w.step = 0;
  w.phase0 = 0.7;
  for (int slot : {0, 1}) {
    SCOPED_TRACE("mode slot " + std::to_string(slot));
    ASSERT_EQ(rig.use_mode(slot), 0);
    set_surface_for_mode(w, slot);
    const int width = rig.si->acqWidth, height = rig.si->acqHeight;
    const windowInfo win{int16_t(width / 8 + 1), int16_t(height / 6), int16_t(width / 2 + 3), int16_t(height / 2)};
    acParms p{};
    p.n_buckets = 1;
    rig.si->rampIndex = -1;
    const int8_t live = rig.si->acqRunning;
    fbmat fb;
    dm_init_fbmat(&fb);
    ASSERT_EQ(ac_acquire(rig.si, &p, &win, &fb, nullptr), 0) << cap.text();
    EXPECT_EQ(rig.si->acqRunning, live);
    ASSERT_EQ(fb.n_buckets, 1);
    SimWorld truth = w;
    truth.bits = slot == 1 ? 8 : 12;
    std::vector<uint16_t> want(size_t(win.width) * win.height);
    truth.render_at(w.phase0, 0, width, height, win.x, win.y, win.width, win.height, want.data(), win.width);
    const windowInfo& st = fb.stored;
    size_t differ = 0;
    for (int r = 0; r < win.height; ++r)
      for (int c = 0; c < win.width; ++c) {
        const size_t i = size_t(win.y + r - st.y) * st.width + size_t(win.x + c - st.x);
        const uint16_t got = fb.elem_size == 1 ? static_cast<const uint8_t*>(fb.blocks[0])[i]
                                               : static_cast<const uint16_t*>(fb.blocks[0])[i];
        differ += got != want[size_t(r) * win.width + c];
      }
    EXPECT_EQ(differ, 0u);
    dm_free_fbmat(&fb);
  }
}

// The simulated camera's frames of a still surface are its formula's counts, whichever phase steps
// come round again and in whatever order: the phase steps of a bucket set repeated, more steps than
// the camera keeps fringe terms for, a step met again after others pushed it out, and a tilt
// changed between steps it has already painted. Each count is worked out here from the world's
// own surface heights, as I = ped + gain L tau r (A + B V cos(4 pi h / lambda - delta)), rounded.
TEST(PhaseAcquireE2E, RepeatedPhaseStepsPaintTheFormulasCounts) {
  SimWorld w;
  w.bits = 12;
  const int width = 96, height = 64;
  const int wx = 5, wy = 3, ww = 80, wh = 50;
  std::vector<double> steps;
  for (int round = 0; round < 3; ++round)
    for (int k = 0; k < 5; ++k) steps.push_back(0.3 + 1.5707963267948966 * k);
  for (int k = 0; k < 11; ++k) steps.push_back(-2.0 + 0.37 * k);  // more than the camera keeps
  steps.push_back(0.3);                                            // pushed out by them
  steps.push_back(-2.0 + 0.37 * 10);                               // the latest, kept
  const double full = 4095;
  size_t differ = 0, frames = 0;
  for (const double tilt : {w.tilt_x, 3e-5}) {
    w.tilt_x = tilt;
    for (const double delta : steps) {
      std::vector<uint16_t> got(size_t(ww) * wh);
      w.render_at(delta, int64_t(frames), width, height, wx, wy, ww, wh, got.data(), ww);
      ++frames;
      for (int r = 0; r < wh; ++r)
        for (int c = 0; c < ww; ++c) {
          const double h = w.surface_height(wx + c, wy + r, width, height);
          const double f = std::cos(4 * kPi * h / w.wavelength - delta);
          const double v = w.pedestal + w.gain * w.light * w.exposure * w.reflectivity * (w.a + w.b * w.visibility * f);
          const double q = std::min(std::max(v + 0.5, 0.0), full);
          differ += got[size_t(r) * ww + c] != uint16_t(int32_t(q));
        }
    }
  }
  EXPECT_EQ(frames, 2 * steps.size());
  EXPECT_EQ(differ, 0u);
}

}  // namespace

}  // namespace grab_phase_e2e_test
