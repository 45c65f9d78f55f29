// The application's stage side: the stage-control manager construction makes for an application
// with the stage-control feature (owned; construction's release frees it with the other
// managers), through which the homing, the reference positions, the pendant's keys and the
// patterns move the stages, and the stage-control pattern editor, made on first use for an
// application with the pattern feature and held as the application's other editors are. A stage
// manager's new axes reach the pattern editor. With them the stage's reference state: whether the
// focus zero is set, and the tilt zero the tilt axes return to after a pattern measurement with
// auto tilt (HUGE_VAL: none). It lives on the main thread, as the application does.
//
// The operations (instrument/app_stage.cpp, instrument/app_stage_homing.cpp) work on the
// application that holds the stage; it keeps their names as its entries. Each user operation
// reports its failure once, with the user-abort flag set where it says so; a confirmation is asked
// only while the program is interactive. The exec forms answer a message text (the caller frees
// it) or nil.
#pragma once
#include <cstdint>
#include <limits>

class App;
struct mcInfo;
struct sysInfo;
namespace rt {
class CharString;
class Object;
}  // namespace rt

// The emergency-stop state of a motion record as a message: 1013 (was pressed, reset needed),
// 676 (is pressed), else 0.
int mc_estop_message(const mcInfo* mc);
// Moves Z to the position with the joysticks off and the position reports off, waiting for the
// stop; an unexpected error stops Z first. The states are always restored.
int mc_goto_focus_position(mcInfo* mc, double position);

struct AppStage {
  rt::Object* controlMgr = nullptr;
  rt::Object* patternEditor = nullptr;
  int32_t focusZeroSet = 0;
  double tiltZeroRoll = std::numeric_limits<double>::infinity();
  double tiltZeroPitch = std::numeric_limits<double>::infinity();

  // A refusal by message number (0: none) as the application's error, with the user-abort flag.
  static void fail(App* app, int32_t message);
  // A failure's text (freed here; nil: none) as the application's error, with the user-abort flag
  // when `abort`.
  static void reportText(App* app, rt::CharString* text, bool abort);

  void gotoStageOrigin(App* app);
  void gotoTiltZero(App* app);
  void setTiltZero(App* app);
  void unsetTiltZero(App* app);
  void gotoFocusZero(App* app);
  void setFocusZero(App* app);
  void unsetFocusZero(App* app);
  void gotoFocusLoad(App* app);
  void setFocusLoad(App* app);
  void unsetFocusLoad(App* app);
  void resetMotionCtrl(App* app);
  rt::CharString* execResetMotionCtrl(App* app);
  void homeStage(App* app);
  void homePRAxes(App* app);
  void homeZAxis(App* app);
  rt::CharString* execHomeZAxis(App* app);
  void homeAllAxes(App* app);
  rt::CharString* execHomeAllAxes(App* app);
  // After a home search: the controller's focus zero from "P_FOCUS_ZERO_POS" (cleared without).
  rt::CharString* updateFocusZeroPosition(App* app);
  void handleKillSwitchError(App* app, rt::CharString* text);

 private:
  // The system and motion records, nil after the refusal.
  static mcInfo* records(App* app, sysInfo** si);
};
