// Switching the CAN interferometer (system 23) and profiler (system 22) on and off against the
// simulated bridge, node by node, with each fault knob and the error and log lines it gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "can_sim.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "files/syscal/syscal.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_sleep_mode.h"
#include "instrument/can/can_switch_on.h"
#include "instrument/can/can_wand.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/phase_acquisition/ext_ramp_grab.h"
#include "platform/win/dev_event.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace can_switch_on_test {

namespace {

struct Instrument {
  SimCan sim;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  explicit Instrument(int system_type) {
    dev_init_cntrl(1);
    sysInfo& s = *si;
    s.board_type = 8, s.system_type = system_type, s.valid = 1;
    s.usePzt = s.useWand = s.useZoom = s.useDualBrushMotor = s.useFocusNdw = 1;
    s.useLaps = 0;
    s.camera_rate = 60;
    s.primaryModeCount = 1, s.modeRates[0] = 60, s.acqModeSlot = 0;
    s.diffDiskRate = -1, s.diffDiskFraction = 0.85f;
    s.cameraType = 20, s.frameGrabberType = 8, s.lightType = 2;
    s.llc[0] = sysLlcSet{0, 4095, 2000, 3, 20000, 700, 3300, 900, 3600, 50};
    can_create_info(&s);
    std::memcpy(s.can->macAddress, SimCan::kMac, 6);
    if (system_type == 23) rqi_nodes(); else profiler_nodes();
  }
  ~Instrument() {
    can_set_brush_motor_hooks(nullptr);
    can_brush_motor_switch_on = canBrushMotorSwitchOn{};
    if (si->can) can_inst_off(si.get());
    can_free_info(si.get());
    cb_free_bad_pixels(si.get());
    si_pifoc_free();
    dev_init_cntrl(1);
  }
  void si_pifoc_free() {
    if (si->pifoc) dm_free(si->pifoc), si->pifoc = nullptr;
  }
  void node(uint8_t n, uint32_t product) {
    sim.set_node(n, 1, 0);
    sim.set<uint32_t>(n, 0x1018, 2, product);
  }
  void motor_node(uint8_t n) {
    node(n, 0x26721100 + n);
    sim.set<uint8_t>(n, 0x2000, 0, 0);
    sim.set<uint8_t>(n, 0x2001, 0, 0x08);
    sim.set<uint32_t>(n, 0x1002, 0, 0);
    sim.set<uint8_t>(n, 0x2044, 8, 0x04);
    sim.set<uint8_t>(n, 0x2021, 0, 0);
    sim.set<uint16_t>(n, 0x2036, 0, 400);
    sim.set<uint8_t>(n, 0x2047, 0, 2);
  }
  void bridge_node() {
    node(127, 0x26720127);
    sim.set<uint8_t>(127, 0x2010, 1, 0x08);
    sim.set<uint16_t>(127, 0x2010, 2, 0x0800);
    sim.set<uint8_t>(127, 0x2000, 0, 0);
  }
  void rqi_nodes() {
    si->ringSpot = 1;
    si->sleepTimeout = 0;
    bridge_node();
    node(62, 0x26720062);
    sim.set<uint32_t>(62, 0x1002, 0, 0);
    node(72, 0x26720072);
    for (uint8_t n : {64, 68, 70}) motor_node(n);
  }
  void profiler_nodes() {
    si_pifoc_create(si.get());
    si->turret = 2, si->zoom = 2;
    bridge_node();
    node(61, 0x2672150D);
    node(63, 0x267215D5);
    const uint8_t config[2] = {3, 5}, ids[6] = {4, 1, 2, 15, 15, 15};
    sim.set_object(63, 0x2020, 1, config, 2);
    sim.set_object(63, 0x2015, 0, ids, 6);
    sim.set<uint8_t>(63, 0x2001, 0, 0xC0);
    sim.set<uint8_t>(63, 0x2002, 0, 3);
    can_brush_motor_attach();
  }
};

TEST(CanSwitchOn, NodeByNodeWithEachFault) {
  struct Case {
    const char* name;
    int system_type;
    std::function<void(Instrument&)> knob;
    int error;
    std::vector<const char*> lines;
  } cases[] = {
      {"interferometer", 23, [](Instrument&) {}, 0,
       {"Bridge firmware version: major = 10, minor = 9\n", "DLL version: major = 3, minor = 2\n",
        "  Triple PZT          : Yes\n", "  Large Aperture      : No\n", "  RoF & Diffuser Disk : Yes\n",
        "Instrument ON\n"}},
      {"profiler", 22, [](Instrument&) {}, 0,
       {"  Ramper           : Yes  \n", "  LED              : Yes  \n", "  Dual Brush Motor : Yes\n",
        "  Triple PZT       : No\n", "Encoded objective turret\nNum objective turret positions = 5\n"
        "Current objective turret position = 3\nMotorized zoom changer\nNum zoom changer positions = 3\n",
        "Instrument ON\n"}},
      {"MAC address not configured", 23, [](Instrument& i) { i.si->can->macAddress[0] = 255; },
       ERR_CAN_MACADDRESS_ERROR, {"can_inst_on: ERR_CAN_MACADDRESS_ERROR\n"}},
      {"bridge not on the network", 23, [](Instrument& i) { i.sim.set_bridge(SimCan::kMac, SimCan::kIp, 0, 1); },
       ERR_CAN_MACADDRESS_ERROR, {"not found on network\n"}},
      {"bridge errors until reset twice", 23, [](Instrument& i) { i.sim.set_bridge_error(7, 2); }, 0,
       {"Instrument ON\n"}},
      {"bridge errors never clear", 23, [](Instrument& i) { i.sim.set_bridge_error(7, -1); }, ERR_CAN_BRIDGE_ERROR,
       {"can_inst_on: Unable to reset bridge with no errors after 10 tries: CAN_GetLastBridgeError = 7\n"}},
      {"external 12 V missing", 23, [](Instrument& i) { i.sim.set<uint8_t>(127, 0x2010, 1, 0x00); }, ERR_INST_POWER,
       {"Bridge Status: External 12V power fault\n"}},
      {"ring/spot node missing", 23, [](Instrument& i) { i.sim.set_node(68, 0, 0); }, ERR_CAN_NODE_MISSING,
       {"Missing the CAN Ring/Spot & Diffuser Disk node\n"}},
      {"PZT node missing", 23, [](Instrument& i) { i.sim.set_node(62, 0, 0); }, ERR_CAN_NODE_MISSING,
       {"Missing the CAN Triple PZT node\n"}},
      {"wand never operational", 23, [](Instrument& i) { i.sim.set_node(72, 1, -1); }, 0,
       {"Timeout waiting for node CAN_NODE_ID_WAND operational", "Instrument ON\n"}},
      {"PZT node not operational", 23, [](Instrument& i) { i.sim.set_node(62, 1, -1); }, ERR_CAN_TRIPLEPZT_ERROR,
       {"can_inst_on: ERR_CAN_TRIPLEPZT_ERROR\n"}},
      {"zoom node aborts its keypress register", 23,
       [](Instrument& i) { i.sim.set_abort(70, 0x2044, 8, 0x06010000); }, ERR_CAN_SDO_ZOOM_ERROR,
       {"can_sdo_read2 called by can_read_dmd_keypress_mode: err=ERR_CAN_SDO_DMD_ERROR, result=0, abortcode=06010000\n"}},
      {"ND wheel never homes", 23, [](Instrument& i) { i.sim.set_homing(-1, 0); }, ERR_CAN_NDW_HOME_ERROR,
       {"can_home_ndw: timeout waiting for home search, time=10000 ms\n", "can_rqi_on: Error homing the ND wheel\n"}},
      {"ND wheel home fails", 23, [](Instrument& i) { i.sim.set_homing(3, 1); }, ERR_CAN_NDW_HOME_ERROR,
       {"can_home_ndw: llcHomeStatus=16\n"}},
      // The search's time and the move after it share the one time-out.
      {"ND wheel homed, never at its initial position", 23, [](Instrument& i) { i.sim.set_home_settle(-1); },
       ERR_CAN_NDW_HOME_ERROR,
       {"can_home_ndw: timeout waiting for move to initial position, time=10000 ms\n",
        "can_rqi_on: Error homing the ND wheel\n"}},
      {"ND wheel homed, at its initial position after a while", 23, [](Instrument& i) { i.sim.set_home_settle(5); },
       0, {"Instrument ON\n"}},
      {"light source of another product", 22, [](Instrument& i) { i.sim.set<uint32_t>(61, 0x1018, 2, 0x26721111); },
       ERR_CAN_INVALID_PRODUCTID, {"can_lv_led_ramp_on: Invalid productID = 645009681 for CAN_NODE_ID_LED\n"}},
      {"light source of the first product", 22,
       [](Instrument& i) { i.sim.set<uint32_t>(61, 0x1018, 2, 0x2672137D); }, 0, {"Instrument ON\n"}},
      {"light source of the third product", 22,
       [](Instrument& i) { i.sim.set<uint32_t>(61, 0x1018, 2, 0x26722381); }, 0, {"Instrument ON\n"}},
      {"brush motor of the first product", 22,
       [](Instrument& i) { i.sim.set<uint32_t>(63, 0x1018, 2, 0x267215D5); }, 0, {"Instrument ON\n"}},
      {"brush motor of another product", 22,
       [](Instrument& i) { i.sim.set<uint32_t>(63, 0x1018, 2, 0x267215D6); }, ERR_CAN_INVALID_PRODUCTID,
       {"Invalid productID = 645010902 for CAN_NODE_ID_BRUSHMOTOR\n"}},
      {"brush motor missing", 22, [](Instrument& i) { i.sim.set_node(63, 0, 0); }, ERR_CAN_NODE_MISSING,
       {"Missing the CAN Dual Brush Motor node\n"}},
      {"library missing", 23, [](Instrument&) { can_set_library((std::string(TS_SIM_CAN_DIR) + "/libNone.so").c_str()); }, ERR_ACQ_MISSING_DLL,
       {"can_inst_on: ERR_ACQ_MISSING_DLL\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instrument inst(c.system_type);
    c.knob(inst);
    inst.sim.clear_log();
    CapturePrintf log;
    EXPECT_EQ(c.error, can_inst_on(inst.si.get()));
    for (const char* line : c.lines) EXPECT_NE(std::string::npos, log.text().find(line)) << line << log.text();
    const std::string calls = inst.sim.log();
    if (c.error) {
      // A failed switch-on undoes nothing: a connection made stays, and every step here fails
      // before the event source is registered.
      EXPECT_EQ(std::string::npos, calls.find("disconnect\n")) << calls;
      EXPECT_EQ(std::string::npos, calls.find("events off\n")) << calls;
      EXPECT_FALSE(dev_device_present(kCanDeviceId));
    } else {
      EXPECT_TRUE(dev_device_present(kCanDeviceId));
      EXPECT_NE(std::string::npos, calls.find("events on\n"));
    }
  }
}

// A switch-on that fails after the event source was registered (the bridge refuses its
// configuration register) keeps the connection and the source; the second try, with the fault
// gone, switches on over them, and a switch-off then releases both.
TEST(CanSwitchOn, AFailedSwitchOnKeepsWhatItHadDone) {
  Instrument inst(23);
  // The calibration's own bad-pixel list (the record's, and no file): loaded at either try.
  inst.sim.set_abort(127, 0x2010, 2, 0x06010000);
  inst.sim.clear_log();
  {
    CapturePrintf log;
    EXPECT_EQ(ERR_CAN_SDO_RAMP_ERROR, can_inst_on(inst.si.get()));
    EXPECT_NE(std::string::npos, log.text().find("can_inst_on: ERR_CAN_SDO_RAMP_ERROR\n")) << log.text();
  }
  std::string calls = inst.sim.log();
  EXPECT_NE(std::string::npos, calls.find("events on\n")) << calls;
  EXPECT_EQ(std::string::npos, calls.find("disconnect\n")) << calls;
  EXPECT_EQ(std::string::npos, calls.find("events off\n")) << calls;
  EXPECT_TRUE(dev_device_present(kCanDeviceId));
  EXPECT_NE(nullptr, inst.si->can);

  inst.sim.set_abort(127, 0x2010, 2, 0);
  inst.sim.clear_log();
  {
    CapturePrintf log;
    ASSERT_EQ(0, can_inst_on(inst.si.get())) << log.text();
  }
  EXPECT_EQ(1, inst.si->badPixelCount);
  EXPECT_TRUE(dev_device_present(kCanDeviceId));
  EXPECT_EQ(0, can_inst_off(inst.si.get()));
  calls = inst.sim.log();
  EXPECT_EQ(calls.size() - 11, calls.rfind("disconnect\n")) << calls;
  EXPECT_FALSE(dev_device_present(kCanDeviceId));
}

// The bridge is reconfigured, and reconnected, only when it is not already node 127 at 1000.
TEST(CanSwitchOn, BridgeReconfiguredOnlyAwayFromNode127At1000) {
  struct Case {
    uint8_t node;
    uint32_t rate;
    bool reconfigured;
  } cases[] = {{127, 1000, false}, {126, 1000, true}, {128, 1000, true},
               {127, 999, true},   {127, 1001, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.node) << " " << c.rate);
    Instrument inst(23);
    inst.sim.set_configuration(c.node, c.rate);
    can_attach_sequences();
    ASSERT_EQ(0, inst_on(inst.si.get(), 0));
    inst_reset_sequences();
    EXPECT_EQ(c.reconfigured, std::string(inst.sim.log()).find("configure 127 1000\n") != std::string::npos);
  }
}

TEST(CanSwitchOn, SwitchOnKeepsTheMotionLibrarysEventHook) {
  // A reset runs the switch-on again without the motion set-up: the motion library's pendant and
  // position events must still be seen afterwards.
  Instrument inst(23);
  dev_set_motion_event_hook([](intptr_t) { return 1; });
  devMotionLink link{41, 3, nullptr};
  ASSERT_EQ(0, dev_add_device(DEV_MOTION, 41, &link));
  ASSERT_EQ(0, can_inst_on(inst.si.get()));
  devInfo got{};
  EXPECT_EQ(DEV_MOTION, dev_data_read(DEV_MOTION, &got, 0));
  EXPECT_EQ(&link, got.context);
  dev_set_motion_event_hook(nullptr);
}

// After the switch-on a wand message waiting in the CAN queues is a CAN device event: one pass
// of the event read finds it, with the system record as the source's context, and the key is
// the CAN layer's next event.
TEST(CanSwitchOn, AWandMessageReachesTheDeviceEventRead) {
  Instrument inst(23);
  // No hook left from an earlier switch-on in this process: the switch-on must install its own.
  dev_set_can_event_hook(nullptr);
  ASSERT_EQ(0, can_inst_on(inst.si.get()));
  canPdoMsg wand{};
  wand.cobId = 0x1C8;
  wand.data[0] = 1;
  inst.sim.send_pdos(&wand, 1, 0);
  ASSERT_TRUE(inst.sim.wait_delivered(5000));
  devInfo got{};
  ASSERT_EQ(DEV_CAN, dev_data_read(DEV_CAN, &got, 0));
  EXPECT_EQ(inst.si.get(), got.context);
  int32_t code = -1, value = 0;
  ASSERT_EQ(0, can_get_event(inst.si.get(), &code, &value));
  EXPECT_EQ(CAN_EVENT_WAND_KEY1, code);
}

TEST(CanSwitchOn, InterferometerNodesAfterSwitchOn) {
  Instrument inst(23);
  inst.sim.set_configuration(5, 500);
  can_attach_sequences();
  ASSERT_EQ(0, inst_on(inst.si.get(), 0));
  inst_reset_sequences();
  const sysInfo& s = *inst.si;
  EXPECT_EQ(1, s.triplePztAvail);
  EXPECT_EQ(1, s.ddZoomAvail);
  EXPECT_EQ(1, s.ddRsAvail);
  EXPECT_EQ(1, s.focusNdwAvail);
  EXPECT_EQ(1, s.wandAvail);
  EXPECT_EQ(0, s.wand2Avail);
  EXPECT_EQ(-1, s.pztPower);
  const std::string calls = inst.sim.log();
  // Reconfigured to (127, 1000) and connected again; the disks run; the wand keys act on each node;
  // ring/spot moved to ring by a positive current of the node's limit; the ND wheel homed; the sync
  // generator at the camera rate; bits 8 and 13 set and the PI-scanner bit cleared.
  for (const char* call : {"configure 127 1000\n", "sdo 70 2000/0 1 bytes = 1\n", "sdo 68 2000/0 1 bytes = 1\n",
                           "sdo 70 2044/8 1 bytes = 6\n", "sdo 68 2044/8 1 bytes = 6\n",
                           "sdo 64 2044/8 1 bytes = 5\n", "sdo 68 2034/0 2 bytes = 400\n",
                           "sdo 64 2020/0 1 bytes = 3\n", "sdo 127 2030/0 4 bytes = 1114636288\n",
                           "sdo 70 2002/0 1 bytes = 0\n", "sdo 68 2002/0 1 bytes = 1\n",
                           "sdo 127 2010/2 2 bytes = 8448\n", "pdo 2C4\n"})
    EXPECT_NE(std::string::npos, calls.find(call)) << call << calls;
  // The zoom disk's target velocity: 60 Hz x 0.85.
  EXPECT_FLOAT_EQ(51.0f, s.ddTargetVel);
  CapturePrintf log;
  EXPECT_EQ(0, can_inst_off(inst.si.get()));
  EXPECT_EQ(nullptr, inst.si->can);
  EXPECT_NE(std::string::npos, log.text().find("Instrument OFF\n"));
  EXPECT_FALSE(dev_device_present(kCanDeviceId));
  const std::string off = inst.sim.log();
  EXPECT_NE(std::string::npos, off.find("sdo 127 2010/2 2 bytes = 8192\n")) << off;
  EXPECT_EQ(off.size() - 11, off.rfind("disconnect\n"));
}

TEST(CanNodes, DiffuserDisksReachSpeed) {
  struct Case {
    const char* name;
    int speed_reads;
    int error, waits;
  } cases[] = {{"at speed at once", 0, 0, 0}, {"after three looks", 3, 0, 3}, {"never", -1, ERR_CAN_DD_NOT_AT_SPEED, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instrument inst(23);
    inst.sim.set_disk_speed_reads(c.speed_reads);
    ASSERT_EQ(0, can_inst_on(inst.si.get()));
    can_sim::g_sleeps = 0, can_sim::g_slept_ms = 0;
    ASSERT_EQ(0, can_enable_dd(inst.si.get(), 1));
    CapturePrintf log;
    EXPECT_EQ(c.error, can_wait_for_dd_at_speed(inst.si.get(), 10000));
    EXPECT_EQ(c.waits * 500, can_sim::g_slept_ms.load());
    // The wait is announced once, and only when the disks are not at speed at the first look.
    const std::string line = "can_wait_for_dd_at_speed: Waiting for diffuser disks to be at desired speed\n";
    const std::string text = log.text();
    const size_t first = text.find(line);
    EXPECT_EQ(first != std::string::npos, c.waits > 0) << text;
    if (first != std::string::npos) {
      EXPECT_EQ(std::string::npos, text.find(line, first + 1)) << text;
    }
  }
  // The wait looks while the time spent is below the time-out, in steps of 500 ms.
  const struct {
    uint16_t timeout;
    int waits;
  } timeouts[] = {{0, 0}, {1, 1}, {500, 1}, {501, 2}, {65500, 131}};
  for (const auto& t : timeouts) {
    SCOPED_TRACE(t.timeout);
    Instrument inst(23);
    inst.sim.set_disk_speed_reads(-1);
    ASSERT_EQ(0, can_inst_on(inst.si.get()));
    can_sim::g_sleeps = 0, can_sim::g_slept_ms = 0;
    ASSERT_EQ(0, can_enable_dd(inst.si.get(), 1));
    EXPECT_EQ(ERR_CAN_DD_NOT_AT_SPEED, can_wait_for_dd_at_speed(inst.si.get(), t.timeout));
    EXPECT_EQ(t.waits * 500, can_sim::g_slept_ms.load());
  }
}

// A profiler with the dual brush motor comes up at a quarter of its light (25 % of 0..4095 is
// 4095 - 1024 counts), the LED node holding it, and a restore of the level returns there.
TEST(CanSwitchOn, TheProfilerComesUpAtAQuarterOfItsLight) {
  for (int type : {13, 22}) {
    SCOPED_TRACE(type);
    CapturePrintf log;
    Instrument inst(type);
    sysInfo* si = inst.si.get();
    si->cameras[0].light_level = 17, si->cameras[0].saved_level = 17;
    ASSERT_EQ(0, can_inst_on(si)) << log.text();
    EXPECT_EQ(si->cameras[0].light_level, 3071);
    EXPECT_EQ(si->cameras[0].saved_level, 3071);
    int level = -1;
    ASSERT_EQ(0, ac_llc_read_level(si, &level));
    EXPECT_EQ(level, 3071);
  }
}

// The motor-drive refusals as the caller sees them: the error number, the log line or none, and
// a refused ND-wheel level that releases its waiter at once.
TEST(CanNodes, MotorDriveRefusals) {
  EXPECT_EQ(242, ERR_INVALID_PARAM);
  EXPECT_EQ(84, ERR_CAN_SDO_DMD_ERROR);
  EXPECT_EQ(91, ERR_CAN_SDO_NDW_ERROR);
  EXPECT_EQ(76, ERR_CAN_NODE_NOT_AVAIL);
  EXPECT_EQ(73, ERR_CAN_NDW_HOME_ERROR);
  Instrument inst(23);
  ASSERT_EQ(0, can_inst_on(inst.si.get()));
  sysInfo* si = inst.si.get();
  {
    CapturePrintf log;
    EXPECT_EQ(ERR_INVALID_PARAM, can_write_zoom_dd_mode(si, 5));
    EXPECT_EQ("can_write_dmd_motor1_mode: invalid mode=5\n", log.text());
  }
  for (float v : {9.9f, 10000.5f}) {
    CapturePrintf log;
    EXPECT_EQ(ERR_INVALID_PARAM, can_write_zoom_dd_targetVel(si, v)) << v;
    EXPECT_EQ("", log.text()) << v;
  }
  // The ends of the ranges are written: mode 0 and 4, velocities 10 and 10000.
  for (int mode : {0, 4}) EXPECT_EQ(0, can_write_zoom_dd_mode(si, mode)) << mode;
  for (float v : {10.0f, 10000.0f}) EXPECT_EQ(0, can_write_zoom_dd_targetVel(si, v)) << v;
  EXPECT_EQ(ERR_INVALID_PARAM, can_write_zoom_dd_mode(si, -1));
  can_ndw_event_reset();
  inst.sim.set_abort(64, 0x2028, 0, 0x06010000);
  EXPECT_EQ(ERR_CAN_SDO_NDW_ERROR, can_write_ndw_llcLevel(si, 100, 0));
  EXPECT_TRUE(can_ndw_event_wait(0));
  si->focusNdwAvail = 0;
  inst.sim.clear_log();
  CapturePrintf log;
  uint16_t level = 0;
  EXPECT_EQ(ERR_CAN_NODE_NOT_AVAIL, can_read_ndw_llcLevel(si, &level, 0));
  EXPECT_NE(std::string::npos, log.text().find("can_read_ndw_llcLevel: CAN Focus and ND Wheel node is not available\n"))
      << log.text();
  EXPECT_EQ("", std::string(inst.sim.log()));
  si->focusNdwAvail = 1;
  // The motor-drive registers belong to a CAN board: on another board every one of them is
  // refused before the bus is touched.
  uint16_t word = 0;
  uint8_t byte = 0;
  EXPECT_EQ(0, can_read_dmd_error(si, CAN_NODE_ID_DD_ZOOM, &word));
  const int32_t board = si->board_type;
  si->board_type = kBoardRqi;
  inst.sim.clear_log();
  const struct {
    const char* name;
    int result;
  } refused[] = {
      {"error word", can_read_dmd_error(si, CAN_NODE_ID_DD_ZOOM, &word)},
      {"motor 1 control", can_write_dmd_motor1_control(si, CAN_NODE_ID_DD_ZOOM, 1)},
      {"motor 2 status", can_read_dmd_motor2_status(si, CAN_NODE_ID_DD_ZOOM, &byte)},
      {"motor 2 light level", can_write_dmd_motor2_llcLevel(si, CAN_NODE_ID_FOCUS_NDW, 10, 0)},
      {"motor 2 current", can_write_dmd_motor2_current(si, CAN_NODE_ID_AUX_MOTOR, 500)},
      {"keypress mode", can_write_dmd_keypress_mode(si, CAN_NODE_ID_DD_ZOOM, 1)},
  };
  for (const auto& r : refused) EXPECT_EQ(ERR_INVALID_PARAM, r.result) << r.name;
  EXPECT_EQ("", std::string(inst.sim.log()));
  si->board_type = board;
}

// The wheel's home search on a bridge that refuses its control write, or its status read: the
// caller is told the wheel's driver failed, whose message a user can read.
TEST(CanNodes, AWheelHomeSearchRefusedGivesTheWheelsError) {
  for (uint16_t index : {uint16_t(0x2020), uint16_t(0x2021)}) {
    SCOPED_TRACE(index);
    Instrument inst(23);
    ASSERT_EQ(0, can_inst_on(inst.si.get()));
    inst.sim.set_abort(64, index, 0, 0x06010000);
    EXPECT_EQ(ERR_CAN_SDO_NDW_ERROR, can_home_ndw(inst.si.get(), 1, 10000));
  }
}

TEST(CanNodes, LightSourceRegisters) {
  Instrument inst(22);
  ASSERT_EQ(0, can_inst_on(inst.si.get()));
  sysInfo* si = inst.si.get();
  // The profiler's switch-on read the changer's zoom ids, 15 standing for an empty position.
  const int32_t ids[6] = {4, 1, 2, -2, -2, -2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ids[i], si->can->zoomIds[i]) << i;
  EXPECT_EQ(3, si->turretPos);
  EXPECT_EQ(0, can_write_llc(si, 0x1234, 1));
  EXPECT_EQ((std::vector<uint8_t>{0xCB, 0xED}), inst.sim.object(61, 0x2001, 0));
  uint16_t level = 0;
  EXPECT_EQ(0, can_read_llc(si, &level, 1));
  EXPECT_EQ(0x1234, level);
  EXPECT_EQ(ERR_PARAM_OUT_OF_RANGE, can_write_llc_phase(si, 361));
  EXPECT_EQ(0, can_write_llc_phase(si, 360));
  EXPECT_EQ(0, can_set_llc_range(si, 5));
  EXPECT_EQ(1000u, le(inst.sim.object(61, 0x2002, 0)));
  EXPECT_EQ(4500u, le(inst.sim.object(61, 0x2004, 0)));
  EXPECT_EQ(0, can_set_llc_range(si, 1));
  EXPECT_EQ(900u, le(inst.sim.object(61, 0x2002, 0)));
  EXPECT_EQ(3600u, le(inst.sim.object(61, 0x2004, 0)));
  si->can->ledProductId = 0x2672137D;
  EXPECT_EQ(ERR_CAN_HW_DOESNOT_UNDERSTAND_REQUEST, can_write_llc_plswidth(si, 99));
}

}  // namespace

namespace {

// The turret and zoom moves with their waits: the moving bit (0x10) polled 200 ms apart up to 25
// reads, then in position (0x40) and in detent (0x80) both needed; the zoom's wait also ends on
// "not available" (0x02); the homing bits of the zoom (0x10, 0x20) refuse a homing.
TEST(CanBrushMotor, WaitsAndStatusBits) {
  struct Case {
    const char* name;
    bool zoom;
    int travel, status_after;  // status reads showing the move, and the status it ends with
    int error;
    int64_t slept_ms;
    const char* line;  // in the log
  } cases[] = {
      {"turret: 24 reads moving, then there", false, 24, 0xC0, 0, 24 * 200, ""},
      {"turret: still moving at the 25th read", false, 25, 0xC0, ERR_TURRET_TIMEOUT, 24 * 200,
       "can_move_turret: failed 25 tries\n"},
      {"turret: in position, not in detent", false, 0, 0x40, ERR_MOVE_TURRET, 0,
       "can_move_turret: status = 0x40, not in detent\n"},
      {"turret: in detent, not in position", false, 0, 0x80, ERR_MOVE_TURRET, 0,
       "can_move_turret: status = 0x80, not in position\n"},
      {"zoom: 24 reads moving, then there", true, 24, 0xC0, 0, 24 * 200, ""},
      {"zoom: still moving at the 25th read", true, 25, 0xC0, ERR_ZOOM_TIMEOUT, 24 * 200, ""},
      {"zoom: not available ends the wait", true, 0, 0x02, ERR_ZOOM_NOT_AVAILABLE, 0, ""},
      {"zoom: in position, not in detent", true, 0, 0x40, ERR_MOVE_ZOOM, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instrument inst(22);
    ASSERT_EQ(0, can_inst_on(inst.si.get()));
    sysInfo* si = inst.si.get();
    si->turret = 1;
    inst.sim.set<uint8_t>(63, 0x2001, 0, 0xE0);  // homing bit 0x20 set, not moving: a turret may move
    inst.sim.set<uint8_t>(63, 0x2002, 0, 3);
    inst.sim.set<uint8_t>(63, 0x2011, 0, 0xC0);
    inst.sim.set<uint8_t>(63, 0x2012, 0, 4);
    inst.sim.set_brush_motor_travel(c.travel, c.status_after);
    can_sim::g_slept_ms = 0;
    const uint8_t before = si->turretPos;
    CapturePrintf log;
    EXPECT_EQ(c.error, c.zoom ? can_move_zoom(si, 6, 1) : can_move_turret(si, 5, 1)) << log.text();
    EXPECT_EQ(c.slept_ms, can_sim::g_slept_ms.load());
    EXPECT_NE(std::string::npos, log.text().find(c.line)) << log.text();
    if (!c.zoom) {
      EXPECT_EQ(si->turretPos, c.error ? before : 5);
    }
  }
  // A zoom that moves (0x10) or homes (0x20) is not homed again.
  for (uint8_t status : {0x10, 0x20}) {
    SCOPED_TRACE(int(status));
    Instrument inst(22);
    ASSERT_EQ(0, can_inst_on(inst.si.get()));
    inst.sim.set<uint8_t>(63, 0x2011, 0, status);
    EXPECT_EQ(ERR_ZOOM_IS_MOVING, can_home_zoom(inst.si.get(), inst.si->can->zoomIds));
  }
}

// The node's configuration (bits 0..2 of each byte), the zoom ids of the changer's positions
// (15: between positions, -2), the encoded zoom's raw positions 0..7 and the zoom ids 1..15.
TEST(CanBrushMotor, ZoomReadsAndConfiguration) {
  Instrument inst(22);
  ASSERT_EQ(0, can_inst_on(inst.si.get()));
  sysInfo* si = inst.si.get();
  inst.sim.set<uint16_t>(63, 0x2020, 1, 0x0E0D);  // 13 and 14: 5 zoom and 6 turret positions
  ASSERT_EQ(0, can_get_brmtr_config(si));
  EXPECT_EQ(si->zoomPositions, 5);
  EXPECT_EQ(si->turretPositions, 6);

  const uint8_t ids[6] = {1, 2, 15, 4, 5, 6};
  inst.sim.set_object(63, 0x2015, 0, ids, 6);
  si->zoomPositions = 3;
  int32_t out[6] = {};
  ASSERT_EQ(0, can_read_all_zoom(si, out));
  EXPECT_EQ((std::vector<int32_t>(out, out + 6)), (std::vector<int32_t>{1, 2, -2, -2, -2, -2}));
  // A node that sends 4 of the 6 bytes still answers: its four ids, the two it did not send as 0.
  si->zoomPositions = 6;
  inst.sim.set_short(63, 0x2015, 0, 4);
  ASSERT_EQ(0, can_read_all_zoom(si, out));
  EXPECT_EQ((std::vector<int32_t>(out, out + 6)), (std::vector<int32_t>{1, 2, -2, 4, 0, 0}));
  inst.sim.set_short(63, 0x2015, 0, 6);

  inst.sim.set<uint8_t>(63, 0x2011, 0, 0xC0);
  inst.sim.set<uint8_t>(63, 0x2012, 0, 4);
  inst.sim.clear_log();
  EXPECT_EQ(0, can_move_zoom(si, 15, 0));
  EXPECT_STREQ("sdo 63 2010/0 1 bytes = 15\n", inst.sim.log());

  si->zoom = 1;
  si->can->brushMotorProductId = 0x267215D7;
  const struct {
    uint8_t raw;
    int32_t position;
    int error;
  } raws[] = {{1, 6, 0}, {6, 1, 0}, {7, 7, 0}, {8, 0, ERR_PARAM_OUT_OF_RANGE}};
  for (const auto& r : raws) {
    SCOPED_TRACE(int(r.raw));
    inst.sim.set<uint8_t>(63, 0x2012, 0, r.raw);
    int32_t position = 99;
    EXPECT_EQ(r.error, can_read_zoom(si, &position));
    EXPECT_EQ(r.position, position);
  }
}

TEST(CanBrushMotor, MovesAndTheirRefusals) {
  Instrument inst(22);
  ASSERT_EQ(0, can_inst_on(inst.si.get()));
  sysInfo* si = inst.si.get();
  inst.sim.set<uint8_t>(63, 0x2011, 0, 0xC0);
  inst.sim.set<uint8_t>(63, 0x2012, 0, 4);
  struct Case {
    const char* name;
    std::function<int()> call;
    int error;
    const char* sent;  // the node's log after the call: what was written
  } cases[] = {
      {"zoom between positions is written as 15", [&] { return can_move_zoom(si, -2, 0); }, 0,
       "sdo 63 2010/0 1 bytes = 15\n"},
      {"zoom id 16", [&] { return can_move_zoom(si, 16, 0); }, ERR_PARAM_OUT_OF_RANGE, ""},
      {"zoom already there",
       [&] {
         inst.sim.set<uint8_t>(63, 0x2012, 0, 4);  // back where the move between positions took it from
         return can_move_zoom(si, 4, 1);
       },
       0, ""},
      {"turret 7", [&] { si->turret = 1; return can_move_turret(si, 7, 0); }, ERR_PARAM_OUT_OF_RANGE, ""},
      {"turret already there", [&] { si->turret = 1; return can_move_turret(si, 3, 1); }, 0, ""},
      {"turret on an encoded turret", [&] { si->turret = 2; return can_move_turret(si, 1, 0); },
       ERR_MOTORIZED_TURRET_NOT_AVAILABLE, ""},
      {"homing with the door open",
       [&] { inst.sim.set<uint8_t>(63, 0x2011, 0, 0x08); return can_home_zoom(si, si->can->zoomIds); },
       ERR_CAN_ZOOM_DOOR_OPEN, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inst.sim.clear_log();
    EXPECT_EQ(c.error, c.call());
    EXPECT_STREQ(c.sent, inst.sim.log());
  }
}

}  // namespace

namespace {

// A wave monitor that records what the switch-on and the sleep mode ask of it.
struct ScriptedMonitor {
  static inline std::string calls;
  static inline uint32_t laser_word = 0;
  static inline int laser_error = 0;
  static int note(const std::string& s) { return calls += s + "\n", 0; }
  static constexpr WaveMonitorOps kOps = [] {
    WaveMonitorOps o{};
    o.reopen_link = [](sysInfo*) { return note("reopen"); };
    o.flush_input = [](sysInfo*) { return note("flush"); };
    o.get_status = [](sysInfo*, wmStatus* s) { return s->flags = laser_word, note("status"); };
    o.get_laser_status = [](sysInfo*, uint32_t* s) { return *s = laser_word, note("laser?"); };
    o.set_laser = [](sysInfo*, int on) { return note(on ? "laser on" : "laser off"); };
    o.set_laser_with_wait = [](sysInfo*, int on) {
      note(on ? "laser on, wait" : "laser off, wait");
      return laser_error;
    };
    o.set_cl = [](sysInfo*, double v) { return note("CL " + std::to_string(v)); };
    o.set_ss = [](sysInfo*, float v) { return note("SS " + std::to_string(v)); };
    o.read_cal_info = [](sysInfo*) { return note("cal"); };
    o.print_cal = [](sysInfo*) { return note("print cal"); };
    o.init_ramp_info = [](sysInfo*) { return note("ramp info"); };
    return o;
  }();
  ScriptedMonitor() {
    calls.clear(), laser_word = 0, laser_error = 0;
    ac_wm_set_ops(&kOps);
  }
  ~ScriptedMonitor() { ac_wm_set_ops(nullptr); }
};

TEST(CanSwitchOn, WaveMonitorSystemsBringTheMonitorUp) {
  struct Case {
    int system_type;
    uint32_t laser_word;
    const char* calls;
  } cases[] = {
      {30, 0, "reopen\nflush\nstatus\nlaser on, wait\nCL 2.500000\ncal\nprint cal\nramp info\n"},
      {30, 0x8000, "reopen\nflush\nstatus\nCL 2.500000\ncal\nprint cal\nramp info\n"},
      {32, 0, "reopen\nflush\nlaser?\nlaser on, wait\nSS 0.750000\n"},
      {33, 0x8000, "reopen\nflush\nlaser?\nSS 0.750000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system_type);
    ScriptedMonitor wm;
    ScriptedMonitor::laser_word = c.laser_word;
    Instrument inst(23);
    inst.si->system_type = c.system_type;
    inst.si->wmMonOpd = 2.5, inst.si->wmSysGain = 0.75f;
    // These two need neither PZT node, whatever their calibration asks for; the calibration keeps
    // its options, and a save after the switch-on writes no "Ignore" line it did not have.
    inst.si->useLaps = c.system_type != 30;
    CapturePrintf log;
    ASSERT_EQ(0, can_inst_on(inst.si.get())) << log.text();
    EXPECT_EQ(c.calls, ScriptedMonitor::calls);
    if (c.system_type != 30) {
      EXPECT_EQ(inst.si->usePzt, 1);
      EXPECT_EQ(inst.si->useLaps, 1);
      TempDir dir;
      ASSERT_EQ(syscal_write_record(inst.si.get(), (dir / "after.cal").c_str()), 0) << log.text();
      const std::string saved = TempDir::read(dir / "after.cal");
      EXPECT_EQ(saved.find("IgnoreLAPS"), std::string::npos) << saved;
      EXPECT_EQ(saved.find("IgnorePZT"), std::string::npos) << saved;
    }
  }
  // Without a link to the monitor the switch-on stops there.
  Instrument inst(23);
  inst.si->system_type = 30;
  CapturePrintf log;
  EXPECT_EQ(ERR_WM_COMM, can_inst_on(inst.si.get()));
  EXPECT_EQ(-1, inst.si->wmLink);
}

TEST(CanSleepMode, WaveMonitorLaserGoesOffAndComesBack) {
  ScriptedMonitor wm;
  Instrument inst(23);
  sysInfo* si = inst.si.get();
  si->system_type = 32;
  ASSERT_EQ(0, can_inst_on(si));
  si->sleepTimeout = 3600;
  ASSERT_EQ(0, can_start_sleep_mode(si));
  // A laser that will not go off keeps the instrument awake, the laser switched on again.
  ScriptedMonitor::calls.clear();
  ScriptedMonitor::laser_error = ERR_HW_FAIL;
  CapturePrintf log;
  EXPECT_EQ(ERR_HW_FAIL, can_enter_sleep_mode(si));
  EXPECT_NE(std::string::npos, log.text().find("can_enter_sleep_mode: wm_set_laser_with_wait failed: ERR_HW_FAIL\n"));
  EXPECT_EQ("laser off, wait\nlaser on\n", ScriptedMonitor::calls);
  EXPECT_FALSE(can_is_asleep());
  ScriptedMonitor::calls.clear();
  ScriptedMonitor::laser_error = 0;
  ASSERT_EQ(0, can_enter_sleep_mode(si));
  EXPECT_TRUE(can_is_asleep());
  ASSERT_EQ(0, can_exit_sleep_mode(si));
  EXPECT_EQ("laser off, wait\nlaser on, wait\n", ScriptedMonitor::calls);
  EXPECT_TRUE(can_stop_sleep_mode());
}

}  // namespace

}  // namespace can_switch_on_test
