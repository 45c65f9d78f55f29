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
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/ramps/ramp_table.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "surface_check.h"
#include "test_data.h"

// The phase-shift ramp of a bucket count and camera rate in the record's table.
inline const rampInfo* find_phase_ramp(const sysInfo* si, int buckets, double rate) {
  for (int k = 0; k < si->rampCount; ++k) {
    const rampInfo& e = si->rampTable[k];
    if (rr_is_pmi_type(e.hdr.rampType) && e.hdr.nBuckets == buckets && std::fabs(e.hdr.cameraRate - rate) < 0.1)
      return &e;
  }
  return nullptr;
}

// The drive counts per frame of a phase-shift ramp, from its points after the trigger, each
// point's bits in `mask` (a Tarn board's ramp points carry a trigger in bit 15 above 14 bits).
inline double counts_per_frame(const rampInfo& e, uint16_t mask = 0xFFFF) {
  const double per_frame = e.hdr.sampleClkFreq * 1000.0 / e.hdr.cameraRate;
  const int s = e.hdr.trigStartAddr;
  return (double(e.points[s + int(4 * per_frame)] & mask) - (e.points[s] & mask)) / 4;
}

// kappa: the phase-shift ramps' default gain steps 90 degrees per frame (5 and 7 buckets).
inline void aim_kappa(const sysInfo* si, SimWorld& world, uint16_t mask = 0xFFFF) {
  const rampInfo& e = *find_phase_ramp(si, 5, 30);
  world.kappa = world.wavelength / 8 / (counts_per_frame(e, mask) * e.hdr.rampGainDflt / 4095.0);
  world.phase0 = 0;
}

// Selects the 8-bit 60 Hz mode (slot 1) or the 12-bit 30 Hz mode (slot 0) for acquisition.
inline int use_acq_mode(sysInfo* si, int slot) {
  acqWindowSettings req{slot, si->grab_skip, si->acqSubsample, {}};
  int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr);
  if (!e) e = pl_update_sysinfo(si, 0);
  return e;
}

// ac_acquire of every surface case on a rig (its record si, world and use_mode), each case's
// frames checked against the world that rendered them; the live video is as it was after each.
template <typename Rig>
void acquire_every_surface_case(Rig& rig, CapturePrintf& cap) {
  SimWorld& w = rig.world;
  w.tilt_x = 2e-5;
  w.tilt_y = -1.5e-5;
  for (const SurfaceCase& c : kSurfaceCases) {
    SCOPED_TRACE(std::to_string(c.buckets) + " buckets, mode slot " + std::to_string(c.slot));
    cap.clear();
    ASSERT_EQ(rig.use_mode(c.slot), 0) << cap.text();
    set_surface_for_mode(w, c.slot);
    acParms p{};
    p.n_buckets = c.buckets;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    p.sfac_limit = 3;
    rig.si->rampIndex = -1;
    const int8_t live = rig.si->acqRunning;
    fbmat fb;
    dm_init_fbmat(&fb);
    ASSERT_EQ(ac_acquire(rig.si, &p, &surface_window(c.slot), &fb, nullptr), 0) << cap.text();
    EXPECT_EQ(rig.si->acqRunning, live);
    expect_surface_back(*rig.si, w, fb, c);
    dm_free_fbmat(&fb);
  }
}

struct PhaseRig {
  Started acq;  // first: clears the record and starts the acquisition system
  GeneratedRamps ramps{"--no-config"};
  Link link;
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  int result = -1;

  // The VKTR profiler of system type 6, or another board of the serial link.
  explicit PhaseRig(int board = 1, int system = 6) : link(board, system, acq.sim.clock ? acq.sim.clock() : nullptr) {
    const ScriptAnswer made = run_python_cached(
        TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"), "--serial 100001 --pifoc 12345 --rate 60 --no-config"});
    EXPECT_TRUE(made.ok()) << made.text();
    si->valid = 1;
    si->sysSerial = 100001;
    link.board().world = &world;
    if (acq.result || (result = rr_get_ramp_info(si))) return;
    si->rampIndex = -1;
    aim_kappa(si, world);
  }
  ~PhaseRig() {
    rr_free_ramp_table(si);
    si->valid = 0;
  }
  // The phase-shift ramp of a bucket count and camera rate.
  const rampInfo* find(int buckets, double rate) const { return find_phase_ramp(si, buckets, rate); }
  // The gain that steps exactly a quarter fringe per frame (an eighth for 11 and 13 buckets) in
  // the simulator, from kappa and epsilon.
  double quarter_wave_gain(int buckets, double rate) const {
    const double counts = counts_per_frame(*find(buckets, rate));
    const double wave_fraction = buckets >= 11 ? 1.0 / 16 : 1.0 / 8;  // of lambda in path per frame
    return 4095.0 * world.wavelength * wave_fraction / (world.kappa * (1 + world.epsilon) * counts);
  }
  // Selects the 8-bit 60 Hz mode (slot 1) or the 12-bit 30 Hz mode (slot 0) for acquisition.
  int use_mode(int slot) { return use_acq_mode(si, slot); }
};
