// White-light scans on the simulated PIFOC profiler: the played scan ramp moves the focus
// through a known tilted surface; the peak frame of every pixel must be the frame whose focus
// lies nearest the surface, as numpy computes it from the ramp file and the surface alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "acq_test_support.h"
#include "board_fixture.h"
#include "motion_sim.h"
#include "scan_profiler_rig.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "instrument/board_registers.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_acquire.h"
#include "instrument/scan/scan_grab.h"
#include "analysis/white_light/fda_driver.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace scan_acquire_test {

namespace {

// The peak frame numpy's reference script gives each pixel, for the arguments it is handed.
std::vector<int> peak_reference(const std::vector<ScriptArg>& args) {
  std::vector<int> out;
  std::istringstream in(run_python_cached(TS_SCAN_PEAK_REFERENCE, args).out);
  int v;
  while (in >> v) out.push_back(v);
  return out;
}

// The out map says on entry where a scan measures (no data where not), as the application empties
// its height map inside the mask before a scan: here every point of the window.
int measure_everywhere(datamat* out, const windowInfo& w) {
  if (int e = dm_resize_data(out, &w, 0)) return e;
  std::fill(out->matrix, out->matrix + int64_t(w.width) * w.height, 0);
  return 0;
}

// The profiler rig with a white-light source over a tilted surface, in either of its modes.
struct ScanRig : ScanProfilerRig {
  ScanRig() {
    if (result) return;
    world.white_light = true;
    world.wl_mean = 648e-9;  // a quarter fringe per 81 nm frame
    world.wl_band = 250e-9;
    world.radius = 0, world.tilt_x = 2e-3, world.tilt_y = -1e-3, world.piston = 0.5e-6;
    world.light = 1;
  }
  // Mode slot 0 (12-bit, 30 Hz) or 1 (8-bit, 60 Hz); the scan ramp of its rate becomes current
  // and the simulated PIFOC follows it.
  int use(int slot) {
    if (int e = use_mode(slot)) return e;
    si->rampIndex = scan_ramp_at(slot == 0 ? 30 : 60);
    // Fringes well inside the pixel range: 12-bit frames at the world's own levels, 8-bit ones lower.
    world.bits = slot == 1 ? 8 : 12;  // the counts are the mode's
    if (slot == 1) world.a = 120, world.b = 100;
    if (si->rampIndex < 0) return ERR_NO_RAMP_INFO;
    follow_ramp(si->rampIndex);
    return 0;
  }
  std::string ramp_file() const {
    const rampInfo& e = si->rampTable[si->rampIndex];
    return (ramps.dir / "ramps") + "/" + e.fileName;
  }
  // numpy's nearest-focus frame of every pixel of w.
  std::vector<int> reference(const windowInfo& w) const {
    const rampInfo& e = si->rampTable[si->rampIndex];
    char args[512];
    std::snprintf(args, sizeof args, "%.17g %.17g %d %d %d %d %d %d %d %.17g %.17g %.17g %.17g %.17g",
                  double(e.hdr.cameraRate), world.pifoc_m_per_count, int(e.hdr.nBuckets),
                  int(si->acqWidth), int(si->acqHeight), w.x, w.y, w.width, w.height, world.pitch, world.piston,
                  world.tilt_x, world.tilt_y, world.radius);
    return peak_reference({script_input(ramp_file()), args});
  }
};

// numpy's nearest-focus frame of every pixel of w from the focus the world gave each frame.
std::vector<int> focus_reference(SimControls& sim, const SimWorld& world, const sysInfo* si, int frames,
                                 const windowInfo& w) {
  auto focus = reinterpret_cast<double (*)(int64_t)>(dlsym(sim.handle, "SimAcqFrameFocus"));
  TempDir dir;
  const std::string path = dir / "focus.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int k = 0; k < frames; ++k) std::fprintf(f, "%.17g\n", focus(k));
    std::fclose(f);
  }
  char args[512];
  std::snprintf(args, sizeof args, "%d %d %d %d %d %d %.17g %.17g %.17g %.17g %.17g", int(si->acqWidth),
                int(si->acqHeight), w.x, w.y, w.width, w.height, world.pitch, world.piston, world.tilt_x, world.tilt_y,
                world.radius);
  return peak_reference({"--focus", script_input(path), args});
}

fda_anal scan_record() {
  fda_anal f{};
  f.wavelengthMean = 648e-9;
  f.wavelengthBand = 250e-9;
  f.fringesPerFrame = 0.25f;
  f.fdaType = 0;
  f.keepScanData = 1;
  return f;
}

constexpr windowInfo kWindow{64, 48, 64, 32};

struct ScanCase {
  const char* name;
  int slot;        // 0: 16-bit frames, 1: 8-bit frames
  int mode;        // discriminator mode
  int lost_tries;  // tries that lose frame 100
};

// A case prints as its name: gtest would otherwise print its bytes, the padding among them.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class RampScan : public testing::TestWithParam<ScanCase> {};

TEST_P(RampScan, PeakFramesBracketTheSurface) {
  const ScanCase c = GetParam();
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(c.slot), 0);
  ASSERT_TRUE(rig.acq.sim.control);
  if (c.lost_tries) {
    rig.acq.sim.control("lost_repeats", c.lost_tries);
    rig.acq.sim.control("lost_frame", 100);
  }
  CapturePrintf log;
  datamat out;
  dm_init_data(&out);
  ASSERT_EQ(measure_everywhere(&out, kWindow), 0);
  fda_anal f = scan_record();
  const int e = ac_vk_measure(rig.si, &out, nullptr, c.mode, 1, &f, 64, 0, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
  const int lost_lines = [&] {
    int n = 0;
    for (size_t at = 0; (at = log.text().find("frame 101 of 247", at)) != std::string::npos; ++at) ++n;
    return n;
  }();
  if (c.lost_tries >= 3) {
    EXPECT_EQ(e, ERR_LOST_FRAME);
    EXPECT_EQ(lost_lines, 3);
  } else {
    ASSERT_EQ(e, 0) << log.text();
    EXPECT_EQ(lost_lines, c.lost_tries);
    EXPECT_EQ(f.nFrames, 247);
    ASSERT_NE(f.pfn, nullptr);
    const std::vector<int> want = rig.reference(kWindow);
    ASSERT_EQ(want.size(), size_t(kWindow.width) * kWindow.height);
    int worst = 0;
    for (size_t k = 0; k < want.size(); ++k) worst = std::max(worst, std::abs(f.pfn[k] - want[k]));
    EXPECT_LE(worst, 1);
    // A quarter fringe per frame in counts of resolution 0, the scan top-down.
    EXPECT_FLOAT_EQ(f.rampToPhase, -4096 * 0.25f);
  }
  // At rest after every exit: the ramp no longer played, the PIFOC at its offset.
  EXPECT_FALSE(rig.world.ramp.started);
  EXPECT_EQ(rig.world.pifoc_level, 32768);
  dm_free_data(&out);
}

// The analysis the application hangs on the scan: the scan's record as the analysis reads it.
int32_t g_fda_type = AC_FDA_RES_NONE;
int analyse_scan(fda_anal* f, datamat* out) {
  fdaParms p{};
  p.fdaType = g_fda_type;
  p.pxfbuf = f->queue;
  p.pfn = f->pfn;
  p.contrast = f->contrast;
  p.nframes = f->nFrames;
  p.fringesPerFrame = f->fringesPerFrame;
  p.RamptoPhase = f->rampToPhase;
  p.wavelengthMean = float(f->wavelengthMean);
  p.wavelengthBand = float(f->wavelengthBand);
  p.lateralRes = 1e-6f;
  p.cameraWidth = int16_t(f->cameraWidth);
  p.cameraHeight = int16_t(f->cameraHeight);
  p.scanWindow = f->window;
  p.intensityLocationPercent = 50;
  p.min_mod_pct = 2;
  p.noise_thresh = 10;
  for (int k = 0; k < kFdaMaxDisper; ++k)
    p.sys_disper[k] = p.sys_avg_k0[k] = p.matl_pcor[k] = p.matl_disper[k] = kNoFloat;
  return ac_fda(&p, out);
}

TEST(RampScan, ConvexSphereComesOutConvexInEveryType) {
  // Scan, analysis and world end to end: the heights of a convex sphere (its centre nearest the
  // objective) equal the world's, up to a piston, in every type; a map turned over would be off
  // by twice the sag.
  for (int32_t type : {AC_FDA_RES_NONE, AC_FDA_RES_MEDIUM, AC_FDA_RES_FINE, AC_FDA_RES_HIGH_2G, AC_FDA_RES_SMOOTH}) {
    SCOPED_TRACE(type);
    ScanRig rig;
    ASSERT_EQ(rig.result, 0);
    ASSERT_EQ(rig.use(0), 0);
    rig.world.radius = -0.01, rig.world.tilt_x = rig.world.tilt_y = 0;
    const int W = rig.si->acqWidth, H = rig.si->acqHeight;
    // About the sphere's centre, where it falls 1.6 um to the corners.
    const windowInfo win{int16_t((W / 2 - 32) & ~3), int16_t((H / 2 - 16) & ~3), 64, 32};
    CapturePrintf log;
    datamat out;
    dm_init_data(&out);
    ASSERT_EQ(measure_everywhere(&out, win), 0);
    fda_anal f = scan_record();
    g_fda_type = f.fdaType = type;
    acVkScanAnalysisFn analysis(analyse_scan);
    const int e =
        ac_vk_measure(rig.si, &out, nullptr, kDiscrNorm, 1, &f, 64, 0, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr, &analysis);
    ASSERT_EQ(e, 0) << log.text();
    // Heights in counts: 4096 a fringe, half the mean wavelength.
    const double per_m = 4096 / (f.wavelengthMean / 2);
    std::vector<double> d;
    for (int y = 0; y < win.height; ++y)
      for (int x = 0; x < win.width; ++x)
        if (const int32_t v = out.matrix[y * win.width + x]; dm_valid(v))
          d.push_back(v - per_m * rig.world.surface_height(win.x + x, win.y + y, W, H));
    ASSERT_GT(d.size(), size_t(win.width) * win.height * 9 / 10);
    const double mean = std::accumulate(d.begin(), d.end(), 0.0) / double(d.size());
    double worst = 0;
    for (double v : d) worst = std::max(worst, std::fabs(v - mean));
    // The sag across the window, for scale: what a turned map would miss by (twice of).
    const double sag = per_m * (rig.world.surface_height(W / 2, H / 2, W, H) -
                                rig.world.surface_height(win.x, win.y, W, H));
    EXPECT_GT(sag, 15000);
    EXPECT_LT(worst, type == AC_FDA_RES_NONE ? 1100 : 200);
    dm_free_data(&out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RampScan,
    testing::Values(ScanCase{"Norm16", 0, kDiscrNorm, 0}, ScanCase{"Norm8", 1, kDiscrNorm, 0},
                    ScanCase{"RamWorker16", 0, kDiscrRamWorker, 0}, ScanCase{"RamWorker8", 1, kDiscrRamWorker, 0},
                    ScanCase{"RamAfter8", 1, kDiscrRamAfter, 0}, ScanCase{"NormLostTwice", 1, kDiscrNorm, 2},
                    ScanCase{"RamLostTwice", 1, kDiscrRamWorker, 2}, ScanCase{"NormLostThrice", 1, kDiscrNorm, 3},
                    ScanCase{"RamLostThrice", 0, kDiscrRamAfter, 3}),
    [](const testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Set-up faults end the scan before the instrument moves: no ramp was started.
// The discriminator for each scan: the first row that applies wins, for 1 and 2 bytes a pixel.
TEST(RampScan, DiscriminatorChoice) {
  datamat out1{};
  const discrFunc none = nullptr;
  struct Case {
    const char* what;
    int mode, focus, bailout, type, sampling, top_slice;
    bool with_out1;
    discrFunc eight, sixteen;  // sixteen = none with refused: the 16-bit choice is refused
    bool refused16;
  } const cases[] = {
      {"bail-out before focus sampling", kDiscrNorm, 1, 1, 20, 1, 0, false, discr_peak_diff8_pts,
       discr_peak_diff16_pts, false},
      {"bail-out in RAM", kDiscrRamWorker, 0, 1, 4, 0, 0, false, discr_peak_diff8_pts, discr_peak_diff16_pts, false},
      {"focus sampling", kDiscrNorm, 1, 0, 0, 1, 0, false, discr_focus_sample8, none, true},
      {"focus, NORM", kDiscrNorm, 1, 0, 20, 0, 0, false, discr_abs_diff8, discr_peak_diff16, false},
      {"focus sampling outside NORM", kDiscrRamWorker, 1, 0, 0, 1, 0, false, discr_peak_diff8, discr_peak_diff16,
       false},
      {"focus outside NORM", kDiscrRamAfter, 1, 0, 0, 0, 0, false, discr_peak_diff8, discr_peak_diff16, false},
      {"type 20 without the first output", kDiscrNorm, 0, 0, 20, 0, 0, false, discr_peak_only8, discr_peak_only16,
       false},
      {"type 20 with the first output", kDiscrNorm, 0, 0, 20, 0, 0, true, discr_peak_diff8, discr_peak_diff16, false},
      {"type 19", kDiscrNorm, 0, 0, 19, 0, 0, false, discr_peak_diff8, discr_peak_diff16, false},
      {"type 21", kDiscrNorm, 0, 0, 21, 0, 0, false, discr_peak_diff8, discr_peak_diff16, false},
      {"type 4, RAM worker", kDiscrRamWorker, 0, 0, 4, 0, 0, false, none, none, false},
      {"type 5, RAM after", kDiscrRamAfter, 0, 0, 5, 0, 0, false, none, none, false},
      {"type 4, NORM", kDiscrNorm, 0, 0, 4, 0, 0, false, discr_peak_diff8, discr_peak_diff16, false},
      {"type 4, top slice in RAM", kDiscrRamWorker, 0, 0, 4, 0, 1, false, discr_peak_diff8, discr_peak_diff16, false},
      {"type 3, RAM", kDiscrRamWorker, 0, 0, 3, 0, 0, false, discr_peak_diff8, discr_peak_diff16, false},
      {"type 6, RAM", kDiscrRamAfter, 0, 0, 6, 0, 0, false, discr_peak_diff8, discr_peak_diff16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fda_anal f{};
    f.fdaType = c.type;
    f.focusSampling = c.sampling;
    f.topSliceRam = c.top_slice;
    f.fdaOut1 = c.with_out1 ? &out1 : nullptr;
    gl_discr_func = discr_peak_only16;
    ASSERT_EQ(select_discr_func(&f, c.mode, c.focus, c.bailout, 1), 0);
    EXPECT_EQ(gl_discr_func, c.eight);
    CapturePrintf log;
    gl_discr_func = discr_peak_only8;
    const int e = select_discr_func(&f, c.mode, c.focus, c.bailout, 2);
    if (c.refused16) {
      EXPECT_EQ(e, ERR_PARAM_OUT_OF_RANGE);
      EXPECT_EQ(log.text(), "select_discr_func: Focus sampling not implemented for 16-bit acquisition\n");
    } else {
      EXPECT_EQ(e, 0);
      EXPECT_EQ(gl_discr_func, c.sixteen);
      EXPECT_EQ(log.text(), "");
    }
  }
}

TEST(RampScan, SetUpChecks) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(1), 0);
  int btw = -1;
  for (int k = 0; k < rig.si->rampCount; ++k)
    if (rig.si->rampTable[k].hdr.rampType == 17 && std::fabs(rig.si->rampTable[k].hdr.cameraRate - 60) < 0.1) btw = k;
  ASSERT_GE(btw, 0);
  const int swli = rig.si->rampIndex;
  struct Case {
    const char* name;
    windowInfo window;
    float fpf;
    int fda_type, mode, qsize, ramp;
    int want;
    const char* message;
  } cases[] = {
      {"window at x = 2", {2, 48, 64, 32}, 0.25f, 0, 1, 64, swli, ERR_IMPROPER_WINDOW, nullptr},
      {"window past the frame", {300, 48, 64, 32}, 0.25f, 0, 1, 64, swli, ERR_IMPROPER_WINDOW, nullptr},
      {"half a fringe per frame", kWindow, 0.5f, 0, 1, 64, swli, ERR_INVALID_PARAM,
       "ac_vk_measure: invalid fda_anal->fringesPerFrame = 0.5\n"},
      {"three quarters pass that check", kWindow, 0.75f, 0, 1, 64, swli, ERR_INVALID_PARAM,
       "ac_vk_measure: rip->hdr.fringesPerFrame = 0.25  fda_anal->fringesPerFrame = 0.75\n"},
      {"unknown type", kWindow, 0.25f, 2, 1, 64, swli, ERR_INVALID_PARAM, "Unknown fdaType = 2\n"},
      {"phase type in NORM", kWindow, 0.75f, 20, 1, 64, btw, ERR_DISCR_MODE_RAM,
       "ac_vk_measure: FDA Res Phase requires Discr Mode RAM\n"},
      {"BTW ramp, type 0", kWindow, 0.75f, 0, 2, 64, btw, ERR_INVALID_PARAM,
       "ac_vk_measure: invalid fdaType = 0 for rampType BTW\n"},
      {"SWLI ramp, phase type", kWindow, 0.25f, 21, 2, 64, swli, ERR_INVALID_PARAM,
       "ac_vk_measure: invalid fdaType = 21 for rampType SWLI\n"},
      {"type 8, short queue", kWindow, 0.25f, 8, 1, 255, swli, ERR_INVALID_PARAM,
       "ac_vk_measure: queue size 255 is too small\n"},
      {"queue longer than the scan", kWindow, 0.25f, 0, 1, 248, swli, ERR_PARAM_OUT_OF_RANGE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.si->rampIndex = c.ramp;
    datamat out;
    dm_init_data(&out);
    ASSERT_EQ(measure_everywhere(&out, c.window), 0);
    fda_anal f = scan_record();
    f.fringesPerFrame = c.fpf;
    f.fdaType = c.fda_type;
    CapturePrintf log;
    EXPECT_EQ(ac_vk_measure(rig.si, &out, nullptr, c.mode, 1, &f, c.qsize, 0, 0, 0, 0, 1, 0, nullptr, nullptr,
                            nullptr, nullptr),
              c.want);
    if (c.message) {
      EXPECT_EQ(log.text(), c.message);
    }
    EXPECT_FALSE(rig.world.ramp.started);
    dm_free_data(&out);
  }
}

// Live video runs again after a scan that failed in its grab, and the ramp is at rest.
TEST(RampScan, LiveVideoComesBackAfterAFailedGrab) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(1), 0);
  ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  rig.acq.sim.control("lost_repeats", 3);
  rig.acq.sim.control("lost_frame", 5);
  datamat out;
  dm_init_data(&out);
  ASSERT_EQ(measure_everywhere(&out, kWindow), 0);
  fda_anal f = scan_record();
  CapturePrintf log;
  EXPECT_EQ(ac_vk_measure(rig.si, &out, nullptr, kDiscrNorm, 1, &f, 64, 0, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr, nullptr),
            ERR_LOST_FRAME);
  EXPECT_TRUE(rig.si->acqRunning);
  EXPECT_FALSE(rig.world.ramp.started);
  EXPECT_EQ(rig.world.pifoc_level, 32768);
  (void)fg_set_live(rig.si, 0);
  dm_free_data(&out);
}

// Memory of all frames is sized in 64 bits: a scan of more than 4 GB is counted, not wrapped.
TEST(ScanMemory, SizesBeyondFourGigabytes) {
  // A scan run earlier in this process leaves the scan memory set up, which the allocation
  // below must come before.
  ac_vk_free_globals();
  const windowInfo big{0, 0, 10000, 10000};
  EXPECT_EQ(ac_vk_pxfbuf_bytes(10000, &big, 4), 4000000000000ull);
  const windowInfo vga{0, 0, 640, 480};
  EXPECT_EQ(ac_vk_pxfbuf_bytes(7000, &vga, 2), 4300800000ull);
  CapturePrintf log;
  EXPECT_EQ(ac_vk_swli_alloc("10001,640,480,2"), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(log.text(),
            "NumFrames must be in the range [1,10000]\n"
            "Invalid value in SWLI allocation specification: \"10001,640,480,2\"\n");
  log.clear();
  EXPECT_EQ(ac_vk_swli_alloc("640,480"), ERR_INVALID_PARAM);
  EXPECT_EQ(log.text(),
            "Invalid format for SWLI allocation specification: \"640,480\"\n"
            "Expected \"NumFrames,FrameWidth,FrameHeight,ElemSize\"\n");
  log.clear();
  EXPECT_EQ(ac_vk_swli_alloc("4,64,32,2"), 0);
  EXPECT_NE(log.text().find("SWLI allocation: NumFrames=4, FrameWidth=64, FrameHeight=32, ElemSize=2 "),
            std::string::npos);
  EXPECT_NE(log.text().find("(16384 bytes)"), std::string::npos);
  EXPECT_EQ(log.text().substr(log.text().size() - 3), "OK\n");
  // Only before the first scan.
  log.clear();
  EXPECT_EQ(ac_vk_prealloc_pxfbuf(4, &vga, 1), ERR_INVALID_PARAM);
  EXPECT_EQ(log.text(), "ac_vk_prealloc_pxfbuf must be called before the first SWLI acquisition\n");
  ac_vk_free_globals();
}

// Each value's range at its edges (frames, width and height 1 to 10000, element size 1 to 4), the
// first value out of range named, the separators a user may write, and the longest text.
TEST(ScanMemory, AllocationValuesAtTheirEdges) {
  const std::string nearly_long = "1,1,1," + std::string(92, '0') + "1";  // 99 characters
  const struct Case {
    std::string spec;
    int err;
    const char* said;  // the first line logged
  } cases[] = {
      {"1,1,1,1", 0, "SWLI allocation: NumFrames=1, FrameWidth=1, FrameHeight=1, ElemSize=1 "},
      {"10000,1,1,1", 0, "SWLI allocation: NumFrames=10000, FrameWidth=1, FrameHeight=1, ElemSize=1 "},
      {"1,10000,1,1", 0, "SWLI allocation: NumFrames=1, FrameWidth=10000, FrameHeight=1, ElemSize=1 "},
      {"1,1,10000,1", 0, "SWLI allocation: NumFrames=1, FrameWidth=1, FrameHeight=10000, ElemSize=1 "},
      {"1,1,1,4", 0, "SWLI allocation: NumFrames=1, FrameWidth=1, FrameHeight=1, ElemSize=4 "},
      {"0,1,1,1", ERR_PARAM_OUT_OF_RANGE, "NumFrames must be in the range [1,10000]\n"},
      {"10001,1,1,1", ERR_PARAM_OUT_OF_RANGE, "NumFrames must be in the range [1,10000]\n"},
      {"1,0,1,1", ERR_PARAM_OUT_OF_RANGE, "FrameWidth must be in the range [1,10000]\n"},
      {"1,10001,1,1", ERR_PARAM_OUT_OF_RANGE, "FrameWidth must be in the range [1,10000]\n"},
      {"1,1,0,1", ERR_PARAM_OUT_OF_RANGE, "FrameHeight must be in the range [1,10000]\n"},
      {"1,1,10001,1", ERR_PARAM_OUT_OF_RANGE, "FrameHeight must be in the range [1,10000]\n"},
      {"1,1,1,0", ERR_PARAM_OUT_OF_RANGE, "ElemSize must be in the range [1,4]\n"},
      {"1,1,1,5", ERR_PARAM_OUT_OF_RANGE, "ElemSize must be in the range [1,4]\n"},
      // Checked in order, each as it is read: the first value out of range is the one named.
      {"0,0,0,0", ERR_PARAM_OUT_OF_RANGE, "NumFrames must be in the range [1,10000]\n"},
      {"1,1,0,9", ERR_PARAM_OUT_OF_RANGE, "FrameHeight must be in the range [1,10000]\n"},
      // Blanks separate the values as commas do.
      {"2 3 4 1", 0, "SWLI allocation: NumFrames=2, FrameWidth=3, FrameHeight=4, ElemSize=1 "},
      {"2, 3, 4, 1", 0, "SWLI allocation: NumFrames=2, FrameWidth=3, FrameHeight=4, ElemSize=1 "},
      {nearly_long, 0, "SWLI allocation: NumFrames=1, FrameWidth=1, FrameHeight=1, ElemSize=1 "},
      {nearly_long + "0", ERR_INVALID_PARAM, "Invalid format for SWLI allocation specification: \""},
      {"1,1,1", ERR_INVALID_PARAM, "Invalid format for SWLI allocation specification: \"1,1,1\"\n"},
      {"1,1,1,1,1", ERR_INVALID_PARAM, "Invalid format for SWLI allocation specification: \"1,1,1,1,1\"\n"},
      {"1,x,1,1", ERR_INVALID_PARAM, "Invalid format for SWLI allocation specification: \"1,x,1,1\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    ac_vk_free_globals();
    CapturePrintf log;
    EXPECT_EQ(ac_vk_swli_alloc(c.spec.c_str()), c.err);
    const std::string& t = log.text();
    EXPECT_EQ(t.substr(0, t.find('\n') + 1).find(c.said), 0u) << t;
    if (c.err == ERR_PARAM_OUT_OF_RANGE) {
      EXPECT_NE(t.find("Invalid value in SWLI allocation specification: \"" + c.spec + "\"\n"), std::string::npos) << t;
    }
    if (c.err == 0) {
      EXPECT_EQ(t.substr(t.size() - 3), "OK\n") << t;
    }
  }
  CapturePrintf log;
  EXPECT_EQ(ac_vk_swli_alloc(nullptr), ERR_INVALID_PARAM);
  EXPECT_EQ(log.text().find("Invalid format for SWLI allocation specification: \"<NULL>\"\n"), 0u);
  ac_vk_free_globals();
}

}  // namespace

namespace {

SimClock* g_clock = nullptr;
double rig_now() { return g_clock->now(); }
void rig_sleep(int32_t ms) { g_clock->advance(ms / 1000.0); }

// The simulated profiler scanning with its Z motor: the camera and the motion library on one
// virtual clock, the world's focus following the Z axis.
struct MotorRig {
  Started acq;
  SimMotion motion;
  TempDir dir;
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  int result = -1;

  MotorRig() {
    if (acq.result || !motion.handle) return;
    g_clock = acq.sim.clock();
    motion.set_clock(rig_now);
    inst_sleep_ms = rig_sleep;
    inst_clock_sec = rig_now;
    const std::string config = dir / "stage.cfg";
    std::FILE* f = std::fopen(config.c_str(), "w");
    std::fputs("# the library reads its own configuration\n", f);
    std::fclose(f);
    si->valid = 1;
    si->sysSerial = 100001;
    si->scanCal[0] = si->scanCal[1] = 1;
    si->motionConfig = si_strdup(config.c_str());
    si->motionDevice = si_strdup("TessarayX");
    si->zAxisCal = 1;
    si->rampIndex = -1;
    (void)dev_init_cntrl(0);
    if ((result = mc_setup(si, 0))) return;
    // This controller wants Z homed before a scan.
    if ((result = mc_driver_table.find_home(si->motionCtrlInfo, si->motionCtrlInfo->z_axis))) return;
    motion.attach_world(&world);
    world.white_light = true;
    world.wl_mean = 648e-9;
    world.wl_band = 250e-9;
    world.radius = 0, world.tilt_x = 2e-3, world.tilt_y = -1e-3;
    world.light = 1;
    world.bits = 8, world.a = 120, world.b = 100;  // counts of the 8-bit mode
    // The surface lies where the focus is now: the middle of an upward scan from here.
    world.piston = world.focus_at(g_clock->now());
    acqWindowSettings req{1, si->grab_skip, si->acqSubsample, {}};
    if ((result = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr))) return;
    result = pl_update_sysinfo(si, 0);
  }
  ~MotorRig() {
    motion.attach_world(nullptr);
    if (mcInfo* mc = si->motionCtrlInfo) (void)mc_close(si, mc);
    mc_free_record(si);
    si_free_text(&si->motionConfig);
    si_free_text(&si->motionDevice);
    ac_vk_free_globals();
    si->valid = 0;
  }
  // The controller sets speeds in coarse steps: a source wavelength (given to the world and
  // answered) for which a quarter fringe per frame at 60 frames a second is a speed it sets
  // exactly; 0 when the speed cannot be set.
  double exact_speed_wavelength() {
    mcInfo* mc = si->motionCtrlInfo;
    const int z = mc->z_axis;
    const uint16_t rate = mc->axis[z].prog_rate;
    float achieved = 0;
    if (mc_set_lin_velocity(mc, z, float(60 * 0.081 * kMcMicronsToInches), &achieved) ||
        mc_driver_table.set_velocity(mc, z, rate))
      return 0;
    return world.wl_mean = 8 * achieved / kMcMicronsToInches / 60 * 1e-6;
  }
  // The Z moves the library was asked for, in counts.
  std::vector<long> z_moves() const {
    std::vector<long> out;
    const std::string log = motion.log();
    for (size_t at = 0; (at = log.find("Move Z ", at)) != std::string::npos; at += 7)
      out.push_back(std::strtol(log.c_str() + at + 7, nullptr, 10));
    return out;
  }
};

struct MotorCase {
  const char* name;
  int mode;
  double backlash;  // um
  bool onboard = false;  // the frame grabber discriminates
  int direction = 1;     // 1 up, 2 down
};

void PrintTo(const MotorCase& c, std::ostream* os) { *os << c.name; }

class MotorScan : public testing::TestWithParam<MotorCase> {};

// The waits of a scan, each with how much of the motion library's log was written before it.
struct SleepAfterMove {
  size_t log_size;
  int32_t ms;
};
std::vector<SleepAfterMove> g_sleeps;
const SimMotion* g_motion = nullptr;

TEST_P(MotorScan, PeakFramesBracketTheSurface) {
  const MotorCase c = GetParam();
  MotorRig rig;
  ASSERT_EQ(rig.result, 0);
  mcInfo* mc = rig.si->motionCtrlInfo;
  const int z = mc->z_axis;
  rig.si->zAxisBacklash = c.backlash;
  if (c.onboard) {
    rig.si->onboardProc = 1;
    rig.acq.sim.control("onboard_proc", 1);
  }
  const uint16_t rate_before = mc->axis[z].prog_rate;
  const double wavelength = rig.exact_speed_wavelength();
  ASSERT_GT(wavelength, 0);
  const int joy_top = mc->joystick_top, report_top = mc->pos_report_top;
  const double counts_before = rig.motion.position(z);
  rig.motion.clear_log();
  mc->poll_ms = 37;  // the controller's settle delay, unlike any other wait of the scan
  g_sleeps.clear();
  g_motion = &rig.motion;
  inst_sleep_ms = [](int32_t ms) {
    g_sleeps.push_back({std::strlen(g_motion->log()), ms});
    rig_sleep(ms);
  };
  CapturePrintf log;
  datamat out;
  dm_init_data(&out);
  ASSERT_EQ(measure_everywhere(&out, kWindow), 0);
  fda_anal f = scan_record();
  f.wavelengthMean = wavelength;
  const double len = 10;  // um asked for
  const int e = ac_vk_measure(rig.si, &out, nullptr, c.mode, 1, &f, 64, 0, 0, 0, 0, c.direction, len, nullptr,
                              nullptr, nullptr, nullptr);
  inst_sleep_ms = rig_sleep;
  ASSERT_EQ(e, 0) << log.text();
  // Frames: the length grown by 5 um and the backlash, an eighth of the wavelength a frame.
  const int frames = int(std::lround((len + 5 + c.backlash) / (wavelength * 1e6 / 8)));
  EXPECT_EQ(f.nFrames, frames);
  const std::vector<int> want = focus_reference(rig.acq.sim, rig.world, rig.si, frames, kWindow);
  ASSERT_EQ(want.size(), size_t(kWindow.width) * kWindow.height);
  int worst = 0;
  for (size_t k = 0; k < want.size(); ++k) worst = std::max(worst, std::abs(f.pfn[k] - want[k]));
  EXPECT_LE(worst, 1);
  // The moves: to the run-up (7.5 um and the backlash back), forward by the backlash to the
  // start (no move without backlash), through the grown length, then back to the start; a
  // downward scan the same way round from above.
  const double per_um = 200000 * kMcMicronsToInches;  // the simulated Z: 200000 counts an inch
  const double sense = c.direction == 1 ? 1 : -1;
  const std::vector<long> m = rig.z_moves();
  const size_t at = c.backlash > 0 ? 1 : 0;
  ASSERT_GE(m.size(), at + 3) << rig.motion.log();
  EXPECT_NEAR(double(m[0]), counts_before - sense * (7.5 + c.backlash) * per_um, 1.0);
  EXPECT_NEAR(double(m[at]), double(m[0]) + sense * c.backlash * per_um, 1.0);
  EXPECT_NEAR(double(m[at + 1] - m[at]), sense * (len + 5 + c.backlash) * per_um, 1.0);
  EXPECT_EQ(m.back(), m[at]);
  // After each approach move and the return after the grab, every wait until the next move is the
  // controller's settle delay.
  std::vector<size_t> logged;
  const std::string text = rig.motion.log();
  for (size_t p = 0; (p = text.find("Move Z ", p)) != std::string::npos; p += 7) logged.push_back(p);
  ASSERT_EQ(logged.size(), m.size());
  for (size_t k : {size_t(0), at, at + 2}) {
    SCOPED_TRACE(k);
    int waits = 0;
    for (const SleepAfterMove& s : g_sleeps)
      if (s.log_size > logged[k] && s.log_size <= logged[k + 1]) {
        ++waits;
        EXPECT_EQ(s.ms, 37);
      }
    EXPECT_GE(waits, 1);
  }
  // At rest where the scan started, at the speed it had, the stacks as they were.
  EXPECT_NEAR(rig.motion.position(z), double(m[at]), 0.5);
  EXPECT_EQ(mc->axis[z].prog_rate, rate_before);
  EXPECT_EQ(mc->joystick_top, joy_top);
  EXPECT_EQ(mc->pos_report_top, report_top);
  // A quarter fringe per frame at the speed asked for, negative for a scan that runs top-down.
  EXPECT_NEAR(f.rampToPhase, sense * 1024, 1e-3);
  dm_free_data(&out);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MotorScan,
                         testing::Values(MotorCase{"Norm", kDiscrNorm, 0}, MotorCase{"RamWorker", kDiscrRamWorker, 2},
                                         MotorCase{"RamAfter", kDiscrRamAfter, 0},
                                         MotorCase{"Onboard", kDiscrNorm, 2, true},
                                         MotorCase{"Down", kDiscrNorm, 2, false, 2}),
                         [](const testing::TestParamInfo<MotorCase>& i) { return std::string(i.param.name); });


// A focus search scans the grown length centred on where Z stands, with the absolute-difference
// discriminator, and stays at the end of the scan when it succeeds; a failed one goes back.
TEST(MotorScan, FocusSearchIsCentredAndEndsWhereItIs) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    MotorRig rig;
    ASSERT_EQ(rig.result, 0);
    mcInfo* mc = rig.si->motionCtrlInfo;
    const int z = mc->z_axis;
    const double backlash = 2, len = 20;  // um
    rig.si->zAxisBacklash = backlash;
    const uint16_t rate_before = mc->axis[z].prog_rate;
    const double wavelength = rig.exact_speed_wavelength();
    ASSERT_GT(wavelength, 0);
    if (fails) {
      rig.acq.sim.control("lost_repeats", 3);
      rig.acq.sim.control("lost_frame", 30);
    }
    const int joy_top = mc->joystick_top, report_top = mc->pos_report_top;
    const double counts_before = rig.motion.position(z);
    rig.motion.clear_log();
    CapturePrintf log;
    datamat out;
    dm_init_data(&out);
    ASSERT_EQ(measure_everywhere(&out, kWindow), 0);
    fda_anal f = scan_record();
    f.wavelengthMean = wavelength;
    const int e = ac_vk_measure(rig.si, &out, nullptr, kDiscrNorm, 1, &f, 64, 1, 0, 0, 0, 1, len, nullptr, nullptr,
                                nullptr, nullptr);
    const double grown = len + 5 + backlash, per_um = 200000 * kMcMicronsToInches;
    const std::vector<long> m = rig.z_moves();
    ASSERT_GE(m.size(), 3u) << rig.motion.log();
    // Run-up: half the grown length and the backlash; the backlash forward; the grown length.
    EXPECT_NEAR(double(m[0]), counts_before - (grown / 2 + backlash) * per_um, 1.0);
    EXPECT_NEAR(double(m[1]), double(m[0]) + backlash * per_um, 1.0);
    EXPECT_NEAR(double(m[2] - m[1]), grown * per_um, 1.0);
    if (fails) {
      EXPECT_EQ(e, ERR_LOST_FRAME);
      EXPECT_EQ(m.back(), m[1]);
      EXPECT_NEAR(rig.motion.position(z), double(m[1]), 0.5);
    } else {
      ASSERT_EQ(e, 0) << log.text();
      const int frames = int(std::lround(grown / (wavelength * 1e6 / 8)));
      EXPECT_EQ(f.nFrames, frames);
      const std::vector<int> want = focus_reference(rig.acq.sim, rig.world, rig.si, frames, kWindow);
      ASSERT_EQ(want.size(), size_t(kWindow.width) * kWindow.height);
      // Falls count as much as rises: the fall a frame after the largest rise may win, so a
      // pixel's peak lies within two frames, and on average within one.
      int worst = 0;
      double sum = 0;
      for (size_t k = 0; k < want.size(); ++k) {
        worst = std::max(worst, std::abs(f.pfn[k] - want[k]));
        sum += f.pfn[k] - want[k];
      }
      EXPECT_LE(worst, 2);
      EXPECT_LE(std::fabs(sum / double(want.size())), 1.0);
      EXPECT_EQ(m.size(), 3u) << "no move back";
      EXPECT_NEAR(rig.motion.position(z), double(m[2]), 0.5);
    }
    EXPECT_EQ(mc->axis[z].prog_rate, rate_before);
    EXPECT_EQ(mc->joystick_top, joy_top);
    EXPECT_EQ(mc->pos_report_top, report_top);
    dm_free_data(&out);
  }
}

// A controller that wants Z homed refuses the scan while it is not, before anything moves, and
// leaves the instrument as it found it.
TEST(MotorScan, UnhomedZIsRefusedBeforeAnyMove) {
  MotorRig rig;
  ASSERT_EQ(rig.result, 0);
  mcInfo* mc = rig.si->motionCtrlInfo;
  const int z = mc->z_axis;
  ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  mc->axis[z].homed = 0;
  const uint16_t rate_before = mc->axis[z].prog_rate;
  const int joy_top = mc->joystick_top, report_top = mc->pos_report_top;
  const double counts_before = rig.motion.position(z);
  rig.motion.clear_log();
  datamat out;
  dm_init_data(&out);
  ASSERT_EQ(measure_everywhere(&out, kWindow), 0);
  fda_anal f = scan_record();
  CapturePrintf log;
  EXPECT_EQ(ac_vk_measure(rig.si, &out, nullptr, kDiscrNorm, 1, &f, 64, 0, 0, 0, 0, 1, 10, nullptr, nullptr, nullptr, nullptr),
            ERR_MC_Z_NO_HOME);
  EXPECT_TRUE(rig.z_moves().empty()) << rig.motion.log();
  EXPECT_EQ(rig.motion.position(z), counts_before);
  EXPECT_EQ(mc->axis[z].prog_rate, rate_before);
  EXPECT_EQ(mc->joystick_top, joy_top);
  EXPECT_EQ(mc->pos_report_top, report_top);
  EXPECT_TRUE(rig.si->acqRunning);
  (void)fg_set_live(rig.si, 0);
  dm_free_data(&out);
}
}  // namespace

namespace {

int g_written_buckets = -1;
std::string g_written_path;
// The mask the writer got: whether there was one, its bits, and whether each pixel (row by row
// from the top, as the file stores it) shares a bit with them.
bool g_written_mask = false;
int g_written_mask_bits = -1;
std::vector<bool> g_written_inside;
int record_write(const char* path, const uint8_t*, const swliScanHeader* hdr, const fbmat* frames, const datamat* pfn,
                 const shortmat* contrast, const mask* msk, const shortmat*) {
  g_written_path = path;
  g_written_buckets = frames ? frames->n_buckets : -1;
  g_written_mask = msk != nullptr;
  g_written_inside.clear();
  if (msk) {
    g_written_mask_bits = msk->bits;
    // Mask rows are stored bottom-up, each padded to 4 bytes.
    const int stride = mask_padded_width(msk->window);
    for (int y = 0; y < msk->window.height; ++y)
      for (int x = 0; x < msk->window.width; ++x)
        g_written_inside.push_back((msk->matrix[size_t(msk->window.height - 1 - y) * stride + x] & msk->bits) != 0);
  }
  return hdr && pfn && contrast ? 0 : ERR_INVALID_PARAM;
}

// The recording writer installed for a test's scans, the program's own put back at the end.
struct RecordedWrites {
  const acVkWriteScanFileFn saved = ac_vk_write_scan_file;
  RecordedWrites() { ac_vk_write_scan_file = record_write; }
  ~RecordedWrites() { restore(); }
  void restore() { ac_vk_write_scan_file = saved; }
};

struct Scan {
  ScanRig& rig;
  datamat out;
  fda_anal f = scan_record();
  explicit Scan(ScanRig& r) : rig(r) {
    dm_init_data(&out);
    EXPECT_EQ(measure_everywhere(&out, kWindow), 0);
  }
  ~Scan() { dm_free_data(&out); }
  int run(int mode, int qsize = 64, int bailout = 0, double fraction = 0) {
    return ac_vk_measure(rig.si, &out, nullptr, mode, 1, &f, qsize, 0, bailout, fraction, 0, 1, 0, nullptr, nullptr,
                         nullptr, nullptr);
  }
};

// Bail-out: the NORM grab ends once the share of settled pixels reaches the fraction; pixels
// not settled then lose their peak. A scan where too few pixels ever settle has too little data.
TEST(RampScan, BailOut) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(1), 0);
  {
    Scan s(rig);
    CapturePrintf log;
    ASSERT_EQ(s.run(kDiscrNorm, 64, 1, 0.9), 0) << log.text();
    EXPECT_LT(s.f.nFrames, 247);
    const std::vector<int> want = rig.reference(kWindow);
    ASSERT_EQ(want.size(), size_t(kWindow.width) * kWindow.height);
    int settled = 0, worst = 0;
    for (size_t k = 0; k < want.size(); ++k) {
      if (s.f.pfn[k] == 0) continue;
      ++settled;
      worst = std::max(worst, std::abs(s.f.pfn[k] - want[k]));
    }
    EXPECT_GE(settled, int(0.9 * double(want.size())));
    EXPECT_LE(worst, 1);
  }
  // Half the window's surface lies beyond the scan's reach: those pixels never see fringes.
  rig.world.tilt_x = -0.1;
  rig.world.piston = -101.75e-6;
  Scan s(rig);
  CapturePrintf log;
  EXPECT_EQ(s.run(kDiscrNorm, 64, 1, 0.9), ERR_NOT_ENOUGH_DATA);
  EXPECT_FALSE(rig.world.ramp.started);
}

// The scan data file: the log line names what it carries, and the writer gets the queue.
TEST(RampScan, SavesTheScanData) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(1), 0);
  RecordedWrites recorded;
  Scan s(rig);
  s.f.saveScanData = 1;
  CapturePrintf log;
  EXPECT_EQ(s.run(kDiscrNorm), 0);
  EXPECT_NE(log.text().find("  Writing SWLI data file \"data.swl\" containing queue of 64 buckets, peak frame number "
                            "map, contrast map\n"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(g_written_path, "data.swl");
  EXPECT_EQ(g_written_buckets, 64);
  // Saved again under another name, with a comment.
  EXPECT_EQ(ac_vk_save_scan_data("again.swl", "a comment", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(g_written_path, "again.swl");
  EXPECT_STREQ(ac_vk_globals().hdr.comment, "a comment");
  // Without a writer installed the failure is named and returned.
  recorded.restore();
  log.clear();
  EXPECT_EQ(ac_vk_save_scan_data("again.swl", nullptr, nullptr, nullptr, nullptr), ERR_NOT_IMPLEMENTED);
  EXPECT_NE(log.text().find("ac_swli_write_data_file failed: ERR_NOT_IMPLEMENTED\n"), std::string::npos);
}

// The kept scan's mask says which points the scan measured, in the form a reload applies it: a
// pixel is inside when its byte shares a bit with the mask's bits. Points the out map left
// without data are outside; a scan of every point keeps no mask at all.
TEST(RampScan, TheKeptMaskHoldsExactlyTheMeasuredPoints) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(1), 0);
  const RecordedWrites recorded;
  struct Case {
    const char* name;
    int cut;  // the columns left of this one are not measured
  };
  for (const Case c : {Case{"every point", 0}, Case{"the left quarter left out", kWindow.width / 4}}) {
    SCOPED_TRACE(c.name);
    Scan s(rig);
    for (int y = 0; y < kWindow.height; ++y)
      std::fill(s.out.matrix + size_t(y) * kWindow.width, s.out.matrix + size_t(y) * kWindow.width + c.cut,
                0x7FFFFFF8);
    s.f.keepScanData = 1;
    CapturePrintf log;
    ASSERT_EQ(s.run(kDiscrNorm), 0) << log.text();
    ASSERT_EQ(ac_vk_save_scan_data("kept.swl", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(g_written_mask, c.cut > 0);
    if (!g_written_mask) continue;
    EXPECT_NE(g_written_mask_bits, 0) << "a mask of bits 0 leaves every point outside";
    ASSERT_EQ(g_written_inside.size(), size_t(kWindow.width) * kWindow.height);
    int wrong = 0;
    for (int y = 0; y < kWindow.height; ++y)
      for (int x = 0; x < kWindow.width; ++x) wrong += g_written_inside[size_t(y) * kWindow.width + x] != (x >= c.cut);
    EXPECT_EQ(wrong, 0);
  }
}

// A worker that fell behind at normal priority on a second try runs below normal priority from
// then on, for every scan at least that large.
TEST(RampScan, WorkerPriorityThresholdFollowsALostTry) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(1), 0);
  const int pixels = kWindow.width * kWindow.height;
  {
    Scan s(rig);
    CapturePrintf log;
    ASSERT_EQ(s.run(kDiscrRamWorker), 0);
    EXPECT_FALSE(ac_vk_globals().worker_below_normal);
    EXPECT_EQ(ac_vk_globals().worker_threshold, 307200);
  }
  rig.acq.sim.control("lost_repeats", 2);
  rig.acq.sim.control("lost_frame", 30);
  {
    Scan s(rig);
    CapturePrintf log;
    ASSERT_EQ(s.run(kDiscrRamWorker), 0);
    EXPECT_EQ(ac_vk_globals().worker_threshold, pixels);
  }
  Scan s(rig);
  CapturePrintf log;
  ASSERT_EQ(s.run(kDiscrRamWorker), 0);
  EXPECT_TRUE(ac_vk_globals().worker_below_normal);
  // Released memory forgets it.
  ac_vk_free_globals();
  EXPECT_EQ(ac_vk_globals().worker_threshold, 307200);
}

// A BTW ramp with a phase-resolution analysis keeps all frames in memory, the queue as long as
// the scan.
TEST(RampScan, BtwRampKeepsAllFrames) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(1), 0);
  for (int k = 0; k < rig.si->rampCount; ++k)
    if (rig.si->rampTable[k].hdr.rampType == 17 && std::fabs(rig.si->rampTable[k].hdr.cameraRate - 60) < 0.1)
      rig.si->rampIndex = k;
  const int frames = rig.si->rampTable[rig.si->rampIndex].hdr.nBuckets;
  Scan s(rig);
  s.f.fdaType = 20;
  s.f.fringesPerFrame = 0.75f;
  CapturePrintf log;
  ASSERT_EQ(s.run(kDiscrRamAfter, 16), 0) << log.text();
  EXPECT_EQ(s.f.nFrames, frames);
  EXPECT_EQ(s.f.allFrames.qsize, frames);
  EXPECT_EQ(s.f.allFrames.blocks[frames - 1],
            static_cast<uint8_t*>(s.f.allFrames.matrix) + size_t(frames - 1) * kWindow.width * kWindow.height);
  EXPECT_FALSE(rig.world.ramp.started);
}

}  // namespace

namespace {

// A frame grabber that discriminates on board: the peak frames it gives bracket the surface as
// numpy finds it, its queue holds each pixel's frames around the peak as the world rendered
// them, and the instrument is at rest afterwards.
TEST(OnboardScan, PeakFramesAndQueueFromTheBoard) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(1), 0);
  rig.si->onboardProc = 1;
  rig.acq.sim.control("onboard_proc", 1);
  ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  Scan s(rig);
  CapturePrintf log;
  const int q = 64;
  ASSERT_EQ(s.run(kDiscrNorm, q), 0) << log.text();
  EXPECT_EQ(s.f.nFrames, 247);
  const std::vector<int> want = rig.reference(kWindow);
  const size_t n = size_t(kWindow.width) * kWindow.height;
  ASSERT_EQ(want.size(), n);
  int worst = 0;
  for (size_t k = 0; k < n; ++k) worst = std::max(worst, std::abs(s.f.pfn[k] - want[k]));
  EXPECT_LE(worst, 1);
  // Each pixel's slot k mod q holds frame k from half a queue before its peak to half after.
  auto focus = reinterpret_cast<double (*)(int64_t)>(dlsym(rig.acq.sim.handle, "SimAcqFrameFocus"));
  ASSERT_TRUE(focus);
  SimWorld eight = rig.world;
  eight.bits = 8;
  const auto* queue = static_cast<const uint8_t*>(ac_vk_globals().queue.matrix);
  ASSERT_TRUE(queue);
  int checked = 0;
  for (size_t p = 0; p < n; p += 97) {
    const int x = kWindow.x + int(p % kWindow.width), y = kWindow.y + int(p / kWindow.width), peak = s.f.pfn[p];
    for (int k = std::max(0, peak - q / 2 + 1); k <= std::min(246, peak + q / 2); ++k, ++checked) {
      uint16_t v = 0;
      eight.render_scan(focus(k), k, int(rig.si->acqWidth), int(rig.si->acqHeight), x, y, 1, 1, &v, 1);
      ASSERT_EQ(queue[size_t(k % q) * n + p], v) << p << " frame " << k;
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_FALSE(rig.world.ramp.started);
  EXPECT_EQ(rig.world.pifoc_level, 32768);
  EXPECT_TRUE(rig.si->acqRunning);
  (void)fg_set_live(rig.si, 0);
}

TEST(OnboardScan, RefusalsAndTheStartOnItsOwnThread) {
  ScanRig rig;
  ASSERT_EQ(rig.result, 0);
  ASSERT_EQ(rig.use(0), 0);  // 16-bit frames
  rig.si->onboardProc = 1;
  rig.acq.sim.control("onboard_proc", 1);
  {
    Scan s(rig);
    CapturePrintf log;
    EXPECT_EQ(s.run(kDiscrNorm), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_NE(log.text().find("Multi-byte on-board acquisition not supported\n"), std::string::npos);
    EXPECT_FALSE(rig.world.ramp.started);
  }
  ASSERT_EQ(rig.use(1), 0);
  const windowInfo w = kWindow;
  std::vector<uint16_t> peaks(size_t(w.width) * w.height, 0xFFFF);
  EXPECT_EQ(fg_onboard_start(rig.si, 65, 64, &w, false), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(fg_onboard_start(rig.si, 16, 70000, &w, false), ERR_PARAM_OUT_OF_RANGE);
  acqReadRequest wrong{};
  wrong.command = 3;
  EXPECT_EQ(pl_read_onboard_result(rig.si, &wrong), ERR_INVALID_PARAM);
  // On its own thread: the wait gives the start's result, and the results are there to read.
  ASSERT_EQ(fg_set_live(rig.si, 0), 0);
  ASSERT_EQ(fg_onboard_start(rig.si, 16, 40, &w, true), 0);
  EXPECT_EQ(fg_onboard_wait(rig.si), 0);
  EXPECT_EQ(fg_read_onboard_pfn(rig.si, &w, peaks.data(), 60000), 0);
  EXPECT_TRUE(std::all_of(peaks.begin(), peaks.end(), [](uint16_t v) { return v < 40; }));
  EXPECT_EQ(pl_stop_onboard_proc(rig.si), 0);
  // A device without on-board processing.
  rig.si->onboardProc = 0;
  EXPECT_EQ(fg_onboard_start(rig.si, 16, 40, &w, false), ERR_INVALID_PARAM);
}

}  // namespace

}  // namespace scan_acquire_test
