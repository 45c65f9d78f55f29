// Scripts reach the instrument's devices: clamps and axis queries on the simulated controller
// (what reaches the driver recorded), the MicroLYNX on its simulated port (the micrometres it is
// sent against Python's floats), the zoom changer's tubes on the simulated CAN bridge, and the
// wave monitor's OPD before any is set and as a script sets it on a simulated board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app_build.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can_sim.h"
#include "instrument/microlynx_rig.h"
#include "instrument/board_link.h"
#include "instrument/enc_zoom_rig.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "model/startup/error_text.h"
#include "script_run.h"
#include "sim/sim_board.h"
#include "sim/sim_wave_monitor.h"
#include "stage_rig.h"
#include "support/temp_dir.h"

namespace app_script_devices_test {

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
  EXPECT_EQ(run_script_lines(r.app, "10 clampstage(-1)\n20 clampstage(9)\n25 clampstage(-2)\n27 clampstage(8)\n"
                                    "30 clampstage(2)\n35 clampstage(7)\n40 print isaxisactive(\"X\")\n50 print isaxisactive(6)\n"
                                    "60 print isstageclamped(\"Q\")\n"),
            failed(errorNumToText(ERR_MC_AXIS_INACTIVE)) + failed(errorNumToText(ERR_MC_AXIS_INACTIVE)) +
                failed(errorNumToText(ERR_MC_AXIS_INACTIVE)) + "1\n0\n0\n");
  EXPECT_EQ(clamped, (std::vector<int>{8, 2, 7})) << "all axes as 8; 9, -2 and 8 sent nothing; no question for Q";
  mc_driver_table = keep;
  g_clamped = nullptr;
}

// The controller's automatic focus switched on and off by its own pair of operations, and a
// driver without it answers its error as the script's failure.
std::vector<int>* g_focus = nullptr;
int recordFocusOn(mcInfo*) {
  g_focus->push_back(1);
  return 0;
}
int recordFocusOff(mcInfo*) {
  g_focus->push_back(0);
  return 0;
}
int focusNotAvailable(mcInfo*) { return ERR_MC_NOT_AVAIL; }

TEST(ScriptDevices, AutomaticFocusIsSwitchedByTheDriver) {
  Rig r;
  r.configure();
  std::vector<int> calls;
  g_focus = &calls;
  mcDriverTable keep = mc_driver_table;
  mc_driver_table.enable_auto_focus = &recordFocusOn;
  mc_driver_table.disable_auto_focus = &recordFocusOff;
  EXPECT_EQ(run_script_lines(r.app, "10 autofocuson()\n20 autofocusoff()\n30 autofocuson()\n"), "");
  EXPECT_EQ(calls, (std::vector<int>{1, 0, 1}));
  mc_driver_table.enable_auto_focus = &focusNotAvailable;
  EXPECT_EQ(run_script_lines(r.app, "10 autofocuson()\n"), failed(errorNumToText(ERR_MC_NOT_AVAIL)));
  mc_driver_table = keep;
  g_focus = nullptr;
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

// The zoom changer of a CAN profiler fitted with the 1.0 and 2.0 tubes (ids 11 and 2): the
// positions written to its node, in the simulator's log.
TEST(ScriptDevices, TheZoomMovesToTheTubeOfTheMagnification) {
  SimCan can;
  ASSERT_NE(can.handle, nullptr);
  can.set_node(63, 1, 0);
  can.set<uint8_t>(63, 0x2011, 0, 0xC0);
  can.set<uint8_t>(63, 0x2012, 0, 2);
  const uint8_t tubes[6] = {11, 2, 15, 15, 15, 15};  // the changer's own list of its tubes
  can.set_object(63, 0x2015, 0, tubes, sizeof tubes);
  ASSERT_TRUE(can.connect());
  sysInfo si{};
  si.board_type = 8, si.zoom = 2, si.zoomPositions = 6;
  ASSERT_EQ(can_create_info(&si), 0);
  si.can->brushMotorProductId = 0x267215D5;
  const int32_t fitted[6] = {11, 2, -2, -2, -2, -2};
  std::copy(fitted, fitted + 6, si.can->zoomIds);
  App* app = build("OrvaneApp");
  app->errorReportMode(App::kReportLog);
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  const auto written = [&] {
    std::string w;
    const std::string log = can.log();
    for (size_t at = log.find("sdo 63 2010/0"); at != std::string::npos; at = log.find("sdo 63 2010/0", at + 1))
      w += std::to_string(std::atoi(log.c_str() + log.find("= ", at) + 2)) + " ";
    can.clear_log();
    return w;
  };
  can.clear_log();
  EXPECT_EQ(run_script_lines(app, "10 movezoom(1.005)\n20 movezoom(1.02)\n"),
            failed(" The specified zoom magnification is not recognized. \n You may need to update your system calibration file. "));
  EXPECT_EQ(written(), "11 ");
  // Within 0.01 of the tube's magnification, on both sides of the edge.
  EXPECT_EQ(run_script_lines(app, "10 movezoom(0.9905)\n20 movezoom(1.0105)\n30 movezoom(0.9895)\n"),
            failed(" The specified zoom magnification is not recognized. \n You may need to update your system calibration file. ") +
                failed(" The specified zoom magnification is not recognized. \n You may need to update your system calibration file. "));
  can.clear_log();
  EXPECT_EQ(run_script_lines(app, "10 movezoom(0)\n"), "");
  EXPECT_EQ(written(), "15 ") << "the empty position";
  can.set<uint8_t>(63, 0x2016, 0, 0);  // a changer without an empty position
  EXPECT_EQ(run_script_lines(app, "10 movezoom(2)\n20 movezoom(0)\n"), failed(" There is no empty zoom tube position. "));
  EXPECT_EQ(written(), "2 15 ");
  // The changer's status reports its door open (bit 3 of its first byte): nothing moves until it
  // reports the door closed again.
  canPdoMsg status{};
  status.cobId = (5u << 7) | 63u;
  status.data[0] = 0x08;
  int32_t events[4];
  (void)can_decode_brmtr_pdo(&si, &status, events, 4);
  EXPECT_EQ(run_script_lines(app, "10 movezoom(1)\n"), failed(" The zoom door is open. "));
  EXPECT_EQ(written(), "");
  status.data[0] = 0;
  (void)can_decode_brmtr_pdo(&si, &status, events, 4);
  EXPECT_EQ(run_script_lines(app, "10 movezoom(1)\n"), "");
  EXPECT_EQ(written(), "11 ");
  can_brmtr_reset_decoder();
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  can_free_info(&si);
}

// The wand's keypress modes on the zoom (70), focus (64) and ring-light/diffuser (68) nodes, in
// that order: bit 1 of the zoom's and the ring light's mode, bit 0 of the focus's, set and
// cleared, each node keeping its other bits.
TEST(ScriptDevices, TheWandSwitchesTheKeypressModesOfTheNodes) {
  SimCan can;
  ASSERT_NE(can.handle, nullptr);
  for (uint8_t node : {64, 68, 70}) can.set_node(node, 1, 0);
  ASSERT_TRUE(can.connect());
  sysInfo si{};
  si.board_type = 8, si.system_type = kSystemRqiCan, si.useWand = 1;
  si.ddZoomAvail = 1, si.useFocusNdw = 1, si.focusNdwAvail = 1;
  si.ringSpot = 1, si.ddRsAvail = 1;
  ASSERT_EQ(can_create_info(&si), 0);
  si.can->zoomKeypressMode = 0x10, si.can->focusKeypressMode = 0x20, si.can->rsKeypressMode = 0x40;
  App* app = build("OrvaneApp");
  app->errorReportMode(App::kReportLog);
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  can.clear_log();
  EXPECT_EQ(run_script_lines(app, "10 wandon()\n"), "");
  EXPECT_EQ(std::string(can.log()),
            "sdo 70 2044/8 1 bytes = 18\nsdo 64 2044/8 1 bytes = 33\nsdo 68 2044/8 1 bytes = 66\n");
  can.clear_log();
  EXPECT_EQ(run_script_lines(app, "10 wandoff()\n"), "");
  EXPECT_EQ(std::string(can.log()),
            "sdo 70 2044/8 1 bytes = 16\nsdo 64 2044/8 1 bytes = 32\nsdo 68 2044/8 1 bytes = 64\n");
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  can_free_info(&si);
}

// The encoded zoom on node 64 of the simulated bridge, read and moved in counts (form 0) or in
// magnification (the calibration's points joined by straight lines, the end segments extended),
// within the programmed limits; a locked zoom refuses a move and stays where it was.
TEST(ScriptDevices, TheEncodedZoomInCountsOrMagnification) {
  SimCan can;
  ASSERT_NE(can.handle, nullptr);
  ASSERT_TRUE(can.connect());
  TempDir dir;
  const std::string cal = dir / "ZoomCal.txt";
  std::ofstream(cal) << "t\n1000 1.0\n2000 2.0\n3000 4.0\n";
  sysInfo si{};
  enc_zoom_rig(can, &si, cal, 2500);
  auto at = [&] {  // the node's position, little-endian
    const std::vector<uint8_t> b = can.object(64, 0x6064, 0);
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < b.size(); ++i) v |= uint32_t(b[i]) << (8 * i);
    return b.size() >= 4 ? int32_t(v) : -1;
  };
  auto mag = [](double p) { return p <= 2000 ? 1 + (p - 1000) / 1000 : 2 + (p - 2000) * 2 / 1000; };
  App* app = build("OrvaneApp");
  app->errorReportMode(App::kReportLog);
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  const std::vector<double> got = printed_numbers(run_script_lines(
      app, "10 print getrqizoom(0)\n20 print getrqizoom(1)\n30 print getrqizoommin(0)\n40 print getrqizoommax(0)\n"
           "50 print getrqizoommin(1)\n60 print getrqizoommax(1)\n"));
  const std::vector<double> want = {2500, mag(2500), 1000, 50000, mag(1000), mag(50000)};
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-4) << k;
  struct Case {
    const char* lines;
    bool fails;
    int32_t at;
  } moves[] = {
      {"10 setrqizoom(1.5, 1)\n", false, 1500},
      {"10 setrqizoom(2345, 0)\n", false, 2345},
      {"10 lockrqizoom()\n20 setrqizoom(3000, 0)\n", true, 2345},
      {"10 unlockrqizoom()\n20 setrqizoom(3000, 0)\n", false, 3000},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(c.lines);
    const std::string out = run_script_lines(app, c.lines);
    EXPECT_EQ(out.rfind("200:", 0) == 0, c.fails) << out;
    EXPECT_EQ(at(), c.at);
  }
  // A move whose switch to program mode fails at the limits hands the zoom back to the wand.
  can.set_abort(64, 0x607D, 1, 0x06010000);
  const std::string out = run_script_lines(app, "10 setrqizoom(2000, 0)\n");
  EXPECT_EQ(out.rfind("200:", 0), 0u) << out;
  EXPECT_EQ(at(), 3000);
  EXPECT_EQ(can.object(64, 0x2002, 0), std::vector<uint8_t>{3});
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  rqi_enc_zoom_free(&si);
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
  EXPECT_EQ(run_script_lines(app, "10 print getmicrolynxpos()\n20 homemicrolynx()\n"),
            failed(" There is no active Micro LYNX for this instrument. ") +
                failed(" There is no active Micro LYNX for this instrument. "));
  // A wave monitor's OPD reads 0 until a script sets one.
  si.valid = 1, si.system_type = kSystemKvl;
  EXPECT_EQ(run_script_lines(app, "10 print getwmopd()\n"), "0\n");
  // Hardware whose record names no board is no instrument to the zoom.
  si.board_type = 0;
  EXPECT_EQ(run_script_lines(app, "10 movezoom(1)\n20 homezoom()\n"),
            failed(" There is no active instrument. ") + failed(" There is no active instrument. "));
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

// The OPD a script sets goes to the board and becomes the monitor OPD the instrument works with
// (the tuned wavelength, the next switch-on); one the board refuses changes nothing.
TEST(ScriptDevices, TheMonitorOpdAScriptSetsIsTheInstrumentsOwn) {
  SimClock clock;
  SimWaveMonitor board;
  SimBoardPort port{&board, &clock};
  void (*savedSleep)(int32_t) = inst_sleep_ms;
  inst_sleep_ms = &sim_board_sleep;
  sysInfo si{};
  si.board_type = 8;
  si.valid = 1;
  si.system_type = kSystemKvl;
  si.wmMonOpd = 0.1;  // the calibration's
  si.wmLink = -1;
  ASSERT_EQ(wm_comm_open_fd(&si.wmLink, port.slave_path().c_str()), 0);
  App* app = build("OrvaneApp");
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  EXPECT_EQ(run_script_lines(app, "10 setwmopd(0.35)\n20 print getwmopd()\n"), "0.35\n");
  EXPECT_EQ(board.commands, std::vector<std::string>{"CL=3500000"});
  EXPECT_DOUBLE_EQ(si.wmMonOpd, 0.35);
  board.nak = 1;
  EXPECT_EQ(run_script_lines(app, "10 setwmopd(0.2)\n"), failed(messageText(errorNumToMessage(ERR_WM_NAK))));
  EXPECT_DOUBLE_EQ(si.wmMonOpd, 0.35);
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  EXPECT_EQ(wm_comm_close(&si.wmLink), 0);
  inst_sleep_ms = savedSleep;
}

}  // namespace

}  // namespace app_script_devices_test
