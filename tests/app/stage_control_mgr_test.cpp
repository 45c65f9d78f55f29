// The stage control manager of an application on the simulated motion controller: the axes it
// finds for each stage (Cartesian or polar, the read-out's layout and labels), the emergency-stop
// states, the lock, travel checks and clamped readings, moves and the stage origin as the
// simulated library's log shows them, the home searches and the texts of the library's errors;
// positions in their own units and coordinate systems, moved, checked, read and combined;
// the position read-out's entries and titles, and what it shows of a burst of the controller's
// position reports in each mode. Time is the simulation's; waits end through the simulation or a
// scripted abort.
#include "hardware/stage_control_mgr.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app_build.h"
#include "core/errors.h"
#include "hardware/device_event_readers.h"
#include "hardware/interf_hw.h"
#include "hardware/sc_position.h"
#include "instrument/motion_sim.h"
#include "runtime/char_string.h"
#include "support/capture_printf.h"
#include "support/rt_errors.h"
#include "support/temp_dir.h"
#include "stage_rig.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/gp_window_fixture.h"

namespace {

using namespace stage_rig;

const float U = kScNotSet;


TEST(StageControlMgr, TheAxesOfEachStageAndTheReadoutLayout) {
  Rig r;
  struct Case {
    const char* name;
    std::string axes;
    int system_type;
    uint8_t z_encoder;
    int coord_sys;
    uint32_t mask, shown;
    int columns;
    std::vector<int> order;  // display order; -1 none
    std::vector<std::string> labels;  // of the slots shown, in display order
  } cases[] = {
      {"X Y Z R P", "", 1, 0, 1, 31, 5, 2, {0, 3, 1, 4, 2, -1, -1, -1}, {"X", "P", "Y", "R", "Z"}},
      {"X Y Z P R T: Z beside T", "[axis X]\n[axis Y]\n[axis Z]\n[axis P]\n[axis R]\n[axis T]\n", 1, 0, 1, 63, 6, 2,
       {0, 3, 1, 4, 2, 5, -1, -1}, {"X", "P", "Y", "R", "Z", "T"}},
      {"X Y P R T without Z: T not shown", "[axis X]\n[axis Y]\n[axis P]\n[axis R]\n[axis T]\n", 1, 0, 1, 59, 5, 2,
       {0, 3, 1, 4, -1, -1, -1, -1}, {"X", "P", "Y", "R"}},
      {"X Y T is Cartesian, three axes the table lacks", "[axis X]\n[axis Y]\n[axis T]\n", 1, 0, 1, 35, 3, 1,
       {-1, -1, -1, -1, -1, -1, -1, -1}, {}},
      {"X T is polar", "[axis X]\n[axis T]\n", 1, 0, 2, 33, 2, 1, {0, 5, -1, -1, -1, -1, -1, -1}, {"X", "T"}},
      {"Y T is polar", "[axis Y]\n[axis T]\n", 1, 0, 2, 34, 2, 1, {1, 5, -1, -1, -1, -1, -1, -1}, {"Y", "T"}},
      {"X T Z polar", "[axis X]\n[axis T]\n[axis Z]\n", 1, 0, 2, 37, 3, 1, {0, 5, 2, -1, -1, -1, -1, -1},
       {"X", "T", "Z"}},
      {"X T Z R P polar", "[axis X]\n[axis T]\n[axis Z]\n[axis R]\n[axis P]\n", 1, 0, 2, 61, 5, 2,
       {0, 3, 5, 4, 2, -1, -1, -1}, {"X", "P", "T", "R", "Z"}},
      {"Z with A, no Z encoder: Z only", "[axis Z]\n[axis A]\n", 1, 0, 1, 4, 1, 1, {2, -1, -1, -1, -1, -1, -1, -1},
       {"Z"}},
      {"Z with A and a Z encoder", "[axis Z]\n[axis A]\n", 1, 1, 1, 68, 2, 1, {2, 6, -1, -1, -1, -1, -1, -1},
       {"Z", "E"}},
      {"A B P R: the long tilt names", "[axis A]\n[axis B]\n[axis P]\n[axis R]\n", 1, 0, 1, 216, 4, 2,
       {6, 3, 7, 4, -1, -1, -1, -1}, {"Left", "Pitch", "Right", "Roll"}},
      {"X Y Z A on system 17", "[axis X]\n[axis Y]\n[axis Z]\n[axis A]\n", 17, 0, 1, 71, 4, 1,
       {0, 1, 2, -1, -1, -1, -1, -1}, {"X", "Y", "Z"}},
      {"X Y Z P A on system 17", "[axis X]\n[axis Y]\n[axis Z]\n[axis P]\n[axis A]\n", 17, 0, 1, 79, 5, 2,
       {0, 2, 1, 3, -1, -1, -1, -1}, {"X", "Z", "Y", "P"}},
      {"X Y Z A elsewhere", "[axis X]\n[axis Y]\n[axis Z]\n[axis A]\n", 1, 0, 1, 71, 4, 2,
       {0, 3, 1, 4, 2, 6, -1, -1}, {"X", "Pitch", "Y", "Roll", "Z", "Left"}},
      {"X Y A B", "[axis X]\n[axis Y]\n[axis A]\n[axis B]\n", 1, 0, 1, 195, 4, 2, {0, 3, 1, 4, 6, 7, -1, -1},
       {"X", "Pitch", "Y", "Roll", "Left", "Right"}},
      {"X only", "[axis X]\n", 1, 0, 1, 1, 1, 1, {0, -1, -1, -1, -1, -1, -1, -1}, {"X"}},
      {"X Y Z", "[axis X]\n[axis Y]\n[axis Z]\n", 1, 0, 1, 7, 3, 1, {0, 1, 2, -1, -1, -1, -1, -1}, {"X", "Y", "Z"}},
      {"X Z: two of a kind the table has", "[axis X]\n[axis Z]\n", 1, 0, 1, 5, 2, 1, {0, 2, -1, -1, -1, -1, -1, -1},
       {"X", "Z"}},
      {"Y A: a pair the table lacks", "[axis Y]\n[axis A]\n", 1, 0, 1, 66, 2, 1, {-1, -1, -1, -1, -1, -1, -1, -1}, {}},
  };
  static int g_type;
  static uint8_t g_enc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_type = c.system_type, g_enc = c.z_encoder;
    EXPECT_EQ(r.configure(c.axes, [](sysInfo* si, mcInfo*) { si->system_type = g_type, si->zEncoder = g_enc; }), "");
    EXPECT_EQ(r.sc->getCoordSys(), c.coord_sys);
    EXPECT_EQ(r.sc->getValidAxesMask(), c.mask);
    EXPECT_EQ(r.sc->numShownAxes(), int32_t(c.shown));
    EXPECT_EQ(r.sc->columns(), c.columns);
    std::vector<int> order;
    std::vector<std::string> labels;
    size_t width = 0;
    for (int i = 0; i < kScSlots; ++i) {
      order.push_back(r.sc->displayOrderAt(i));
      if (order.back() >= 0) labels.push_back(r.sc->labelOf(order.back()));
      if (order.back() >= 0 && i < int(c.shown)) width = std::max(width, labels.back().size());
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(r.sc->labelWidth(), width);
    EXPECT_EQ(r.log(), "") << "reading the configuration moves nothing";
  }
  // A polar stage folds its angles when its T axis has no offset, and not when it has one.
  for (const char* t : {"[axis T]\nzero = 0\n", "[axis T]\nzero = 5\n"}) {
    SCOPED_TRACE(t);
    r.configure(std::string("[axis X]\n") + t);
    StageCoords c = {-1, 0, U, U, U, U, U, U};
    EXPECT_EQ(Rig::answer(r.sc->convertCoordsTo(c, SC_POLAR)), "");
    const bool folded = std::string(t).find("= 0") != std::string::npos;
    EXPECT_EQ(c[SC_X], folded ? -1.0f : 1.0f);
    EXPECT_EQ(c[SC_T], folded ? 0.0f : 180.0f);
    EXPECT_EQ(Rig::answer(r.sc->convertCoordsTo(c, SC_CARTESIAN)), "");
    EXPECT_NEAR(c[SC_X], -1, 1e-6);
    EXPECT_NEAR(c[SC_Y], 0, 1e-6);
    StageCoords half = {1, U, U, U, U, U, U, U};
    EXPECT_EQ(Rig::answer(r.sc->convertCoordsTo(half, SC_POLAR)), " Invalid coordinates ");
    EXPECT_EQ(half[SC_X], 1);
    EXPECT_EQ(half[SC_T], U);
  }
}

TEST(StageControlMgr, EmergencyStopStatesLeaveTheStageNotPresent) {
  Rig r;
  const struct {
    const char* name;
    void (*before)(sysInfo*, mcInfo*);
    const char* text;
  } cases[] = {
      {"needs reset", [](sysInfo*, mcInfo* mc) { mc->state = MC_STATE_NEEDS_RESET; },
       " The emergency stop button was pressed. \n Click Reset MC and home all axes before continuing. "},
      {"kill switch", [](sysInfo*, mcInfo* mc) { mc->state = MC_STATE_KILL_SWITCH; },
       " The emergency stop button is pressed.\n Release the emergency stop and \n click Reset MC before continuing. "},
      {"no active axis", [](sysInfo*, mcInfo* mc) { for (mcAxis& a : mc->axis) a.active = 0; }, " No active axis "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    r.configure("", nullptr);
    EXPECT_EQ(r.sc->xStageExists(), 1);
    EXPECT_EQ(r.configure("", c.before), c.text);
    const char* none = " There is no active motion controller. ";
    EXPECT_EQ(Rig::answer(r.sc->verifyActive()), none);
    EXPECT_EQ(Rig::answer(r.sc->verifyActiveAndHomed()), none);
    EXPECT_EQ(Rig::answer(r.sc->gotoStageOrigin()), none);
    EXPECT_EQ(Rig::answer(r.sc->findStageHome()), none);
    EXPECT_EQ(Rig::answer(r.sc->getLock()), none);
    EXPECT_EQ(r.sc->isLocked(), 0);
    EXPECT_EQ(r.sc->xStageExists(), 0);
    EXPECT_EQ(r.sc->areStagesHomed(), 0);
    EXPECT_EQ(r.sc->areStagesPresent(), 1) << "the hardware has a controller all the same";
    void* info = &r;
    r.sc->getInfoInto(&info);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(r.log(), "");
  }
  // A controller in order again: present after the next reading.
  EXPECT_EQ(r.configure(), "");
  // The Z axis is a low-precision one when either position-instrument entry (the encoded and the
  // interferometer radius scales) is configured.
  for (int k = 0; k < 4; ++k) {
    r.sys->si->encodedRadiusScale.present = uint8_t(k & 1);
    r.sys->si->intfRadiusScale.present = uint8_t(k >> 1);
    EXPECT_EQ(r.sc->zStageIsLowPrecision(), k ? 1 : 0) << k;
  }
  r.sys->si->encodedRadiusScale.present = r.sys->si->intfRadiusScale.present = 0;
  void* info = nullptr;
  r.sc->getInfoInto(&info);
  EXPECT_EQ(info, &r.sc->stageInfo());
  // While the stop is in force the checks say which state it is.
  r.mc()->state = MC_STATE_KILL_SWITCH;
  EXPECT_EQ(Rig::answer(r.sc->verifyActiveAndHomed()),
            " The emergency stop button is pressed.\n Release the emergency stop and \n click Reset MC before continuing. ");
  r.mc()->state = 0;
}

TEST(StageControlMgr, TheLockDoesNotNestAndTakesTheJoystickAway) {
  Rig r;
  r.configure();
  ASSERT_EQ(Rig::answer(r.sc->getLock()), "");
  EXPECT_EQ(r.sc->isLocked(), 1);
  EXPECT_EQ(r.log(), "DisableJoystick\nDisablePositionReports\n");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.sim.joystick(i), 0) << i;
  EXPECT_EQ(Rig::answer(r.sc->getLock()), "");
  EXPECT_EQ(r.log(), "") << "held already: nothing to do";
  r.sc->releaseLock();
  EXPECT_EQ(r.sc->isLocked(), 0);
  EXPECT_EQ(r.log(), "EnableJoystick\nEnablePositionReports\n");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.sim.joystick(i), 1) << i;
  r.sc->releaseLock();
  EXPECT_EQ(r.log(), "");
  // An axis that stays under the joystick refuses the lock and gets its joystick back.
  r.sim.control("joystick_stuck", 1, 1);
  EXPECT_EQ(Rig::answer(r.sc->getLock()), sc_error_text(ERR_MC_JOYSTICK_ENABLE));
  EXPECT_EQ(r.sc->isLocked(), 0);
  EXPECT_EQ(r.log(), "DisableJoystick\nEnableJoystick\n");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.sim.joystick(i), 1) << i;
  // A reset that reads the configuration ends unlocked.
  r.sim.control("joystick_stuck", 1, 0);
  ASSERT_EQ(Rig::answer(r.sc->getLock()), "");
  r.sc->reset();
  EXPECT_EQ(r.sc->isLocked(), 0);
}

TEST(StageControlMgr, TravelChecksAndClampedReadings) {
  Rig r;
  r.configure("[axis X]\npitch = 10000000\nmin = -1\nmax = 1\n[axis Y]\n[axis Z]\nhome_type = 5\n[axis T]\nmin = 0\nmax = 0\n");
  r.home();
  const struct {
    int slot;
    float value;
    const char* text;
  } checks[] = {
      {SC_X, 1.0000005f, ""},
      {SC_X, -1.0000005f, ""},
      {SC_X, 1.000005f, " Coordinate out of range on the X axis\n value: 1.000 (min = -1.000, max = 1.000) "},
      {SC_X, -1.000005f, " Coordinate out of range on the X axis\n value: -1.000 (min = -1.000, max = 1.000) "},
      {SC_X, 1.01f, " Coordinate out of range on the X axis\n value: 1.010 (min = -1.000, max = 1.000) "},
      {SC_X, -1.5f, " Coordinate out of range on the X axis\n value: -1.500 (min = -1.000, max = 1.000) "},
      {SC_T, 1e6f, ""},  // both limits 0: no check
      {SC_X, U, ""},     // not set: passes
      {SC_P, 0, " Invalid stage axis "},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(std::to_string(c.slot) + " " + std::to_string(c.value));
    EXPECT_EQ(Rig::answer(r.sc->validateCoordAxisNdx(c.value, c.slot)), c.text);
    StageCoords v = {U, U, U, U, U, U, U, U};
    v[c.slot] = c.value;
    if (c.slot != SC_P) { EXPECT_EQ(Rig::answer(r.sc->validateCoords(v)), c.text); }
    // Outside the mask nothing is checked.
    EXPECT_EQ(Rig::answer(r.sc->validateCoordsAxesMask(v, 0)), "");
  }
  // Readings just past the travel: within the tolerance as read, beyond it the limit.
  const struct {
    double counts;
    float expect;
  } readings[] = {{10000005, float(10000005 / 1e7)}, {10000050, 1.0f},   {-10000005, float(-10000005 / 1e7)},
                  {-10000050, -1.0f}, {10100000, 1.0f}, {-10100000, -1.0f}, {5000000, 0.5f}};
  for (const auto& rd : readings) {
    SCOPED_TRACE(rd.counts);
    r.sim.control("position", 0, rd.counts);
    r.mc()->axis[0].pos_counts = kMcUnknownCounts;
    float v = 0;
    EXPECT_EQ(Rig::answer(r.sc->getCoordIntoAxisNdx(&v, SC_X)), "");
    EXPECT_FLOAT_EQ(v, rd.expect);
  }
  // A type-5 axis that has not found home reads as not set, without a message.
  r.mc()->axis[2].homed = 0;
  float z = 0;
  EXPECT_EQ(Rig::answer(r.sc->getCoordIntoAxisNdx(&z, SC_Z)), "");
  EXPECT_EQ(z, U);
  EXPECT_EQ(r.sc->areStagesHomed(), 1) << "only Z is unhomed";
  r.mc()->axis[1].homed = 0;
  EXPECT_EQ(r.sc->areStagesHomed(), 0);
  EXPECT_EQ(Rig::answer(r.sc->verifyActiveAndHomed()), " The stage has not been homed. ");
  float y = 0;
  EXPECT_EQ(Rig::answer(r.sc->getCoordIntoAxisNdx(&y, SC_Y)), " Stage home positions are unknown. ");
}

TEST(StageControlMgr, MovesTheOriginAndFailedChecksAsTheLibrarySeesThem) {
  Rig r;
  r.configure();
  r.home();
  // One coordinate beyond its travel: the message, nothing moves, no lock taken or left.
  StageCoords far = {0.5f, 9.0f, U, U, U, U, U, U};
  EXPECT_EQ(Rig::answer(r.sc->gotoCoordsAxesMask(far, r.sc->getValidAxesMask())),
            " Coordinate out of range on the Y axis\n value: 9.000 (min = -2.000, max = 2.000) ");
  EXPECT_EQ(r.log(), "");
  EXPECT_EQ(r.sc->isLocked(), 0);
  // A move within the travel takes the lock, moves absolutely, waits and gives the lock back.
  StageCoords to = {0.5f, -0.25f, U, U, U, U, U, U};
  EXPECT_EQ(Rig::answer(r.sc->gotoCoordsAxesMask(to, r.sc->getValidAxesMask())), "");
  EXPECT_EQ(r.log(),
            "DisableJoystick\nDisablePositionReports\n"
            "DisablePositionReports\n"
            "SetMoveMode X 1\nSetMoveMode Y 1\nSetMoveMode Z 1\nSetMoveMode R 1\nSetMoveMode P 1\n"
            "Move X 50000\nMove Y -25000\n"
            "DisablePositionReports\n"
            "EnableJoystick\nEnablePositionReports\n");
  EXPECT_EQ(r.sim.position(0), 50000);
  EXPECT_EQ(r.sim.position(1), -25000);
  EXPECT_EQ(r.sc->isLocked(), 0);
  // Under a held lock the move leaves it held.
  ASSERT_EQ(Rig::answer(r.sc->getLock()), "");
  r.log();
  StageCoords back = {0, 0, U, U, U, U, U, U};
  EXPECT_EQ(Rig::answer(r.sc->gotoCoordsAxesMask(back, 3)), "");
  EXPECT_EQ(r.sc->isLocked(), 1);
  EXPECT_EQ(r.log().find("EnableJoystick"), std::string::npos);
  r.sc->releaseLock();
  // The stage origin moves every usable axis but Z and those of type 5 to 0.
  r.configure("[axis X]\n[axis Y]\n[axis Z]\n[axis R]\nhome_type = 5\n[axis P]\n");
  r.home();
  r.sim.control("position", 0, 30000);
  r.sim.control("position", 2, 3000);
  r.sim.control("position", 3, 700);
  r.sim.control("position", 4, 800);
  EXPECT_EQ(Rig::answer(r.sc->gotoStageOrigin()), "");
  const std::string log = r.log();
  EXPECT_NE(log.find("Move X 0\nMove Y 0\nMove P 0\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Move Z"), std::string::npos) << log;
  EXPECT_EQ(log.find("Move R"), std::string::npos) << log;
  EXPECT_EQ(r.sim.position(0), 0);
  EXPECT_EQ(r.sim.position(2), 3000);
  EXPECT_EQ(r.sim.position(3), 700);
  // Not homed: refused before anything moves.
  r.mc()->axis[0].homed = 0;
  EXPECT_EQ(Rig::answer(r.sc->gotoStageOrigin()), " The stage has not been homed. ");
  EXPECT_EQ(r.log(), "");
  // A wait the user aborts: the axes stop, the lock is given back, the message says so.
  r.mc()->axis[0].homed = 1;
  r.sim.control("velocity", 0, 1e-3);
  r.sim.abort_after(5);
  StageCoords slow = {1.5f, U, U, U, U, U, U, U};
  EXPECT_EQ(Rig::answer(r.sc->gotoCoordsAxesMask(slow, 1)), " Processing aborted. ");
  EXPECT_EQ(r.sc->isLocked(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.sim.joystick(i), 1) << i;
}

// Positions carry their own units: one in millimetres moves the inch stage by 25.4 mm to the inch,
// is checked against the travel in the stage's units, and the current position reads back in any
// unit asked for; slots 6 and 7 never take part.
TEST(StageControlMgr, PositionsAreMovedCheckedAndFilledInTheirOwnUnits) {
  constexpr int32_t kMm = 19, kInches = 14, kDegrees = 33, kRadians = 36;
  Rig r;
  r.configure();
  r.home();
  set_positions(r);
  ASSERT_EQ(r.sc->getLinUnit(), kInches);
  ASSERT_EQ(r.sc->getAngUnit(), kDegrees);
  rt::Object* now = r.sc->getCurrentPosition();
  ASSERT_NE(now, nullptr);
  auto* here = static_cast<SCPosition*>(now);
  EXPECT_EQ(here->getCoordSys(), SC_CARTESIAN);
  StageCoords mm = {0, 0, 0, 0, 0, 0, 7, 9};
  here->getCoordsIntoLinUnitAngUnit(mm, kMm, kRadians);
  const double want[6] = {0.3175 * 25.4, -0.5 * 25.4, 0.2 * 25.4, -1.8 * M_PI / 180, 1.44 * M_PI / 180, U};
  for (int s = 0; s < 5; ++s) EXPECT_NEAR(mm[s], want[s], 1e-5) << s;
  EXPECT_EQ(mm[SC_T], U) << "no rotary stage";
  EXPECT_EQ(mm[6], 7);
  EXPECT_EQ(mm[7], 9);
  now->free();

  auto* p = rt::make<SCPosition>();
  p->setStageControlMgr(r.sc)->setLinUnit(kMm)->setAngUnit(kDegrees);
  StageCoords to = {12.7f, -6.35f, U, U, U, U, U, U};
  p->setCoords(to);
  r.log();
  EXPECT_EQ(Rig::answer(r.sc->gotoPosition(p)), "");
  EXPECT_EQ(r.sim.position(0), 50000);
  EXPECT_EQ(r.sim.position(1), -25000);
  r.log();
  // 60 mm is beyond the 2 inches of travel: the message names the stage's value.
  StageCoords far = {U, 60.0f, U, U, U, U, U, U};
  p->setCoords(far);
  const char* beyond = " Coordinate out of range on the Y axis\n value: 2.362 (min = -2.000, max = 2.000) ";
  EXPECT_EQ(Rig::answer(r.sc->validatePosition(p)), beyond);
  EXPECT_EQ(Rig::answer(r.sc->gotoPosition(p)), beyond);
  EXPECT_EQ(r.log(), "") << "nothing moved";
  // A polar position is not this stage's: refused, nothing moved.
  StageCoords polar = {U, U, U, U, U, U, U, U};
  p->setCoords(polar);
  p->setCoordSys(SC_POLAR);
  EXPECT_EQ(Rig::answer(r.sc->gotoPosition(p)), "invalid coordinate system");
  EXPECT_EQ(Rig::answer(r.sc->getPositionInto(p)), "invalid coordinate system");
  EXPECT_EQ(r.log(), "");
  p->free();
  // Unhomed, there is no current position.
  r.mc()->axis[0].homed = 0;
  EXPECT_EQ(r.sc->getCurrentPosition(), nullptr);
}

// A position changes its system through the manager and only when that works; an offset of the
// other system is added in that system, in this position's units.
TEST(StageControlMgr, APositionTurnsPolarAndBackAndAddsAcrossSystemsAndUnits) {
  Rig r;
  r.configure();
  auto* p = rt::make<SCPosition>();
  p->setStageControlMgr(r.sc)->setLinUnit(14)->setAngUnit(33);
  StageCoords c = {3, 4, U, U, U, U, 1, 2};
  p->setCoords(c);
  p->setCoordSys(SC_POLAR);
  ASSERT_EQ(p->getCoordSys(), SC_POLAR);
  StageCoords got;
  p->getCoordsInto(got);
  EXPECT_NEAR(got[SC_X], 5, 1e-5);
  EXPECT_EQ(got[SC_Y], U);
  EXPECT_NEAR(got[SC_T], std::atan2(4.0, 3.0) * 180 / M_PI, 1e-4);
  p->setCoordSys(SC_CARTESIAN);
  p->getCoordsInto(got);
  EXPECT_NEAR(got[SC_X], 3, 1e-5);
  EXPECT_NEAR(got[SC_Y], 4, 1e-5);
  EXPECT_EQ(got[6], 1);
  EXPECT_EQ(got[7], 2);
  // Only Z set: there is nothing to turn; the user is told and the system stays.
  StageCoords onlyZ = {U, U, 1, U, U, U, U, U};
  p->setCoords(onlyZ);
  r.cap.clear();
  p->setCoordSys(SC_POLAR);
  EXPECT_EQ(p->getCoordSys(), SC_CARTESIAN);
  EXPECT_NE(r.cap.text().find("Invalid coordinates"), std::string::npos) << r.cap.text();

  // In its own units: 25.4 mm adds an inch. The spare values are no axes: set on both sides,
  // they still take nothing from the other position.
  StageCoords base = {1, 2, U, U, U, U, 7, 8};
  p->setCoords(base);
  auto* o = rt::make<SCPosition>();
  o->setStageControlMgr(r.sc)->setLinUnit(19)->setAngUnit(33);
  StageCoords inch = {25.4f, U, 5, U, U, U, 3, 4};
  o->setCoords(inch);
  p->add(o);
  p->getCoordsInto(got);
  EXPECT_NEAR(got[SC_X], 2, 1e-5);
  EXPECT_NEAR(got[SC_Y], 2, 1e-6) << "not set in the offset";
  EXPECT_EQ(got[SC_Z], U) << "not set here";
  EXPECT_EQ(got[6], 7);
  EXPECT_EQ(got[7], 8);
  p->subtract(o);
  p->getCoordsInto(got);
  EXPECT_NEAR(got[SC_X], 1, 1e-5);
  EXPECT_EQ(got[6], 7);
  EXPECT_EQ(got[7], 8);
  // A polar offset of an inch at 90 degrees lengthens the radius and turns the angle.
  StageCoords turn = {25.4f, U, U, U, U, 90, U, U};
  o->clear()->setCoordSys(SC_POLAR)->setCoords(turn);
  ASSERT_EQ(o->getCoordSys(), SC_POLAR) << "an empty position takes any system";
  p->add(o);
  p->getCoordsInto(got);
  EXPECT_EQ(p->getCoordSys(), SC_CARTESIAN);
  const double radius = std::hypot(1.0, 2.0) + 1, angle = std::atan2(2.0, 1.0) + M_PI / 2;
  EXPECT_NEAR(got[SC_X], radius * std::cos(angle), 1e-4);
  EXPECT_NEAR(got[SC_Y], radius * std::sin(angle), 1e-4);
  // None, or an object that is not a position, is refused and changes nothing.
  rt::Object* stranger = rt::make<rt::Object>();
  for (rt::Object* other : {static_cast<rt::Object*>(nullptr), stranger}) {
    for (int sign : {1, -1}) {
      RtErrors errors;
      sign > 0 ? p->add(other) : p->subtract(other);
      EXPECT_EQ(errors.count(), 1u);
      EXPECT_NE(errors.last().find("not an SCPosition"), std::string::npos) << errors.last();
      StageCoords after;
      p->getCoordsInto(after);
      EXPECT_EQ(after[SC_X], got[SC_X]);
      EXPECT_EQ(after[SC_Y], got[SC_Y]);
    }
  }
  stranger->free();
  o->free();
  p->free();
}

TEST(StageControlMgr, HomeSearchesAndTheirMessages) {
  Rig r;
  struct Case {
    const char* name;
    rt::CharString* (SCMgr::*search)();
    int board;
    void (*knobs)(SimMotion&);
    const char* text;
    std::vector<std::string> homed;  // the searches in the log, in order
  } cases[] = {
      {"stage", &SCMgr::findStageHome, 1, nullptr, "", {"FindHome X", "FindHome Y"}},
      {"stage on the gauge's board", &SCMgr::findStageHome, 7, nullptr, "",
       {"FindHome X", "FindHome Y", "FindHome R", "FindHome P"}},
      {"stage not found", &SCMgr::findStageHome, 1, [](SimMotion& s) { s.control("home_found", 0, 0); },
       " Cannot find stage home positions. ", {"FindHome X", "FindHome Y"}},
      {"pitch and roll not found on the gauge", &SCMgr::findStageHome, 7,
       [](SimMotion& s) { s.control("home_found", 4, 0); }, " Cannot find pitch and roll axes home positions. ",
       {"FindHome X", "FindHome Y", "FindHome R", "FindHome P"}},
      {"pitch and roll", &SCMgr::findPRAxesHome, 1, nullptr, "", {"FindHome R", "FindHome P"}},
      {"all", &SCMgr::findAllStageHome, 1, nullptr, "",
       {"FindHome Z", "FindHome X", "FindHome Y", "FindHome P", "FindHome R"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static int g_board;
    g_board = c.board;
    r.configure("", [](sysInfo* si, mcInfo*) { si->board_type = g_board; });
    if (c.knobs) c.knobs(r.sim);
    r.sc->createReadout();
    EXPECT_EQ(Rig::answer((r.sc->*c.search)()), c.text);
    std::vector<std::string> homed;
    const std::string log = r.log();
    for (size_t at = log.find("FindHome"); at != std::string::npos; at = log.find("FindHome", at + 1))
      homed.push_back(log.substr(at, log.find('\n', at) - at));
    EXPECT_EQ(homed, c.homed) << log;
    EXPECT_EQ(log.rfind("DisableJoystick\nDisablePositionReports\n", 0), 0u) << "under the lock";
    EXPECT_NE(log.find("EnableJoystick\nEnablePositionReports\n"), std::string::npos) << "given back";
    EXPECT_EQ(r.sc->isLocked(), 0);
    // Success reads the configuration again, which drops the read-out window.
    EXPECT_EQ(r.sc->readout() == nullptr, *c.text == 0);
  }
  // The stop states refuse the searches that check them, before any search.
  for (auto search : {&SCMgr::findZAxisHome, &SCMgr::findPRAxesHome, &SCMgr::findAllStageHome}) {
    r.configure();
    r.mc()->state = MC_STATE_NEEDS_RESET;
    EXPECT_EQ(Rig::answer((r.sc->*search)()),
              " The emergency stop button was pressed. \n Click Reset MC and home all axes before continuing. ");
    EXPECT_EQ(r.log().find("FindHome"), std::string::npos);
    r.mc()->state = 0;
  }
}

TEST(StageControlMgr, TheTextsOfTheLibrarysErrors) {
  const struct {
    int err;
    const char* text;
  } rows[] = {
      {256, " Motion amplifier fault. "},
      {260, " Cannot find stage home positions. "},
      {269, " Error in communication with motion controller. "},
      {270, " Incorrect stage type. "},
      {273, " The emergency stop button is pressed.\n Release the emergency stop and \n click Reset MC before continuing. "},
      {275, " Motion controller error. "},
      {277, " The emergency stop button was pressed. \n Click Reset MC and home all axes before continuing. "},
      {279, " Stage home positions are unknown. "},
      {280, " There is no active motion controller. "},
      {289, " Stage movement is out of range. "},
      {308, " Processing aborted. "},
      {320, " Out of memory. "},
      {242, " Internal error "},
      {333, " Internal error "},
  };
  CapturePrintf cap;
  for (const auto& r : rows) EXPECT_EQ(sc_error_text(r.err), r.text) << r.err;
}

}  // namespace

namespace {

// The read-out's entries, in the units chosen and from the point of view chosen, against a
// transcription of its format in Python; its title names the point of view.
TEST(StageReadout, EntriesAndTitleFollowTheUnitsAndThePointOfView) {
  Rig r;
  r.configure();
  r.home();
  set_positions(r);
  const struct {
    int pov, lin;
    const char* title;
    const char* text;
  } cases[] = {
      {0, 19, " Stage Positions (Instr Relative) ", kInstrText},
      {1, 19, " Stage Positions (Part Relative) ",
       " X:    -8.0645 mm    P:    -1.8000 deg \n Y:   +12.7000 mm    R:    +1.4400 deg \n Z:    +5.0800 mm   "},
      {1, 14, " Stage Positions (Part Relative) ",
       " X:   -0.31750 in    P:    -1.8000 deg \n Y:   +0.50000 in    R:    +1.4400 deg \n Z:   +0.20000 in   "},
      {2, 19, " Stage Positions (Pattern Relative) ", kInstrText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pov) + " " + std::to_string(c.lin));
    r.sc->setPov(c.pov);
    EXPECT_EQ(Rig::answer(r.sc->showPositionsInLinUnitAngUnit(c.lin, 33)), "");
    ASSERT_NE(r.sc->readout(), nullptr);
    EXPECT_STREQ(r.sc->readout()->title(), c.title);
    EXPECT_STREQ(r.sc->readout()->messageText(), c.text);
    EXPECT_TRUE(r.sc->readout()->visible());
  }
  // A slot that is not set keeps its place as blanks as wide as an entry.
  StageCoords c = {0.3175f, U, 0.2f, -1.8f, 1.44f, U, U, U};
  r.sc->setPov(0);
  r.sc->setUnitsStuff(19, 33);
  r.sc->showCoords(c);
  // Y at an even place: the width of an entry in blanks, then the blank that ends it.
  EXPECT_EQ(std::string(r.sc->readout()->messageText()),
            " X:    +8.0645 mm    P:    -1.8000 deg \n" + std::string(19, ' ') + " " +
                " R:    +1.4400 deg \n Z:    +5.0800 mm   ");
  r.sc->eraseReadout();
  EXPECT_FALSE(r.sc->readout()->visible());
  // Not homed: the message, and a window made by the call stays hidden.
  r.configure();
  EXPECT_EQ(Rig::answer(r.sc->showPositions()), " The stage has not been homed. ");
  ASSERT_NE(r.sc->readout(), nullptr);
  EXPECT_FALSE(r.sc->readout()->visible());
  // Without X and Y the title names no point of view.
  r.configure("[axis Z]\nhome_type = 5\n");
  r.mc()->axis[r.mc()->z_axis].homed = 1;
  EXPECT_EQ(Rig::answer(r.sc->showPositions()), "");
  EXPECT_STREQ(r.sc->readout()->title(), " Stage Positions ");
}

}  // namespace

namespace {

// Position reports read as the program reads them, through the window layer from the simulated
// controller's event queue.
class StageReadoutEvents : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    gp_shutdown();
    GpWindowFixture::SetUp();
    install_device_event_readers();
    EventQ::initialize();
  }
};


// A burst of two reports handed to the manager with the first: while it waits for the next event
// a second thread sees whether the read-out is on screen, then the controller sends an event of
// another kind, which ends the burst and is left for the main loop.
TEST_F(StageReadoutEvents, ModesAndHomingDecideWhatABurstOfReportsShows) {
  Rig r;
  const struct {
    const char* name;
    int mode;
    bool homed;
    bool during, after;  // read-out on screen while the burst lasts, and after it
  } cases[] = {
      {"temporary", 1, true, true, false},
      {"left on screen", 2, true, true, true},
      {"none", 0, true, false, false},
      {"not homed", 1, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    r.configure();
    if (c.homed) r.home();
    r.sc->setReadoutMode(c.mode);
    r.sc->setPov(0);
    set_positions(r);
    // The controller's reports count only some seconds after they were switched on.
    ASSERT_EQ(mc_driver_table.enable_pos_report(r.mc()), 0);
    motion_sim::g_now = motion_sim::g_now + 10;
    r.sim.control("event", 0, 1);
    r.sim.control("event", 0, 1);
    ASSERT_TRUE(read_until(kEvMotion21));
    std::atomic<bool> seen{false};
    std::thread other([&] {
      // Waits in real time, but ends at the latest once the burst has had ample time.
      for (int i = 0; i < 200 && !seen; ++i) {
        MsgBox* box = r.sc->readout();
        seen = box && box->visible();
        if (!seen) usleep(10000);
      }
      r.sim.control("event", 0, 4);
    });
    EXPECT_EQ(r.sc->processMotionCtrlEventInLinUnitAngUnit(19, 33), 1);
    other.join();
    EXPECT_EQ(seen.load(), c.during);
    const bool shown = r.sc->readout() && r.sc->readout()->visible();
    EXPECT_EQ(shown, c.after);
    if (c.during) {
      EXPECT_STREQ(r.sc->readout()->messageText(), kInstrText);
      EXPECT_EQ(EventQ::readEvent(), kEvMotion29) << "the event that ended the burst is put back";
    }
    // What the manager left unread goes to the main loop.
    while (EventQ::eventReady()) EventQ::readEvent();
    r.sc->eraseReadout();
  }
}


std::atomic<int> g_idle_waits{0};

// Following the focus through the position instrument (here the Z encoder, read through the
// controller), the read-out keeps reading Z while no report comes, and between readings it waits
// instead of spinning: the thread's CPU time stays a small part of the time it spends there.
TEST_F(StageReadoutEvents, TheFocusReadingMovesWithoutReportsAtLittleCpu) {
  Rig r;
  r.configure();
  r.home();
  r.sc->setReadoutMode(1);
  r.sc->setPov(0);
  set_positions(r);
  sysInfo* si = r.sys->si;
  si->posInstrType = 6;  // the Z encoder
  si->dmiInitialized = 1;
  si->dmiZeroPos = 0;
  const auto saved_wait = SCMgr::readoutIdleWait;
  g_idle_waits = 0;
  SCMgr::readoutIdleWait = [](int32_t ms) {
    ++g_idle_waits;
    usleep(useconds_t(ms) * 1000);
  };
  ASSERT_EQ(mc_driver_table.enable_pos_report(r.mc()), 0);
  motion_sim::g_now = motion_sim::g_now + 10;
  r.sim.control("event", 0, 1);
  ASSERT_TRUE(read_until(kEvMotion21));
  std::atomic<bool> moved{false};
  std::thread other([&] {
    // Some idle rounds, then the focus moves to 0.3 in, some more, then another event comes.
    for (int i = 0; i < 500 && g_idle_waits < 5; ++i) usleep(10000);
    r.sim.control("position", 2, 60000);
    const int seen = g_idle_waits;
    for (int i = 0; i < 500 && g_idle_waits < seen + 5; ++i) usleep(10000);
    moved = true;
    r.sim.control("event", 0, 4);
  });
  timespec cpu0{}, cpu1{}, wall0{}, wall1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
  clock_gettime(CLOCK_MONOTONIC, &wall0);
  EXPECT_EQ(r.sc->processMotionCtrlEventInLinUnitAngUnit(19, 33), 1);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
  clock_gettime(CLOCK_MONOTONIC, &wall1);
  other.join();
  SCMgr::readoutIdleWait = saved_wait;
  auto secs = [](timespec a, timespec b) { return double(b.tv_sec - a.tv_sec) + 1e-9 * double(b.tv_nsec - a.tv_nsec); };
  const double cpu = secs(cpu0, cpu1), wall = secs(wall0, wall1);
  EXPECT_TRUE(moved.load());
  EXPECT_GE(g_idle_waits.load(), 10);
  EXPECT_LT(cpu, 0.5 * wall) << "cpu " << cpu << " s of " << wall << " s";
  EXPECT_STREQ(r.sc->readout()->messageText(),
               " X:    +8.0645 mm    P:    -1.8000 deg \n Y:   -12.7000 mm    R:    +1.4400 deg \n"
               " Z:    +7.6200 mm   ");
  EXPECT_EQ(EventQ::readEvent(), kEvMotion29);
  si->posInstrType = 0;
  si->dmiInitialized = 0;
}

// An axis under an outside closed loop whose amplifier reports a fault: the read-out's burst ends
// with the fault in an error box, and the stage counts as not homed until it is homed again.
// The amplifier is asked at most every few seconds.
TEST_F(StageReadoutEvents, AnAmplifierFaultEndsTheBurstAndUnhomesItsAxis) {
  Rig r;
  r.configure();
  r.home();
  r.sc->setReadoutMode(1);
  set_positions(r);
  const auto saved_loop = mc_driver_table.get_supports_external_closed_loop;
  const auto saved_fault = mc_driver_table.get_external_closed_loop_amp_fault;
  static int g_asked;
  static uint8_t g_fault;
  g_asked = 0, g_fault = 0;
  mc_driver_table.get_supports_external_closed_loop = [](mcInfo*, int axis, uint8_t* on) {
    *on = axis == 0;
    return 0;
  };
  mc_driver_table.get_external_closed_loop_amp_fault = [](mcInfo*, int, uint8_t* fault) {
    ++g_asked;
    *fault = g_fault;
    return 0;
  };
  // With nobody to answer it, an error box leaves its title and text in the log.
  const char* box = "Error Message:  Motion amplifier fault. ";
  ASSERT_EQ(mc_driver_table.enable_pos_report(r.mc()), 0);
  motion_sim::g_now = motion_sim::g_now + 10;
  // Due for a question: asked once over a burst of three reports, no fault.
  r.mc()->axis[0].ccl_time = int64_t(inst_clock_sec()) - 3;
  for (int code : {1, 1, 1, 4}) r.sim.control("event", 0, code);
  ASSERT_TRUE(read_until(kEvMotion21));
  EXPECT_EQ(r.sc->processMotionCtrlEventInLinUnitAngUnit(19, 33), 1);
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(r.cap.text().find(box), std::string::npos);
  EXPECT_EQ(EventQ::readEvent(), kEvMotion29);
  // Some seconds on, the amplifier has failed: the burst ends in the fault's box.
  motion_sim::g_now = motion_sim::g_now + 3;
  g_fault = 1;
  r.sim.control("event", 0, 1);
  ASSERT_TRUE(read_until(kEvMotion21));
  EXPECT_EQ(r.sc->processMotionCtrlEventInLinUnitAngUnit(19, 33), 1);
  EXPECT_EQ(g_asked, 2);
  EXPECT_NE(r.cap.text().find(box), std::string::npos) << r.cap.text();
  EXPECT_EQ(Rig::answer(r.sc->verifyActiveAndHomed()), " The stage has not been homed. ");
  mc_driver_table.get_supports_external_closed_loop = saved_loop;
  mc_driver_table.get_external_closed_loop_amp_fault = saved_fault;
}

// A position read in a unit: the length units 11 to 22 for X, Y and Z, the angle units 31 to 36
// for P, R and T; a unit just beside either range is refused with the slot's kind named and the
// value left in the position's own unit. 25.4 mm is an inch; 90 degrees are 5400 arcminutes.
// A new position: nothing set, no units, active, map value '1'. A value that is not
// set is read and written with any unit argument, a refused one too, unchanged and without a
// complaint; any one of the eight values set makes the position set.
TEST(StageControlMgr, ANewPositionAndItsUnsetValues) {
  Rig r;
  r.configure();
  auto* p = rt::make<SCPosition>();
  EXPECT_EQ(p->isSet(), 0);
  EXPECT_EQ(p->getLinUnit(), 0);
  EXPECT_EQ(p->getAngUnit(), 0);
  EXPECT_EQ(p->getActive(), 1);
  EXPECT_EQ(p->getMapVal(), '1');
  p->setStageControlMgr(r.sc)->setLinUnit(19)->setAngUnit(33);
  {
    RtErrors errors;
    EXPECT_EQ(p->getXCoordInUnit(99), U);
    EXPECT_EQ(p->getTAngleInUnit(5), U);
    p->setZCoordInUnit(U, 99);
    p->setRAngleInUnit(U, 5);
    EXPECT_EQ(p->getZCoord(), U);
    EXPECT_EQ(p->getRAngle(), U);
    EXPECT_EQ(errors.count(), 0u) << errors.last();
  }
  // Its own unit: stored and answered as given.
  p->setYCoordInUnit(1.2345678f, 19);
  EXPECT_EQ(p->getYCoord(), 1.2345678f);
  EXPECT_EQ(p->getYCoordInUnit(19), 1.2345678f);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    StageCoords c = {U, U, U, U, U, U, U, U};
    p->setCoords(c);
    EXPECT_EQ(p->isSet(), 0);
    c[k] = 0;
    p->setCoords(c);
    EXPECT_NE(p->isSet(), 0);
  }
  p->free();
}

TEST(StageControlMgr, PositionUnitsAtTheEdgesOfTheirRanges) {
  Rig r;
  r.configure();
  auto* p = rt::make<SCPosition>();
  p->setStageControlMgr(r.sc)->setLinUnit(19)->setAngUnit(33);
  StageCoords c = {25.4f, U, U, U, U, 90, U, U};
  p->setCoords(c);
  const struct {
    bool angle;
    int32_t unit;
    double want;  // 0: refused
  } cases[] = {
      {false, 10, 0},       {false, 11, 2.54e8},     {false, 14, 1},    {false, 22, 2.54e7},
      {false, 23, 0},       {false, 31, 0},          {true, 30, 0},     {true, 31, 5400},
      {true, 33, 90},       {true, 36, M_PI / 2},    {true, 37, 0},     {true, 19, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.angle ? "T in " : "X in ") << k.unit);
    RtErrors errors;
    const float got = k.angle ? p->getTAngleInUnit(k.unit) : p->getXCoordInUnit(k.unit);
    const bool refused = errors.last().find(k.angle ? "not an angular unit" : "not a linear unit") != std::string::npos;
    EXPECT_EQ(refused, k.want == 0) << errors.last();
    EXPECT_EQ(errors.count(), k.want == 0 ? 1u : 0u) << errors.last();
    if (k.want != 0) {
      EXPECT_NEAR(got, k.want, 1e-6 * k.want);
    } else {
      EXPECT_EQ(got, k.angle ? 90.0f : 25.4f);
    }
  }
  p->free();
}

// A position takes only a stage control manager, a linear code (11 to 22) for its lengths and an
// angular one (31 to 36) for its angles; anything else is reported and leaves what it held.
TEST(StageControlMgr, PositionTakesOnlyAManagerAndUnitsOfTheirKind) {
  Rig r;
  r.configure();
  auto* other = rt::make<SCPosition>();
  auto* p = rt::make<SCPosition>();
  p->setStageControlMgr(r.sc)->setLinUnit(19)->setAngUnit(33);
  const struct {
    const char* what;
    int32_t code;       // unit code, or for the manager 0 none, 1 the manager, 2 a position
    const char* refusal;  // nullptr: taken
  } cases[] = {
      {"lin", 10, "not a linear unit"}, {"lin", 11, nullptr}, {"lin", 22, nullptr},
      {"lin", 23, "not a linear unit"}, {"lin", 33, "not a linear unit"}, {"lin", 0, "not a linear unit"},
      {"ang", 30, "not an angular unit"}, {"ang", 31, nullptr}, {"ang", 36, nullptr},
      {"ang", 37, "not an angular unit"}, {"ang", 14, "not an angular unit"},
      {"mgr", 0, "invalid object"}, {"mgr", 2, "invalid object"}, {"mgr", 1, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.what << " " << k.code);
    const std::string what = k.what;
    const int32_t lin = p->getLinUnit(), ang = p->getAngUnit();
    RtErrors errors;
    if (what == "lin") {
      p->setLinUnit(k.code);
    } else if (what == "ang") {
      p->setAngUnit(k.code);
    } else {
      p->setStageControlMgr(k.code == 0 ? nullptr : k.code == 1 ? static_cast<rt::Object*>(r.sc) : other);
    }
    if (k.refusal) {
      EXPECT_EQ(errors.count(), 1u);
      EXPECT_NE(errors.last().find(k.refusal), std::string::npos) << errors.last();
    } else {
      EXPECT_EQ(errors.count(), 0u) << errors.last();
    }
    EXPECT_EQ(p->getLinUnit(), what == "lin" && !k.refusal ? k.code : lin);
    EXPECT_EQ(p->getAngUnit(), what == "ang" && !k.refusal ? k.code : ang);
    EXPECT_EQ(p->getStageControlMgr(), static_cast<rt::Object*>(r.sc));
  }
  p->free();
  other->free();
}

}  // namespace
