// The instrument's own reports, sent by the simulated board on its serial link or by the nodes of
// the simulated CAN bridge, read by the program's device readers into window events and handed to
// the application: the zoom and turret reports of the zoom board, the wand's keys and the
// ring/spot switch of a CAN interferometer, in the order they were sent.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/app_host.h"
#include "app/calibration/vexor_cal.h"
#include "app/calibration/vexor_cal2.h"
#include "toolkit/layers/border_layer.h"
#include "bundled_instrument.h"
#include "hardware/device_event_readers.h"
#include "hardware/interf_hw.h"
#include "instrument/board_fixture.h"
#include "instrument/can/can_wand.h"
#include "instrument/inst_dispatch.h"
#include "instrument/can_rig.h"
#include "instrument/pmac_rig.h"
#include "mode_switch_app.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "toolkit/gp_window_fixture.h"

namespace {
std::vector<std::string> g_told;
}  // namespace

// A zoom manager or a calibrator that notes what it is told.
class EventProbe : public rt::Object {
  TS_OBJECT(EventProbe)
 public:
  EventProbe() = default;
  EventProbe(const EventProbe&) = delete;
  EventProbe* select(int32_t key) {
    g_told.push_back(role + " zoom " + std::to_string(key));
    return this;
  }
  EventProbe* turret(int32_t p) {
    g_told.push_back(role + " turret " + std::to_string(p));
    return this;
  }
  EventProbe* selections() {
    g_told.push_back(role + " zoom choices");
    return this;
  }
  EventProbe* matchHardware() {
    g_told.push_back(role + " zoom as the hardware");
    return this;
  }
  std::string role;
};

TS_CLASS(EventProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setImageZoomSelection:", select),
         TS_OP("newTurretPos:", turret), TS_OP("setImageZoomSelections", selections),
         TS_OP("setImageZoomCtrlToMatchHardware", matchHardware));

// The two microscope calibrators, an application and a desktop that note what they are told.
class EventsVexor : public VexorCal {
  TS_OBJECT(EventsVexor)
 public:
  int32_t turret(int32_t p) {
    g_told.push_back("microscope turret " + std::to_string(p));
    return 0;
  }
  EventsVexor* door() {
    g_told.push_back("microscope door");
    return this;
  }
};
TS_CLASS(EventsVexor, VexorCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("newTurretPos:", turret),
         TS_OP("promptZoomDoorOpenedUpdateDialog", door));
class EventsVexor2 : public VexorCal2 {
  TS_OBJECT(EventsVexor2)
 public:
  int32_t turret(int32_t p) {
    g_told.push_back("zoom microscope turret " + std::to_string(p));
    return 0;
  }
  EventsVexor2* door() {
    g_told.push_back("zoom microscope door");
    return this;
  }
};
TS_CLASS(EventsVexor2, VexorCal2, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("newTurretPos:", turret), TS_OP("promptZoomDoorOpenedUpdateDialog", door));
class EventsApp : public App {
  TS_OBJECT(EventsApp)
 public:
  EventsApp* light(int32_t how) {
    g_told.push_back("light level " + std::to_string(how));
    return this;
  }
};
TS_CLASS(EventsApp, App, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("adjustLightLevel:", light));
class EventsDesk : public BorderLayer {
  TS_OBJECT(EventsDesk)
 public:
  int32_t print() {
    g_told.push_back("print screen");
    return 0;
  }
};
TS_CLASS(EventsDesk, BorderLayer, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_OP("printScreen", print));


namespace {

// True once the CAN source reports a message within two seconds: one pass of the device-event
// read after another, which leaves the message for the window's read that follows.
bool can_message_within_2s() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  devInfo info{};
  while (std::chrono::steady_clock::now() < deadline) {
    if (dev_data_read(DEV_CAN, &info, 0) == DEV_CAN) return true;
    std::this_thread::yield();
  }
  return false;
}

// The measurements before this test leave the window layer started for their desktop: the
// fixture starts it afresh on its own headless screen. Each case notes what it is told from
// nothing, whatever ran before it in this process.
class DeviceEvents : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    g_told.clear();
    gp_shutdown();
    GpWindowFixture::SetUp();
  }
};

TEST_F(DeviceEvents, ZoomBoardReportsReachTheApplicationInOrder) {
  install_device_event_readers();
  Link link(1);  // the zoom board, with a zoom and a turret motor
  App* app = rt::make<App>();
  auto* zoom = rt::make<EventProbe>();
  zoom->role = "manager";
  auto* cal = rt::make<EventProbe>();
  cal->role = "calibrator";
  app->instrumentParts(cal, nullptr, nullptr, zoom, nullptr);
  InterfHw* hw = InterfHw::withSysInfo(nullptr, link.si());
  app->instrHardware(hw);
  struct Report {
    uint8_t code, value;
    uint32_t type;
    int32_t key;
  } reports[] = {{155, 3, kEvSerial25, 2}, {156, 4, kEvSerial26, 3}, {155, 1, kEvSerial25, 0}};
  for (const Report& r : reports) link.port().send_report(r.code, r.value);
  for (const Report& r : reports) {
    SCOPED_TRACE(std::to_string(r.code) + "/" + std::to_string(r.value));
    ASSERT_EQ(read(), kReadNoMessage);
    EXPECT_EQ(ev().type, r.type);
    EXPECT_EQ(ev().key_code, r.key);
    gpEvent e = ev();
    EXPECT_EQ(app->processInstrumentEvent(&e), 1) << "the event of this application's board";
  }
  // The zoom reports select their zoom; the turret report goes only to a microscope's calibrator.
  EXPECT_EQ(g_told, (std::vector<std::string>{"manager zoom 2", "manager zoom 0"}));
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  zoom->free();
  cal->free();
}

// What each of the instrument's events reaches: the print-screen key the desktop, the light key a
// box shown for half a second, the automatic-light key the light level; a turret change only a
// microscope calibrator, the zoom door only the zoom microscope's; a zoom list change the zoom
// manager's choices, then its control set from the hardware.
TEST_F(DeviceEvents, EachKindReachesItsReceiver) {
  struct Host : AppHost {
    AppHost* previous = set_app_host(this);
    ~Host() override { set_app_host(previous); }
    void messageArea(App*, const char*) override {}
    void confirmError(const char*) override {}
    void showFor(const char* text, double seconds) override {
      g_told.push_back("shown \"" + std::string(text) + "\" for " + std::to_string(seconds).substr(0, 4) + " s");
    }
    void pushBusy() override {}
    void popBusy() override {}
    void flushEvents() override {}
  } host;
  Link link(1);
  auto* app = rt::make<EventsApp>();
  auto* zoom = rt::make<EventProbe>();
  zoom->role = "manager";
  auto* other = rt::make<EventProbe>();
  other->role = "other calibrator";
  auto* vexor = rt::make<EventsVexor>();
  auto* vexor2 = rt::make<EventsVexor2>();
  auto* desk = rt::make<EventsDesk>();
  Layer* keepBase = baseLayer;
  baseLayer = desk;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, link.si());
  app->instrHardware(hw);
  const auto own = intptr_t(*si_comm_port(link.si()));
  rt::Object* const cals[] = {vexor, vexor2, other};
  struct Step {
    uint32_t type;
    int32_t code;
    int cal;  // 0 the microscope's, 1 the zoom microscope's, 2 another calibrator
    std::vector<std::string> told;
  } steps[] = {
      {kEvPendantKey, 2, 0, {"print screen"}},
      {kEvPendantKey, 1, 0, {}},
      {kEvPendantKey, 3, 0, {}},
      {kEvPendantKey, 11, 0, {"shown \" Switching light level. \" for 0.50 s"}},
      {kEvPendantKey, 102, 0, {"light level 1"}},
      {kEvPendantKey, 101, 0, {}},
      {kEvPendantKey, 103, 0, {}},
      {kEvSerial26, 4, 0, {"microscope turret 4"}},
      {kEvSerial26, 2, 1, {"zoom microscope turret 2"}},
      {kEvSerial26, 4, 2, {}},
      {kEvCan34, 0, 0, {"manager zoom choices", "manager zoom as the hardware"}},
      {kEvCan38, 0, 1, {"zoom microscope door"}},
      {kEvCan38, 0, 0, {}},
      {kEvCan38, 0, 2, {}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::to_string(st.type) + "/" + std::to_string(st.code) + " calibrator " + std::to_string(st.cal));
    app->instrumentParts(cals[st.cal], nullptr, nullptr, zoom, nullptr);
    g_told.clear();
    gpEvent e{};
    e.type = st.type, e.key_code = st.code, e.source = own;
    EXPECT_EQ(app->processInstrumentEvent(&e), 1);
    EXPECT_EQ(g_told, st.told);
  }
  baseLayer = keepBase;
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  for (rt::Object* o : std::initializer_list<rt::Object*>{zoom, other, vexor, vexor2, desk}) o->free();
  g_told.clear();
}

TEST_F(DeviceEvents, APmacPendantKeyReachesTheEventQueueAsTheKeysNumber) {
  install_device_event_readers();
  PmacRig rig;
  ASSERT_EQ(rig.set_up(), 0);
  // The controller's events are read while its position reports are on.
  ASSERT_EQ(mc_driver_table.enable_pos_report(rig.mc()), 0);
  rig.control("key", 0, 2);
  ASSERT_EQ(read(), kReadNoMessage);
  EXPECT_EQ(ev().type, kEvMotionValue);
  EXPECT_EQ(ev().key_code, 2);
  EXPECT_EQ(ev().source, intptr_t(rig.mc()->comm_handle));
}

// The wand's first key flips the align/view mode: every application of the instrument follows,
// the align camera comes in with the light opened to its align level, and the next flip brings
// the view camera back with the wheel where it stood. The second key measures; the ring/spot
// switch's reports set the receiving application's control. The align/view control's own toggle
// then switches the instrument the same way, and a ring/spot mode chosen in its control moves the
// changer when it is elsewhere.
TEST_F(DeviceEvents, TheWandAndTheSwitchesOfACanInterferometerInArrivalOrder) {
  install_device_event_readers();
  // Whatever an earlier switch-on in this process installed, this one's switch-on installs its own.
  dev_set_can_event_hook(nullptr);
  CapturePrintf cap;
  // The bundled instrument and its bus: with the wand and the ring/spot node, whose changer the
  // software selects.
  CanRig rig(true, 30000, true, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(), bundled_instrument);
  ASSERT_EQ(rig.result, 0) << cap.text();
  sysInfo* si = rig.si;
  ASSERT_EQ(si->ddRsAvail, 1);
  ASSERT_GT(si->secondaryModeCount, 0);
  si->liveModeSlot = si->acqModeSlot = 1;
  ASSERT_EQ(fg_set_live(si, 1), 0);
  ASSERT_EQ(ac_llc_set_level(si, 20000), 0);
  const uint32_t viewing = le(rig.can.object(64, 0x2028, 0));
  InterfHw* hw = InterfHw::withSysInfo(nullptr, si);
  ModeSwitchApp* apps[2] = {rt::make<ModeSwitchApp>(), rt::make<ModeSwitchApp>()};
  for (ModeSwitchApp* a : apps) {
    a->errorReportMode(App::kReportLog);
    a->instrHardware(hw);
    hw->newClientApp(a);
    a->setAlignViewModeSelections();
    a->setRingSpotModeSelections();
    ASSERT_EQ(a->av->size(), 2);
    ASSERT_EQ(a->rs->size(), 2);
  }
  ASSERT_EQ(apps[0]->av->selectionKey(), 0) << "view mode at the start";
  struct Step {
    const char* what;
    canPdoMsg report;
    uint32_t type;
    int32_t av, rs, measured;  // the controls afterwards (align/view of both), the measurements
    uint32_t wheel;            // the ND wheel's raw value afterwards
  } steps[] = {
      {"wand key 1: align", pdo(0x1C8, {1}), kEvAlignView, 1, -1, 0, 0xFFFF},
      {"switch at ring", pdo(0x2C4, {0, 0, 1}), kEvSerial27, 1, 0, 0, 0xFFFF},
      {"wand key 2: measure", pdo(0x1C8, {2}), kEvCan35, 1, 0, 1, 0xFFFF},
      {"switch at spot", pdo(0x2C4, {0, 0, 2}), kEvSerial27, 1, 1, 1, 0xFFFF},
      {"wand key 1: view", pdo(0x1C8, {1}), kEvAlignView, 0, 1, 1, viewing},
  };
  for (const Step& st : steps) rig.can.send_pdos(&st.report, 1, 0);
  ASSERT_TRUE(rig.can.wait_delivered(5000));
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    // The window's read waits without a limit: the CAN source must have the message first.
    ASSERT_TRUE(can_message_within_2s()) << "the CAN source reported no message within 2 s";
    ASSERT_EQ(read(), kReadNoMessage);
    ASSERT_EQ(ev().type, st.type);
    gpEvent e = ev();
    EXPECT_EQ(apps[0]->processInstrumentEvent(&e), 1);
    for (ModeSwitchApp* a : apps) EXPECT_EQ(a->av->selectionKey(), st.av);
    EXPECT_EQ(apps[0]->rs->selectionKey(), st.rs);
    EXPECT_EQ(apps[1]->rs->selectionKey(), -1) << "the switch's report is the receiving application's";
    EXPECT_EQ(apps[0]->measured, st.measured);
    EXPECT_EQ(apps[1]->measured, 0);
    uint8_t mode = 255;
    ASSERT_EQ(can_get_av_mode(si, &mode), 0);
    EXPECT_EQ(mode, st.av) << "the camera the instrument shows";
    EXPECT_EQ(le(rig.can.object(64, 0x2028, 0)), st.wheel);
    EXPECT_EQ(apps[0]->errorNum(), 0) << cap.text();
  }
  // The control's own toggle, in either application, does the same from the program's side.
  for (int32_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    apps[1]->userToggleAlignView();
    EXPECT_EQ(apps[1]->errorNum(), 0) << cap.text();
    for (ModeSwitchApp* a : apps) EXPECT_EQ(a->av->selectionKey(), mode);
    uint8_t shown = 255;
    ASSERT_EQ(can_get_av_mode(si, &shown), 0);
    EXPECT_EQ(shown, mode);
    EXPECT_EQ(le(rig.can.object(64, 0x2028, 0)), mode ? 0xFFFFu : viewing);
  }
  // A mode chosen in the control drives the changer's motor there (ring by a positive current,
  // spot by a negative one), unless the changer is there already: after the switch's reports
  // the control says spot while the changer stands at ring.
  auto current = [&] { return int16_t(le(rig.can.object(68, 0x2034, 0))); };
  const struct {
    int32_t mode;
    int16_t sign;  // of the current driven, 0 none
  } choices[] = {{0, 0}, {1, -1}, {0, 1}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.mode);
    rig.can.set<int16_t>(68, 0x2034, 0, 0);
    apps[0]->rs->selectionKey(c.mode);
    EXPECT_EQ(apps[0]->errorNum(), 0) << cap.text();
    uint8_t at = 255;
    ASSERT_EQ(can_get_rs_mode(si, &at), 0);
    EXPECT_EQ(at, c.mode);
    EXPECT_EQ(inst_is_in_ring_mode(si), c.mode == 0) << "what a measurement records";
    EXPECT_EQ((current() > 0) - (current() < 0), c.sign);
  }
  for (ModeSwitchApp* a : apps) {
    a->instrHardware(nullptr);
    a->free();
  }
  hw->free();
}

}  // namespace
