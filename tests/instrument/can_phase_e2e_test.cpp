// End to end on the CAN interferometer (board 8, system 23): switched on through the simulated
// bridge, its triple PZT node 62 plays the ramps ac_acquire downloads into the same world the
// camera renders, and the known surface comes back through frames, phase and height as it does on
// the VKTR profiler.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "can_rig.h"
#include "instrument/frame_grabber.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "support/capture_printf.h"
#include "surface_check.h"

namespace can_phase_e2e_test {

namespace {

TEST(CanPhaseE2E, KnownSurfaceBackThroughTheTriplePztNode) {
  CapturePrintf cap;
  CanRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  EXPECT_NE(std::string::npos, cap.text().find("Instrument ON\n")) << cap.text();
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
    rig.si->rampIndex = -1;
    rig.can.clear_log();
    fbmat fb;
    dm_init_fbmat(&fb);
    ASSERT_EQ(ac_acquire(rig.si, &p, &surface_window(c.slot), &fb, nullptr), 0) << cap.text();
    // The ramp went to the node, its gain to its three segments, and the node started it.
    const std::string calls = rig.can.log();
    const rampInfo& ramp = rig.si->rampTable[rig.si->rampIndex];
    char data[64], gain[64];
    std::snprintf(data, sizeof data, "sdo 62 %04X/5 %d bytes", 0x2003 + ramp.slot, int(ramp.hdr.nPoints * 2));
    std::snprintf(gain, sizeof gain, "sdo 62 %04X/6 2 bytes = %d\n", 0x2003 + ramp.slot,
                  int(std::floor(4.0 * p.ramp_gain * ramp.hdr.rampTriple[0] + 0.5)));
    for (const char* call : {static_cast<const char*>(data), static_cast<const char*>(gain), "sdo 62 2000/0 1 bytes = 1\n"})
      EXPECT_NE(std::string::npos, calls.find(call)) << call << calls;
    EXPECT_TRUE(w.ramp.started);
    EXPECT_DOUBLE_EQ(w.ramp.clock_hz, ramp.hdr.sampleClkFreq * 1000.0);
    expect_surface_back(*rig.si, w, fb, c);
    dm_free_fbmat(&fb);
  }
}

// The frames a ramp triggers come at the ramp's time, frame k at its start + trigStartAddr /
// sampleClk + k (grabSkip + 1) / cameraRate: once a grab has them, the camera's clock stands at
// the last one at least, whatever live frames came before it, so that the next grab finds the
// ramp as far on as the frames already taken show it.
TEST(CanPhaseE2E, ARampTriggeredGrabLeavesTheClockAtItsLastFrame) {
  CapturePrintf cap;
  CanRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  for (const SurfaceCase& c : {kSurfaceCases[3], kSurfaceCases[4]}) {
    SCOPED_TRACE(std::to_string(c.buckets) + " buckets, mode slot " + std::to_string(c.slot));
    ASSERT_EQ(rig.use_mode(c.slot), 0) << cap.text();
    set_surface_for_mode(rig.world, c.slot);
    acParms p{};
    p.n_buckets = c.buckets;
    p.ramp_gain = p.ramp_gain_dflt = 2048;
    rig.si->rampIndex = -1;
    fbmat fb;
    dm_init_fbmat(&fb);
    ASSERT_EQ(ac_acquire(rig.si, &p, &surface_window(c.slot), &fb, nullptr), 0) << cap.text();
    const rr_ramp_hdr_t& h = rig.si->rampTable[rig.si->rampIndex].hdr;
    const double last = SimClock::seconds_of(rig.world.ramp.t0) + h.trigStartAddr / (h.sampleClkFreq * 1000.0) +
                        (c.buckets - 1) * (h.grabSkip + 1) / double(h.cameraRate);
    EXPECT_GE(can_rig::g_clock->now(), last - 1e-9);
    dm_free_fbmat(&fb);
  }
}

// The frame grabber's trigger modes on the CAN interferometer: a ramp-driven grab first switches
// the bridge's trigger output off (a grab along an external ramp switches it on once the ramp is
// armed), a free-running grab switches it on, unless a digital scanner does the triggering.
TEST(CanFrameGrabber, TriggerOutputFollowsTheTriggerMode) {
  CapturePrintf cap;
  CanRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  sysPifoc scanner{};
  scanner.type = 1;
  struct Case {
    const char* name;
    int trigger;
    bool scanner;
    double mode;
    const char* written;  // the trigger output's write, none when null
  } cases[] = {{"ramp-driven", 1, false, 2, "= 0"},
               {"free running", 2, false, 1, "= 1"},
               {"ramp-driven with a digital scanner", 1, true, 2, "= 0"},
               {"free running with a digital scanner", 2, true, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sysPifoc* own = rig.si->pifoc;
    if (c.scanner) rig.si->pifoc = &scanner;
    rig.can.clear_log();
    EXPECT_EQ(fg_set_trig(rig.si, c.trigger), 0);
    rig.si->pifoc = own;
    EXPECT_EQ(rig.acq.sim.setting("TRIGGER MODE"), c.mode);
    std::vector<std::string> writes;
    std::istringstream log(rig.can.log());
    for (std::string line; std::getline(log, line);)
      if (line.rfind("sdo 127 2010/5 ", 0) == 0) writes.push_back(line.substr(line.find('=')));
    EXPECT_EQ(writes, c.written ? std::vector<std::string>{c.written} : std::vector<std::string>());
  }
}

}  // namespace

}  // namespace can_phase_e2e_test
