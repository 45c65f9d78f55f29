// An asphere application measures on the simulated CAN interferometer of the bundled
// configuration, made as New Application makes it with the instrument the start-up put in the
// process: the interferometer is not of the asphere family's own system type, so the application
// falls back to it as the process's first instrument and takes its identity through its
// interferometer calibrator. Its surface map shows numpy's PV and rms of the saved map, its
// asphere analysis shows no values for measured data, and a data file with asphere results written
// by the outside script warns once about a distortion above the user's limit.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/calibration/orvane_cal.h"
#include "app/engine/app2.h"
#include "applications/app_families.h"
#include "applications/interferometer/asphere_analysis.h"
#include "bundled_instrument.h"
#include "instrument/can_rig.h"
#include "instrument/frame_grabber.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "runtime/char_string.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "views/params/bool_pc.h"

namespace asphere_measure_e2e_test {

namespace {

std::vector<std::string> g_warned;
void warned(const char* text) { g_warned.push_back(text); }

}  // namespace

TEST(AsphereMeasureEndToEnd, MeasuresOnTheBenchAndChecksLoadedFiles) {
  CapturePrintf cap;
  TempDir dir;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  CanRig rig(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(), bundled_instrument);
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(rig.use_mode(0), 0);
  set_surface_for_mode(rig.world, 0);
  rig.world.tilt_x = 2e-5;
  rig.world.tilt_y = -1.5e-5;
  // The instrument as the start-up leaves it in the process.
  InterfHw* hw = InterfHw::withSysInfo(InterfHw::staticClass(), rig.si);
  hw->labelSTR("CAN RQI");
  InstrHw::instrHardwareCltn()->add(hw);
  auto* app = rt::class_named("AsphereApp")->perform(rt::sel<"new">).as<OrvaneApp>();
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  EXPECT_EQ(app->systemType(), 4);
  ASSERT_EQ(rig.si->system_type, 23);
  EXPECT_EQ(sys_type_compatible(app->systemType(), rig.si->system_type), 0) << "not the family's own instrument";
  EXPECT_EQ(app->instrumentIndex(), 0);
  ASSERT_EQ(app->instrumentLink().hardware(), hw);
  auto* cal = dynamic_cast<OrvaneCal*>(app->windows().calibrator);
  ASSERT_NE(cal, nullptr) << (app->windows().calibrator ? app->windows().calibrator->isA()->name() : "no calibrator");
  EXPECT_EQ(cal->instrumentId(), rig.si->sysSerial) << "the identity through the calibrator";
  set_plain_measurement(app, rig.si, rig.world.wavelength);
  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr);
  ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  measure->press();
  userAbortFlag = 0;
  ASSERT_TRUE(app->dataValid()) << cap.text();
  const Check c = check_saved(app, rig.world, rig.si, dir.path(), {});
  auto* pv = dynamic_cast<NumDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_PV_ATTR/D_PV"));
  auto* rms = dynamic_cast<NumDC*>(app->lookupCell("APP/D_REF_TST_MAT/D_PH_TST_MAT/D_RMS"));
  ASSERT_NE(pv, nullptr);
  ASSERT_NE(rms, nullptr);
  pv->requestData();
  rms->requestData();
  EXPECT_GT(c.pv, 1e-8) << "the sphere shows";
  EXPECT_LT(c.rms_diff, 0.2e-9) << "the saved map is the world's surface";
  EXPECT_NEAR(pv->numberInUnits(kNanometres) * 1e-9, c.pv, 0.05e-9);
  EXPECT_NEAR(rms->numberInUnits(kNanometres) * 1e-9, c.rms, 0.05e-9);
  // Measured data carries no asphere results.
  auto* analysis = dynamic_cast<AsphereAnalysisDC*>(app->lookupCell("APP/D_ASPHERE_ANALYSIS"));
  ASSERT_NE(analysis, nullptr);
  analysis->requestData();
  EXPECT_EQ(analysis->dataValid(), 0);
  EXPECT_TRUE(analysis->equationR0()->number() >= DBL_MAX || !analysis->equationR0()->dataValid());
  // A file with asphere results from the outside script: one warning above the user's limit.
  g_warned.clear();
  void (*const saved)(const char*) = AsphereAnalysisDC::warn;
  AsphereAnalysisDC::warn = warned;
  LimitsMgr* limits = analysis->maximumDistortion()->limitsMgr();
  ASSERT_NE(limits, nullptr);
  limits->hiLimit(2)->hiLimitValid(1);
  const std::string path = dir / "asphere.dat";
  ASSERT_NE(run_shell("/usr/bin/python3 " + std::string(TS_TOOLS_DIR) + "/asphere_data_file.py " + path +
                      " asph_zones=5 asph_eq_r0=-120 asph_max_distortion=2.5"),
            "");
  userAbortFlag = 0;
  rt::CharString* answer = app->loadDataFrom(path.c_str());
  EXPECT_EQ(answer, nullptr) << (answer ? answer->str() : "");
  if (answer) answer->free();
  ASSERT_EQ(g_warned.size(), 1u);
  EXPECT_EQ(g_warned[0], " The Maximum Distortion is 2.5% which is greater than the high limit 2% ");
  AsphereAnalysisDC::warn = saved;
  userAbortFlag = 0;
  app->free();
  hw->free();
  EXPECT_EQ(InstrHw::instrHardwareCltn()->size(), 0u);
  resetStartupOptions();
}

}  // namespace asphere_measure_e2e_test
