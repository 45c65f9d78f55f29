// A whole simulated CAN interferometer (board 8, system 23): the acquisition library's camera and
// the bridge with its nodes, the triple PZT node playing its ramps and (when asked) the ND wheel
// setting the light, both into the camera's world on the camera's virtual clock, with the ramps
// generated for 30 and 60 Hz; switched on through the dispatch. Sleeps advance the virtual clock
// and, scaled down 50 times, real time, so that threads beside the test get their turn.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acq_test_support.h"
#include "board_fixture.h"
#include "can_sim.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "instrument/camera_control.h"
#include "instrument/can/can_agc.h"
#include "instrument/can/can_switch_on.h"
#include "platform/win/dev_event.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/ramps/ramp_table.h"
#include "support/script_cache.h"
#include "test_data.h"

namespace can_rig {
inline SimClock* g_clock = nullptr;
inline void sleep(int32_t ms) {
  g_clock->advance(ms / 1000.0);
  std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms) * 20));
}
inline int64_t time_sec() { return 1700000000 + int64_t(std::floor(g_clock->now())); }
inline double clock_sec() { return g_clock->now(); }
}  // namespace can_rig

// The 100th-brightest pixel of one live frame as a fraction of full scale, by sorting.
inline double live_brightness(sysInfo* si) {
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = si->modeParams[6 + si->liveModeSlot];
  fb.elem_res = si->modeParams[12 + si->liveModeSlot];
  const windowInfo w{0, 0, int16_t(si->liveWidth), int16_t(si->liveHeight)};
  EXPECT_EQ(0, dm_resize_fbmat(&fb, &w, 1, 0));
  EXPECT_EQ(0, pl_copy_fb(si, &fb));
  std::vector<int> v;
  for (int r = 0; r < w.height; ++r)
    for (int c = 0; c < w.width; ++c) {
      const size_t i = size_t(r) * fb.stored.width + c;
      v.push_back(fb.elem_size == 1 ? static_cast<uint8_t*>(fb.blocks[0])[i] : static_cast<uint16_t*>(fb.blocks[0])[i]);
    }
  std::nth_element(v.begin(), v.begin() + 99, v.end(), std::greater<int>());
  const double full = double(1 << fb.elem_res);
  dm_free_fbmat(&fb);
  return (v[99] + 1) / full;
}

struct CanRig {
  Started acq;
  GeneratedRamps ramps{"--no-config"};
  SimCan can;
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  int64_t (*saved_time)() = inst_time_sec;
  double (*saved_clock)() = inst_clock_sec;
  int result = -1;

  // nd_wheel: the focus and ND-wheel node 64 in use, its wheel at the raw value given;
  // secondary: an align camera beside the view camera; bus_file: a scenario's bus, which the
  // simulated bridge reads from the configuration folder at switch-on over the nodes set here,
  // and configure what the scenario's calibration sets beyond the rig's own record.
  explicit CanRig(bool nd_wheel = false, uint16_t wheel_raw = 0, bool secondary = false,
                  const char* bus_file = nullptr, const std::function<void(sysInfo&)>& configure = {})
      : acq(secondary, 20, 23) {
    if (bus_file) {
      EXPECT_EQ(std::system(("cp " + std::string(bus_file) + " " + (ramps.dir / "sim_can_bus.ini")).c_str()), 0);
    }
    const ScriptAnswer made = run_python_cached(
        TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"), "--serial 100001 --pifoc 12345 --rate 60 --no-config"});
    EXPECT_TRUE(made.ok()) << made.text();
    can_rig::g_clock = acq.sim.clock();
    inst_sleep_ms = can_rig::sleep, inst_time_sec = can_rig::time_sec, inst_clock_sec = can_rig::clock_sec;
    if (acq.result || !can.attach_world) return;
    // The camera (type 20) counts its manual shutter from 1 to 100 of a full exposure.
    acq.sim.control("full_shutter", 100);
    can.attach_world(&world, can_rig::g_clock);
    sysInfo& s = *si;
    s.valid = 1, s.board_type = 8, s.system_type = 23, s.sysSerial = 100001;
    s.usePzt = 1, s.useLaps = s.useWand = s.useZoom = s.ringSpot = 0;
    s.useFocusNdw = nd_wheel ? 1 : 0;
    s.sleepTimeout = 0;
    s.lightType = 2;
    s.llc[0] = sysLlcSet{0, 65535, 150, 1, 35000, 0, 0, 0, 0, 100};
    if (configure) configure(s);
    can_create_info(&s);
    std::memcpy(s.can->macAddress, SimCan::kMac, 6);
    can.set_node(127, 1, 0);
    can.set<uint32_t>(127, 0x1018, 2, 0x26720127);
    can.set<uint8_t>(127, 0x2010, 1, 0x08);  // external 12 V present
    can.set<uint16_t>(127, 0x2010, 2, 0x0000);
    can.set_node(62, 1, 0);
    can.set<uint32_t>(62, 0x1018, 2, 0x26720062);
    can.set<uint32_t>(62, 0x1002, 0, 0);
    if (nd_wheel) {
      can.set_node(64, 1, 0);
      can.set<uint32_t>(64, 0x1018, 2, 0x26721164);
      can.set<uint8_t>(64, 0x2000, 0, 0);
      can.set<uint32_t>(64, 0x1002, 0, 0);
      can.set<uint8_t>(64, 0x2044, 8, 0x04);
      can.set<uint8_t>(64, 0x2021, 0, 0);
      can.set<uint16_t>(64, 0x2028, 0, wheel_raw);
      world.set_light(wheel_raw / 65535.0, 0);
    }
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
    if (si->acqRunning) (void)fg_set_live(si, 0);
    if (si->can) (void)inst_off(si);
    (void)can_agc_close();
    inst_reset_sequences();
    dev_init_cntrl(1);
    pl_board_link.can_sync_gen = nullptr;
    pl_board_link.can_digital_out = nullptr;
    pl_board_link.can_fg_trigger = nullptr;
    llc_can_ops = llcCanOps{};
    cb_free_bad_pixels(si);
    rr_free_ramp_table(si);
    si->valid = 0;
    inst_sleep_ms = saved_sleep, inst_time_sec = saved_time, inst_clock_sec = saved_clock;
  }
  // Waits (real time) until the ND wheel has not moved for 60 polls of 10 ms; false after 30 s.
  bool wheel_settles() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    uint32_t last = ~0u;
    for (int still = 0; std::chrono::steady_clock::now() < end;) {
      const uint32_t now = le(can.object(64, 0x2028, 0));
      still = now == last ? still + 1 : 0;
      last = now;
      if (still >= 60) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  int use_mode(int slot) {
    acqWindowSettings req{slot, si->grab_skip, si->acqSubsample, {}};
    int e = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr);
    if (!e) e = pl_update_sysinfo(si, 0);
    return e;
  }
};
