// The run of a stage pattern over its included positions: the start command, then at each
// position the wait for the stage, the pause and prompt before, the operation (a measurement, a
// script or nothing) with the failure action on an error (ask, retry twice, continue), the status
// recorded for the position, the pause and prompt after and the move on; the end command after the
// last position. An interrupted run keeps its position index so that it can be continued.
//
// Everything outside the pattern (the stage, the application's measurement, dialogs, the clock,
// the command runner, the client that shows statuses) is reached through PatternRunHost.
#pragma once
#include <cstdint>
#include <string>

#include "instrument/motion/pattern_layout.h"

constexpr int kPatMsgNoInstrument = 781;  // " There is no active instrument. "
constexpr int kPatMsgAborted = 884;      // " Pattern aborted. "
constexpr int kPatMsgProcAborted = 916;  // " Processing aborted. "
constexpr int kPatErrAborted = 308;      // the stage's user-abort error

enum class PatAnswer { Abort = 1, Retry = 2, Continue = 3 };

// The corrections of the move to the next position that a measurement found: X and Y (centring)
// and focus in the stage's length unit, roll and pitch in degrees; 0 corrects nothing.
struct PatCorrections {
  float dx = 0, dy = 0, dz = 0, droll = 0, dpitch = 0;
};

class PatternRunHost {
 public:
  virtual ~PatternRunHost() = default;
  // Stage: 0 or an error number (kPatErrAborted for a user abort).
  virtual int moveTo(const float* coords) = 0;
  virtual int waitForStop() = 0;
  // Application: false when the step failed (its error number and text are then errorNum/Text).
  virtual bool acquire() = 0;
  virtual bool analyze() = 0;
  virtual void doReports() = 0;
  virtual int errorNum() = 0;
  virtual std::string errorText() = 0;
  // A script run at the position: its result value, or false when it could not be run.
  virtual bool runScript(const std::string& file, int* result) { (void)file; *result = 0; return true; }
  // The status of the position once its script has run: the one the script set for it, else the
  // preset.
  virtual char statusAfterScript(const PosAryRec& r, char preset) { (void)r; return preset; }
  // What the script that could not be run reported, as a box shows it ("" for nothing).
  virtual std::string scriptErrorText() { return ""; }
  virtual char statusChar() = 0;
  virtual char outOfLimitsChar() = 0;
  // Dialogs: confirm answers after the user closed it (escaped tells Escape); decide answers yes.
  virtual void confirm(const std::string& text, bool* escaped) = 0;
  virtual bool decide(const std::string& text, bool* escaped) = 0;
  virtual std::string messageText(int number) = 0;
  // The user's text of a library error number.
  virtual std::string errorNumText(int err) = 0;
  // The clock in seconds and the abort check (true when the user aborted).
  virtual double now() = 0;
  virtual bool checkAbort() = 0;
  // The stage taken from the joystick and the position reports for the whole run (0 or an error
  // number), and given back as it was on every way out (err: the error the run ends with, which
  // stops the axes when it is a user abort). Around each question to the user the joysticks and
  // reports are the user's; userStage answers an error number when they cannot be taken back.
  virtual int prepareStage() { return 0; }
  virtual void restoreStage(int err) { (void)err; }
  virtual int userStage(bool toUser) { (void)toUser; return 0; }
  // Whether there is an instrument to measure with.
  virtual bool hasInstrument() { return true; }
  // The instrument's live video through the run, once the stage is the run's: liveStart
  // remembers the live camera mode and sub-sampling and, for a run with an operation whose live
  // video runs in another mode than the acquisition's, the light level, and brings live video to
  // the acquisition's mode and sub-sampling (0 or an error number, which ends the run). Live video
  // runs for every question to the user (liveForQuestion) and stops before each acquisition
  // (liveStopForAcquire), both 0 or an error number; liveEnd, on every way out of a run whose
  // liveStart was reached, gives back the live mode, sub-sampling and light level and starts live
  // video.
  virtual int liveStart(int8_t operation) { (void)operation; return 0; }
  virtual int liveForQuestion() { return 0; }
  virtual int liveStopForAcquire() { return 0; }
  virtual void liveEnd() {}
  // A run starts with no abort pending.
  virtual void clearAbort() {}
  virtual void sleepFor(double seconds) = 0;
  // A command line; false with the failure text.
  virtual bool runCommand(const std::string& line, std::string* failure) = 0;
  // The client shows a position's status; the run keeps its own record too.
  virtual void setStatus(int32_t col, int32_t row, char status) = 0;
  virtual void setMeasurementId(int32_t id) { (void)id; }
  virtual void setPercentages(double passed, double failed) { (void)passed; (void)failed; }
  virtual void setPositionText(const std::string& text) { (void)text; }
  // The part's counters: asked of the user where their mode says so (the lot number once, when a
  // run starts from its first position; the serial number and the data file name at every
  // position), advanced after every measured position where it says that.
  virtual void askCounters(bool runStart) { (void)runStart; }
  virtual void advanceCounters() {}
  // The file of the pattern that runs, shown once the start command has run.
  virtual void setPatternFile(const std::string& name) { (void)name; }
  // The row and column of a rectangular pattern's position being worked on.
  virtual void setRowCol(int32_t row, int32_t col) { (void)row; (void)col; }
  // Adaptation of a measuring run to what each measurement found (focus, tilt and centring): the
  // settings read when the run starts, the focus and tilt finding switched on before the
  // acquisitions at line starts and off once found, the corrections after the first good
  // acquisition of a position (an error number ends the run) and after an analysis without the
  // look-ahead move, the finding switched on again for a retry, the next move corrected, and the
  // application's finding states given back when the run ends.
  virtual void adaptStart(int8_t patternType, int8_t operation) { (void)patternType; (void)operation; }
  virtual void adaptBeforeAcquire(const PosAryRec& r) { (void)r; }
  virtual void adaptAfterAcquire() {}
  virtual int adaptAfterGoodAcquire(PosAryRec& r, const PosAryRec* next, bool lookAhead, PatCorrections* c) {
    (void)r, (void)next, (void)lookAhead, (void)c;
    return 0;
  }
  virtual void adaptAfterAnalysis(PatCorrections* c) { (void)c; }
  virtual void adaptRetry(bool afterAcquisition) { (void)afterAcquisition; }
  // The move to the record with the corrections applied to it in place (0 or an error number).
  virtual int moveCorrected(PosAryRec& r, const PatCorrections& c) {
    (void)c;
    return moveTo(r.coords);
  }
  virtual void adaptEnd() {}
  // The coordinate text of a position, as errors quote it.
  virtual std::string coordsText(const PosAryRec& r) { (void)r; return ""; }
  // The client shows the coordinate text of the position being worked on.
  virtual void setCoordsText(const std::string& text) { (void)text; }
  // After the stage has stopped at a position: a read-out that follows every move is refreshed;
  // the text of a failure, else "".
  virtual std::string showPositions() { return ""; }
};

// The coordinate text of a record in stage coordinates: "X = ..., Y = ..." (Cartesian) or
// "X = ..., T = ..." (polar), in millimetres with three decimals or inches with four, angles in
// degrees with three.
std::string sc_pat_coords_text(const PosAryRec& r, uint8_t coordSys, int32_t stageLin, int32_t stageAng, bool metric);

struct PatternRunSettings {
  int8_t type = SC_PAT_RECT;
  int8_t operation = 1;
  int8_t prompt = 0;
  int8_t failureAction = 0;
  float pauseBefore = 0, pauseAfter = 0;
  std::string startCommand, endCommand, scriptFile;
  std::string fileName;  // the pattern's file ("" when it has none)
  int32_t patternNumber = 0;
};

class PatternRun {
 public:
  PatternRun(PatternRunHost& host, PosAry* incl) : host_(host), incl_(incl) {}
  // Runs from PosAryIndex (from 0 when complete); answers the result text ("" for none).
  std::string doRun(const PatternRunSettings& s, int32_t* posAryIndex);
  double passed() const { return passed_; }
  double failed() const { return failed_; }
  // Whether the last doRun went through the last position.
  bool completed() const { return completed_; }

 private:
  PatAnswer handleError(const PatternRunSettings& s, int* msg, const PosAryRec& r, const std::string& posText, int* retries);
  bool pause(float seconds, double since);  // false on an abort
  bool prompt(const PatternRunSettings& s, const char* when, const PosAryRec& r, const std::string& posText, int* err);
  bool confirm(const std::string& text, bool* escaped, int* err);
  bool decide(const std::string& text, bool* escaped, int* err);
  void record(PosAryRec& r, char status, int n);
  void show(PosAryRec& r, char status);

  PatternRunHost& host_;
  PosAry* incl_;
  double passed_ = 0, failed_ = 0;
  bool completed_ = false;
  int stageErr_ = 0;  // a stage error around a question, which ends the run
};
