// End to end on the CAN interferometer (board 8, system 23): switched on through the simulated
// bridge, its triple PZT node 62 plays the ramps ac_acquire downloads into the same world the
// camera renders, and the known surface comes back through frames, phase and height as it does on
// the VKTR profiler.
#include <cmath>
#include <cstdio>
#include <string>

#include "acq_test_support.h"
#include "board_fixture.h"
#include "can_sim.h"
#include "core/errors.h"
#include "instrument/camera_control.h"
#include "instrument/dev_event.h"
#include "instrument/can/can_switch_on.h"
#include "instrument/inst_dispatch.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/ramps/ramp_table.h"
#include "support/capture_printf.h"
#include "surface_check.h"

namespace {

SimClock* g_clock = nullptr;
void clock_sleep(int32_t ms) { g_clock->advance(ms / 1000.0); }
int64_t clock_time_sec() { return 1700000000 + int64_t(std::floor(g_clock->now())); }
double clock_sec() { return g_clock->now(); }

// The camera of the acquisition library and the bridge with the interferometer's nodes on the
// camera's virtual clock, the ramps generated for 30 and 60 Hz, switched on.
struct CanRig {
  Started acq{false, 20, 23};
  GeneratedRamps ramps{"--no-config"};
  SimCan can;
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  int64_t (*saved_time)() = inst_time_sec;
  double (*saved_clock)() = inst_clock_sec;
  int result = -1;

  CanRig() {
    const std::string cmd = std::string("/usr/bin/python3 ") + TS_MAKE_RAMPS + " " + (ramps.dir / "ramps") +
                            " --serial 100001 --pifoc 12345 --rate 60 --no-config";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    g_clock = acq.sim.clock();
    inst_sleep_ms = clock_sleep, inst_time_sec = clock_time_sec, inst_clock_sec = clock_sec;
    if (acq.result || !can.attach_world) return;
    can.attach_world(&world, g_clock);
    sysInfo& s = *si;
    s.valid = 1, s.board_type = 8, s.system_type = 23, s.sysSerial = 100001;
    s.usePzt = 1, s.useLaps = s.useWand = s.useZoom = s.useFocusNdw = s.ringSpot = 0;
    s.sleepTimeout = 0;
    s.lightType = 2;
    can_create_info(&s);
    std::memcpy(s.can->macAddress, SimCan::kMac, 6);
    can.set_node(127, 1, 0);
    can.set<uint32_t>(127, 0x1018, 2, 0x26720127);
    can.set<uint8_t>(127, 0x2010, 1, 0x08);  // external 12 V present
    can.set<uint16_t>(127, 0x2010, 2, 0x0000);
    can.set_node(62, 1, 0);
    can.set<uint32_t>(62, 0x1018, 2, 0x26720062);
    can.set<uint32_t>(62, 0x1002, 0, 0);
    dev_init_cntrl(1);
    can_attach_sequences();
    if ((result = inst_on(si, 0))) return;
    si->rampIndex = -1;
    // kappa: the 5-bucket ramp's default gain steps 90 degrees per frame through the node, whose
    // segment gains are four times the board's over a full scale of 16383.
    const rampInfo* e = nullptr;
    for (int k = 0; k < si->rampCount && !e; ++k)
      if (si->rampTable[k].hdr.nBuckets == 5 && std::fabs(si->rampTable[k].hdr.cameraRate - 30) < 0.1)
        e = &si->rampTable[k];
    if (!e) {
      result = ERR_NO_RAMP_INFO;
      return;
    }
    const double per_frame = e->hdr.sampleClkFreq * 1000.0 / e->hdr.cameraRate;
    const int st = e->hdr.trigStartAddr;
    const double counts = (double(e->points[st + int(4 * per_frame)]) - e->points[st]) / 4;
    const double g = std::floor(4.0 * e->hdr.rampGainDflt * e->hdr.rampTriple[0] + 0.5) / 16383.0;
    world.kappa = world.wavelength / 8 / (counts * g);
    world.phase0 = 0;
  }
  ~CanRig() {
    if (si->can) (void)inst_off(si);
    inst_reset_sequences();
    dev_init_cntrl(1);
    pl_board_link.can_sync_gen = nullptr;
    pl_board_link.can_digital_out = nullptr;
    rr_free_ramp_table(si);
    si->valid = 0;
    inst_sleep_ms = saved_sleep, inst_time_sec = saved_time, inst_clock_sec = saved_clock;
  }
  int use_mode(int slot) {
    acqWindowSettings req{slot, si->grab_skip, si->acqSubsample, {}};
    int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr);
    if (!e) e = pl_update_sysinfo(si, 0);
    return e;
  }
};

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
