// The application reads the objective turret of a CAN instrument (its dual brush motor node on the
// simulated CANopen bridge) and tells the calibrator the objective, counted from 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../instrument/can_sim.h"
#include "app/app.h"
#include "hardware/interf_hw.h"
#include "recording_host.h"
#include "core/sys_info.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"

class ObjectiveProbe : public rt::Object {
  TS_OBJECT(ObjectiveProbe)
 public:
  ObjectiveProbe* newTurretPos(int32_t objective) { return told.push_back(objective), this; }
  std::vector<int32_t> told;
};
TS_CLASS(ObjectiveProbe, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("newTurretPos:", newTurretPos));

// An application with the "Turret LLC:" switch that notes the light-level adjustments asked of it.
class TurretLlcApp : public App {
  TS_OBJECT(TurretLlcApp)
 public:
  TurretLlcApp() {
    llc = rt::make<BoolPC>();
    llc->identSTR("P_TURRET_LLC");
    addParam(llc);
  }
  TurretLlcApp(const TurretLlcApp&) = delete;
  TurretLlcApp* adjustLightLevelNoted(int32_t how) { return asked.push_back(how), this; }
  BoolPC* llc;
  std::vector<int32_t> asked;
};
TS_CLASS(TurretLlcApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("adjustLightLevel:", adjustLightLevelNoted));

namespace app_turret_test {
namespace {

// The status byte's bit 7 says the turret sits in a position; without it the position is 0 (between
// positions: objective -1). A kind the node does not drive is refused with an internal error.
TEST(AppTurret, TheCanTurretsPositionReachesTheCalibrator) {
  struct Case {
    const char* name;
    int32_t kind;
    uint8_t status, position;
    bool llc;
    std::vector<int32_t> told, asked;
    const char* error;
  } cases[] = {
      {"in position 4", 2, 0xC0, 4, true, {3}, {1}, nullptr},
      {"in position 1", 2, 0x80, 1, true, {0}, {1}, nullptr},
      {"in position 4, switch off", 2, 0xC0, 4, false, {3}, {}, nullptr},
      {"between positions", 1, 0x50, 4, true, {-1}, {}, nullptr},
      {"no turret", 0, 0xC0, 4, true, {}, {}, nullptr},
      {"a kind the node does not drive", 3, 0xC0, 4, true, {}, {}, " Internal error "},
  };
  std::vector<std::string> boxes;
  RecordingHost host(&boxes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimCan can;
    auto si = std::make_unique<sysInfo>();
    si->board_type = 8, si->system_type = 22, si->valid = 1, si->turret = c.kind;
    can.set_node(63, 1, 0);
    can.set<uint8_t>(63, 0x2001, 0, c.status);
    can.set<uint8_t>(63, 0x2002, 0, c.position);
    can_create_info(si.get());
    ASSERT_TRUE(can.connect());
    InterfHw* hw = InterfHw::withSysInfo(nullptr, si.get());
    auto* calibrator = rt::make<ObjectiveProbe>();
    auto* app = rt::make<TurretLlcApp>();
    app->llc->state(c.llc);
    app->instrumentParts(calibrator, nullptr, nullptr, nullptr, nullptr);
    app->instrHardware(hw);
    boxes.clear();
    app->updateTurretPosition();
    EXPECT_EQ(calibrator->told, c.told);
    EXPECT_EQ(app->asked, c.asked) << "the light level after a move into a position, with the switch on";
    EXPECT_EQ(boxes, c.error ? std::vector<std::string>{std::string("error:") + c.error} : std::vector<std::string>{});
    hw->removeClientApp(app);
    app->instrHardware(nullptr);
    app->free();
    calibrator->free();
    hw->free();
    can_free_info(si.get());
  }
}

}  // namespace
}  // namespace app_turret_test
