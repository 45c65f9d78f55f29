// The motion buttons of an application on the simulated motion controller, pressed as a user
// presses them: Reset MC and the home searches, with the emergency stop pressed, released or
// never touched, axes homed or not, asked or run from a script; the message shown, the abort
// flag, what the controller did (its log) and the focus zero afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/app.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_services.h"
#include "stage_rig.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"

namespace {

using namespace stage_rig;

constexpr const char* kPressed =
    " The emergency stop button is pressed.\n Release the emergency stop and \n click Reset MC before continuing. ";
constexpr const char* kWasPressed =
    " The emergency stop button was pressed. \n Click Reset MC and home all axes before continuing. ";

// X, Y, Z, roll and pitch, all homed (a controller that keeps its homes across a reset); Z found
// by its own search (home type 1) or set where it stands (5). The focus zero's cell holds 0.125,
// set before there was a controller to take it.
struct Homing : Rig {
  explicit Homing(int z_home_type = 1) {
    static_cast<NumPC*>(app->cellWithIdent("P_FOCUS_ZERO_POS"))->number(0.125);
    std::string axes;
    for (const char* label : {"X", "Y", "Z", "R", "P"})
      axes += std::string("[axis ") + label + "]\nhomed = 1\n" + (*label == 'Z' ? "home_type = " + std::to_string(z_home_type) + "\n" : "");
    configure(axes);
    userAbortFlag = 0;
    interactiveMode = 0;
  }
  ~Homing() {
    sys->si->encodedRadiusScale.enabled = 0;
    interactiveMode = 1;
    userAbortFlag = 0;
  }
  Homing(const Homing&) = delete;
  Homing& operator=(const Homing&) = delete;
  void press(const char* ident) {
    auto* b = static_cast<ActPC*>(app->lookupCell((std::string("APP/B_MISC/") + ident).c_str()));
    ASSERT_NE(b, nullptr) << ident;
    b->press();
  }
  // The searches in the controller's log, in order ("FindHome X FindHome Y ...").
  std::string searches() {
    const std::string l = log();
    std::string out;
    for (size_t at = l.find("FindHome"); at != std::string::npos; at = l.find("FindHome", at + 1))
      out += (out.empty() ? "" : " ") + l.substr(at, l.find('\n', at) - at);
    return out;
  }
  void set_homed(int homed) {
    for (int i = 0; i < 5; ++i) {
      sim.control("homed", i, homed);
      mc()->axis[i].homed = uint8_t(homed);
    }
  }
  void unhome() { set_homed(0); }
  // The stop as the controller reports it: its event read by the program.
  void stop_event(int code) {
    sim.control("event", 0, code);
    int32_t kind = 0, value = 0;
    ASSERT_EQ(mc_driver_table.get_event(mc(), &kind, &value), 0);
  }
};

TEST(AppHoming, ResetAndHomeButtonsOnTheSimulatedController) {
  struct Case {
    const char* name;
    void (*setup)(Homing&);
    int interactive;
    const char* button;
    const char* message;     // the text shown, "" none
    int32_t abort;           // the user-abort flag afterwards
    const char* searches;    // the home searches the controller ran
    int32_t focusZeroSet;    // the application's flag afterwards
    int32_t state = 0;       // the controller's stop state afterwards
    int zHomeType = 1;
  } cases[] = {
      {"reset while the stop is pressed",
       [](Homing& h) {
         h.sim.control("kill", 0, 1);
         h.stop_event(5);
       },
       0, "B_RESET_MC", kPressed, 1, "", 0, MC_STATE_KILL_SWITCH},
      {"reset after the stop was released", [](Homing& h) { h.stop_event(3); }, 0, "B_RESET_MC", "", 1, "", 1},
      {"home all axes of an unhomed stage", [](Homing& h) { h.unhome(); }, 0, "B_HOME_ALL_AXES", "", 0,
       "FindHome Z FindHome X FindHome Y FindHome P FindHome R", 1},
      {"home all axes, asked and declined", [](Homing& h) { h.unhome(); }, 1, "B_HOME_ALL_AXES", "", 0, "", 0},
      {"home all axes after the stop was pressed", [](Homing& h) { h.stop_event(3); }, 0, "B_HOME_ALL_AXES",
       kWasPressed, 0, "", 0, MC_STATE_NEEDS_RESET},
      {"home the stage", [](Homing& h) { h.unhome(); }, 0, "B_HOME_STAGE", "", 0, "FindHome X FindHome Y", 0},
      {"home the stage with the stop pressed", [](Homing& h) { h.stop_event(5); }, 0, "B_HOME_STAGE", kPressed, 1,
       "", 0, MC_STATE_KILL_SWITCH},
      {"home pitch and roll", [](Homing& h) { h.unhome(); }, 0, "B_HOME_PR_AXES", "", 0, "FindHome R FindHome P", 0},
      {"home Z", [](Homing& h) { h.unhome(); }, 0, "B_HOME_Z_AXIS", "", 0, "FindHome Z", 1},
      {"home Z, asked and declined", [](Homing& h) { h.unhome(); }, 1, "B_HOME_Z_AXIS", "", 0, "", 0},
      {"home Z after the stop was pressed", [](Homing& h) { h.stop_event(3); }, 0, "B_HOME_Z_AXIS", kWasPressed, 0,
       "", 0, MC_STATE_NEEDS_RESET},
      // Set where it stands: nothing to ask, and its zero is the position instrument's, not the cell's.
      {"home Z of home type 5, interactive", [](Homing& h) { h.unhome(); }, 1, "B_HOME_Z_AXIS", "", 0, "FindHome Z", 0,
       0, 5},
      {"home Z of home type 5 with a position instrument that cannot be read",
       [](Homing& h) { h.sys->si->encodedRadiusScale.enabled = 1; }, 0, "B_HOME_Z_AXIS",
       " There is no active DMI for this instrument. ", 0, "", 0, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Homing h(c.zHomeType);
    c.setup(h);
    h.sim.clear_log();
    interactiveMode = c.interactive;  // without a screen a question is left with Escape at once
    h.press(c.button);
    EXPECT_EQ(h.app->errorMessageSTR(), std::string(c.message)) << h.cap.text();
    EXPECT_EQ(h.app->errorNum(), *c.message ? -1 : 0);
    EXPECT_EQ(userAbortFlag, c.abort);
    EXPECT_EQ(h.searches(), c.searches);
    EXPECT_EQ(h.app->focusZeroSet(), c.focusZeroSet);
    EXPECT_EQ(h.mc()->state, c.state);
    if (c.focusZeroSet) {
      EXPECT_FLOAT_EQ(mc_get_focus_zero(h.mc()), 0.125f) << "the focus zero of its cell";
    }
  }
}

}  // namespace
