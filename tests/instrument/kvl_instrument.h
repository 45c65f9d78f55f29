// The simulated wavelength-tuning instrument the multi-surface applications measure on: the
// wave monitor on its serial port tunes the laser and the camera sees the cavity follow the tuning.
#pragma once
#include <poll.h>

#include <memory>
#include <vector>

#include "app/app.h"
#include "applications/app_families.h"
#include "core/instrument_types.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "hardware/interf_hw.h"
#include "instrument/frame_grabber.h"
#include "instrument/phase_acquisition/ext_ramp_grab.h"
#include "instrument/phase_acquisition/wm_acquire.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "phase_rig.h"
#include "runtime/class.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"

// Assembles a whole measuring set-up in one object. The constructor configures a simulated board,
// opens the monitor link on that board's port, reads calibration and builds the ramp table through
// that link, then creates an application by class name and attaches the hardware to it. Byte-count
// queries pass through a wrapper that waits for data. The operations table and abort flag are
// global, so one instance should live at a time.
inline const WaveMonitorOps *g_kvl_board = nullptr;
inline int kvl_paced_bytes(sysInfo *si, int32_t *n) {
  // Asks through the saved table, because the installed one points back to this function and would
  // recurse. With nothing waiting, it blocks up to two seconds for input; a timeout simply lets
  // the second query report the count.
  if (int e = g_kvl_board->bytes_available(si, n); e || *n > 0)
    return e;
  pollfd p{si->wmLink, POLLIN, 0};
  (void)poll(&p, 1, 2000);
  return g_kvl_board->bytes_available(si, n);
}

inline int32_t kvl_polls_until_end(int32_t requested, int32_t first) {
  return SimWaveMonitor::polls_until_end(requested, first);
}

// The test calibration marker at the centre of the application's camera, as
// the user places it (camera rows).
inline void kvl_mark_centre(KVLApp *app) {
  auto *test = new flt_pnt2_ary{};
  test->count = 1;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(test), 0);
  test->items[0] = {float(app->camera().width / 2),
                    float(app->camera().height / 2)};
  app->setCalMarkersAtRefCoord(test, nullptr);
}

struct KvlInstrument {
  CapturePrintf cap;
  PhaseRig rig;
  sysInfo *si = rig.si;
  SimWaveMonitor board;
  std::unique_ptr<SimBoardPort> port;
  WaveMonitorOps paced;
  InterfHw *hw = nullptr;
  App *made = nullptr;
  KVLApp *app = nullptr;
  // Checks use EXPECT because ASSERT returns from the function, which a constructor does not
  // allow. Callers must therefore test `app` themselves; it stays null when `cls` is not a KVLApp.
  explicit KvlInstrument(double cavity, const char *cls = "KVLTwoSurfApp") {
    EXPECT_EQ(rig.result, 0) << cap.text();
    EXPECT_EQ(rig.use_mode(0), 0);
    board.world = &rig.world;
    board.tuned = &rig.world;
    board.cavity = cavity;
    board.opd = 0.635;
    board.lead = 3;
    board.fg_offset = 2;
    board.status_flags |= WM_STATUS_EXTENDED;
    port = std::make_unique<SimBoardPort>(&board, nullptr);
    g_kvl_board = ac_wm_ops();
    // A copy with one entry replaced. It is a member because the installed pointer must stay valid
    // until the destructor withdraws it.
    paced = *g_kvl_board;
    paced.bytes_available = &kvl_paced_bytes;
    ac_wm_set_ops(&paced);
    si->wmLink = -1;
    EXPECT_EQ(wm_comm_open_fd(&si->wmLink, port->slave_path().c_str()), 0);
    si->system_type = kSystemKvl;
    si->wmMonOpd = board.opd;
    si->wmTuneRange[0] = 150e9, si->wmTuneRange[1] = 0,
    si->wmTuneRate[0] = 1e12, si->wmTuneRate[1] = 0;
    EXPECT_EQ(wm_read_cal_info(si), 0) << cap.text();
    EXPECT_EQ(wm_build_ramp_table(si), 0);
    si->wmCalibrated = 1;
    si->instOn = 1;
    hw = InterfHw::withSysInfo(nullptr, si);
    resetStartupOptions();
    made = rt::class_named(cls)->perform(rt::sel<"new">).as<App>();
    app = dynamic_cast<KVLApp *>(made);
    if (app) {
      if (si->frameGrabberType == kGrabberNone)
        si->frameGrabberType = kGrabberCameraLink;
      app->instrHardware(hw);
      app->setAcquireModeSelections();
    }
    userAbortFlag = 0;
  }
  // The application lets go of the hardware before either is freed. Members are destroyed after
  // this body, so the port still exists while the link closes.
  ~KvlInstrument() {
    if (app)
      app->instrHardware(nullptr);
    if (made)
      made->free();
    hw->free();
    (void)wm_comm_close(&si->wmLink);
    wm_free_ramp_table(si);
    ac_wm_set_ops(nullptr);
    userAbortFlag = 0;
  }
  // The test calibration marker at the centre of the instrument's camera, as
  // the user places it (camera rows).
  void mark_centre() {
    // Must come first: the centre is computed from the application's camera size.
    app->setInstrCameraParams();
    kvl_mark_centre(app);
  }
  // The board and the installed operations hold addresses of this object's members, which a copy
  // would not carry over.
  KvlInstrument(const KvlInstrument &) = delete;
  KvlInstrument &operator=(const KvlInstrument &) = delete;
};

// Takes the least-squares plane z = c0 + c1 x + c2 y out of z.
inline void kvl_detilt(const std::vector<double> &xs, const std::vector<double> &ys, std::vector<double> &z) {
  double a[3][4] = {};
  for (size_t i = 0; i < z.size(); ++i) {
    const double r[3] = {1, xs[i], ys[i]};
    for (int p = 0; p < 3; ++p) {
      for (int q = 0; q < 3; ++q)
        a[p][q] += r[p] * r[q];
      a[p][3] += r[p] * z[i];
    }
  }
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q)
      if (q != p) {
        // Taken before the loop, which overwrites a[q][p] with zero.
        const double f = a[q][p] / a[p][p];
        for (int c = 0; c < 4; ++c)
          a[q][c] -= f * a[p][c];
      }
  // Only the diagonal remains, so each coefficient is its right-hand side over its pivot.
  for (size_t i = 0; i < z.size(); ++i)
    z[i] -= a[0][3] / a[0][0] + a[1][3] / a[1][1] * xs[i] + a[2][3] / a[2][2] * ys[i];
}
