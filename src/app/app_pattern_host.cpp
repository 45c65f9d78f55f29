/*
 * Connects a pattern run to the application, its stage and its instrument, and also drives a
 * single point of a pattern. For a whole run the position arrays are built and handed to a
 * PatternRun together with the host; for one map point the same host steps are called directly.
 * Stage requests answer with a message, empty on success, which is kept in moveMessage_ for the
 * error text. The adaptation methods carry state from position to position, so adaptStart comes
 * before them and adaptEnd restores the settings they changed.
 */
#include "app/app_pattern_host.h"

#include "script/session.h"
#include "app/app_asks.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/app_pattern_fit.h"
#include "app/script/app_script_runners.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "core/system/system_command.h"
#include "core/system/timer.h"
#include "files/file_types.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "instrument/motion/pattern_adapt.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/base_layer.h"
#include "toolkit/layers/layer_group.h"
#include "toolkit/controls/button.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "units/no_value.h"
#include "units/unit_functions.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/fname_pc.h"
#include "views/params/num_pc.h"
#include "views/params/str_pc.h"

namespace {

// A parameter ("P_...") or an attribute, which is a result or a cell.
rt::Object* cell(App* app, const char* ident) {
  // The first letter alone decides the lookup: identifiers starting with A go through the
  // attributes, all others straight to the cells.
  return ident[0] == 'A' ? app->attributeWithIdent(ident) : app->cellWithIdent(ident);
}

// A missing cell, or one that is neither a NumPC nor a NumDC, is passed over silently, so callers
// need not check which cells the application has.
void set_number(App* app, const char* ident, double v) {
  rt::Object* c = cell(app, ident);
  if (!c) return;
  if (c->isKindOf(NumPC::staticClass())) static_cast<NumPC*>(c)->number(v);
  else if (c->isKindOf(NumDC::staticClass())) static_cast<NumDC*>(c)->number(v);
}

}  // namespace

// For as long as a host exists the application reports no errors and shows no notices by itself.
// The previous settings are saved here and put back by the destructor, so nested hosts must end in
// reverse order of their creation.
AppPatternHost::AppPatternHost(App* app, SCMgr* sc) : app_(app), sc_(sc), savedReportMode_(app->errorReportMode()), savedNoticesOff_(noticesOff) {
  app_->errorReportMode(0);
  noticesOff = 1;
}

AppPatternHost::~AppPatternHost() {
  // The watcher is still registered with the slider's cells while a run watches them, so it is
  // taken off them before it is freed.
  unwatch();
  if (watcher_) watcher_->free();
  app_->errorReportMode(savedReportMode_);
  noticesOff = savedNoticesOff_;
}

int AppPatternHost::moveTo(const float* coords) {
  // The mask has one bit per coordinate slot: 33 is bits 0 and 5 for a polar stage, 3 is bits 0
  // and 1 otherwise. The other axes stay where they are.
  moveMessage_ = app_asks::taken(sc_->gotoCoordsAxesMask(const_cast<float*>(coords), sc_->getCoordSys() == SC_POLAR ? 33u : 3u));
  if (moveMessage_.empty()) return 0;
  // The message alone does not tell an abort from a motion failure; the abort flag does.
  return userAbortFlag ? kPatErrAborted : ERR_MC_MISC;
}

int AppPatternHost::waitForStop() {
  moveMessage_ = app_asks::taken(sc_->waitForStop());
  if (moveMessage_.empty()) return 0;
  return userAbortFlag ? kPatErrAborted : ERR_MC_MISC;
}

std::string AppPatternHost::showPositions() {
  return app_asks::taken(sc_->refreshReadout());
}

bool AppPatternHost::step(rt::Sel op) {
  // The flag is cleared first so that an earlier abort does not fail this step, and again after
  // its result is taken so that this abort does not reach the next one. An operation the
  // application does not respond to counts as done.
  userAbortFlag = 0;
  if (app_->respondsTo(op)) app_->perform(op);
  const bool ok = userAbortFlag == 0;
  userAbortFlag = 0;
  return ok;
}

// An application without a separate acquisition measures in one step.
bool AppPatternHost::acquire() {
  return step(app_->respondsTo(rt::sel<"acquire">) ? rt::Sel(rt::sel<"acquire">) : rt::Sel(rt::sel<"measure">));
}
// An application without a separate acquisition has already done everything in acquire(), so there
// is nothing left to run and the answer is success.
bool AppPatternHost::analyze() { return app_->respondsTo(rt::sel<"acquire">) ? step(rt::sel<"analyze">) : true; }
void AppPatternHost::doReports() { app_->doReports(); }
int AppPatternHost::errorNum() { return app_->errorNum(); }
std::string AppPatternHost::errorText() {
  const char* t = app_->errorMessageSTR();
  return t ? t : "";
}

void AppPatternHost::confirm(const std::string& text, bool* escaped) {
  *escaped = app_host().confirm(text.c_str());
}

bool AppPatternHost::decide(const std::string& text, bool* escaped) {
  const bool yes = Dialog::decideSTR(Dialog::staticClass(), text.c_str()) != 0;
  *escaped = Dialog::wasEscaped() != 0;
  return yes;
}

std::string AppPatternHost::messageText(int number) { return ::messageText(number); }

std::string AppPatternHost::errorNumText(int err) {
  // The stage's own message says more than the general error number, so it wins whenever the last
  // stage request failed. A later successful request empties it.
  if (!moveMessage_.empty()) return moveMessage_;
  return ::messageText(errorNumToMessage(err));
}

double AppPatternHost::now() { return u_time_sec(); }
bool AppPatternHost::checkAbort() { return ::checkAbort(nullptr) != 0; }
void AppPatternHost::clearAbort() { userAbortFlag = 0; }
void app_pattern_set_defaults(ScPatternSetup& s, SCMgr* sc, int32_t linUnit, int32_t angUnit) {
  constexpr int kScriptFiles = 12;
  // Without a stage manager the defaults are those of a stage with no instrument board.
  sc_pat_set_defaults(s.desc, linUnit, angUnit, sc && sc_has_instrument_board(sc->stageInfo()));
  s.scriptFile = ftype::row(kScriptFiles).defaultName;
}

bool AppPatternHost::hasInstrument() { return sc_->stageInfo().si != nullptr; }
// The script runs for the application; its stop value is the position's result.
bool AppPatternHost::runScript(const std::string& file, int* result) {
  char captured[kScriptTextSize] = {};
  double status = 0;
  // Cleared before the run, so that a failure without captured text does not show the error of an
  // earlier script.
  scriptError_.clear();
  // Here 0 means the script could not run, which is reported as false. A script that ran returns
  // true even when its stop value is an error; the caller judges *result.
  if (tqs_run_script(app_, file.c_str(), 0, captured, &status, nullptr, 0) == 0) {
    char text[kScriptTextSize] = {};
    if (captured[0]) tqs_format_error_text(captured, text);
    scriptError_ = text;
    return false;
  }
  *result = int(status);
  return true;
}

// The stage is the run's from before the start command to the end: the joysticks' states as they
// were, then the lock (joysticks and position reports off) held across every move, so that no
// joystick comes back on between two positions.
int AppPatternHost::prepareStage() {
  mcInfo* mc = sc_->stageInfo().mc;
  if (!mc) return ERR_MC_MISC;
  moveMessage_ = app_asks::taken(sc_->waitForStop());
  if (!moveMessage_.empty()) return userAbortFlag ? kPatErrAborted : ERR_MC_MISC;
  // The states have to be read before getLock, which turns the joysticks off; read afterwards,
  // they would all be restored as off.
  mc_get_joystick_states(mc, savedJoystick_);
  // Remembers whether this run is the one that locked the stage. A lock already held stays with
  // its holder, and restoreStage and userStage then leave it alone.
  tookLock_ = !sc_->isLocked();
  moveMessage_ = app_asks::taken(sc_->getLock());
  if (!moveMessage_.empty()) {
    // Without the lock there is nothing to release, so a later restoreStage must not try.
    tookLock_ = false;
    return ERR_MC_MISC;
  }
  if (const int err = mc_driver_table.set_mode(mc, kMcAllAxes, 1)) {
    // The lock is already held at this point and the caller gets an error instead of a prepared
    // stage, so it is given back here.
    restoreStage(err);
    return err;
  }
  return 0;
}

void AppPatternHost::restoreStage(int err) {
  mcInfo* mc = sc_->stageInfo().mc;
  const int32_t abortWas = userAbortFlag;
  // The flag is lowered while the stage is stopped and released, so that these calls do not run
  // under a pending abort, and then put back for the caller to see.
  userAbortFlag = 0;
  // Only an aborted run can leave a move under way that has to be halted; after other results the
  // stage is left to finish.
  if (mc && err == kPatErrAborted) (void)mc_driver_table.stop(mc, kMcAllAxes);
  // Releasing the lock hands the joysticks back in their saved states. When the lock was not taken
  // here, the stage is only awaited, and any message that comes back is freed because nobody reads
  // it.
  if (tookLock_) sc_->releaseLockTo(savedJoystick_);
  else if (rt::CharString* m = sc_->waitForStop()) m->free();
  tookLock_ = false;
  userAbortFlag = abortWas;
}

// Lends the stage to the user during a question and takes it back, without giving up the lock
// itself. It does nothing unless this run took the lock. The second driver call is made only if
// the first succeeded, and the first error is returned.
int AppPatternHost::userStage(bool toUser) {
  mcInfo* mc = sc_->stageInfo().mc;
  if (!mc || !tookLock_) return 0;
  if (toUser) {
    int err = mc_restore_joystick(mc, savedJoystick_);
    if (!err) err = mc_driver_table.enable_pos_report(mc);
    return err;
  }
  int err = mc_driver_table.disable_joy(mc, kMcAllAxes);
  if (!err) err = mc_driver_table.disable_pos_report(mc);
  return err;
}

// ---- live video

// The run looks after the live video of an instrument with a frame grabber, whose live and
// acquisition camera modes are the grabber's.
int AppPatternHost::liveStart(int8_t operation) {
  sysInfo* si = sc_->stageInfo().si;
  // liveSi_ stays null without an instrument or a frame grabber, and that null turns the other
  // live video methods into no-ops.
  liveSi_ = si && si->frameGrabberType != kGrabberNone ? si : nullptr;
  liveModeChanged_ = levelKept_ = false;
  if (!liveSi_) return 0;
  liveSlotWas_ = si->liveModeSlot;
  liveSubsampleWas_ = si->liveSubsample;
  // Nothing has to change for a pattern that only moves, when live video is not running, or when
  // the grabber's modes already agree.
  if (operation == 0 || !si->acqRunning || fg_modes_match(si)) return 0;
  // A light whose level cannot be read has none to give back.
  levelKept_ = ac_llc_get_level_pct(si, &levelWas_) == 0;
  // The level was read before this test, so liveEnd gives it back even when the camera mode is
  // left as it is.
  if (si->liveModeSlot == si->acqModeSlot && si->liveSubsample == si->acqSubsample) return 0;
  // Live video in the acquisition's camera mode sees the light as the measurement will: at the
  // application's level.
  if (si->liveModeSlot != si->acqModeSlot) (void)ac_llc_set_level_pct(si, float(app_->lightLevelPct()), 1);
  si->liveModeSlot = si->acqModeSlot;
  si->liveSubsample = si->acqSubsample;
  // Set before the grabber is asked, so that liveEnd restores the slot and subsampling even if one
  // of the next two calls fails.
  liveModeChanged_ = true;
  int err = fg_set_camera_mode(si, 1);
  if (!err) err = fg_set_live(si, 1);
  return err;
}

int AppPatternHost::liveForQuestion() { return liveSi_ ? fg_set_live(liveSi_, 1) : 0; }

int AppPatternHost::liveStopForAcquire() { return liveSi_ && liveSi_->acqRunning ? fg_set_live(liveSi_, 0) : 0; }

// Undoes liveStart: the saved mode goes back before live video is started, so that it starts in
// that mode, and the light level follows. Clearing liveSi_ makes a second call do nothing.
void AppPatternHost::liveEnd() {
  if (!liveSi_) return;
  if (liveModeChanged_) {
    liveSi_->liveModeSlot = liveSlotWas_;
    liveSi_->liveSubsample = liveSubsampleWas_;
  }
  (void)fg_set_live(liveSi_, 1);
  if (levelKept_) (void)ac_llc_set_level_pct(liveSi_, levelWas_, 1);
  liveSi_ = nullptr;
  liveModeChanged_ = levelKept_ = false;
}

// usleep counts microseconds: 0.25 seconds become 250000.
void AppPatternHost::sleepFor(double seconds) { usleep(useconds_t(seconds * 1e6)); }

bool AppPatternHost::runCommand(const std::string& line, std::string* failure) {
  // A remote client's script runs no program of the system, not even one its pattern names.
  if (bi_session_roots()) {
    *failure = " Command execution is not allowed in this session. ";
    return false;
  }
  char message[kScCommandMessageBytes] = {};
  // The answer 0 means the command succeeded; *failure is written only when it did not.
  if (sc_run_system_command(line.c_str(), nullptr, 0, message) == 0) return true;
  *failure = message;
  return false;
}

// ---- adaptation to what the measurements find

namespace {

// A result or setting cell's number in a unit (0: as it holds it); false without valid data.
bool cell_number(rt::Object* c, int32_t unit, double* out) {
  if (!c) return false;
  // A cell that cannot say whether its data are valid is taken to have valid data.
  if (c->respondsTo(rt::sel<"dataValid">) && !c->perform(rt::sel<"dataValid">).integer()) return false;
  double v = 0;
  // A cell that cannot convert falls through to its plain number, even when a unit was asked for.
  if (unit && c->respondsTo(rt::sel<"numberInUnits:">))
    v = c->perform(rt::sel<"numberInUnits:">, unit).dbl();
  else if (c->respondsTo(rt::sel<"number">))
    v = c->perform(rt::sel<"number">).dbl();
  else
    return false;
  // "No value" markers, infinities and NaN count as missing, so none of them reaches a correction.
  // *out is written only on success and otherwise keeps what the caller had in it.
  if (is_no_value(v) || !std::isfinite(v)) return false;
  *out = v;
  return true;
}
bool cell_number(App* app, const char* ident, int32_t unit, double* out) { return cell_number(cell(app, ident), unit, out); }

// A flag of the application's settings or results (a result group shares its flag's name).
bool cell_state(App* app, const char* ident) { return app_cells::stateOf(app, ident); }

}  // namespace

void AppPatternHost::adaptStart(int8_t patternType, int8_t operation) {
  const bool measuring = operation == 1;
  // Centring works on X and Y offsets, so it is limited to measuring runs of rectangular patterns
  // on a Cartesian stage.
  centreOn_ = measuring && app_cells::keyOf(app_, "P_AUTO_CENTER_ADAPT") == 1 && patternType == SC_PAT_RECT &&
              sc_->getCoordSys() == SC_CARTESIAN;
  double v = 0;
  tiltLimit_ = cell_number(app_, "P_AUTO_TILT_MAX_ADJUST", 33, &v) ? float(v) : 0;
  focusLimit_ = cell_number(app_, "P_FOCUS_ADJUST", sc_->getLinUnit(), &v) ? float(v) : 0;
  // The user's own settings are noted before the run switches them, for adaptEnd to restore.
  focusWas_ = app_cells::stateOf(app_, "P_FOCUS");
  tiltWas_ = app_cells::stateOf(app_, "P_AUTO_TILT");
  const int32_t fk = app_cells::keyOf(app_, "P_FOCUS_ADAPT"), tk = app_cells::keyOf(app_, "P_AUTO_TILT_ADAPT");
  // Adaptation switches the setting on and off by itself. If the user already has it on, it stays
  // on at every position and the run does not touch it.
  focusOn_ = measuring && !focusWas_ && (fk == 1 || fk == 2);
  tiltOn_ = measuring && !tiltWas_ && (tk == 1 || tk == 2);
  sliderFocusUsed_ = tiltCellsUsed_ = false;
  // Cells still watched from an earlier run are let go before the flags change, since those flags
  // tell unwatch which cells to look up.
  unwatch();
  // "Pattern On Bar" takes its errors from the slider analysis of a bar of sliders; without one
  // (or, for the tilt, without its reference tilt) it predicts them from the measured map.
  const bool slider = (fk == 2 || tk == 2) && app_->analysisMode() == 1 && app_->respondsTo(rt::sel<"MHSliderAllDC">) &&
                      app_->perform(rt::sel<"MHSliderAllDC">).obj();
  watchFocus_ = fk == 2 && focusOn_ && slider;
  // A provisional value: sliderCells() looks for the tilt cells only while this is set, and the
  // result then decides whether it stays.
  watchTilt_ = tk == 2 && tiltOn_ && slider;
  const SliderCells cells = sliderCells();
  // Both axes are needed. With only one of the two cells the tilt is not watched, and with key 2
  // it is predicted by the fit instead.
  watchTilt_ = cells.tiltX && cells.tiltY;
  focusByFit_ = fk == 2 && !slider;
  tiltByFit_ = tk == 2 && !watchTilt_;
  // While the run watches them, the slider's results are computed with every analysis.
  for (rt::Object* c : {cells.focus, cells.tiltX, cells.tiltY}) {
    if (!c) continue;
    // One watcher serves all the cells and is kept for later runs; the destructor frees it.
    if (!watcher_) watcher_ = rt::make<rt::Object>();
    c->addDependent(watcher_);
  }
}

// Asked of the application each time: the run may outlast a tree the application rebuilt.
AppPatternHost::SliderCells AppPatternHost::sliderCells() const {
  SliderCells c;
  // When nothing is watched the application is not asked at all, and all three cells come back
  // null. cell_number answers false for a null cell, so callers can pass them on unchecked.
  if (!watchFocus_ && !watchTilt_) return c;
  rt::Object* slider = app_->respondsTo(rt::sel<"MHSliderAllDC">) ? app_->perform(rt::sel<"MHSliderAllDC">).obj() : nullptr;
  if (watchFocus_ && slider && slider->respondsTo(rt::sel<"focusErrorDC">))
    c.focus = slider->perform(rt::sel<"focusErrorDC">).obj();
  // The slider must be there for the tilt as well, although the cells themselves come from the
  // reference tilt.
  rt::Object* ref = watchTilt_ && slider ? app_->refTiltDC() : nullptr;
  if (ref && ref->respondsTo(rt::sel<"tiltXNumDC">) && ref->respondsTo(rt::sel<"tiltYNumDC">)) {
    c.tiltX = ref->perform(rt::sel<"tiltXNumDC">).obj();
    c.tiltY = ref->perform(rt::sel<"tiltYNumDC">).obj();
  }
  return c;
}

void AppPatternHost::adaptBeforeAcquire(const PosAryRec& r) {
  // Within a line the settings stay as adaptAfterAcquire left them: off once found, still on if
  // the search failed, so that the next position tries again.
  if (!r.lineStart) return;
  // The application finds focus and tilt at the first position of each line.
  if (focusOn_) app_cells::setState(app_, "P_FOCUS", true);
  if (tiltOn_) app_cells::setState(app_, "P_AUTO_TILT", true);
}

void AppPatternHost::adaptAfterAcquire() {
  // Once focus or tilt has been found, the remaining positions of the line are measured without
  // searching for it again.
  if (focusOn_ && cell_state(app_, "A_FOCUS")) app_cells::setState(app_, "P_FOCUS", false);
  if (tiltOn_ && cell_state(app_, "A_AUTO_TILT")) app_cells::setState(app_, "P_AUTO_TILT", false);
}

// Gathers what this acquisition tells about the next move. Positions found by focus and tilt are
// written into r, corrections into *c. With lookAhead the next move comes before this position's
// analysis, so the prediction has to be made here. Only a failure to read the stage returns an
// error; missing results simply leave a correction untouched.
int AppPatternHost::adaptAfterGoodAcquire(PosAryRec& r, const PosAryRec* next, bool lookAhead, PatCorrections* c) {
  const int32_t lin = sc_->getLinUnit();
  double v = 0;
  if (centreOn_) {
    for (int slot : {SC_X, SC_Y}) {
      float at = kScNotSet;
      moveMessage_ = app_asks::taken(sc_->getCoordIntoAxisNdx(&at, slot));
      if (!moveMessage_.empty()) return ERR_MC_MISC;
      // The correction is how far the stage stands from the planned position, less the centring
      // error. Planned at 10, standing at 10.2 with an error of 0.05, it is 0.15.
      if (cell_number(app_, slot == SC_X ? "A_AUTO_CENTER_X_ERROR" : "A_AUTO_CENTER_Y_ERROR", lin, &v))
        (slot == SC_X ? c->dx : c->dy) = float(at - r.coords[slot] - v);
    }
  }
  if (focusOn_) {
    // The focus position counts only when focus was found, while the focus error below is used
    // even without that.
    if (cell_state(app_, "A_FOCUS") && cell_number(app_, "A_FOCUS_POS", lin, &v)) r.coords[SC_Z] = float(v);
    if (cell_number(app_, "A_FOCUS_ERROR", lin, &v)) c->dz = sc_clamp_focus_correction(float(v), focusLimit_);
  }
  if (tiltOn_ && cell_state(app_, "A_AUTO_TILT")) {
    if (cell_number(app_, "A_AUTO_TILT_X_POS", 33, &v)) r.coords[SC_R] = float(v);
    if (cell_number(app_, "A_AUTO_TILT_Y_POS", 33, &v)) r.coords[SC_P] = float(v);
  }
  // Ahead of the analysis, the next position within a line takes what was found here: with
  // both adaptations "Pattern On Bar", predicted from the measured map; else the focus error.
  if (!lookAhead || !(focusOn_ || tiltOn_) || !next || next->lineStart) return 0;
  // The fit gives focus and tilt from one surface, so it is used only when both are adapted and
  // both lack the slider's results.
  if (focusOn_ && tiltOn_ && focusByFit_ && tiltByFit_) {
    const ScFitPrediction f = predictByFit(r, *next);
    c->dz = sc_clamp_focus_correction(float(f.focusError), focusLimit_);
    sc_clamp_tilt_corrections(float(f.tiltX), float(f.tiltY), tiltLimit_, &c->droll, &c->dpitch);
    return 0;
  }
  // The slider's results correct at most every second position: the move they set is taken
  // before the analysis of the position it lands on can confirm it.
  if (focusOn_) {
    // The acquisition's own focus error comes first. The slider's value is used only when the last
    // move did not use it: taken after position 2, it is skipped after position 3 and may be taken
    // again after position 4.
    if (cell_number(app_, "A_FOCUS_ERROR", lin, &v)) {
      c->dz = sc_clamp_focus_correction(float(v), focusLimit_);
    } else if (watchFocus_ && !r.lineStart && !sliderFocusUsed_ && cell_number(sliderCells().focus, lin, &v)) {
      c->dz = sc_clamp_focus_correction(float(v), focusLimit_);
      sliderFocusUsed_ = true;
    } else {
      sliderFocusUsed_ = false;
    }
  }
  if (tiltOn_) {
    double tx = 0, ty = 0;
    // The last move already used the slider's tilt, so this position is passed over and only the
    // mark is cleared, which lets the next one use it again.
    if (tiltCellsUsed_) {
      tiltCellsUsed_ = false;
    } else if (const SliderCells cells = sliderCells(); cell_number(cells.tiltX, 33, &tx) && cell_number(cells.tiltY, 33, &ty)) {
      sc_clamp_tilt_corrections(float(tx), float(ty), tiltLimit_, &c->droll, &c->dpitch);
      tiltCellsUsed_ = true;
    }
  }
  return 0;
}

ScFitPrediction AppPatternHost::predictByFit(const PosAryRec& cur, const PosAryRec& next) {
  const int32_t lin = sc_->getLinUnit();
  ScFitInputs in;
  in.map = static_cast<const datamat*>(app_->datamatPtr());
  const uint32_t extent = app_->cameraCoordExtent();
  // Width and height come packed in one number, width in the upper 16 bits: 0x04000300 is 1024 by
  // 768.
  in.w = int32_t(extent >> 16);
  in.h = int32_t(extent & 0xFFFF);
  in.r = convert_length_units(app_->lateralRes(), 15, lin);
  auto* heights = app_->units().heightUnitsConverter();
  in.k = heights && heights->isKindOf(UnCvtr::staticClass()) ? static_cast<UnCvtr*>(heights)->convertFromTo(1, 102, lin) : 0;
  // Without a lateral resolution or a height scale in the stage's unit nothing can be predicted,
  // and all corrections stay 0.
  if (is_no_value(in.k) || is_no_value(in.r)) return {};
  // The difference is current minus next, the direction the fit expects. From X = 5 to X = 7 it is
  // -2.
  in.dx = double(cur.coords[SC_X]) - next.coords[SC_X];
  in.dy = double(cur.coords[SC_Y]) - next.coords[SC_Y];
  float roll = kScNotSet, pitch = kScNotSet;
  rt::CharString* a = sc_->getCoordIntoAxisNdx(&roll, SC_R);
  rt::CharString* b = sc_->getCoordIntoAxisNdx(&pitch, SC_P);
  // Both axes must answer without a message and hold a set value. Otherwise roll and pitch may
  // still be kScNotSet, and haveTilt keeps them out of the sum.
  in.haveTilt = !a && !b && sc_is_set(roll) && sc_is_set(pitch);
  if (a) a->free();
  if (b) b->free();
  in.rollDeg = roll;
  in.pitchDeg = pitch;
  double scan = 0;
  in.haveScan = cell_number(app_, "A_SCAN_LENGTH", lin, &scan);
  in.scanLength = scan;
  in.angUnit = 33;
  return sc_pat_predict_by_fit(in);
}

void AppPatternHost::adaptAfterAnalysis(PatCorrections* c) {
  const int32_t lin = sc_->getLinUnit();
  double v = 0;
  // Used when the analysis is finished before the next move. A position where focus was found
  // needs no correction; otherwise the application's own error is tried first and the slider's
  // second, and with neither c->dz is left alone.
  if (focusOn_ && !cell_state(app_, "A_FOCUS") &&
      (cell_number(app_, "A_FOCUS_ERROR", lin, &v) || cell_number(sliderCells().focus, lin, &v)))
    c->dz = sc_clamp_focus_correction(float(v), focusLimit_);
  double tx = 0, ty = 0;
  const SliderCells cells = sliderCells();
  if (tiltOn_ && !cell_state(app_, "A_AUTO_TILT") && cell_number(cells.tiltX, 33, &tx) && cell_number(cells.tiltY, 33, &ty))
    sc_clamp_tilt_corrections(float(tx), float(ty), tiltLimit_, &c->droll, &c->dpitch);
}

// After a failed acquisition the next position's move is not taken from this one's results.
void AppPatternHost::adaptRetry(bool afterAcquisition) {
  // A retry searches for focus and tilt anew, even in the middle of a line. Marking the slider's
  // results as used makes the next look-ahead skip them once.
  if (focusOn_) {
    app_cells::setState(app_, "P_FOCUS", true);
    if (afterAcquisition) sliderFocusUsed_ = true;
  }
  if (tiltOn_) {
    app_cells::setState(app_, "P_AUTO_TILT", true);
    if (afterAcquisition) tiltCellsUsed_ = true;
  }
}

// Applies the corrections to the record itself, so r holds the coordinates actually asked for, and
// then moves. An axis whose correction is 0 is left out of the mask and does not move, except for
// the two plane axes, which are always included.
int AppPatternHost::moveCorrected(PosAryRec& r, const PatCorrections& c) {
  uint32_t mask = sc_->getCoordSys() == SC_POLAR ? 33u : 3u;
  if (c.dx != 0) r.coords[SC_X] += c.dx;
  if (c.dy != 0) r.coords[SC_Y] += c.dy;
  // Focus moves from where its axis stands now; roll and pitch too when their axis moves to
  // absolute positions (the correction, in degrees, in the stage's angle unit), and by the
  // correction itself when it moves by relative steps (mode 0).
  const StageAxisInfo& info = sc_->stageInfo();
  const int32_t angUnit = sc_->getAngUnit();
  // convert_angle_units tells how many degrees one stage unit has, and the reciprocal turns
  // degrees into stage units. For radians (36) that is 1 / 57.2958, about 0.01745. Unit 0 is
  // treated as degrees.
  const float perDegree = angUnit && angUnit != 33 ? float(1.0 / convert_angle_units(1.0, angUnit, 33)) : 1.0f;
  const struct {
    int slot;
    float d, factor;
  } corrections[] = {{SC_Z, c.dz, 1.0f}, {SC_R, c.droll, perDegree}, {SC_P, c.dpitch, perDegree}};
  for (const auto& a : corrections) {
    if (a.d == 0) continue;
    const int axis = info.axis[a.slot];
    // The axis number is checked before it indexes the controller's table. A slot without an axis,
    // or a stage without a controller, is handled as absolute.
    const bool relative = a.slot != SC_Z && info.mc && axis >= 0 && axis < kMcAxes && info.mc->axis[axis].mode == 0;
    float at = 0;
    if (!relative) {
      at = kScNotSet;
      moveMessage_ = app_asks::taken(sc_->getCoordIntoAxisNdx(&at, a.slot));
      if (!moveMessage_.empty()) return ERR_MC_MISC;
    }
    // An absolute axis standing at 0.5 degrees with a correction of 0.1 is sent to 0.6; a relative
    // one is given the step 0.1.
    r.coords[a.slot] = relative ? a.d : at + a.d * a.factor;
    mask |= 1u << a.slot;
  }
  if (mask == 3u || mask == 33u) return moveTo(r.coords);
  moveMessage_ = app_asks::taken(sc_->gotoCoordsAxesMask(r.coords, mask));
  if (moveMessage_.empty()) return 0;
  return userAbortFlag ? kPatErrAborted : ERR_MC_MISC;
}

void AppPatternHost::adaptEnd() {
  // Only settings the run itself took over are restored, so the flags must still be set here and
  // are cleared afterwards.
  if (focusOn_) app_cells::setState(app_, "P_FOCUS", focusWas_);
  if (tiltOn_) app_cells::setState(app_, "P_AUTO_TILT", tiltWas_);
  focusOn_ = tiltOn_ = centreOn_ = false;
  unwatch();
}

void AppPatternHost::unwatch() {
  // The cells are looked up while the watch flags are still set; with the flags cleared first,
  // sliderCells() would answer null and the watcher would stay registered.
  const SliderCells cells = sliderCells();
  if (watcher_)
    for (rt::Object* c : {cells.focus, cells.tiltX, cells.tiltY})
      if (c) c->removeDependent(watcher_);
  watchFocus_ = watchTilt_ = false;
}

void AppPatternHost::setStatus(int32_t col, int32_t row, char status) {
  // The characters pile up in the order the positions finish, whether or not a hook is set.
  statuses_ += status;
  if (statusHook) statusHook(col, row, status);
}

void AppPatternHost::setMeasurementId(int32_t id) { set_number(app_, "P_MEASUREMENT_ID", id); }

void AppPatternHost::setPercentages(double passed, double failed) {
  set_number(app_, "A_PATTERN_PASSED", passed);
  set_number(app_, "A_PATTERN_FAILED", failed);
}

void AppPatternHost::setPositionText(const std::string& text) {
  rt::Object* c = cell(app_, "A_PATTERN_POSITION");
  if (c && c->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(c)->string(text.c_str());
}

std::string AppPatternHost::coordsText(const PosAryRec& r) {
  // Key 2 of the units setting selects metric text.
  const bool metric = app_cells::keyOf(app_, "P_PATTERN_UNITS", 2) == 2;
  return sc_pat_coords_text(r, uint8_t(sc_->getCoordSys()), sc_->getLinUnit(), sc_->getAngUnit(), metric);
}

void AppPatternHost::setCoordsText(const std::string& text) {
  rt::Object* c = cell(app_, "A_PATTERN_COORDS");
  if (c && c->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(c)->string(text.c_str());
}

void AppPatternHost::setPatternFile(const std::string& name) {
  rt::Object* c = cell(app_, "A_PATTERN_FILE");
  if (c && c->isKindOf(StrPC::staticClass())) static_cast<StrPC*>(c)->string(name.c_str());
}

void AppPatternHost::setRowCol(int32_t row, int32_t col) {
  set_number(app_, "A_PATTERN_ROW", row);
  set_number(app_, "A_PATTERN_COL", col);
}

namespace {

SerNumPC* serial_cell(App* app, const char* ident) {
  ParamCell* c = app->cellWithIdent(ident);
  return c && c->isKindOf(SerNumPC::staticClass()) ? static_cast<SerNumPC*>(c) : nullptr;
}

// The data file name counts only while data are saved automatically.
FName1PC* auto_save_name(App* app) {
  ParamCell* on = app->cellWithIdent("P_AUTO_SAVE_DATA");
  // A missing or switched-off automatic save gives null, so the file name is then neither asked
  // for nor advanced.
  if (!on || !on->isKindOf(BoolPC::staticClass()) || !static_cast<BoolPC*>(on)->state()) return nullptr;
  ParamCell* c = app->cellWithIdent("P_AUTO_SAVE_DATA_FILE");
  return c && c->isKindOf(FName1PC::staticClass()) ? static_cast<FName1PC*>(c) : nullptr;
}

}  // namespace

// Counters in mode 2 are entered by the user: the lot number once when the run starts, the part
// number and the data file name at the positions. Other modes ask nothing.
void AppPatternHost::askCounters(bool runStart) {
  if (runStart) {
    if (SerNumPC* lot = serial_cell(app_, "P_PART_LOT_NUM"); lot && lot->mode() == 2) lot->fromUser();
    return;
  }
  if (SerNumPC* part = serial_cell(app_, "P_PART_SER_NUM"); part && part->mode() == 2) part->fromUser();
  if (FName1PC* name = auto_save_name(app_); name && name->mode() == 2) name->fromUser();
}

// The counterpart of askCounters: counters in mode 1 count up by themselves, and those in mode 2
// are left for the user. The lot number is not advanced here.
void AppPatternHost::advanceCounters() {
  if (SerNumPC* part = serial_cell(app_, "P_PART_SER_NUM"); part && part->mode() == 1) part->increment();
  if (FName1PC* name = auto_save_name(app_); name && name->mode() == 1) name->increment();
}

// Copies the pattern number from the setting to the result cell and returns it as a whole number.
// A missing cell gives 0, with which app_goto_pattern_point sets no measurement number.
int32_t app_pattern_number(App* app) {
  ParamCell* c = app->cellWithIdent("P_PATTERN_NUMBER");
  const int32_t n = c && c->isKindOf(NumPC::staticClass()) ? int32_t(static_cast<NumPC*>(c)->number()) : 0;
  set_number(app, "A_PATTERN_NUMBER", n);
  return n;
}

std::string app_run_stage_pattern(App* app, SCMgr* sc, const ScPatternDesc& d, int32_t* posAryIndex,
                                  const PatternRunSettings& s, AppPatternHost* host, bool* completed,
                                  std::string* mapStatuses, const float* originInStageUnits) {
  // A bad description is refused before the stage is asked for anything. In this function an early
  // return hands back the reason as text and leaves *completed unset.
  if (std::string m = sc_pat_validate_description(d); !m.empty()) return m;
  ScPatStage st;
  if (!app_asks::taken(sc->verifyActive()).empty()) return ::messageText(errorNumToMessage(ERR_MC_MISC));
  st.coordSys = uint8_t(sc->getCoordSys());
  st.linUnit = sc->getLinUnit();
  st.angUnit = sc->getAngUnit();
  // Without a given origin the pattern lies at the stage's zero in the first two slots; the other
  // axes are marked as not set.
  const float stageOrigin[kScSlots] = {0, 0, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet};
  ScPatArrays a;
  if (std::string m = sc_pat_build(d, st, originInStageUnits ? originInStageUnits : stageOrigin, a); !m.empty()) return m;
  // This host is made even when the caller passes its own, so the application's error reports and
  // notices are held back until the function returns.
  AppPatternHost own(app, sc);
  PatternRun run(host ? *host : own, a.incl);
  PatternRunSettings settings = s;
  settings.patternNumber = app_pattern_number(app);
  std::string text = run.doRun(settings, posAryIndex);
  if (completed) *completed = run.completed();
  if (mapStatuses) {
    // resize fills only newly added places with blanks, so statuses from an earlier run survive
    // where this one recorded none.
    mapStatuses->resize(sc_pat_num_positions(d), ' ');
    for (uint32_t i = 0; i < a.incl->nPoints; ++i) {
      const PosAryRec& rec = a.incl->recs[i];
      if (!rec.status) continue;
      // Records count rows and columns from 1, grid points from 0. The map is stored row by row:
      // with 5 columns, row 2 and column 3 of the grid fall on 2 * 5 + 3 = 13. Free patterns use a
      // fixed column count instead of the description's.
      const uint32_t mp = sc_pat_pos_pt_to_map_pt(d, sc_grid_pt(uint32_t(rec.col - 1), uint32_t(rec.row - 1)));
      const size_t j = size_t(sc_grid_row(mp)) * (sc_is_free_type(d.type) ? kScPatFreeCols : d.numColsOrRadials) +
                       sc_grid_col(mp);
      if (j < mapStatuses->size()) (*mapStatuses)[j] = rec.status;
    }
  }
  return text;
}

std::string app_goto_pos_ary_index(PatternRunHost& h, const PosAry* a, int32_t index) {
  // The cast lets one comparison catch negative numbers too: -1 becomes 4294967295, beyond any
  // array.
  if (!a || uint32_t(index) >= a->nPoints) return "Invalid pattern position index\n";
  if (h.moveTo(a->recs[index].coords) != 0 || h.waitForStop() != 0) return h.errorNumText(ERR_MC_MISC);
  return h.showPositions();
}

// Moves to one point of the map and then, if the pattern includes it, offers to measure there or
// run the script. An empty result means success, a point without an operation, or a question the
// user declined.
std::string app_goto_pattern_point(App* app, SCMgr* sc, const ScPatternDesc& d, uint32_t mapPt, const float* originInStageUnits,
                                   AppPatternHost* host, std::string* mapStatuses, const std::string& scriptFile) {
  if (std::string m = sc_pat_validate_description(d); !m.empty()) return m;
  if (!app_asks::taken(sc->verifyActive()).empty()) return ::messageText(errorNumToMessage(ERR_MC_MISC));
  ScPatStage st;
  st.coordSys = uint8_t(sc->getCoordSys());
  st.linUnit = sc->getLinUnit();
  st.angUnit = sc->getAngUnit();
  const float stageOrigin[kScSlots] = {0, 0, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet, kScNotSet};
  ScPatArrays a;
  if (std::string m = sc_pat_build(d, st, originInStageUnits ? originInStageUnits : stageOrigin, a); !m.empty()) return m;
  uint32_t index = 0;
  // The full array is searched, so that positions left out of the run can be visited too. If the
  // point is not found, index ends at nPoints and app_goto_pos_ary_index refuses it, so the record
  // is not read below.
  while (a.full && index < a.full->nPoints) {
    const PosAryRec& r = a.full->recs[index];
    if (sc_pat_pos_pt_to_map_pt(d, sc_grid_pt(uint32_t(r.col - 1), uint32_t(r.row - 1))) == mapPt) break;
    ++index;
  }
  AppPatternHost own(app, sc);
  PatternRunHost& h = host ? *host : own;
  if (std::string m = app_goto_pos_ary_index(h, a.full, int32_t(index)); !m.empty()) return m;
  const PosAryRec* at = &a.full->recs[index];

  // The pattern's operation at the point, which only an included position gets.
  const int32_t number = app_pattern_number(app);
  // The included array has its own numbering, so the position is found again by its id.
  uint32_t inclIndex = 0;
  while (a.incl && inclIndex < a.incl->nPoints && a.incl->recs[inclIndex].id != at->id) ++inclIndex;
  const bool included = a.incl && inclIndex < a.incl->nPoints;
  char text[64] = "";
  // The third of 40 included positions reads "   3 of   40"; for a position left out the text is
  // emptied.
  if (included) std::snprintf(text, sizeof text, "%4u of %4u", inclIndex + 1, a.incl->nPoints);
  h.setPositionText(text);
  h.setCoordsText(h.coordsText(*at));
  if (d.type == SC_PAT_RECT) h.setRowCol(at->row, at->col);
  // A measuring pattern needs its instrument at any point, included or not.
  if (d.operation == 1 && !h.hasInstrument()) return h.messageText(kPatMsgNoInstrument);
  if (!included) return "";
  if (d.operation == 2 && scriptFile.empty()) return " Script filename not specified. ";
  if (d.operation == 1 || d.operation == 2) {
    const char* what = d.operation == 1 ? "Measure at" : "Run script at";
    char question[96];
    if (d.type == SC_PAT_RECT) std::snprintf(question, sizeof question, " %s Row %d  Column %d ? ", what, at->row, at->col);
    else if (d.type == SC_PAT_CIRC)
      std::snprintf(question, sizeof question, " %s Circle %d  Radial %d ? ", what, at->row, at->col);
    else std::snprintf(question, sizeof question, " %s this position ? ", what);
    bool escaped = false;
    // Escape counts as a no, whatever the dialog answers. Nothing has been measured or recorded by
    // then.
    if (!h.decide(question, &escaped) || escaped) return "";
    h.askCounters(false);
  }
  std::string result;
  // This mark stays for an included position whose pattern only moves.
  char status = '#';
  if (d.operation == 2) {
    // A script that cannot run, or answers an error, records no status.
    int value = 0;
    if (!h.runScript(scriptFile, &value)) {
      result = " Pattern script fatal error. ";
      if (const std::string why = h.scriptErrorText(); !why.empty()) result += "\n" + why;
      return result;
    }
    if (value != 0) return " Pattern script returned an error. ";
    status = h.statusAfterScript(a.incl->recs[inclIndex], 'P');
  }
  if (d.operation == 1) {
    // The pattern number is scaled by the largest number of positions and the position's id is
    // added, so that ids below that maximum do not collide between patterns. It is set before the
    // acquisition, so that the measurement carries it.
    if (number > 0) h.setMeasurementId(number * int32_t(kScPatMaxPositions) + at->id);
    // A failed acquisition skips the analysis. The status is then 'A' for an abort and '?' for
    // anything else, and the counters keep their values for another try.
    if (!h.acquire() || !h.analyze()) {
      status = h.errorNum() == kPatMsgProcAborted ? 'A' : '?';
      result = h.errorText();
    } else {
      h.doReports();
      status = h.statusChar();
      // The counters advance last, so the reports above still show the numbers of this part.
      h.advanceCounters();
    }
  }
  // The point's status joins those of the run, and the shares count every included position.
  if (mapStatuses) {
    const size_t cols = sc_is_free_type(d.type) ? kScPatFreeCols : d.numColsOrRadials;
    mapStatuses->resize(sc_pat_num_positions(d), ' ');
    const size_t j = size_t(sc_grid_row(mapPt)) * cols + sc_grid_col(mapPt);
    if (j < mapStatuses->size()) (*mapStatuses)[j] = status;
    if (d.operation != 0) {
      double passed = 0, failed = 0;
      // With 40 included positions each one is worth 2.5 percent, so 10 passed ones give 25.
      // Positions not yet measured count as neither passed nor failed, so the two shares need not
      // add up to 100.
      const double share = 100.0 / a.incl->nPoints;
      for (uint32_t i = 0; i < a.incl->nPoints; ++i) {
        const PosAryRec& r = a.incl->recs[i];
        const uint32_t mp = sc_pat_pos_pt_to_map_pt(d, sc_grid_pt(uint32_t(r.col - 1), uint32_t(r.row - 1)));
        const size_t k = size_t(sc_grid_row(mp)) * cols + sc_grid_col(mp);
        const char c = k < mapStatuses->size() ? (*mapStatuses)[k] : ' ';
        if (c == 'P') passed += share;
        else if (c == h.outOfLimitsChar()) failed += share;
      }
      h.setPercentages(passed, failed);
    }
  }
  h.setStatus(at->col - 1, at->row - 1, status);
  // The measurement number belonged to this point only and is cleared so that a later measurement
  // does not inherit it.
  if (number > 0 && d.operation == 1) h.setMeasurementId(0);
  return result;
}

namespace {

// The one message box of the user questions. With a NO button the first and second labels, when
// not empty, relabel YES and NO and a third label adds a third button; without one the first
// label is the YES button's and a second label adds the other button, so Escape (which takes NO
// when there is one) never presses an added button. Answers 1, 2 or 3 in the order shown.
int ask_user(const std::string& text, const std::string& first, bool no, const std::string& second,
             const std::string& third) {
  auto* d = static_cast<Dialog*>(MsgBox::newMessageSTR(Dialog::staticClass(), text.c_str()));
  // Without a dialog the question is answered as if the first button had been pressed.
  if (!d) return 1;
  if (no) d->addNoButton();
  if (!first.empty()) d->yesSTR(first.c_str());
  if (no && !second.empty()) d->noSTR(second.c_str());
  DialogButton* extra = nullptr;
  // The label of the added button is the third with a NO button and the second without one.
  const std::string& more = no ? third : second;
  if (!more.empty() && d->buttonGroup()) {
    extra = newDialogButton(more.c_str(), d);
    extra->useDelay(1);
    // A long label widens its button; the standard height keeps the row even.
    Font* f = extra->font();
    // The text is measured in the button's font, or taken as 8 per character without one, plus 10
    // of margin: 12 characters then give 106. The button is never narrower than its default.
    const int32_t w = (f ? f->widthOf(more.c_str()) : int32_t(more.size()) * 8) + 10;
    extra->extent(pt_make(std::max(w, int32_t(pt_x(extra->defaultExtent()))), 30));
    d->buttonGroup()->addFrontLayer(extra);
  }
  d->format();
  d->outsideCenter(desktopCenter());
  d->show();
  // Events still waiting from before the dialog appeared are dropped, so that an earlier click or
  // key does not answer it.
  EventQ::flush();
  DialogButton* chosen = d->forceResponse();
  // The added button is 3 beside a NO button and 2 without one, NO itself is 2, and everything
  // else is 1. The test for a null choice matters because extra is null too when no button was
  // added, and the two would compare equal.
  const int answer = chosen && chosen == extra ? (no ? 3 : 2) : chosen && no && chosen == d->noButton() ? 2 : 1;
  // The buttons go with the dialog, so the answer is worked out from their pointers before this.
  d->deleteLayer();
  return answer;
}

}  // namespace

int app_user_query(const std::string& text, const std::string& first, const std::string& second,
                   const std::string& third) {
  return ask_user(text, first, true, second, third);
}

int app_user_notice(const std::string& text, const std::string& first, const std::string& second) {
  // An empty second label leaves a single button, and the answer is then 1.
  return ask_user(text, first.empty() ? " OK " : first, false, second, "");
}
