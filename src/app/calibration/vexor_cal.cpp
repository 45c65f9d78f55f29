/*
 * Runs a panel that lists the objectives of a turret, calibrates their magnification and keeps
 * stage reference coordinates for them. VexorCal passes requests to its controller,
 * VexorCalCntrlr, whose loadObjectives fills objectives_ with the turret's records and
 * masterObjectives_ with the choices for them. Button presses enter through userPushed and are
 * handled by button group. The calibration dialogs and resolutionSet all end in magnificationSet,
 * while turret changes go through newTurretPos. Both rely on turretPosition_, a zero-based index
 * where -1 means no objective. The file-wide reference record carries stage coordinates from one
 * turret change to the next.
 */
#include "app/calibration/vexor_cal.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "app/app_camera.h"
#include "app/calibration/objective.h"
#include "app/calibration/zoom_clear_dialog.h"
#include "calibration/lat_cal.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/overlay_gc.h"
#include "instrument/video_overlay.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/ask.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/set.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/obj_vw.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"

using app::Objective;

// ---- what the user is asked

namespace {

using vexor_turret::any_set;
using vexor_turret::kCannotSetTrc;
using vexor_turret::kMsgTrcMotionError;
using vexor_turret::refusal_text;
using vexor_turret::kNoObjectiveInPlace;
using vexor_turret::kTurretEncoded;
using vexor_turret::kTurretMotorised;

bool toolkitDecide(const char* question, bool warning) {
  return (warning ? Dialog::decideWarningSTR(nullptr, question) : Dialog::decideSTR(nullptr, question)) != 0;
}
// Declared before turretPrompts because that variable is initialised from it. It is also the
// source of replacements for callbacks left null in set_turret_prompts.
const TurretPrompts kToolkitTurret{&toolkitDecide, &ask_clear_choice, &ask_zoom_door_choice};
TurretPrompts turretPrompts = kToolkitTurret;

bool decide(const char* question, bool warning = false) { return turretPrompts.decide(question, warning); }

// Lengths are kept in inches: X and Y may differ by 1 mm (about 0.0394), Z by 2000 um (about
// 0.0787), P and R by half a degree. An axis whose tolerance stays cleared is not checked by
// turret_offset or turret_excess_reason.
TurretReference make_reference() {
  TurretReference r{};
  sc_clear_coords(r.tolerance);
  r.tolerance[SC_X] = float(1.0 * 0.03937007874015748);
  r.tolerance[SC_Y] = float(1.0 * 0.03937007874015748);
  r.tolerance[SC_Z] = float(2000.0 * 3.937007874015748e-5);
  r.tolerance[SC_P] = 0.5f;
  r.tolerance[SC_R] = 0.5f;
  sc_clear_coords(r.coords);
  r.zoomMag = FLT_MAX;
  return r;
}
// Shared by every panel in the process, so a turret change or a clear made through one panel
// alters what the next change measures from.
TurretReference reference = make_reference();

constexpr const char* kNoInstrumentReason =
    " There is no active instrument or it is \n incompatible with this application. ";

constexpr const char* kEmptyClears = " No value entered. \n Do you want to remove the calibration \n of the current objective ? ";

// A message number, not an error number: it goes straight to messageText, without the
// errorNumToMessage step that error codes need.
constexpr int kMsgTrcOutOfRange = 1131;

rt::CharString* new_text(const char* text) { return rt::CharString::str(rt::CharString::staticClass(), text); }

}  // namespace

// A null pointer, or a set without decide, brings the toolkit dialogs back. Otherwise just the
// missing callbacks are filled in, so the installed set is complete. The previous set is returned
// so that a caller can put it back afterwards.
TurretPrompts set_turret_prompts(const TurretPrompts* p) {
  const TurretPrompts old = turretPrompts;
  turretPrompts = p && p->decide ? *p : kToolkitTurret;
  if (!turretPrompts.clearChoice) turretPrompts.clearChoice = kToolkitTurret.clearChoice;
  if (!turretPrompts.doorChoice) turretPrompts.doorChoice = kToolkitTurret.doorChoice;
  return old;
}

const TurretPrompts& turret_prompts() { return turretPrompts; }

// Checks a measured magnification x against the nominal n and writes the value to keep into
// stored. An empty string means accepted; on a refusal stored is left untouched, so the caller
// must test the text before using it.
std::string judge_calibrated_mag(float x, float n, float z, float tolerance, float shownZoom, float* stored) {
  char text[256];
  // With a zoom, the zoom is divided out so that the objective's own share is judged and kept. For
  // n 10, tolerance 0.5 and z 2, x 24 gives 12, inside [5,15], and 12 is stored; x 32 gives 16 and
  // is refused.
  if (z != 0) {
    const float y = x / z;
    const float hi = n * (1 + tolerance), lo = n * (1 - tolerance);
    if (y > hi || y < lo) {
      std::snprintf(text, sizeof text,
                    " Cannot calibrate. \n Magnification %g is out of range [%g,%g] (%g%% of nominal %g). ",
                    double(y), double(lo), double(hi), double(100 * tolerance), double(n * shownZoom));
      return text;
    }
    *stored = y;
    return {};
  }
  // Without a zoom the share of the zoom is unknown, so the limits are wider: for n 10 they are
  // [1,30]. An accepted value is stored negated, x 12 as -12. The sign marks it as provisional,
  // and magnification() drops it with fabs.
  if (x > 3 * n || x < 0.1f * n) {
    std::snprintf(text, sizeof text, " Cannot calibrate. \n Magnification %g is unreasonable. Range is [%g,%g]. ",
                  double(x), double(0.1f * n), double(3 * n));
    return text;
  }
  *stored = -x;
  return {};
}

// Finds how far the stage must move so that the objective being turned in sees the same spot as
// the one leaving. It returns 0, or a message number when an axis exceeds its tolerance. After a
// nonzero return offset is partly filled and used is not written, so neither may be taken.
int turret_offset(const float* from, const float* to, TurretReference& ref, StageCoords offset, float* used,
                  bool* anyAxis) {
  // Working on local copies lets from be ref.coords itself, which is what correctStageAndTurn
  // passes when no objective is in place.
  float C[app::kRefCoordCount], N[app::kRefCoordCount];
  std::memcpy(C, from, sizeof C);
  std::memcpy(N, to, sizeof N);
  // SC_X stands for the whole set: if it is unset, the objective counts as having no coordinates.
  // Leaving a known objective for an unknown one parks the known coordinates in ref, so that a
  // later change can still be measured from them.
  if (sc_is_set(C[SC_X]) && !sc_is_set(N[SC_X]))
    for (int j = 0; j < app::kRefCoordCount; ++j)
      if (sc_is_set(C[j])) ref.coords[j] = C[j];
  // Example for X: going from 0.010 to an objective without coordinates sets ref to 0.010 and
  // gives offset 0. Going on from there to 0.030 starts at ref and gives 0.020, the same move as a
  // direct change would.
  if (!sc_is_set(C[SC_X])) std::memcpy(C, ref.coords, sizeof C);
  if (!sc_is_set(N[SC_X])) std::memcpy(N, ref.coords, sizeof N);
  sc_clear_coords(offset);
  *anyAxis = false;
  for (int j = 0; j < app::kRefCoordCount; ++j) {
    // An axis known on one side alone gives no offset and stays cleared, so it adds nothing to the
    // move.
    if (!sc_is_set(C[j]) || !sc_is_set(N[j])) continue;
    *anyAxis = true;
    offset[j] = N[j] - C[j];
    // For X the limit is about 0.0394 inches: a step of 0.020 passes, one of 0.050 stops here
    // before any motion has been ordered.
    if (sc_is_set(ref.tolerance[j]) && std::fabs(double(offset[j])) > double(ref.tolerance[j]))
      return kMsgTrcOutOfRange;
  }
  // These become the new reference once the turret has turned: the target's own coordinates, or
  // the carried ones if it has none.
  std::memcpy(used, N, sizeof N);
  return 0;
}

// Prepares the stage record and reads the present position into start. The motion info has to be
// attached before the coordinates are read, and the first failing step ends the sequence with its
// error code, leaving start unfit for use.
int turret_stage_read(StageAxisInfo* stage, mcInfo* mc, StageCoords start) {
  sc_init_stage_info(stage);
  if (int e = sc_set_motion_info(stage, mc)) return e;
  stage->present = 1;
  return sc_get_coords(stage, start);
}

// The target is start plus offset, so start must be the position just read by turret_stage_read.
// If the move fails, the stage is sent back to start before the error is returned, and the caller
// need not undo anything.
int turret_stage_move(StageAxisInfo* stage, const StageCoords start, const StageCoords offset) {
  StageCoords target;
  sc_copy_coords(start, target);
  (void)sc_add_coords(offset, target);
  const int err = sc_move_to_coords(stage, target, 0, 1);
  if (err) turret_stage_back(stage, start);
  return err;
}

// Results are ignored on purpose: this runs after another failure, and that first error is the one
// reported.
void turret_stage_back(StageAxisInfo* stage, const StageCoords start) {
  // The axes that did move come to rest before they are sent back.
  (void)sc_wait_for_stop_mask(stage, stage->axesMask);
  (void)sc_move_to_coords(stage, start, 0, 1);
}

// Compares new coordinates s with those stored for objective k and describes the first axis that
// lies too far away. An empty string means that every axis set on both sides, and having a
// tolerance, is within it. k is zero-based and is shown as k + 1; a null zoom leaves the zoom out
// of the text.
std::string turret_excess_reason(const float* other, const StageCoords s, const StageCoords tolerance, int k,
                                 const float* zoom) {
  for (int j = 0; j < app::kRefCoordCount; ++j) {
    if (!sc_is_set(other[j]) || !sc_is_set(s[j])) continue;
    const double d = double(other[j]) - double(s[j]);
    if (!sc_is_set(tolerance[j]) || std::fabs(d) <= double(tolerance[j])) continue;
    // What is reported is the part beyond the tolerance, not the whole difference.
    const float excess = float(std::fabs(d) - double(tolerance[j]));
    const char letter = kScAxisLetters[j];
    // The zoom the coordinates belong to stands between the objective and the axis.
    char at[48] = "";
    if (zoom) std::snprintf(at, sizeof at, "%.3f%s", double(*zoom), "X Zoom, ");
    char reason[320];
    // Axes up to SC_Z are lengths in inches, shown in um for Z and mm for the others; the
    // remaining axes are in degrees. For a Z difference of 0.1 inch, the excess over 0.0787 is
    // about 0.0213 inch, printed as about 540 um.
    if (j <= SC_Z) {
      const bool z = j == SC_Z;
      std::snprintf(reason, sizeof reason, "%s%d%s%s%c%s%s%f%s%s%s%f%s", " Out of range with objective ", k + 1, ", ",
                    at, letter, " Axis ", "\n by ", double(excess) * (z ? 25400.0 : 25.4), " ", z ? "um" : "mm",
                    " ( ", double(excess), " inches ).");
    } else {
      std::snprintf(reason, sizeof reason, "%s%d%s%s%c%s%s%f%s%s%s", " Out of Range with objective ", k + 1, ", ", at,
                    letter, " Axis ", "\n by ", double(excess), " ", "deg", ". ");
    }
    return reason;
  }
  return {};
}

// Gives out the live record, not a copy: a change made through it affects the next turret change.
TurretReference& turret_reference() { return reference; }
void reset_turret_reference() { reference = make_reference(); }

// ---- the panel

TS_CLASS(VexorCalCntrlr, InterfCalCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterModel:", masterModel), TS_OP("loadObjectives", loadObjectives),
         TS_OP("storeObjectives", storeObjectives), TS_OP("zoomMagRequired", zoomMagRequired),
         TS_OP("doAutoCal", doAutoCal), TS_OP("selectTurretPos", selectTurretPos),
         TS_OP("selectSysObjSTR:", selectSysObjSTR), TS_OP("newTurretPos:", newTurretPos),
         TS_OP("setNoObjectiveTurretPosition", setNoObjectiveTurretPosition),
         TS_OP("setTurretRefCoords", setTurretRefCoords), TS_OP("clrAllTurretRefCoords", clrAllTurretRefCoords),
         TS_OP("clrCurTurretRefCoords", clrCurTurretRefCoords), TS_OP("changeObjVwUp", changeObjVwUp),
         TS_OP("changeObjVwDown", changeObjVwDown), TS_OP("changeObjVw:", changeObjVw), TS_OP("ignore", ignore),
         TS_OP("userPushed:", userPushed), TS_OP("userRequest", userRequest));

// The controls are created first because layOut positions and wires all of them. The second and
// third command buttons are passed in with their actions, so the layout itself does not fix what
// they do.
VexorCalCntrlr* VexorCalCntrlr::newFrom(const rt::Class* cls, InterfVw* view) {
  auto* p = static_cast<VexorCalCntrlr*>(InterfVwCntrlr::newFrom(cls, view));
  p->sysInfo_ = nullptr;
  p->titleLabel_ = StringLayer::str(StringLayer::staticClass(), "    Title     N.A.   Nom     Cal   TRC ");
  p->setTrcButton_ = Button::str(Button::staticClass(), "Set TRC");
  p->clearAllTrcButton_ = Button::str(Button::staticClass(), "Clear All TRC");
  p->clearCurTrcButton_ = Button::str(Button::staticClass(), "Clear Cur TRC");
  p->autoCalButton_ = Button::str(Button::staticClass(), "Auto Cal");
  p->fringesButton_ = Button::str(Button::staticClass(), "Fringes");
  p->dataButton_ = Button::str(Button::staticClass(), "Data");
  p->closeButton_ = Button::str(Button::staticClass(), "Close");
  for (int i = 0; i < kPositions; ++i) {
    p->views_[i] = static_cast<ObjVw*>(Button::str(ObjVw::staticClass(), ""));
    p->turretButtons_[i] = Button::str(Button::staticClass(), "");
  }
  // Stands in wherever no record is in place, so that label and magnification can be read without
  // a null test. The controller owns it and frees it in terminate.
  p->nullObjective_ = rt::make<Objective>()->labelSTR("   None    ")->obliquity(0);
  p->initStuff();
  p->layOut(p->clearAllTrcButton_, rt::sel<"clrAllTurretRefCoords">, p->clearCurTrcButton_,
            rt::sel<"clrCurTurretRefCoords">, 0);
  return p;
}

int16_t VexorCalCntrlr::rightOf(LayerMedium* l) { return int16_t(l->outsideLeft() + l->outsideWidth()); }
int16_t VexorCalCntrlr::bottomOf(LayerMedium* l) { return int16_t(l->outsideTop() + l->outsideHeight()); }

// The tolerance of 0.5 lets a calibration made with a zoom lie within 50% of nominal, in either
// direction.
void VexorCalCntrlr::startLayout(int32_t position) {
  magTolerance_ = 0.5f;
  objectives_ = nullptr;
  currentTurretButton_ = nullptr;
  turretPosition_ = position;
  edited_ = nullptr;
}

void VexorCalCntrlr::settle(Button* b) {
  b->borderWidth(2);
  b->client(this);
  addFrontLayer(b);
}

// The column goes down from y, each button starting 5 below the bottom of the one before. Labels
// count from 1 while positions count from 0, so position 2 is shown as 3.
void VexorCalCntrlr::placeTurretColumn(int16_t y) {
  const bool touch = startupSettings.touchScreen != 0;
  const int16_t side = touch ? 38 : 30, high = rowHeight();
  for (int i = 0; i < kPositions; ++i) {
    Button* t = turretButtons_[i];
    settle(t);
    char digit[4];
    std::snprintf(digit, sizeof digit, "%1d", i + 1);
    t->strs(digit)->group(3)->leftButtonAction(rt::sel<"selectTurretPos">);
    t->outsideExtent(pt_make(side, high));
    t->outsideOrigin(pt_make(int16_t(left() + 4), y));
    y = int16_t(bottomOf(t) + 5);
  }
}

// Rows take their place from the turret buttons and their width from the title, so both must have
// been sized before this runs.
void VexorCalCntrlr::placeRows() {
  for (int i = 0; i < kPositions; ++i) {
    ObjVw* v = views_[i];
    settle(v);
    v->group(2)->leftButtonAction(rt::sel<"changeObjVwUp">);
    v->rightButtonAction(rt::sel<"changeObjVwDown">);
    v->outsideExtent(pt_make(titleLabel_->outsideWidth(), rowHeight()));
    v->outsideOrigin(pt_make(int16_t(rightOf(turretButtons_[i]) + 2), turretButtons_[i]->outsideTop()));
  }
}

void VexorCalCntrlr::placeCommands(const CommandRow* rows, int n, int16_t x, int16_t y, int16_t high) {
  // A touch screen raises the height to at least 38; a larger height that was asked for is kept.
  if (startupSettings.touchScreen) high = std::max<int16_t>(high, 38);
  for (int i = 0; i < n; ++i) {
    settle(rows[i].button);
    rows[i].button->group(rows[i].group)->leftButtonAction(rows[i].action);
    rows[i].button->outsideExtent(pt_make(140, high));
    rows[i].button->outsideOrigin(pt_make(x, y));
    y = int16_t(bottomOf(rows[i].button) + 5);
  }
}

void VexorCalCntrlr::finishLayout() {
  const int16_t lowest = std::max(bottomOf(views_[kPositions - 1]), bottomOf(closeButton_));
  // The panel ends at whichever reaches lower, the last row or the Close button, so neither is cut
  // off.
  extent(pt_make(int16_t(rightOf(closeButton_) + 4 - left()), int16_t(lowest - top())));
  // One source button is latched from the start, which makes userRequest answer 2 until Data is
  // pressed.
  sourceButton_ = fringesButton_;
  sourceButton_->pushIn();
}

// The order follows the geometry: the title's height sets the top of the turret column, the first
// turret button sets the left edge of the title, and the rows need both. The command columns then
// hang on the first row and on the Set TRC button.
VexorCalCntrlr* VexorCalCntrlr::layOut(Button* second, rt::Sel secondAction, Button* third, rt::Sel thirdAction,
                                       int32_t position) {
  startLayout(position);
  titleLabel_->borderWidth(2);
  addFrontLayer(titleLabel_);
  titleLabel_->outsideExtent(pt_make(titleLabel_->outsideWidth(), 20));
  placeTurretColumn(int16_t(top() + titleLabel_->outsideHeight() + 5));
  titleLabel_->outsideOrigin(pt_make(int16_t(rightOf(turretButtons_[0]) + 2), top()));
  placeRows();
  const CommandRow column1[] = {{setTrcButton_, rt::sel<"setTurretRefCoords">, 0},
                                {second, secondAction, 0},
                                {third, thirdAction, 0},
                                {autoCalButton_, rt::sel<"doAutoCal">, 0}},
                   column2[] = {{fringesButton_, rt::sel<"getIntensityData">, 1},
                                {dataButton_, rt::sel<"getPhaseData">, 1},
                                {closeButton_, rt::sel<"closeView">, 0}};
  placeCommands(column1, 4, int16_t(rightOf(views_[0]) + 4), views_[0]->outsideTop(), 32);
  placeCommands(column2, 3, int16_t(rightOf(setTrcButton_) + 4), setTrcButton_->outsideTop(), 32);
  finishLayout();
  return this;
}

VexorCalCntrlr* VexorCalCntrlr::masterModel(rt::Object* app) {
  masterModel_ = app;
  return this;
}

// Null when there is no view or the view is of another class, hence the test before each use.
VexorCal* VexorCalCntrlr::vexorCal() const {
  return view() && view()->is<VexorCal>() ? static_cast<VexorCal*>(view()) : nullptr;
}

// Asks the application object only for what it responds to. A null result covers no application,
// no such method and a null answer alike.
rt::Object* VexorCalCntrlr::appCall(rt::Sel s) const {
  return masterModel_ && masterModel_->respondsTo(s) ? masterModel_->perform(s).obj() : nullptr;
}

sysInfo* VexorCalCntrlr::appSysInfo() const {
  return masterModel_ && masterModel_->respondsTo(rt::sel<"sysInfoPtr">)
             ? static_cast<sysInfo*>(masterModel_->perform(rt::sel<"sysInfoPtr">).ptr())
             : nullptr;
}

int32_t VexorCalCntrlr::objectiveCount() const { return objectives_ ? int32_t(objectives_->size()) : 0; }

// The one bounds check for positions: -1 and anything past the loaded records give null, so
// callers may pass turretPosition_ unchecked.
rt::Object* VexorCalCntrlr::recordAt(int32_t i) const {
  if (i < 0 || i >= objectiveCount()) return nullptr;
  return objectives_->at(i);
}

Objective* VexorCalCntrlr::objectiveAt(int32_t i) const {
  rt::Object* o = recordAt(i);
  // A record that fails the class test gives null, just as a missing one does. selection() by
  // contrast returns records of any class and leaves the difference to with_objective.
  return o && o->isMemberOf(Objective::staticClass()) ? static_cast<Objective*>(o) : nullptr;
}

rt::Object* VexorCalCntrlr::selection() const {
  // A position the instrument reports beyond the objectives loaded has no objective in place.
  rt::Object* o = recordAt(turretPosition_);
  return o ? o : nullObjective_;
}

Button* VexorCalCntrlr::commandButton(const char* text) const {
  for (Button* b : {setTrcButton_, clearAllTrcButton_, clearCurTrcButton_, autoCalButton_, fringesButton_, dataButton_,
                    closeButton_})
    if (b && b->str() && std::strcmp(b->str(), text) == 0) return b;
  return nullptr;
}

// ---- objective files

VexorCalCntrlr* VexorCalCntrlr::freeObjectives() {
  if (masterObjectives_) masterObjectives_->freeContents(), masterObjectives_->free();
  if (objectives_) objectives_->freeContents(), objectives_->free();
  masterObjectives_ = nullptr;
  objectives_ = nullptr;
  return this;
}

// Works from the hardware type of the view, or 0 without one, so the type must be set before the
// objectives are loaded.
const char* VexorCalCntrlr::objectiveBase(int32_t id) {
  VexorCal* c = vexorCal();
  return app::objective_base_name(c ? c->hardwareType() : 0, id, false);
}

// Replaces both record lists from file and brings rows, buttons and listeners into line. The
// master list is read first, and the turret's list is read only if that worked. Both must exist
// for the panel to be usable; otherwise every row becomes inactive and shows the name of the file
// that failed.
VexorCalCntrlr* VexorCalCntrlr::loadObjectives() {
  freeObjectives();
  VexorCal* c = vexorCal();
  const int32_t id = c ? c->instrumentId() : -1;
  const char* base = objectiveBase(id);
  objectiveFilesFound_ = true;
  places_ = app::objective_file_places(base, id);
  if (places_.master.empty() && mayFallBack()) {
    // A zoom instrument without the zoom objectives' files works with the plain ones.
    const char* plain = app::objective_fallback_base_name(base);
    app::ObjectiveFilePlaces other = plain ? app::objective_file_places(plain, id) : app::ObjectiveFilePlaces{};
    if (!other.master.empty()) {
      base = plain;
      places_ = other;
      fellBack();
    }
  }
  std::string message;
  // fileName_ moves along with the reading and names the file being tried, so after a failure it
  // is the one shown in the rows.
  fileName_ = std::string(base) + ".master";
  if (!places_.master.empty()) masterObjectives_ = app::objective_master_read(places_.master, &message);
  if (masterObjectives_) {
    fileName_ = std::string(base) + ".dflt";
    if (!places_.dflt.empty()) {
      sysInfo_ = id == -1 ? nullptr : appSysInfo();
      if (sysInfo_ && sysInfo_->turret > 0) {
        const int p = sysInfo_->turretPos;
        // A position the turret does not have is not taken, whatever rows the panel shows; a
        // turret that reports no count of its own is held to the panel's rows.
        const int count = sysInfo_->turretPositions > 0 ? std::min<int>(sysInfo_->turretPositions, kPositions) : kPositions;
        // The instrument counts from 1: with 4 positions, a reported 3 selects index 2. On an
        // encoded turret 0 means that no objective is in place. Any other value leaves
        // turretPosition_ as it was.
        if (p >= 1 && p <= count) turretPosition_ = p - 1;
        else if (sysInfo_->turret == kTurretEncoded && p == 0) turretPosition_ = -1;
      }
      // Only the last part of the path is shown. Without a slash, rfind gives npos, which plus 1
      // wraps to 0, so the whole name is kept.
      if (places_.turretRead != places_.dflt) fileName_ = places_.turretRead.substr(places_.turretRead.rfind('/') + 1);
      objectives_ = app::objective_turret_read(places_.turretRead, zoomRecords(), &message);
    }
  }
  // A file that cannot be read, or holds anything but objective records, is reported to the user
  // and then counts as missing: the panel shows it by name and nothing of it is trusted.
  if (!message.empty()) error("%s", message.c_str());
  // objectives_ is null in this branch, since it is read only after the master list. That leaves
  // just the master list to free, and objectiveCount() then answers 0.
  if (!masterObjectives_ || !objectives_) {
    if (masterObjectives_) masterObjectives_->freeContents(), masterObjectives_->free();
    masterObjectives_ = nullptr;
    objectiveFilesFound_ = false;
    // Runs after objectiveFilesFound_ is cleared, because that flag makes it disable all rows and
    // name the file instead of writing "empty" into the spare ones.
    configureTurretAndObjectiveButtons();
    turretPosition_ = -1;
    with_objective(nullObjective_, [](auto* o) { o->labelSTR("No Objective"); });
    pushTurretButton(-1);
    if (c) c->showSelection();
    changed(rt::sel<"loadObjectives">);
    if (c) c->newObjective();
    return this;
  }
  with_objective(nullObjective_, [](auto* o) { o->labelSTR("   None    "); });
  // Actions are set again on each load because an earlier one may have switched these rows to
  // ignore.
  for (int i = 0; i < kPositions && i < objectiveCount(); ++i) {
    views_[i]->objectiveSet(recordAt(i));
    views_[i]->leftButtonAction(rt::sel<"changeObjVwUp">);
    views_[i]->rightButtonAction(rt::sel<"changeObjVwDown">);
    turretButtons_[i]->leftButtonAction(rt::sel<"selectTurretPos">);
  }
  configureTurretAndObjectiveButtons();
  pushTurretButton(turretPosition_);
  objectivesLoaded();
  if (c) c->showSelection();
  changed(rt::sel<"loadObjectives">);
  if (c) c->newObjective();
  return this;
}

// Handles just the rows without a record. With 4 objectives it starts at index 4; with files
// missing it starts at 0. Giving them the ignore action makes userPushed drop their presses before
// any button is pushed in.
VexorCalCntrlr* VexorCalCntrlr::configureTurretAndObjectiveButtons() {
  std::string text = "empty";
  int first = objectiveCount();
  if (!objectiveFilesFound_) {
    text = "none - (Missing file: " + fileName_ + ")";
    first = 0;
  }
  for (int k = first; k < kPositions; ++k) {
    views_[k]->strs(text.c_str());
    views_[k]->leftButtonAction(rt::sel<"ignore">);
    views_[k]->rightButtonAction(rt::sel<"ignore">);
    turretButtons_[k]->leftButtonAction(rt::sel<"ignore">);
  }
  return this;
}

// Does nothing without an instrument or loaded records. A failed write is only printed: callers go
// on, and the change stays in memory.
VexorCalCntrlr* VexorCalCntrlr::storeObjectives() {
  VexorCal* c = vexorCal();
  if (!c || c->instrumentId() == -1 || !objectives_) return this;
  if (!app::objective_turret_store(objectives_, places_))
    tb_printf("Cannot write objectives cal file '%s'\n", places_.turretStore.c_str());
  return this;
}

// ---- the contract

Objective* VexorCalCntrlr::currentSelection() {
  Objective* o = objectiveAt(turretPosition_);
  return o ? o : static_cast<Objective*>(nullObjective_);
}

float VexorCalCntrlr::nominalMag() {
  return with_objective(selection(), [](auto* o) { return o->nomMag(); });
}
float VexorCalCntrlr::obliquity() {
  return with_objective(selection(), [](auto* o) { return o->obliquity(); });
}
std::string VexorCalCntrlr::selectionSTR() {
  return with_objective(selection(), [](auto* o) { return std::string(o->labelSTR()); });
}

// Uses the calibrated value if there is one, otherwise the nominal, and multiplies by the zoom
// when it is known. A provisional -9.8 with zoom 2 gives 19.6.
float VexorCalCntrlr::magnification() {
  Objective* o = currentSelection();
  float c = std::fabs(o->calMag());
  if (c == 0) c = o->nomMag();
  const float z = view() ? view()->zoomMag() : 0.0f;
  return z != 0 ? c * z : c;
}

// Size of one camera pixel on the sample side: pixel size divided by total magnification. The
// answer is 0 when that cannot be worked out, which resolutionSet tests for.
float VexorCalCntrlr::resolution() {
  const float m = magnification();
  if (m == 0 || !view()) return 0;
  return view()->getCameraInfo().pixelSize / m;
}

int32_t VexorCalCntrlr::userRequest() {
  if (sourceButton_ && sourceButton_ == dataButton_) return 1;
  if (sourceButton_ && sourceButton_ == fringesButton_) return 2;
  return 0;
}

const char* VexorCalCntrlr::selectionRefusal() {
  return nominalMag() == 0 ? " Cannot calibrate. \n No objective in current turret position. " : nullptr;
}

// ---- calibration

VexorCalCntrlr* VexorCalCntrlr::redrawRow(int32_t position) {
  // A row shows a record only while the turret holds it.
  if (position < kPositions && recordAt(position)) views_[position]->objectiveSet(recordAt(position));
  return this;
}

// Takes the total magnification, zoom included, and returns null on success or a text object
// saying why it was refused. Passing 0 removes the calibration, so callers have to settle
// beforehand that the user wants this.
rt::Object* VexorCalCntrlr::magnificationSet(float m) {
  Objective* o = currentSelection();
  // Removing a calibration changes it in memory only: the file keeps the last one stored until a
  // new calibration is.
  if (m == 0) {
    o->calMag(0);
    if (turretPosition_ >= 0) redrawRow(turretPosition_);
    return nullptr;
  }
  const float z = view() ? view()->zoomMag() : 0.0f;
  float stored = 0;
  const std::string refusal = judge_calibrated_mag(m, o->nomMag(), z, magTolerance_, 1, &stored);
  if (!refusal.empty()) return new_text(refusal.c_str());
  o->calMag(stored);
  // Made without the image zoom, a calibration is provisional and not written to the file.
  if (z != 0) storeObjectives();
  if (turretPosition_ >= 0) {
    if (VexorCal* c = vexorCal()) c->showSelection();
    redrawRow(turretPosition_);
  }
  return nullptr;
}

// Resolution and magnification are inversely related, so the present pair is scaled: with
// magnification 10 at 0.001 mm, asking for 0.002 mm gives 5. The result is then judged like any
// other calibration.
rt::Object* VexorCalCntrlr::resolutionSet(float r) {
  char text[128];
  if (r < 1e-6f || r > 1000) {
    std::snprintf(text, sizeof text, " Resolution %g millimeters is unreasonable. ", double(r));
    return new_text(text);
  }
  const float r0 = resolution(), m0 = magnification();
  // Guards the scaling against a missing magnification or view, where both values would be 0.
  if (r0 < 1e-6f || m0 == 0) return new_text(" Cannot set resolution. ");
  return magnificationSet(m0 * (r0 / r));
}

bool VexorCalCntrlr::emptyClears() { return decide(kEmptyClears); }

// Calibrates from a line drawn over a feature of known length. Returns 1 only if the calibration
// was set or removed, and 0 for each refusal or cancelled prompt.
int32_t VexorCalCntrlr::doCalibration() {
  if (!okToCal()) return 0;
  VexorCal* c = vexorCal();
  PT from = 0, to = 0;
  int32_t length = 0;
  if (!c || !cal_prompts().line(c, &from, &to, &length)) return 0;
  if (length < 4) return refuseText(cal_text::kLineTooShort), 0;
  // The end points are converted to camera coordinates before measuring, so the length does not
  // depend on how the picture is scaled on screen.
  const realPoint a = c->viewPixelToCameraRealCoord({float(pt_x(from)), float(pt_y(from))});
  const realPoint b = c->viewPixelToCameraRealCoord({float(pt_x(to)), float(pt_y(to))});
  const double d = c->realDistanceBetweenAnd(a, b);
  float n = nominalMag();
  if (c->zoomMag() != 0) n *= c->zoomMag();
  double typed = 0;
  if (!cal_prompts().number(c, "Enter length (mm) ", 0, "%.4f", &typed)) return refuseText(cal_text::kAborted), 0;
  float m = 0;
  // HUGE_VAL, 0 and NaN count as an empty entry and leave m at 0, which removes the calibration.
  // This test must come before the one for short lengths, which would otherwise catch 0 as a bad
  // entry.
  if (typed == HUGE_VAL || typed == 0 || std::isnan(typed)) {
    // An empty entry would erase the calibration unasked.
    if (!emptyClears()) return 0;
  } else if (typed < 1e-4) {
    return refuseText(cal_text::kBadLength), 0;
  } else {
    // The nominal value cancels out, leaving measured distance over typed length: 5 measured and
    // 0.5 typed give 10.
    m = float(n * ((d / n) / typed));
  }
  if (shownFailure(magnificationSet(m))) return 0;
  c->showSelection();
  return 1;
}

// The user types the objective's own magnification, without zoom. Returns 1 once the value has
// been taken or the calibration removed.
int32_t VexorCalCntrlr::getCalibration() {
  if (!okToCal()) return 0;
  VexorCal* c = vexorCal();
  double typed = 0;
  if (!c || !cal_prompts().number(c, "Enter magnification ", nominalMag(), "%.3f", &typed))
    return refuseText(cal_text::kAborted), 0;
  float m = typed == HUGE_VAL || std::isnan(typed) ? 0.0f : float(typed);
  if (m < 0) return refuseText(" Cannot calibrate. \n Invalid magnification entered. "), 0;
  if (m == 0 && !emptyClears()) return 0;
  // magnificationSet expects the total and divides the zoom out again: 10 typed at zoom 2 is
  // passed as 20 and judged as 10. An entry of 0 stays 0 and still means removal.
  if (c->zoomMag() != 0) m *= c->zoomMag();
  return shownFailure(magnificationSet(m)) ? 0 : 1;
}

// Calibrates from phase data of a dot grid: the grid's spacing is found in the data, then compared
// with the spacing the user types. Each failing step shows its reason and leaves the present
// calibration alone.
VexorCalCntrlr* VexorCalCntrlr::doAutoCal() {
  if (!okToCal()) return this;
  VexorCal* c = vexorCal();
  if (!c || !c->getPhaseData()) {
    refuseText(" Cannot calibrate. \n Require phase data. \n (not loaded or generated data) ");
    return this;
  }
  double spacing = 0;
  Cursor::push(Cursor::builtin(Cursor::kBusy));
  const int err = cal_find_dot_grid(c->currentDatamatPtr(), &spacing);
  // Popped before the error is looked at, so the busy cursor does not outlast a failed search.
  Cursor::pop();
  if (err) return refuseText(messageText(errorNumToMessage(err))), this;
  const auto* cam = masterModel_ && masterModel_->respondsTo(rt::sel<"cameraParamsPtr">)
                        ? static_cast<const cameraParams*>(masterModel_->perform(rt::sel<"cameraParamsPtr">).ptr())
                        : nullptr;
  // A single pixel width is handed to the calculation, which holds for both directions only if the
  // pixels are square.
  if (!cam || cam->pixelWidth != cam->pixelHeight) {
    tb_printf("-doAutoCal: calibration requires square camera pixels.\n");
    refuseText(" Error. Invalid Parameter. ");
    return this;
  }
  const float n = nominalMag(), z = c->zoomMag();
  double typed = 0;
  if (!cal_prompts().number(c, "Enter length (um) ", 0, "%.3f", &typed)) return refuseText(cal_text::kAborted), this;
  double m = 0;
  if (typed == HUGE_VAL || typed == 0 || std::isnan(typed)) {
    if (!emptyClears()) return this;
  } else {
    // Typed micrometres become metres, so 50 gives 5e-5. Anything below 2 um is refused, negative
    // entries included.
    const double pitch = typed * 1e-6;
    if (pitch < 2e-6) return refuseText(cal_text::kBadLength), this;
    if (int e = cal_calc_sys_mag(spacing, cam->pixelWidth, pitch, n, z, &m))
      return refuseText(messageText(errorNumToMessage(e))), this;
  }
  if (!shownFailure(magnificationSet(float(m)))) c->showSelection();
  return this;
}

// ---- turret

VexorCalCntrlr* VexorCalCntrlr::pushTurretButton(int32_t position) {
  Button* b = position >= 0 && position < kPositions ? turretButtons_[position] : nullptr;
  if (currentTurretButton_ && currentTurretButton_ != b) currentTurretButton_->popOut();
  currentTurretButton_ = b;
  if (b) b->pushIn();
  return this;
}

// Steps to the next position for direction 0 and to the previous one otherwise, wrapping at the
// ends. An encoded turret is left alone, since its position is read from the hardware.
VexorCalCntrlr* VexorCalCntrlr::changeTurretPos(int32_t direction, bool skipEmpty) {
  if ((sysInfo_ && sysInfo_->turret == kTurretEncoded) || !objectiveFilesFound_ || objectiveCount() == 0) return this;
  const int32_t last = objectiveCount() - 1, c = turretPosition_;
  // One round at most: from no position (or one beyond the objectives) the start is never met
  // again, and a turret of empty positions has nothing to step to.
  int32_t d = c < 0 || c > last ? (direction == 0 ? -1 : last + 1) : c;
  for (int32_t steps = 0; steps <= last; ++steps) {
    d += direction == 0 ? 1 : -1;
    if (d > last) d = 0;
    if (d < 0) d = last;
    if (d == c) return this;
    if (!skipEmpty || with_objective(recordAt(d), [](auto* o) { return o->nomMag(); }) != 0) {
      newTurretPos(d);
      return this;
    }
  }
  return this;
}

// Learns the wanted position from currentTurretButton_, so userPushed has to set that before it
// performs this action.
VexorCalCntrlr* VexorCalCntrlr::selectTurretPos() {
  for (int i = 0; i < kPositions; ++i)
    if (turretButtons_[i] == currentTurretButton_) newTurretPos(i);
  return this;
}

// Choosing by label applies only where the system reports no turret. The first row with the label
// wins, and a label that is already selected causes no change.
VexorCalCntrlr* VexorCalCntrlr::selectSysObjSTR(const char* label) {
  if (!label || (sysInfo_ && sysInfo_->turret > 0)) return this;
  for (int i = 0; i < kPositions && i < objectiveCount(); ++i) {
    if (std::strcmp(with_objective(recordAt(i), [](auto* o) { return o->labelSTR(); }), label) != 0) continue;
    if (i != turretPosition_) newTurretPos(i);
    return this;
  }
  return this;
}

// Turns the turret over the CAN bus or the VKTR board, depending on system and board type.
// Positions are sent counting from 1. sysInfo_ must not be null, which newTurretPos ensures by
// testing for a motorised turret first.
int VexorCalCntrlr::moveTurret(int32_t a) {
  const int t = sysInfo_->system_type;
  const bool can = t == 22 || t == 28 || t == 29 || t == 31 || t == 34 || t == 35 ||
                   (sysInfo_->board_type == kBoardCan && (t == 11 || t == 13));
  return can ? can_move_turret(sysInfo_, a + 1, 1) : vk_move_turret(sysInfo_, a + 1);
}

// Shifts the stage by the difference between two objectives, then turns the turret. Failures come
// back either as an error number in e or as a message number in msg. computed tells whether used
// holds valid coordinates, and it stays false if the offset was refused.
void VexorCalCntrlr::correctStageAndTurn(int32_t a, int* e, int* msg, float* used, bool* computed) {
  Objective* from = objectiveAt(turretPosition_);
  StageCoords offset;
  bool anyAxis = false;
  *msg = turret_offset(from ? from->refCoords() : reference.coords, objectiveAt(a)->refCoords(), reference, offset,
                       used, &anyAxis);
  if (*msg != 0) {
    if (interactiveMode) refuseText(messageText(*msg));
    return;
  }
  *computed = true;
  if (!anyAxis) {
    *e = moveTurret(a);
    return;
  }
  StageAxisInfo stage{};
  StageCoords start;
  // Without the stage's position the correction cannot be made: nothing moves.
  if ((*e = turret_stage_read(&stage, sysInfo_->motionCtrlInfo, start)) != 0) return;
  // Choosing the position already in place still sends the turret command but must not shift the
  // stage. If the shift fails, the turret is not turned, and turret_stage_move has already sent
  // the stage back.
  if (a != turretPosition_) {
    if (int err = turret_stage_move(&stage, start, offset)) {
      *msg = kMsgTrcMotionError;
      if (interactiveMode) {
        const std::string t = std::string(messageText(kMsgTrcMotionError)) + "\n" +
                              messageText(errorNumToMessage(err));
        refuseText(t.c_str());
      }
      return;
    }
  }
  // A turret that did not turn leaves the old objective in place, so the stage correction is
  // undone.
  if ((*e = moveTurret(a)) != 0) turret_stage_back(&stage, start);
}

// Returns 0 on success, otherwise a message number. State changes only when both e and msg are 0,
// so a failed move keeps the old selection. Without loaded objectives, a request for position 0 or
// above does nothing and returns 0.
int32_t VexorCalCntrlr::newTurretPos(int32_t a) {
  const bool encoded = sysInfo_ && sysInfo_->turret == kTurretEncoded;
  if (encoded && a < 0) {
    setNoObjectiveTurretPosition();
    return 0;
  }
  int e = 0, msg = 0;
  if (a < 0 || (objectives_ && a >= objectiveCount())) {
    e = ERR_PARAM_OUT_OF_RANGE;
  } else if (!objectives_) {
    return 0;
  } else {
    Objective* o = objectiveAt(a);
    float used[app::kRefCoordCount];
    bool computed = false;
    const bool motorised = sysInfo_ && sysInfo_->turret == kTurretMotorised;
    if (!motorised) {
      // An encoded turret is not driven here; the new position is just noted in the system record,
      // counting from 1.
      if (encoded) sysInfo_->turretPos = uint8_t(a + 1);
    } else if (sysInfo_->motionCtrlInfo) {
      correctStageAndTurn(a, &e, &msg, used, &computed);
    } else {
      e = moveTurret(a);
    }
    if (e == 0 && msg == 0) {
      // Set before the notifications, because whatever listens reads the selection through this
      // index.
      turretPosition_ = a;
      if (VexorCal* c = vexorCal()) {
        c->showSelection();
        c->newTurretPosition();
        c->newObjective();
      }
      // used is filled only when the stage offset was worked out; in the other cases the new
      // objective's own coordinates become the reference.
      const float* now = computed ? used : o->refCoords();
      for (int j = 0; j < app::kRefCoordCount; ++j) reference.coords[j] = now[j];
      adjustLightForObjective();
    }
  }
  // Runs after failures too: userPushed has already latched the requested button, and this puts
  // the latch back on the position really in force.
  pushTurretButton(turretPosition_);
  if (e != 0 && msg == 0) msg = errorNumToMessage(e);
  if (msg != 0) tb_printf("Error changing objective selection: %s\n", messageText(msg));
  return msg;
}

// Acts only if the application supplies a turretLLCPC object whose state is nonzero. That object
// came through appCall, so masterModel_ cannot be null at the second test.
void VexorCalCntrlr::adjustLightForObjective() {
  rt::Object* llc = appCall(rt::sel<"turretLLCPC">);
  if (llc && llc->respondsTo(rt::sel<"state">) && llc->perform(rt::sel<"state">).integer() &&
      masterModel_->respondsTo(rt::sel<"adjustLightLevel:">))
    masterModel_->perform(rt::sel<"adjustLightLevel:">, int32_t(1));
}

VexorCalCntrlr* VexorCalCntrlr::setNoObjectiveTurretPosition() {
  turretPosition_ = -1;
  if (sysInfo_) sysInfo_->turretPos = 255;
  if (VexorCal* c = vexorCal()) {
    c->showSelection();
    c->newTurretPosition();
    c->newObjective();
  }
  pushTurretButton(-1);
  return this;
}

// ---- turret reference coordinates

std::string VexorCalCntrlr::trcRefusal() {
  const auto refusal = [](const char* reason) { return refusal_text(kCannotSetTrc, reason); };
  VexorCal* c = vexorCal();
  if (!c || c->instrumentId() == -1 || !sysInfo_) return refusal(kNoInstrumentReason);
  if (!sysInfo_->motionCtrlInfo) return refusal(" There is no active motion controller. ");
  if (sysInfo_->turret != kTurretMotorised) return refusal(" A motorized turret is required. ");
  if (nominalMag() == 0) return refusal(kNoObjectiveInPlace);
  return {};
}

const char* VexorCalCntrlr::trcQuestion() const {
  return " Do you want to set turret reference \n coordinates for the current objective ? ";
}

// New coordinates must lie within tolerance of those of the other objectives, or turret_offset
// would later refuse the change between them. The current position is skipped because its old
// values are about to be replaced.
std::string VexorCalCntrlr::trcExcess(const StageCoords s) {
  for (int i = 0; i < std::min(objectiveCount(), int32_t(kPositions)); ++i) {
    if (i == turretPosition_) continue;
    const std::string reason = turret_excess_reason(objectiveAt(i)->refCoords(), s, reference.tolerance, i, nullptr);
    if (!reason.empty()) return reason;
  }
  return {};
}

// The reference is updated as well, so that the next turret change starts from the coordinates
// just set.
void VexorCalCntrlr::storeTrc(const StageCoords s) {
  Objective* o = currentSelection();
  o->refCoords(s);
  redrawRow(turretPosition_);
  storeObjectives();
  for (int j = 0; j < app::kRefCoordCount; ++j) reference.coords[j] = o->refCoords()[j];
}

// Shows a cross in the middle of the live picture, asks the user, then stores the stage position
// for the current objective. Refusals go through one helper so that they share the same heading.
VexorCalCntrlr* VexorCalCntrlr::setTurretRefCoords() {
  const auto refuse = [this](const char* reason) {
    const std::string t = refusal_text(kCannotSetTrc, reason);
    refuseText(t.c_str());
  };
  const std::string refusal = trcRefusal();
  if (!refusal.empty()) return refuseText(refusal.c_str()), this;
  int16_t size[2] = {0, 0};
  pl_get_live_size(sysInfo_, size);
  const liveDisplay camera{size[0], size[1], 1};
  overlayGc* gc = em_new_gc(EM_TRANSFORM_NONE, &camera);
  int e = 0;
  if (!gc) {
    e = ERR_NO_MEM;
  } else {
    flt_pnt2 origin{}, extent{};
    em_get_origin(gc, &origin);
    em_get_size(gc, &extent);
    // A quarter of the shorter side: for a 640 by 480 picture the arm is 120.
    const float arm = std::min(extent.x, extent.y) / 4;
    (void)em_cross(gc, flt_pnt2{origin.x + extent.x / 2, origin.y + extent.y / 2}, flt_pnt2{arm, arm}, 255);
    sysInfo_->videoMonitorUsed |= kOverlayCrosses;
  }
  if (gc && decide(trcQuestion())) {
    StageAxisInfo stage{};
    StageCoords s;
    // The stage is read after the answer, so the position that counts is the one at the moment the
    // user agrees.
    e = turret_stage_read(&stage, sysInfo_->motionCtrlInfo, s);
    if (!e) {
      const std::string excess = trcExcess(s);
      if (excess.empty()) storeTrc(s);
      else refuse(excess.c_str());
    }
  }
  if (e) refuse(messageText(errorNumToMessage(e)));
  // Reached after a refusal, an error or a "no" as well, so the overlay is released and the
  // monitor reset however the dialog went.
  if (gc) {
    em_free_gc(gc);
    if (masterModel_ && masterModel_->respondsTo(rt::sel<"resetVideoMonitor">))
      masterModel_->perform(rt::sel<"resetVideoMonitor">);
  }
  return this;
}

VexorCalCntrlr* VexorCalCntrlr::clrAllTurretRefCoords() {
  if (!decide(" Do you want to clear turret reference \n coordinates for all objectives ? ", true)) return this;
  StageCoords none;
  sc_clear_coords(none);
  for (int i = 0; i < std::min(objectiveCount(), int32_t(kPositions)); ++i) {
    objectiveAt(i)->refCoords(none);
    redrawRow(i);
  }
  // The carried reference goes too; otherwise the next turret change could still work out an
  // offset from coordinates the user has just cleared.
  sc_clear_coords(reference.coords);
  storeObjectives();
  return this;
}

// An empty position is refused before the question is asked. Unlike clearing all, this keeps the
// old values in the reference, so moving on to an objective with coordinates still corrects the
// stage.
VexorCalCntrlr* VexorCalCntrlr::clrCurTurretRefCoords() {
  Objective* o = currentSelection();
  if (o->nomMag() == 0) {
    const std::string t = refusal_text(" Cannot clear turret reference coordinates. ", kNoObjectiveInPlace);
    refuseText(t.c_str());
    return this;
  }
  if (!decide(" Do you want to clear turret reference \n coordinates for the current objective ? ")) return this;
  // The cleared values stay the reference for the next turret change.
  for (int j = 0; j < app::kRefCoordCount; ++j) reference.coords[j] = o->refCoords()[j];
  o->resetRefCoords();
  redrawRow(turretPosition_);
  storeObjectives();
  return this;
}

// ---- the objective of a position

VexorCalCntrlr* VexorCalCntrlr::changeObjVw(int32_t backward) {
  int k = -1;
  for (int i = 0; i < kPositions; ++i)
    if (views_[i] == edited_) k = i;
  rt::Object* o = recordAt(k);
  if (!o || !masterObjectives_ || masterObjectives_->size() == 0) return this;
  if (hasCalOrTrc(o) &&
      !decide(" Changing the objective will cancel its calibration \n and its turret reference coordinates. \n Do you "
              "want to continue ? "))
    return this;
  clearCalAndTrc(o);
  redrawRow(k);
  const auto dispPos = [](rt::Object* r) { return with_objective(r, [](auto* x) { return x->dispPos(); }); };
  const int32_t last = int32_t(masterObjectives_->size()) - 1;
  // The old record's place is read before its contents are overwritten. With eight master records,
  // 7 forward becomes 8 and wraps to 0, and 0 backward becomes -1 and wraps to 7.
  int32_t t = dispPos(o) + (backward ? -1 : 1);
  if (t > last) t = 0;
  if (t < 0) t = last;
  // Used if no master record carries the wanted place number, so chosen is never left unset.
  rt::Object* chosen = masterObjectives_->lastElement();
  for (uint32_t i = 0; i < masterObjectives_->size(); ++i) {
    rt::Object* m = masterObjectives_->at(int(i));
    if (dispPos(m) == t) {
      chosen = m;
      break;
    }
  }
  // The contents are copied into the existing record instead of swapping pointers, so each list
  // keeps owning its own records and can free them separately.
  with_objective(o, [chosen](auto* x) { x->copyContentsFrom(chosen); });
  views_[k]->objectiveSet(o);
  if (k == turretPosition_) {
    VexorCal* c = vexorCal();
    if (c) c->showSelection();
    changed(rt::sel<"changeObjVw:">);
    if (c) c->newObjective();
  }
  objectiveChanged();
  storeObjectives();
  return this;
}

// Decides whether changing the objective needs a question first. The cast is unchecked, so it
// expects an Objective record.
bool VexorCalCntrlr::hasCalOrTrc(rt::Object* o) {
  Objective* p = static_cast<Objective*>(o);
  return p->calMag() != 0 || any_set(p->refCoords());
}

void VexorCalCntrlr::clearCalAndTrc(rt::Object* o) {
  static_cast<Objective*>(o)->resetRefCoords()->calMag(0);
}

// Dispatches by button group: 0 is a command, 1 a data source, 2 an objective row and 3 a turret
// position. Commands and rows pop out again once their action is done, while sources and turret
// buttons stay latched, one of each at a time.
InterfVwCntrlr* VexorCalCntrlr::userPushed(rt::Object* b) {
  if (!b || !b->is<Button>()) return this;
  auto* button = static_cast<Button*>(b);
  const rt::Sel a = button->action();
  if (a == rt::Sel(rt::sel<"ignore">)) return this;
  if (a == rt::Sel()) {
    error("theAction = (SEL) 0");
    return this;
  }
  switch (button->group()) {
    case 0:
      button->pushIn();
      EventQ::waitNoButton();
      if (respondsTo(a)) perform(a);
      button->popOut();
      break;
    case 1:
      button->pushIn();
      if (button != sourceButton_) {
        if (sourceButton_) sourceButton_->popOut();
        sourceButton_ = button;
      }
      // Source actions go to the view, which holds the data; the other groups perform theirs on
      // the controller.
      if (view() && view()->respondsTo(a)) view()->perform(a);
      break;
    case 2:
      button->pushIn();
      // changeObjVw finds its row through this, so it has to be set before the action is
      // performed.
      edited_ = button->is<ObjVw>() ? static_cast<ObjVw*>(button) : nullptr;
      if (respondsTo(a)) perform(a);
      button->popOut();
      break;
    case 3:
      if (sysInfo_ && sysInfo_->turret == kTurretEncoded) {
        // The position follows the turret alone.
        if (button != currentTurretButton_) button->pushIn(), EventQ::waitNoButton(), button->popOut();
        break;
      }
      button->pushIn();
      if (button != currentTurretButton_) {
        if (currentTurretButton_) currentTurretButton_->popOut();
        // Must come before the action, because selectTurretPos looks for this button. If the move
        // fails, newTurretPos latches the old one again.
        currentTurretButton_ = button;
      }
      if (respondsTo(a)) perform(a);
      break;
    default: error("invalid theGroup"); break;
  }
  return this;
}

// Own records are released before the base class tears down the layers. The pointers are cleared,
// so a second pass would find nothing to free.
void VexorCalCntrlr::terminate() {
  freeObjectives();
  if (nullObjective_) nullObjective_->free();
  nullObjective_ = nullptr;
  // The buttons, views and title are the panel's front layers and go with it.
  InterfCalCntrlr::terminate();
}

// ---- the calibrator

TS_CLASS(VexorCal, InterfCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(), TS_FACTORY("newFrom:", newFrom),
         TS_OP("instrumentId:hardwareType:", instrumentIdHardwareType), TS_OP("hardwareType", hardwareType),
         TS_OP("reloadObjectives", reloadObjectives), TS_OP("newObjective", newObjective),
         TS_OP("newTurretPosition", newTurretPosition), TS_OP("newTurretPos:", newTurretPos),
         TS_OP("selectSysObjSTR:", selectSysObjSTR), TS_OP("setTurretRefCoords", setTurretRefCoords),
         TS_OP("isZoomMagRequired", isZoomMagRequired));

// The panel gets the application object here, after the base class has built the calibrator,
// because system data and camera parameters are later asked of it.
VexorCal* VexorCal::newFrom(const rt::Class* cls, rt::Object* app) {
  auto* c = static_cast<VexorCal*>(InterfCal::newFrom(cls, app));
  c->hardwareType_ = 0;
  if (VexorCalCntrlr* p = c->turretPanel()) p->masterModel(app);
  return c;
}

InterfVwCntrlr* VexorCal::defaultCntrlr() { return VexorCalCntrlr::newFrom(VexorCalCntrlr::staticClass(), this); }

VexorCalCntrlr* VexorCal::turretPanel() const {
  return cntrlr() && cntrlr()->is<VexorCalCntrlr>() ? static_cast<VexorCalCntrlr*>(cntrlr()) : nullptr;
}

// Both values are stored before loading, since the file names are formed from instrument id and
// hardware type.
VexorCal* VexorCal::instrumentIdHardwareType(int32_t id, int32_t type) {
  instrumentId(id);
  hardwareType_ = type;
  if (VexorCalCntrlr* p = turretPanel()) p->loadObjectives();
  return this;
}

VexorCal* VexorCal::reloadObjectives() {
  if (VexorCalCntrlr* p = turretPanel()) p->loadObjectives();
  return this;
}

// Changes nothing itself; it tells dependents that the objective in use, or its record, is a
// different one.
VexorCal* VexorCal::newObjective() {
  changed(rt::sel<"newObjective">);
  return this;
}

VexorCal* VexorCal::newTurretPosition() {
  changed(rt::sel<"newTurretPosition">);
  return this;
}

// Without a panel the answer is 0, the same as for a successful change.
int32_t VexorCal::newTurretPos(int32_t position) { return turretPanel() ? turretPanel()->newTurretPos(position) : 0; }

VexorCal* VexorCal::selectSysObjSTR(const char* label) {
  if (VexorCalCntrlr* p = turretPanel()) p->selectSysObjSTR(label);
  return this;
}

VexorCal* VexorCal::setTurretRefCoords() {
  if (VexorCalCntrlr* p = turretPanel()) p->setTurretRefCoords();
  return this;
}

int32_t VexorCal::isZoomMagRequired() { return turretPanel() ? turretPanel()->zoomMagRequired() : 0; }
