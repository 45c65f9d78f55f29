// White-light scans on the simulated PIFOC profiler: the played scan ramp moves the focus
// through a known tilted surface; the peak frame of every pixel must be the frame whose focus
// lies nearest the surface, as numpy computes it from the ramp file and the surface alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "acq_test_support.h"
#include "board_fixture.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "instrument/board_registers.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_acquire.h"
#include "instrument/scan/scan_grab.h"
#include "support/capture_printf.h"

namespace {

// The simulated VKTR PIFOC profiler with the generated ramps for its 30 Hz 12-bit and 60 Hz
// 8-bit modes, its focus driven by the played ramp, and a white-light source.
struct ScanRig {
  Started acq;
  GeneratedRamps ramps{"--no-config"};
  Link link{1, 7, acq.sim.clock ? acq.sim.clock() : nullptr};
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  sysPifoc pifoc{};
  int result = -1;

  ScanRig() {
    const std::string cmd = std::string("/usr/bin/python3 ") + TS_MAKE_RAMPS + " " + (ramps.dir / "ramps") +
                            " --serial 100001 --pifoc 12345 --rate 60 --no-config";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    si->valid = 1;
    si->sysSerial = 100001;
    si->scanCal[0] = si->scanCal[1] = 1;
    link.board().world = &world;
    if (acq.result) return;
    si->pifoc = &pifoc;
    si->pifoc->serial = 12345;
    si->pifoc->offset = 32768;
    si->pifoc->noGainCorrection = 1;
    if ((result = rr_get_ramp_info(si))) return;
    if ((result = uz_write_pzt_type(si, 1))) return;
    world.white_light = true;
    world.wl_mean = 648e-9;  // a quarter fringe per 81 nm frame
    world.wl_band = 250e-9;
    world.radius = 0, world.tilt_x = 2e-3, world.tilt_y = -1e-3, world.piston = 0.5e-6;
    world.light = 1;
    si->rampIndex = -1;
  }
  ~ScanRig() {
    ac_vk_free_globals();
    rr_free_ramp_table(si);
    si->pifoc = nullptr;
    si->valid = 0;
  }
  // The 20 um scan ramp of a camera rate.
  int scan_ramp(double rate) const {
    for (int k = 0; k < si->rampCount; ++k) {
      const rampInfo& e = si->rampTable[k];
      if (e.hdr.rampType == 0 && std::fabs(e.hdr.cameraRate - rate) < 0.1 && e.points) return k;
    }
    return -1;
  }
  // Mode slot 0 (12-bit, 30 Hz) or 1 (8-bit, 60 Hz); the scan ramp of its rate becomes current,
  // and the simulated PIFOC moves the ramp's slope per frame.
  int use(int slot) {
    acqWindowSettings req{slot, si->grab_skip, si->acqSubsample, {}};
    if (int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr)) return e;
    if (int e = pl_update_sysinfo(si, 0)) return e;
    si->rampIndex = scan_ramp(slot == 0 ? 30 : 60);
    // Fringes well inside the pixel range: 12-bit frames at the world's own levels, 8-bit ones lower.
    if (slot == 1) world.a = 120, world.b = 100;
    if (si->rampIndex < 0) return ERR_NO_RAMP_INFO;
    const rampInfo& e = si->rampTable[si->rampIndex];
    const double per_frame = e.hdr.sampleClkFreq * 1000.0 / e.hdr.cameraRate;
    const int s = e.hdr.trigStartAddr;
    const double counts = (double(e.points[s + int(8 * per_frame)]) - e.points[s]) / 8;
    world.pifoc_m_per_count = e.hdr.rampSlope * 1e-9 / counts;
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
    std::snprintf(args, sizeof args, " %s %.17g %.17g %d %d %d %d %d %d %d %.17g %.17g %.17g %.17g %.17g",
                  ramp_file().c_str(), double(e.hdr.cameraRate), world.pifoc_m_per_count, int(e.hdr.nBuckets),
                  int(si->acqWidth), int(si->acqHeight), w.x, w.y, w.width, w.height, world.pitch, world.piston,
                  world.tilt_x, world.tilt_y, world.radius);
    std::vector<int> out;
    FILE* p = popen((std::string("/usr/bin/python3 ") + TS_SCAN_PEAK_REFERENCE + args).c_str(), "r");
    if (!p) return out;
    int v;
    while (std::fscanf(p, "%d", &v) == 1) out.push_back(v);
    pclose(p);
    return out;
  }
};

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
  ASSERT_EQ(dm_resize_data(&out, &kWindow, 0), 0);
  fda_anal f = scan_record();
  const int e = ac_vk_measure(rig.si, &out, nullptr, c.mode, 1, &f, 64, 0, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr);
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
    // A quarter fringe per frame in counts of resolution 0.
    EXPECT_FLOAT_EQ(std::fabs(f.rampToPhase), 4096 * 0.25f);
  }
  // At rest after every exit: the ramp no longer played, the PIFOC at its offset.
  EXPECT_FALSE(rig.world.ramp.started);
  EXPECT_EQ(rig.world.pifoc_level, 32768);
  dm_free_data(&out);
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
    ASSERT_EQ(dm_resize_data(&out, &c.window, 0), 0);
    fda_anal f = scan_record();
    f.fringesPerFrame = c.fpf;
    f.fdaType = c.fda_type;
    CapturePrintf log;
    EXPECT_EQ(ac_vk_measure(rig.si, &out, nullptr, c.mode, 1, &f, c.qsize, 0, 0, 0, 0, 1, 0, nullptr, nullptr,
                            nullptr),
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
  ASSERT_EQ(dm_resize_data(&out, &kWindow, 0), 0);
  fda_anal f = scan_record();
  CapturePrintf log;
  EXPECT_EQ(ac_vk_measure(rig.si, &out, nullptr, kDiscrNorm, 1, &f, 64, 0, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr),
            ERR_LOST_FRAME);
  EXPECT_TRUE(rig.si->acqRunning);
  EXPECT_FALSE(rig.world.ramp.started);
  EXPECT_EQ(rig.world.pifoc_level, 32768);
  (void)fg_set_live(rig.si, 0);
  dm_free_data(&out);
}

// Memory of all frames is sized in 64 bits: a scan of more than 4 GB is counted, not wrapped.
TEST(ScanMemory, SizesBeyondFourGigabytes) {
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

}  // namespace
