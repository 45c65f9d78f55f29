// The instrument's own reports, sent by the simulated board on its serial link, read by the
// program's device readers into window events and handed to the application: the zoom and turret
// reports of the zoom board, in the order they were sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "hardware/device_event_readers.h"
#include "hardware/interf_hw.h"
#include "instrument/board_fixture.h"
#include "instrument/pmac_rig.h"
#include "runtime/class_def.h"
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
  std::string role;
};

TS_CLASS(EventProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("setImageZoomSelection:", select),
         TS_OP("newTurretPos:", turret));

namespace {

// The measurements before this test leave the window layer started for their desktop: the
// fixture starts it afresh on its own headless screen.
class DeviceEvents : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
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

}  // namespace
