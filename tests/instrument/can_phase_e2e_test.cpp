// End to end on the CAN interferometer (board 8, system 23): switched on through the simulated
// bridge, its triple PZT node 62 plays the ramps ac_acquire downloads into the same world the
// camera renders, and the known surface comes back through frames, phase and height as it does on
// the VKTR profiler.
#include <cmath>
#include <cstdio>
#include <string>

#include "can_rig.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "support/capture_printf.h"
#include "surface_check.h"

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

}  // namespace
