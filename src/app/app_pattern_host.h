// The application's side of a stage pattern run: the stage moves through the stage control
// manager, the measurement is the application's acquisition and analysis, questions are the
// application's dialogs, and commands run through the shell. The application's error-report mode
// is 0 and informational notices are off while the run lasts; both are put back when it ends.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "instrument/motion/pattern_file.h"
#include "instrument/motion/pattern_run.h"
#include "runtime/selector.h"

class App;
class SCMgr;
struct sysInfo;
class SCPatternEditor;
namespace rt {
class Object;
}

class AppPatternHost : public PatternRunHost {
 public:
  AppPatternHost(App* app, SCMgr* sc);
  ~AppPatternHost() override;
  AppPatternHost(const AppPatternHost&) = delete;
  AppPatternHost& operator=(const AppPatternHost&) = delete;

  int moveTo(const float* coords) override;
  int waitForStop() override;
  std::string showPositions() override;
  bool acquire() override;
  bool analyze() override;
  void doReports() override;
  int errorNum() override;
  std::string errorText() override;
  char statusChar() override { return 'P'; }
  char outOfLimitsChar() override { return 'O'; }
  void confirm(const std::string& text, bool* escaped) override;
  bool decide(const std::string& text, bool* escaped) override;
  std::string messageText(int number) override;
  std::string errorNumText(int err) override;
  double now() override;
  bool checkAbort() override;
  void clearAbort() override;
  bool hasInstrument() override;
  int liveStart(int8_t operation) override;
  int liveForQuestion() override;
  int liveStopForAcquire() override;
  void liveEnd() override;
  bool runScript(const std::string& file, int* result) override;
  std::string scriptErrorText() override { return scriptError_; }
  int prepareStage() override;
  void restoreStage(int err) override;
  int userStage(bool toUser) override;
  void sleepFor(double seconds) override;
  bool runCommand(const std::string& line, std::string* failure) override;
  void setStatus(int32_t col, int32_t row, char status) override;
  // The application's pattern attributes and measurement identifier follow the run.
  void setMeasurementId(int32_t id) override;
  void setPercentages(double passed, double failed) override;
  void setPositionText(const std::string& text) override;
  void setRowCol(int32_t row, int32_t col) override;
  void setPatternFile(const std::string& name) override;
  // In the application's pattern unit system.
  std::string coordsText(const PosAryRec& r) override;
  void setCoordsText(const std::string& text) override;
  void adaptStart(int8_t patternType, int8_t operation) override;
  void adaptBeforeAcquire(const PosAryRec& r) override;
  void adaptAfterAcquire() override;
  int adaptAfterGoodAcquire(PosAryRec& r, const PosAryRec* next, bool lookAhead, PatCorrections* c) override;
  void adaptAfterAnalysis(PatCorrections* c) override;
  void adaptRetry(bool afterAcquisition) override;
  int moveCorrected(PosAryRec& r, const PatCorrections& c) override;
  void adaptEnd() override;
  void askCounters(bool runStart) override;
  void advanceCounters() override;
  // The stage manager's text of the last failed move or wait.
  const std::string& moveMessage() const { return moveMessage_; }
  // The statuses recorded by the run, in order, as the client would show them.
  const std::string& statuses() const { return statuses_; }
  // Hears each status as the run records it, by the position's own point (column, row from 0).
  std::function<void(int32_t col, int32_t row, char status)> statusHook;
  // The status a script set for the position it ran at (0 for none).
  std::function<char(int32_t col, int32_t row)> scriptStatus;
  char statusAfterScript(const PosAryRec& r, char preset) override {
    const char s = scriptStatus ? scriptStatus(r.col - 1, r.row - 1) : 0;
    return s ? s : preset;
  }

 private:
  bool step(rt::Sel op);
  struct ScFitPrediction predictByFit(const PosAryRec& cur, const PosAryRec& next);

  App* app_;
  SCMgr* sc_;
  int32_t savedReportMode_;
  int32_t savedNoticesOff_;
  uint8_t savedJoystick_[8] = {};
  bool tookLock_ = false;
  // The instrument whose live video the run looks after (none: the run leaves it alone), the live
  // camera mode slot and sub-sampling it found, whether it changed them, and the light level it
  // gives back.
  sysInfo* liveSi_ = nullptr;
  int8_t liveSlotWas_ = 0, liveSubsampleWas_ = 0;
  bool liveModeChanged_ = false, levelKept_ = false;
  float levelWas_ = 0;
  std::string moveMessage_, statuses_, scriptError_;
  // The run's adaptation settings and the finding states it gives back.
  bool centreOn_ = false, focusOn_ = false, tiltOn_ = false, focusWas_ = false, tiltWas_ = false;
  bool focusByFit_ = false, tiltByFit_ = false;
  float focusLimit_ = 0, tiltLimit_ = 0;
  // "Pattern On Bar": the slider analysis's focus error and its reference tilt's two results,
  // which the run watches while it lasts, and whether the last correction came from them.
  struct SliderCells {
    rt::Object* focus = nullptr;
    rt::Object* tiltX = nullptr;
    rt::Object* tiltY = nullptr;
  };
  SliderCells sliderCells() const;
  rt::Object* watcher_ = nullptr;
  bool watchFocus_ = false, watchTilt_ = false;
  bool sliderFocusUsed_ = false, tiltCellsUsed_ = false;
  void unwatch();
};

// The application's pattern number, which it also shows as the pattern's attribute.
int32_t app_pattern_number(App* app);

// Runs the application's stage pattern (index -1: from its start) and answers the result text;
// completed tells whether the run went through the last position; mapStatuses (one character a
// map cell, row by row) takes the status of every position the run recorded.
std::string app_run_stage_pattern(App* app, SCMgr* sc, const ScPatternDesc& d, int32_t* posAryIndex,
                                  const PatternRunSettings& s, AppPatternHost* host = nullptr,
                                  bool* completed = nullptr, std::string* mapStatuses = nullptr,
                                  const float* originInStageUnits = nullptr);

// Moves the stage to record `index` (from 0) of the array and shows the stage's position when the
// manager's read-out asks for it: "" or the failure's text. An index beyond the array (a negative
// one too) answers "Invalid pattern position index\n" and moves nothing.
std::string app_goto_pos_ary_index(PatternRunHost& h, const PosAry* a, int32_t index);

// Moves the stage to the position of a map point of the pattern and, when the position is
// included, performs the pattern's operation there (a measurement, or the script file, once the
// user agrees); answers "" or the failure's text. mapStatuses (as app_run_stage_pattern keeps
// them) takes the point's status, and the passed and failed shares are counted over them.
std::string app_goto_pattern_point(App* app, SCMgr* sc, const ScPatternDesc& d, uint32_t mapPt,
                                   const float* originInStageUnits = nullptr, AppPatternHost* host = nullptr,
                                   std::string* mapStatuses = nullptr, const std::string& scriptFile = "");

// A question: a message box with the text, its YES and NO buttons (labelled first and second
// when those are not empty) and, when the third label is not empty, a third button; answers 1, 2
// or 3 for the button pressed (Escape: NO).
int app_user_query(const std::string& text, const std::string& first, const std::string& second,
                   const std::string& third);
// A notice: a message box with the text, one button labelled first (" OK " when empty) and, when
// the second label is not empty, another; answers 1 or 2 (Escape: the first).
int app_user_notice(const std::string& text, const std::string& first, const std::string& second);

namespace rt {
class CharString;
class Object;
}  // namespace rt

// One pattern with its run: where an interrupted run stopped (-1: none, the run is complete), the
// statuses the run recorded (one character a map cell, row by row), and the file it came from.
struct AppPatternState {
  ScPatternSetup setup;
  ScPatternDesc& desc = setup.desc;
  int32_t posAryIndex = -1;
  std::string statuses;
  std::string file;
  // The client's status map: hears each position's status by its map cell (column, row from 0).
  std::function<void(int32_t col, int32_t row, char status)> statusHook;
  // The client draws its position map and its status map again (the automatic retry's passes).
  std::function<void()> writeMapsHook;
  // Statuses scripts set while the run is at their positions (by the position's own row and column,
  // row by row), taken by the run once the position's script has ended.
  std::map<uint32_t, char> scriptStatuses;
  AppPatternState() = default;
  AppPatternState(const AppPatternState& o)
      : setup(o.setup),
        posAryIndex(o.posAryIndex),
        statuses(o.statuses),
        file(o.file),
        statusHook(o.statusHook),
        writeMapsHook(o.writeMapsHook) {}
  AppPatternState& operator=(const AppPatternState& o) {
    setup = o.setup;
    posAryIndex = o.posAryIndex;
    statuses = o.statuses;
    file = o.file;
    statusHook = o.statusHook;
    writeMapsHook = o.writeMapsHook;
    return *this;
  }
};

// A pattern's defaults for its type, its values in the given units: measured at each position
// when the manager's system has an instrument board, the file manager's default script.
void app_pattern_set_defaults(ScPatternSetup& s, SCMgr* sc, int32_t linUnit, int32_t angUnit);
// A position of a pattern (X and Y, or X and T, in its own units) in the stage's units and
// coordinate system; false when its X is not set.
bool app_pattern_origin_on_stage(const ScFreePos& o, const ScPatStage& st, float* out);
// The pattern's full check before a move or a rerun: "" or the refusal's text.
using AppPatternCheck = std::function<std::string()>;
// Runs the pattern from its start, or continues an interrupted run: nil or the failure's text.
// Each pass of the automatic retry is checked by `check` first; its refusal ends the retry.
rt::CharString* app_pattern_run(App* app, SCMgr* sc, AppPatternState& p, bool continuing, const AppPatternCheck& check = {});
// Moves to a map point and performs the operation there ("" or the failure); an interrupted run
// is marked completed first only when the user agrees, otherwise nothing moves. Then `check`
// must pass, or its text is answered and nothing moves.
std::string app_pattern_goto_grid_pt(App* app, SCMgr* sc, AppPatternState& p, uint32_t mapPt, const AppPatternCheck& check = {});
// Whether the pattern may change: yes when no run is interrupted, else the user's answer (a change
// ends the interrupted run and clears its statuses).
bool app_pattern_ok_to_change(App* app, SCMgr* sc, AppPatternState& p);
// Aligns the pattern to the part with the user's joystick (see app_stand_in_align); answers
// whether anything of the pattern was written.
// The questions go through the editor's own question operations when it is given.
bool app_pattern_align(App* app, SCMgr* sc, AppPatternState& p, SCPatternEditor* editor = nullptr);
// Reads a pattern file into p: "" or the failure's text (p is then as it was).
std::string app_pattern_load(const char* path, AppPatternState& p);
// The pattern the application's commands work on: the editor's current one when it has an
// editor, else its own.
AppPatternState& state_of(App* app);
// The pattern of state_of (made with its defaults on first use), which the position editor edits.
ScPatternDesc* app_stand_in_pattern(App* app, rt::Object* stageControlMgr);
// Moves to a map point of that pattern and performs its operation there ("" or the failure). An
// interrupted run is marked completed first only when the user agrees; otherwise nothing moves.
std::string app_stand_in_goto_grid_pt(App* app, rt::Object* stageControlMgr, uint32_t mapPt);
// Whether its map may change: yes when no run is interrupted, else the user's answer (a change
// ends the interrupted run and clears its statuses).
bool app_stand_in_ok_to_change(App* app, rt::Object* stageControlMgr);
// The statuses its last run recorded, one character a map cell row by row (blank: not visited).
const std::string& app_stand_in_statuses(App* app);
// Aligns that pattern to the part with the user's joystick: the guided alignment of a grid with
// fewer than two alignment positions, else the fit to its alignment positions. The results become
// the pattern's origin, rotation and spacings; the outcome is shown to the user.
void app_stand_in_align(App* app, rt::Object* stageControlMgr);
