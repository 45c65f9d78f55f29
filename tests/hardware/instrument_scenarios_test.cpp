// The generated instruments switched on by the hardware start-up: each scenario of the generator
// gives the calibration file and the simulator's settings, the simulator places its boards and
// devices where the program looks for them, and the start-up's switch-on succeeds with the
// devices answering as the simulator sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "hw_fixture.h"
#include "instrument/boards/rqi_board.h"
#include "instrument/boards/tarn_board.h"
#include "instrument/motion/drivers/pmac_link.h"
#include "instrument/motion/pendant_menu.h"
#include "instrument/reg_bus_sim.h"
#include "sim/sim_attenuator.h"
#include "sim/sim_wave_monitor.h"
#include "core/system/serial_port.h"
#include "instrument/rqi/kvl_board.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "instrument/rqi/rqi_tables.h"

namespace instrument_scenarios_test {
namespace {

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& t : v) s += t + "\n";
  return s;
}

// The start-up on the rig's scenario, answering no question: the log.
std::string start_up(HwRig&) {
  userAbortFlag = 1;
  CapturePrintf cap;
  InterfHw::initAllInterfHardware();
  return cap.text();
}

// The board instruments: the board served from the generated settings, the start-up switching it
// on through the instrument's own sequences.
TEST(GeneratedInstruments, LinkBoardsSwitchOnAtStartUp) {
  struct Case {
    const char* scenario;
    int serial;
    std::function<void(HwRig&, const SimBoardState&)> check;
  } cases[] = {
      {"rqi_board.ini", 100009,
       [](HwRig& rig, const SimBoardState& b) {
         EXPECT_EQ(b.pzt_power, 1);  // the PZT supply the calibration asks for
         EXPECT_EQ(b.llc_mode, 1);
         // The generated tables are the instrument's: the saved selections' system matrix and
         // focus position equal numpy's composition of the same tables.
         rqi_forget_config_data();
         const std::string cmd = std::string("/usr/bin/python3 ") + TS_RQI_TABLES_REFERENCE + " " +
                                 (rig.dir / "reference") + " > " + (rig.dir / "expected.txt");
         ASSERT_EQ(std::system(cmd.c_str()), 0);
         std::ifstream in(rig.dir / "expected.txt");
         std::string line;
         ASSERT_TRUE(std::getline(in, line));
         ASSERT_EQ(line.rfind("4in Main\tNONE\tTS 4in F3.3\t", 0), 0u) << line;
         std::istringstream numbers(line.substr(line.rfind('\t') + 1));
         double want[5] = {};
         for (double& v : want) numbers >> v;
         double m[4] = {}, focus = 0;
         ASSERT_EQ(rqi_system_focus_info(nullptr, nullptr, m, nullptr), 0);
         for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[k], want[k], 1e-12 * (1 + std::fabs(want[k])));
         ASSERT_EQ(rqi_calc_focus_pos("", "", 30, &focus), 0);
         EXPECT_NEAR(focus, want[4], 1e-9 * (1 + std::fabs(want[4])));
         rqi_forget_config_data();
       }},
      {"hlf_board.ini", 100010,
       [](HwRig&, const SimBoardState& b) {
         EXPECT_EQ(b.focus_lock, 3);
         EXPECT_EQ(b.shutter_state, 1);  // the camera gated on
         EXPECT_NE(b.shutter_output, 0);  // live video wrote the camera's exposure code
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    HwRig rig;
    rig.scenario(c.scenario);
    rig.served_board();
    rig.ramps(c.serial, 0, 30);
    rqi_attach_sequences();
    const std::string log = start_up(rig);
    const std::vector<std::string> shown = {"box: Initializing frame grabber. ", "box: Initializing instrument. ",
                                            "box: Initializing camera. "};
    EXPECT_EQ(hw_test::g_shown, shown) << joined(hw_test::g_shown) << log;
    EXPECT_EQ(rig.si->acqRunning, 1);
    EXPECT_EQ(rig.si->instOn, 1) << log;
    EXPECT_NE(log.find("Instrument on at "), std::string::npos) << log;
    c.check(rig, rig.board()->state);
  }
}

// The wavelength-tuning interferometer with its wave monitor: the RQI board and the monitor each
// served on a pseudo terminal from the generated settings; the start-up switches on through the
// monitor's own commands (the monitor OPD sent in units of 1e-7 m, its calibration read and
// printed) and leaves the monitor's ramp table active with the extended board's chirp.
TEST(GeneratedInstruments, WaveMonitorInstrumentSwitchesOnAtStartUp) {
  HwRig rig;
  rig.scenario("kvl_monitor.ini");
  rig.served_board();
  SimWaveMonitor monitor;
  std::string port;
  ASSERT_TRUE(sim_wave_monitor_settings((rig.dir / "sim_wave_monitor.ini").c_str(), &monitor, &port));
  ASSERT_EQ(port, "COM6");
  SimBoardPort served(&monitor, nullptr);
  sio_set_device(6, served.slave_path().c_str());
  rig.ramps(100019, 0, 30);
  rqi_attach_sequences();
  kvl_attach_sequences();
  const std::string log = start_up(rig);
  sio_set_device(6, nullptr);
  EXPECT_EQ(rig.si->instOn, 1) << log;
  EXPECT_NE(log.find("Instrument on at "), std::string::npos) << log;
  EXPECT_NE(log.find("Wave monitor calibrated "), std::string::npos) << log;
  EXPECT_NE(log.find("ADC Gain A : 1.000000\n"), std::string::npos) << log;
  const std::vector<std::string> first = {"CL=6350000", "MS?", "CC?"};
  ASSERT_GE(monitor.commands.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(monitor.commands.begin(), monitor.commands.begin() + 3), first);
  EXPECT_DOUBLE_EQ(monitor.opd, 0.635);
  EXPECT_EQ(rig.si->wmTuneRange[0], 150e9);
  EXPECT_EQ(rig.si->wmMonRangeMax, 150000e6);
  ASSERT_NE(rig.si->wmRampTable, nullptr);
  EXPECT_EQ(rig.si->wmRampActive, 1);
  EXPECT_EQ(rig.si->wmRampTable[1].n_buckets, 80);
}

// The scenarios' knobs reach the simulated boards: a board that reports a fault fails the
// start-up's switch-on with its error and log lines (NO to the retry and to quitting goes on
// without the instrument) and is left closed; a fault the switch-on only logs lets it pass.
TEST(GeneratedInstruments, ScenarioKnobsGiveTheSwitchOnsErrors) {
  struct Case {
    const char* what;
    const char* scenario;
    int serial;
    const char* knobs;  // lines added to the scenario's last section ([board] or [tarn])
    int result;
    const char* line;
  } cases[] = {
      {"an RQI +15 V supply code", "rqi_board.ini", 100009, "power_chk = 5\nadc_p15 = 232\n", ERR_INST_POWER,
       "+15V PS test value 232 out of range [215,231]\n"},
      {"an RQI large-aperture PZT switched off", "rqi_board.ini", 100009, "pzt3 = 1\n", ERR_INST_POWER,
       "Large Aperture PZT Switch Not On\n"},
      {"an RQI large-aperture PZT tripped", "rqi_board.ini", 100009, "pzt3 = 1\npzt3_pwrchk = 1\npzt3_status = 5\n",
       ERR_PZT_TRIP, "Large Aperture PZT Overcurrent Trip #1 #3\n"},
      {"the RQI attenuator out passes", "rqi_board.ini", 100009, "dd_voltchk = 20\n", 0,
       "Error: Attenuator in out position\n"},
      {"an HLF +12 V supply code", "hlf_board.ini", 100010, "power_chk = 1\n", ERR_INST_POWER,
       "+12V PS test value 204 out of range [197,210]\n"},
      {"a Tarn controller supply fault", "tarn_board.ini", 100011, "ctrlr_good = 0\n", ERR_INST_POWER,
       "Controller board power supply fault\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HwRig rig;
    rig.scenario(c.scenario, c.knobs);
    rig.ramps(c.serial, 0, 30);
    const bool tarn = std::string(c.scenario) == "tarn_board.ini";
    std::unique_ptr<SimRegBus> bus;
    if (tarn) {
      bus = std::make_unique<SimRegBus>();
      tarn_attach_sequences();
    } else {
      rig.served_board();
      rqi_attach_sequences();
    }
    void (*saved_sleep)(int32_t) = inst_sleep_ms;
    if (tarn) inst_sleep_ms = hw_test::no_sleep;
    const std::string log = start_up(rig);
    inst_sleep_ms = saved_sleep;
    std::vector<std::string> shown = {"box: Initializing frame grabber. ", "box: Initializing instrument. "};
    if (c.result) {
      shown.push_back("ask: Error initializing instrument. \n" + std::string(errorNumToText(c.result)) + "\n Retry ? ");
      shown.push_back("ask: Do you want to quit (YES), or \n continue without an active instrument (NO) ? ");
    } else {
      shown.push_back("box: Initializing camera. ");
    }
    EXPECT_EQ(hw_test::g_shown, shown) << joined(hw_test::g_shown) << log;
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    EXPECT_EQ(rig.si->instOn, c.result ? 0 : 1);
    if (bus) {
      EXPECT_EQ(bus->open_count(), c.result ? 0 : 1);
    }
  }
}

// The whole file, its first line beginning with `head` replaced by `line`.
void replace_line(const std::string& path, const std::string& head, const std::string& line) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("\n" + head);
  ASSERT_NE(at, std::string::npos) << head;
  text.replace(at + 1, text.find('\n', at + 1) - at - 1, line);
  std::ofstream(path) << text;
}

// The Tarn board instruments: the register bus places the generated board where the program
// opens it, a Peralux attenuator answers on the port its calibration names, and the start-up
// switches the instrument on through the board's registers.
TEST(GeneratedInstruments, TarnBoardsSwitchOnAtStartUp) {
  struct Case {
    const char* what;
    const char* scenario;
    int serial;
    std::vector<std::pair<std::string, std::string>> lines;  // calibration lines replaced (head, line)
    int attenuator;  // the DD100MC (1) or DD100MC_B (2) served on COM5; 0 none
    bool absent;     // the instrument has no shutter and zoom on the board
    std::vector<std::string> commands;  // what the attenuator received
    const char* log;
  } cases[] = {
      {"Tarn on the board's converter", "tarn_board.ini", 100011, {}, 0, false, {}, "Instrument on at "},
      {"Peralux with a DD100MC", "peralux_board.ini", 100012, {}, 1, true, {"F", "S100\n"}, "Instrument on at "},
      {"Peralux with a DD100MC_B", "peralux_board.ini", 100012, {{"LLC Instr", "LLC Instr  DD100MC_B  COM5"}}, 2,
       true, {"\r", "F", "S100\r"}, "Instrument on at "},
      {"Peralux without an attenuator", "peralux_board.ini", 100012, {{"LLC Instr", "NomMag  1"}}, 0, true, {},
       "peraluxInitLLC: No LLC hardware.  SW LLC Unavailable.\n"},
      {"Peralux on the board's converter", "peralux_board.ini", 100012, {{"LLC Instr", "LLC Instr  Tarn"}}, 0,
       false, {}, "Instrument on at "},
      {"RWX with its FireWire camera", "rwx_board.ini", 100013, {}, 0, true, {}, "Instrument on at "},
      {"RWX with a CameraLink camera", "rwx_board.ini", 100013,
       {{"Version", "Version  CameraLink  1  Tarn"}, {"Camera Type", "Camera Type  adimec1000"}}, 0, true, {},
       "Instrument on at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HwRig rig;
    rig.scenario(c.scenario);
    for (const auto& [head, line] : c.lines) replace_line(rig.dir / "system.cal", head, line);
    rig.ramps(c.serial, 0, 30);
    SimRegBus bus;  // the bus the program binds, as the configuration names it
    ASSERT_NE(bus.handle, nullptr);
    SimClock clock;
    std::unique_ptr<SimAttenuator> attenuator;
    std::unique_ptr<SimBoardPort> port;
    if (c.attenuator) {
      attenuator = std::make_unique<SimAttenuator>(c.attenuator == 2);
      port = std::make_unique<SimBoardPort>(attenuator.get(), &clock);
      sio_set_device(5, port->slave_path().c_str());
    }
    tarn_attach_sequences();
    void (*saved_sleep)(int32_t) = inst_sleep_ms;
    inst_sleep_ms = hw_test::no_sleep;
    const std::string log = start_up(rig);
    inst_sleep_ms = saved_sleep;
    const std::vector<std::string> shown = {"box: Initializing frame grabber. ", "box: Initializing instrument. ",
                                            "box: Initializing camera. "};
    EXPECT_EQ(hw_test::g_shown, shown) << joined(hw_test::g_shown) << log;
    EXPECT_EQ(rig.si->instOn, 1) << log;
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    // The board the simulator placed at unit 0 is the one switched on: open, high voltage and
    // both PZT switches on, the shutter open and the zoom driven to its first end where the
    // instrument has them.
    EXPECT_EQ(bus.open_count(), 1);
    EXPECT_EQ(bus.tarn_get(0, "ramp"), 0x54);
    EXPECT_EQ(bus.tarn_get(0, "motor"), c.absent ? 0 : 0x10 | 0x1);
    EXPECT_EQ(bus.tarn_get(0, "zoom"), c.absent ? -1 : 0);
    EXPECT_EQ(bus.tarn_get(0, "zoom_polls"), 3);  // the scenario's knob
    if (attenuator) {
      EXPECT_EQ(attenuator->commands, c.commands);
      EXPECT_EQ(attenuator->level, 100);  // the light range's low end
    }
    InterfHw::shutdownAllInstruments();
    EXPECT_EQ(bus.open_count(), 0);
    if (attenuator) {
      EXPECT_EQ(attenuator->level, 0);
    }
    sio_set_device(5, nullptr);
  }
}

// A stage on the PMAC controller: the controller the library simulates holds the generated
// configuration, the start-up sets the stage up from the generated motion file (the axes homed
// at set-up homed, the others asked about) and reads the pendant's menus in either format, and
// the controller's display shows the first menu's label centred in its 40-character line.
TEST(GeneratedInstruments, PmacStageAndPendantAtStartUp) {
  const char* const formats[] = {
      nullptr,  // the scenario's own file, of the second format
      "Quor ASCII Menu File - Format 1\n40,2,0,2\n1,-1,\"top\"\n\"STAGE MENU\"\n1,2\n5,0\n2,1,\"sub\"\n"
      "\"FOCUS MENU\"\n1,1\n0,0\n",
  };
  for (const char* format : formats) {
    SCOPED_TRACE(format ? "first format" : "second format");
    HwRig rig;
    rig.scenario("pmac_stage.ini");
    if (format) std::ofstream(rig.dir / "pendant.mnu") << format;
    void* library = dlopen(TS_SIM_PMAC, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto reset = reinterpret_cast<void (*)()>(dlsym(library, "SimPmacReset"));
    auto display = reinterpret_cast<const char* (*)()>(dlsym(library, "SimPmacDisplay"));
    auto set_clock = reinterpret_cast<void (*)(double (*)())>(dlsym(library, "SimPmacSetClock"));
    ASSERT_TRUE(reset && display && set_clock);
    reset();
    // The controller's time is the motion layer's: its waits advance it.
    static double now = 100;
    set_clock([] { return now; });
    void (*saved_sleep)(int32_t) = inst_sleep_ms;
    double (*saved_clock)() = inst_clock_sec;
    inst_sleep_ms = [](int32_t ms) { now += ms / 1000.0; };
    inst_clock_sec = [] { return now; };
    pmac_set_library(TS_SIM_PMAC);
    const std::string log = start_up(rig);
    const std::vector<std::string> shown = {
        "box: Initializing frame grabber. ", "box: Initializing instrument. ", "box: Initializing camera. ",
        "box: Initializing motion controller. ",
        "ask: The following axes are not homed: \n X, Y \n Home the axes now? "};
    EXPECT_EQ(hw_test::g_shown, shown) << joined(hw_test::g_shown) << log;
    ASSERT_NE(rig.si->motionCtrlInfo, nullptr) << log;
    EXPECT_EQ(rig.si->motionCtrlInfo->kind, MC_KIND_PMAC);
    EXPECT_NE(log.find("Motion Controller Firmware version: major = 3\tminor = 2\n"), std::string::npos) << log;
    EXPECT_EQ(dt_menu_count(), 2);
    // (40 - 10) / 2 blanks before the label, the second line blank.
    EXPECT_EQ(std::string(display()), std::string(15, ' ') + "STAGE MENU" + std::string(55, ' '));
    InterfHw::shutdownAllInstruments();
    pmac_set_library(nullptr);
    inst_sleep_ms = saved_sleep, inst_clock_sec = saved_clock;
    reset();
    set_clock(nullptr);
    dlclose(library);
  }
}

}  // namespace
}  // namespace instrument_scenarios_test
