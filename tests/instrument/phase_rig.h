// A whole simulated phase-measuring VKTR profiler: the acquisition library's camera and the VKTR
// board on one virtual clock, both driving the camera's world, with the generated ramps (for the
// 30 Hz 12-bit and the 60 Hz 8-bit mode) in the record's ramp table.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "acq_test_support.h"
#include "board_fixture.h"
#include "core/errors.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "test_data.h"

struct PhaseRig {
  Started acq;  // first: clears the record and starts the acquisition system
  GeneratedRamps ramps{"--no-config"};
  Link link{1, 6, acq.sim.clock ? acq.sim.clock() : nullptr};
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  int result = -1;

  PhaseRig() {
    const std::string cmd = std::string("/usr/bin/python3 ") + TS_MAKE_RAMPS + " " + (ramps.dir / "ramps") +
                            " --serial 100001 --pifoc 12345 --rate 60 --no-config";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    si->valid = 1;
    si->sysSerial = 100001;
    link.board().world = &world;
    if (acq.result || (result = rr_get_ramp_info(si))) return;
    si->rampIndex = -1;
    // kappa: the phase-shift ramps' default gain steps 90 degrees per frame (5 and 7 buckets).
    const rampInfo& e = *find(5, 30);
    const double per_frame = e.hdr.sampleClkFreq * 1000.0 / e.hdr.cameraRate;
    const int s = e.hdr.trigStartAddr;
    const double counts = (double(e.points[s + int(4 * per_frame)]) - e.points[s]) / 4;
    world.kappa = world.wavelength / 8 / (counts * e.hdr.rampGainDflt / 4095.0);
    world.phase0 = 0;
  }
  ~PhaseRig() {
    rr_free_ramp_table(si);
    si->valid = 0;
  }
  // The phase-shift ramp of a bucket count and camera rate.
  const rampInfo* find(int buckets, double rate) const {
    for (int k = 0; k < si->rampCount; ++k) {
      const rampInfo& e = si->rampTable[k];
      if (rr_is_pmi_type(e.hdr.rampType) && e.hdr.nBuckets == buckets && std::fabs(e.hdr.cameraRate - rate) < 0.1)
        return &e;
    }
    return nullptr;
  }
  // The gain that steps exactly a quarter fringe per frame (an eighth for 11 and 13 buckets) in
  // the simulator, from kappa and epsilon.
  double quarter_wave_gain(int buckets, double rate) const {
    const rampInfo& e = *find(buckets, rate);
    const double per_frame = e.hdr.sampleClkFreq * 1000.0 / e.hdr.cameraRate;
    const int s = e.hdr.trigStartAddr;
    const double counts = (double(e.points[s + int(4 * per_frame)]) - e.points[s]) / 4;
    const double wave_fraction = buckets >= 11 ? 1.0 / 16 : 1.0 / 8;  // of lambda in path per frame
    return 4095.0 * world.wavelength * wave_fraction / (world.kappa * (1 + world.epsilon) * counts);
  }
  // Selects the 8-bit 60 Hz mode (slot 1) or the 12-bit 30 Hz mode (slot 0) for acquisition.
  int use_mode(int slot) {
    acqWindowSettings req{slot, si->grab_skip, si->acqSubsample, {}};
    int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr);
    if (!e) e = pl_update_sysinfo(si, 0);
    return e;
  }
};
