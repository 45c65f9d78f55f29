// The wavelength a measurement on a wavelength-tuning interferometer records: the wavelength
// meter's reading of its grab, and on the systems with a wave monitor the wavelength the laser
// was tuned to at mid-ramp, read from the simulated monitor's table over its serial link. The
// grab runs the ramp through the monitor's own commands, and the ramp gain sends it its tuning
// range; the monitor and the meter are the simulated devices.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app_build.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/phase_acquisition/ext_ramp_grab.h"
#include "instrument/phase_rig.h"
#include "instrument/surface_check.h"
#include "instrument/wavemeter/awm.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace {

constexpr double kC = 299792458.0;

// The simulated camera hands out a grab's frames as fast as they are drawn, where a camera takes
// a frame period for each: the monitor's reply to a ramp-status query, which its port's thread
// sends in real time, could come more frames late than the grab allows whenever that thread
// waited for a processor. Until the reply is there, each look gives the monitor up to a frame
// period of a 50 Hz camera to answer, as the camera's pace would.
const WaveMonitorOps* g_board_ops = nullptr;
int paced_bytes_available(sysInfo* si, int32_t* n) {
  int e = g_board_ops->bytes_available(si, n);
  if (e || *n > 0) return e;
  pollfd p{si->wmLink, POLLIN, 0};
  (void)poll(&p, 1, 20);
  return g_board_ops->bytes_available(si, n);
}
// The paced look in place of the board's own while it lives.
struct PacedReplies {
  WaveMonitorOps ops;
  const WaveMonitorOps* before;
  PacedReplies() : ops(*ac_wm_ops()), before(ac_wm_ops()) {
    g_board_ops = before;
    ops.bytes_available = &paced_bytes_available;
    ac_wm_set_ops(&ops);
  }
  ~PacedReplies() { ac_wm_set_ops(before); }
};

}  // namespace

TEST(TunedWavelength, TheMeasurementRecordsTheLasersWavelengthAtMidRamp) {
  struct Row {
    const char* name;
    int system;          // 19 has the wave monitor, 27 tunes without one
    double step_hz;      // the board's tuning a bucket
    int32_t lead;        // records of the board's table before the acquisition
  } rows[] = {{"with the monitor", 19, 8e9, 0}, {"a lead-in and tuning down", 19, -6e9, 3}, {"without a monitor", 27, 8e9, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    PhaseRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(rig.use_mode(0), 0);
    sysInfo* si = rig.si;
    SimWorld& world = rig.world;
    set_surface_for_mode(world, 0);
    si->instOn = 1;
    for (sysLlcSet& s : si->llc) s.rangeLow = 0, s.rangeHigh = 4095;
    vk_attach_sequences();
    // The meter reads the world's wavelength; the monitor watches the same laser.
    void* meter = dlopen(TS_SIM_AWM, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(meter, nullptr);
    reinterpret_cast<void (*)()>(dlsym(meter, "SimAwmReset"))();
    reinterpret_cast<void (*)(const SimWorld*)>(dlsym(meter, "SimAwmAttachWorld"))(&world);
    si->absWaveMeterMode = 1;
    si->absWaveMeterPort = si_strdup(TS_SIM_AWM);
    SimWaveMonitor board;
    board.world = &world;
    board.step_hz = row.step_hz, board.lead = row.lead, board.buckets = 5, board.opd = 0.12;
    // The board answers in real time, while the grab goes on taking frames.
    SimBoardPort port(&board, nullptr);
    PacedReplies paced;
    si->wmLink = -1;
    ASSERT_EQ(wm_comm_open_fd(&si->wmLink, port.slave_path().c_str()), 0);
    si->wmMonOpd = board.opd;
    si->system_type = row.system;
    // The calibration file's tuning limits (maximum first) and, as the switch-on reads them, the
    // monitor's calibration and own limits: the ramp gain's range must keep within them.
    si->wmTuneRange[0] = 150e9, si->wmTuneRange[1] = 0, si->wmTuneRate[0] = 1e12, si->wmTuneRate[1] = 0;
    if (row.system == 19) { ASSERT_EQ(wm_read_cal_info(si), 0) << cap.text(); }
    // The switch-on leaves the monitor's own ramp table active; the measurement runs the
    // standard table's ramp.
    if (row.system == 19) { ASSERT_EQ(wm_build_ramp_table(si), 0); }
    // The ramps' loop status, and the system gain that turns a ramp gain into a range.
    for (int32_t k = 0; k < si->rampCount; ++k) si->rampTable[k].hdr.reserved180[0] = 1;
    si->wmSysGain = 0.0375f;

    auto* app = dynamic_cast<App2*>(build("OrvaneApp"));
    ASSERT_NE(app, nullptr);
    app->errorReportMode(App::kReportLog);
    InterfHw* hw = nullptr;
    MeasureCal* cal = nullptr;
    bind(app, si, world.wavelength, &hw, &cal);
    set_cell(app, "P_AWM_ACQUISITION_MODE", 1);
    userAbortFlag = 0;
    app->measure();
    ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    // The meter's air wavelength, as it reported it with the data.
    const dfAttr* attr = app->dfattrPtr();
    ASSERT_EQ(attr->awm_valid, 1);
    const double x = attr->awm_air_wavelength * 1e-9;
    EXPECT_NEAR(x, world.wavelength / world.index_of_air(), 1e-13);
    // The meter's own attribute cells show the readings of this measurement (in nm).
    for (const auto& [ident, nm] : {std::pair{"A_AWM_VACUUM_WAVELENGTH", world.wavelength * 1e9},
                                    std::pair{"A_AWM_AIR_WAVELENGTH", world.wavelength / world.index_of_air() * 1e9}}) {
      rt::Object* cell = app->attributeWithIdent(ident);
      ASSERT_NE(cell, nullptr) << ident;
      EXPECT_NEAR(cell->perform(rt::sel<"number">).dbl(), nm, 1e-4) << ident;
    }
    const double recorded = static_cast<acqParms*>(app->acqParmsPtr())->wavelength_in[0];
    if (row.system == 19) {
      // The middle of five buckets is the third: the laser two steps on from x.
      const double expected = kC / (kC / x + 2 * row.step_hz);
      EXPECT_NEAR(recorded, expected, 2e-13) << cap.text();
      EXPECT_GT(std::fabs(recorded - x), 1e-11);
      // The table is read once, of the measurement's own ramp (the gain controls' grabs ramp too):
      // the ramp started, polled until it ended, checked, its first bucket asked for, then the
      // table.
      const std::vector<std::string>& c = board.commands;
      const auto last = std::find(c.rbegin(), c.rend(), "RS=1").base() - 1;
      ASSERT_GE(c.end() - last, 6) << cap.text();
      EXPECT_EQ(std::vector<std::string>(c.end() - 4, c.end()), (std::vector<std::string>{"MS?", "BS?", "BS?", "RT?"}));
      EXPECT_EQ(std::vector<std::string>(last + 1, c.end() - 4), std::vector<std::string>(c.end() - 4 - last - 1, "RS?"));
      EXPECT_EQ(std::count(c.begin(), c.end(), "RT?"), 1);
    } else {
      EXPECT_NEAR(recorded, x, 1e-13);
      EXPECT_EQ(std::count(board.commands.begin(), board.commands.end(), "RT?"), 0) << "no monitor to ask";
    }
    ASSERT_GE(si->rampIndex, 0);
    EXPECT_EQ(si->wmRampActive, 0);
    const rampInfo& ramp = si->rampTable[si->rampIndex];
    // The ramp gain's tuning range: the gain times the system gain in whole MHz, with the ramp's
    // bucket count.
    EXPECT_EQ(board.range_mhz, int32_t(std::trunc(double(float(ramp.gain) * si->wmSysGain))));
    EXPECT_GT(board.range_mhz, 0);
    EXPECT_EQ(board.range_buckets, ramp.hdr.nBuckets);
    measure_unbind(app, hw, cal);
    EXPECT_EQ(wm_comm_close(&si->wmLink), 0);
    si_free_text(&si->absWaveMeterPort);
    si->absWaveMeterMode = 0;
    inst_reset_sequences();
    if (awm_loaded()) (void)awm_shutdown();
    dlclose(meter);
  }
}
