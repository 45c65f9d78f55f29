// The two-surface application's measurement as a user starts it: the refusals before any frame is
// taken, each reported once with the abort flag set and the analysis skipped, the scan modes the
// family does not take and a call without settings, and the single-surface answers to the slot
// questions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_build.h"
#include "applications/app_families.h"
#include "core/fs/config_dirs.h"
#include "core/instrument_types.h"
#include "core/records.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/board_link.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "sim/sim_board.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "views/params/sel_pc.h"

namespace {

struct TwoSurf {
  Options options;
  App* made = build("KVLTwoSurfApp");
  KVLTwoSurfApp* app = dynamic_cast<KVLTwoSurfApp*>(made);
  TwoSurf() { userAbortFlag = 0; }
  ~TwoSurf() {
    if (made) made->free();
    userAbortFlag = 0;
  }
  TwoSurf(const TwoSurf&) = delete;
  TwoSurf& operator=(const TwoSurf&) = delete;
  void mode(int32_t key) {
    auto* m = dynamic_cast<SelPC*>(app->lookupCell("APP/P_CAPTURE/P_ACQUISITION_MODE"));
    ASSERT_NE(m, nullptr);
    m->selectionKey(key);
    ASSERT_EQ(m->selectionKey(), key);
  }
};

// A wavelength-tuning instrument whose wave monitor answers on a pseudo terminal.
struct Monitor {
  TempDir dir;
  SimClock clock;
  SimWaveMonitor board;
  SimBoardPort port{&board, &clock};
  sysInfo si{};
  void (*savedSleep)(int32_t) = inst_sleep_ms;
  InterfHw* hw = nullptr;
  Monitor() {
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    inst_sleep_ms = &sim_board_sleep;
    si.valid = 1;
    si.system_type = 19;
    si.camera_rate = 60;
    si.wmLink = -1;
    EXPECT_EQ(wm_comm_open_fd(&si.wmLink, port.slave_path().c_str()), 0);
    hw = InterfHw::withSysInfo(nullptr, &si);
  }
  ~Monitor() {
    hw->free();
    EXPECT_EQ(wm_comm_close(&si.wmLink), 0);
    inst_sleep_ms = savedSleep;
    unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;
};

}  // namespace

TEST(KvlTwoSurfSlots, OneSurfaceMapInSlotZeroAndItsIntensity) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  EXPECT_STREQ(t.app->labelSTR(), "KVL Two Surface Application");
  ASSERT_NE(t.app->getAcqPreExtDataMgr(), nullptr) << "the application owns its frame store";
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());
  for (uint8_t phase : {uint8_t(1), uint8_t(0)}) {
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = 7;
    ap->phase_processing = phase;
    for (int s = 0; s < kKvlSlots; ++s) {
      SCOPED_TRACE(s);
      EXPECT_EQ(t.app->acqCnMatRequiredAt(s), phase && s == 0);
      EXPECT_EQ(t.app->acqApplySysErrAt(s), phase && s == 0);
      EXPECT_EQ(t.app->acqCnMatResetAt(s), !phase);
      EXPECT_EQ(t.app->acqCnMatKeepValidAt(s), 0);
      EXPECT_EQ(t.app->acqAcMatKeepValidAt(s), 0);
      EXPECT_EQ(t.app->dfSurfTypeAt(s), 0);
      EXPECT_EQ(t.app->dfAcSurfTypeAt(s), 101);
    }
  }
  EXPECT_EQ(t.app->getAcqAcMatIndex(), 0);
  *ap = acqParms{};
}

TEST(KvlTwoSurfMeasure, RefusalsBeforeAnyFrameAreReportedOnceAndAbort) {
  CapturePrintf cap;
  struct Case {
    const char* name;
    int hardware;  // 0 none, 1 a plain object, 2 the monitor, uncalibrated
    int32_t mode;
    int32_t message;
  } cases[] = {
      {"no instrument", 0, 7, 781},
      {"not an interferometer", 1, 7, 1141},
      {"monitor not calibrated", 2, 7, 1192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoSurf t;
    ASSERT_NE(t.app, nullptr);
    Monitor m;
    rt::Object* plain = rt::make<rt::Object>();
    // Without a grabbing instrument the only mode is the engine's, which refuses in the same
    // words; with the monitor's the family's own sequence refuses.
    if (c.hardware == 1) t.app->instrHardware(plain);
    if (c.hardware == 2) {
      m.si.frameGrabberType = kGrabberCameraLink;
      t.app->instrHardware(m.hw);
      t.app->setAcquireModeSelections();
      t.mode(c.mode);
    }
    m.si.wmCalibrated = 0;
    const int32_t errors = t.app->errorCount();
    t.app->measure();
    EXPECT_EQ(t.app->errorNum(), c.message) << cap.text();
    EXPECT_EQ(t.app->errorCount(), errors + 1) << "reported once";
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(static_cast<acqParms*>(t.app->acqParmsPtr())->valid, 0) << "the settings are cleared";
    EXPECT_EQ(t.app->cnMatValid(0), 0);
    EXPECT_TRUE(m.board.commands.empty()) << "nothing was sent to the monitor";
    t.app->instrHardware(nullptr);
    plain->free();
  }
}

TEST(KvlTwoSurfMeasure, ScanModesItDoesNotTakeAndACallWithoutSettings) {
  TwoSurf t;
  ASSERT_NE(t.app, nullptr);
  Monitor m;
  m.si.acqRunning = 1;  // live video, which a refused mode must leave running
  const windowInfo w{0, 0, 64, 48};
  acParms ac{};
  datamat* cn[kKvlSlots];
  for (int i = 0; i < kKvlSlots; ++i) cn[i] = t.app->cnmatPtr(i);
  auto* ap = static_cast<acqParms*>(t.app->acqParmsPtr());

  int32_t uiErr = 0;
  *ap = acqParms{};
  EXPECT_FALSE(t.app->acquireFtpsi(&m.si, &w, &w, &ac, nullptr, cn, nullptr, nullptr, nullptr, 0, &uiErr));
  EXPECT_EQ(uiErr, 23) << "missing settings are a failure of the measurement, not of the program";

  struct Mode {
    int32_t mode;
    const char* line;
  } modes[] = {{2, "acquireMode ACQUIRE_SCAN is not implemented in "},
               {0, "acquireMode ACQUIRE_PHASE is not implemented in "}};
  for (const Mode& md : modes) {
    SCOPED_TRACE(md.mode);
    CapturePrintf cap;
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = md.mode;
    uiErr = 0;
    EXPECT_FALSE(t.app->acquireFtpsi(&m.si, &w, &w, &ac, nullptr, cn, nullptr, nullptr,
                                     t.app->getAcqPreExtDataMgr(), 0, &uiErr));
    EXPECT_EQ(uiErr, 476);
    EXPECT_NE(cap.text().find(md.line), std::string::npos) << cap.text();
    EXPECT_EQ(m.si.acqRunning, 1) << "live video untouched";
    EXPECT_TRUE(m.board.commands.empty());
  }
  *ap = acqParms{};
}
