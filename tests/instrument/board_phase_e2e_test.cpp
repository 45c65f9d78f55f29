// End to end on the Tarn and RQI boards: the instrument switched on against its simulated board,
// ac_acquire as on the VKTR profiler with the ramp the board plays (the Tarn board's from its
// register memory, scaled by the gain as it was stored), and the world's phase back through the
// program's bucket algorithm in every bucket count and camera mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/instrument_types.h"
#include "instrument/boards/rqi_board.h"
#include "instrument/boards/tarn_board.h"
#include "instrument/boards/tarn_hw.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "phase_rig.h"
#include "reg_bus_sim.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "surface_check.h"

namespace board_phase_e2e_test {

namespace {

// A Tarn (system type 14) on the register bus, its board playing into the camera's world on the
// camera's clock.
struct TarnPhaseRig {
  Started acq;
  GeneratedRamps ramps{"--no-config --tarn --pmi-only"};
  SimRegBus bus;
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  int result = -1;
  static SimClock*& clock() {
    static SimClock* c = nullptr;
    return c;
  }
  TarnPhaseRig() {
    const ScriptAnswer made =
        run_python_cached(TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"),
                                          "--serial 100001 --pifoc 12345 --rate 60 --no-config --tarn --pmi-only"});
    EXPECT_TRUE(made.ok()) << made.text();
    clock() = acq.sim.clock();
    inst_sleep_ms = [](int32_t ms) { clock()->advance(ms / 1000.0); };
    bus.add_tarn(0);
    bus.attach_world(&world, clock());
    si->valid = 1;
    si->sysSerial = 100001;
    si->board_type = kBoardTarn;
    si->system_type = kSystemTarn;
    si->llcInstrType = 3;
    si->llc[0].rangeLow = 0;
    si->llc[0].rangeHigh = 4095;
    si->pztPower = -1;
    *si_comm_port(si) = kClosedHandle;
    tarn_attach_sequences();
    if (acq.result || (result = tarn_inst_on(si, 0))) return;
    // The board's light at 0.8 of full (its DAC takes 4095 - level), settled.
    if ((result = ac_llc_set_level(si, 819))) return;
    clock()->advance(3);
    si->rampIndex = -1;
    aim_kappa(si, world, 0x3FFF);
  }
  ~TarnPhaseRig() {
    if (*si_comm_port(si) != kClosedHandle) { EXPECT_EQ(tarn_inst_off(si), 0); }
    rr_free_ramp_table(si);
    inst_reset_sequences();
    inst_sleep_ms = saved_sleep;
    si->valid = 0;
  }
  int use_mode(int slot) { return use_acq_mode(si, slot); }
};

TEST(BoardPhaseE2E, TarnBoardRecoversTheWorldsPhase) {
  CapturePrintf cap;
  TarnPhaseRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  acquire_every_surface_case(rig, cap);
  // The ramps were stored scaled by the gain asked for: gain 2048 of 4095.
  EXPECT_GT(rig.bus.tarn_get(0, "starts"), 0);
}

TEST(BoardPhaseE2E, RqiBoardRecoversTheWorldsPhase) {
  CapturePrintf cap;
  PhaseRig rig(kBoardRqi, kSystemRqi);
  ASSERT_EQ(rig.result, 0) << cap.text();
  sysInfo* si = rig.si;
  SimBoardState& b = rig.link.board().state;
  b.ee_system = kSystemRqi;
  si->lightType = b.ee_light;
  si->systemCode = int16_t(b.ee_date);
  si->pztPower = 200;
  si->llc[0].rangeLow = 10;
  si->llc[0].rangeHigh = 159;
  rqi_attach_sequences();
  ASSERT_EQ(rqi_inst_on(si), 0) << cap.text();
  aim_kappa(si, rig.world);
  acquire_every_surface_case(rig, cap);
  EXPECT_EQ(rqi_inst_off(si), 0);
  inst_reset_sequences();
}

}  // namespace

namespace {

// The RWX sets its light through the camera's shutter: 2 to 800 on camera type 18, the shutter
// value the rest of 800 but at least 2, as the camera answers it back.
TEST(BoardPhaseE2E, RwxLightLevelThroughTheCameraShutter) {
  CapturePrintf cap;
  Started acq(false, 18, kSystemRwx);
  ASSERT_EQ(acq.result, 0) << cap.text();
  sysInfo* si = acq.si;
  si->board_type = kBoardTarn;
  si->instOn = 1;
  si->primaryCameraActive = 1;
  struct Row {
    int level, result;
    double shutter;
  } rows[] = {{800, 0, 2}, {799, 0, 2}, {500, 0, 300}, {2, 0, 798}, {801, ERR_PARAM_OUT_OF_RANGE, -1},
              {1, ERR_PARAM_OUT_OF_RANGE, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    EXPECT_EQ(tarn_write_llc(si, r.level), r.result) << cap.text();
    if (r.result) continue;
    int32_t level = 0;
    ASSERT_EQ(tarn_read_llc(si, &level), 0);
    EXPECT_EQ(level, 800 - int(r.shutter));
  }
  // Every other camera: 2 to 532.
  si->cameraType = 20;
  struct Edge {
    int level, result, got;
  } const edges[] = {{532, 0, 532 - 2}, {531, 0, 532 - 2}, {533, ERR_PARAM_OUT_OF_RANGE, 0}, {2, 0, 2}};
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.level);
    EXPECT_EQ(llc_shutter_set_level(si, e.level), e.result);
    if (e.result) continue;
    int level = 0;
    ASSERT_EQ(llc_shutter_get_level(si, &level), 0);
    EXPECT_EQ(level, e.got);
  }
  si->cameraType = 18;
  // Counted without a board of its own, the RWX's light goes through the light-level control to
  // the same shutter: 800 minus the level, at least 2; the camera's own shutter value is checked.
  si->board_type = kBoardNotNeeded;
  si->current_camera = 0;
  si->llc[0].rangeLow = 0;
  si->llc[0].rangeHigh = 4095;
  struct Counted {
    int level, result;
    double shutter;
  } const counted[] = {{800, 0, 2}, {799, 0, 2}, {500, 0, 300}, {2, 0, 798},
                       {801, ERR_PARAM_OUT_OF_RANGE, 0}, {1, ERR_PARAM_OUT_OF_RANGE, 0}};
  for (const Counted& c : counted) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(ac_llc_set_level(si, c.level), c.result) << cap.text();
    if (c.result) continue;
    double shutter = -1;
    ASSERT_EQ(pl_get_shutter(si, &shutter), 0);
    EXPECT_EQ(shutter, c.shutter);
    int read = 0;
    ASSERT_EQ(ac_llc_read_level(si, &read), 0);
    EXPECT_EQ(read, 800 - int(c.shutter));
  }
  si->board_type = kBoardTarn;
  si->system_type = kSystemTarn;
  int level = 0;
  EXPECT_EQ(llc_shutter_set_level(si, 500), ERR_WRONG_SYSTEM_TYPE);
  EXPECT_EQ(llc_shutter_get_level(si, &level), ERR_WRONG_SYSTEM_TYPE);
  si->instOn = 0;
}

}  // namespace

}  // namespace board_phase_e2e_test
