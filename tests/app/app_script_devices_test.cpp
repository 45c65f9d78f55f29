// Scripts reach the instrument's devices: clamps and axis queries on the simulated controller
// (what reaches the driver recorded), the MicroLYNX on its simulated port (the micrometres it is
// sent against Python's floats), the zoom changer's tubes on the simulated CAN bridge, and the
// wave monitor's OPD before any is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_build.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/microlynx_rig.h"
#include "model/startup/error_text.h"
#include "script_run.h"
#include "stage_rig.h"

namespace {

using namespace stage_rig;

std::string failed(const std::string& text) { return "200:\n" + text + "\n"; }

std::vector<int>* g_clamped = nullptr;
int recordClamp(mcInfo*, int axis) {
  g_clamped->push_back(axis);
  return 0;
}
int neverAsked(mcInfo*, int, uint8_t*) {
  g_clamped->push_back(-100);
  return 0;
}

TEST(ScriptDevices, ClampsAndAxisQueriesReachTheDriverAsTheyShould) {
  Rig r;
  r.configure();
  std::vector<int> clamped;
  g_clamped = &clamped;
  mcDriverTable keep = mc_driver_table;
  mc_driver_table.clamp_stage = &recordClamp;
  mc_driver_table.is_stage_clamped = &neverAsked;
  EXPECT_EQ(run_script_lines(r.app, "10 clampstage(-1)\n20 clampstage(9)\n30 clampstage(2)\n"
                                    "40 print isaxisactive(\"X\")\n50 print isaxisactive(6)\n"
                                    "60 print isstageclamped(\"Q\")\n"),
            failed(errorNumToText(ERR_MC_AXIS_INACTIVE)) + "1\n0\n0\n");
  EXPECT_EQ(clamped, (std::vector<int>{8, 2})) << "all axes as 8; 9 sent nothing; no question for Q";
  mc_driver_table = keep;
  g_clamped = nullptr;
}

// The script's length in millimetres becomes inches, then whole micrometres, truncated.
TEST(ScriptDevices, TheMicrolynxIsSentTruncatedMicrometres) {
  MicroLynxRig ml;
  ml.ready(0);
  App* app = build("OrvaneApp");
  app->errorReportMode(App::kReportLog);
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &ml.si);
  app->instrHardware(hw);
  std::FILE* p = popen("/usr/bin/python3 -c \"print(int(25.4 * (1 / 25.4) * 25400), int(1.0 * (1 / 25.4) * 25400))\"", "r");
  int expected = 0, one = 0;
  ASSERT_TRUE(p && std::fscanf(p, "%d %d", &expected, &one) == 2);
  pclose(p);
  EXPECT_EQ(expected, 25399);
  EXPECT_EQ(run_script_lines(app, "10 metric\n20 movemicrolynx(25.4)\n"), "");
  EXPECT_EQ(ml.ml.position, expected);
  EXPECT_EQ(run_script_lines(app, "10 metric\n20 movemicrolynx(1.0)\n30 print abs(getmicrolynxpos() - 1000 / 25400 * 25.4) < 1e-9\n"),
            "1\n");
  EXPECT_EQ(ml.ml.position, one);
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

TEST(ScriptDevices, WithoutTheDevicesEachSaysSo) {
  sysInfo si{};
  si.board_type = 8;
  App* app = build("OrvaneApp");
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  EXPECT_EQ(run_script_lines(app, "10 movezoom(1)\n20 print getwmopd()\n30 print getrqizoom(0)\n40 wandon()\n"),
            failed(" Motorized zoom not available. ") + failed(" Instrument does not have a wave monitor. ") +
                failed(" Instrument is not configured with a RQI encoded zoom. "));
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

}  // namespace
