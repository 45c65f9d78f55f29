// The simulated VKTR PIFOC profiler on its board's virtual clock, for the tests that scan with it
// (the acquisition's and the application's) or switch its PIFOC between phase and scan.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/sys_info.h"
#include "instrument/acq_test_support.h"
#include "instrument/board_fixture.h"
#include "instrument/board_registers.h"
#include "instrument/frame_grabber.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/scan/scan_acquire.h"
#include "sim/sim_world.h"
#include "support/script_cache.h"
#include "test_data.h"

// The simulated VKTR PIFOC profiler in its 12-bit 30 Hz mode with the generated scan ramps, its
// focus driven by the played ramp through a white-light world.
struct ScanProfilerRig {
  Started acq;
  GeneratedRamps ramps{"--no-config"};
  Link link{1, 7, acq.sim.clock ? acq.sim.clock() : nullptr};
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  sysPifoc pifoc{};
  int result = -1;

  // The generator's options for the 60 Hz ramps: without a configuration file unless given.
  explicit ScanProfilerRig(const std::string& options = "--no-config") {
    const ScriptAnswer made = run_python_cached(
        TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"), "--serial 100001 --pifoc 12345 --rate 60 " + options});
    EXPECT_TRUE(made.ok()) << made.text();
    si->valid = 1;
    si->sysSerial = 100001;
    si->scanCal[0] = si->scanCal[1] = 1;
    link.board().world = &world;
    if (acq.result) return;
    si->pifoc = &pifoc;
    pifoc.serial = 12345;
    pifoc.offset = 32768;
    pifoc.noGainCorrection = 1;
    if ((result = rr_get_ramp_info(si)) || (result = uz_write_pzt_type(si, 1))) return;
    si->rampIndex = -1;
  }
  ~ScanProfilerRig() {
    ac_vk_free_globals();
    rr_free_ramp_table(si);
    si->pifoc = nullptr;
    si->valid = 0;
  }
  // Mode slot 0 (12-bit, 30 Hz) or 1 (8-bit, 60 Hz) becomes the acquisition's.
  int use_mode(int slot) {
    acqWindowSettings req{slot, si->grab_skip, si->acqSubsample, {}};
    int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr);
    if (!e) e = pl_update_sysinfo(si, 0);
    return e;
  }
  // The 20 um scan ramp of a camera rate; -1 without one.
  int scan_ramp_at(double rate) const {
    for (int k = 0; k < si->rampCount; ++k) {
      const rampInfo& e = si->rampTable[k];
      if (e.hdr.rampType == 0 && std::fabs(e.hdr.cameraRate - rate) < 0.1 && e.points) return k;
    }
    return -1;
  }
  // The simulated PIFOC moves ramp k's slope per frame. The profiler (system 7, no PIFOC
  // polarity) scans a rising ramp top-down: the focus falls.
  void follow_ramp(int k) {
    const rampInfo& e = si->rampTable[k];
    const double per_frame = e.hdr.sampleClkFreq * 1000.0 / e.hdr.cameraRate;
    const int s = e.hdr.trigStartAddr;
    const double counts = (double(e.points[s + int(8 * per_frame)]) - e.points[s]) / 8;
    world.pifoc_m_per_count = -e.hdr.rampSlope * 1e-9 / counts;
  }
  // The 20 um scan ramp of the 30 Hz mode, followed by the simulated PIFOC.
  int scan_ramp() {
    const int k = scan_ramp_at(30);
    if (k >= 0) follow_ramp(k);
    return k;
  }
};
