/*
 * Runs the turret panel for microscopes whose objectives can hold a separate calibration and
 * separate reference coordinates for each image zoom. A record is either plain or slotted by zoom,
 * and small helpers hide that difference. A turret change is planned as a stage offset first; then
 * the turret turns, the stage moves, and last the shared turret reference takes the coordinates
 * and zoom now in use, from which the next change starts. A zoom change goes the same way with the
 * objective unchanged. The calibrator class at the end creates the panel and forwards requests to
 * it.
 */
#include "app/calibration/vexor_cal2.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>

#include "app/calibration/objective.h"
#include "app/calibration/zoom_columns.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/motion/motion.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/obj_vw.h"
#include "toolkit/controls/string_layer.h"
#include "toolkit/graphics/color_map.h"

using app::Objective;
using app::Objective2;

namespace {

using vexor_turret::any_set;
using vexor_turret::kCannotSetTrc;
using vexor_turret::kMsgTrcMotionError;
using vexor_turret::refusal_text;
using vexor_turret::kNoObjectiveInPlace;
using vexor_turret::kTurretEncoded;
using vexor_turret::kTurretMotorised;

constexpr const char* kNoZoomTube = " No zoom tube is available. ";
constexpr int kMsgZoomDoorOpen = 1208;

// Null stands both for no record and for a plain one, so a caller that takes the plain branch on
// null must already know that o exists.
Objective2* zoomed(rt::Object* o) {
  return o && o->isMemberOf(Objective2::staticClass()) ? static_cast<Objective2*>(o) : nullptr;
}

// A missing record counts as nominal 0, the same value the panel's checks treat as no objective.
float nom_of(rt::Object* o) {
  return o ? with_objective(o, [](auto* r) { return r->nomMag(); }) : 0.0f;
}

// An objective's values at a zoom: per slot on a record with slots, the single ones on a plain one.
const float* trc_at(rt::Object* o, float z) {
  // Expects a record: whatever is not slotted is cast to the plain kind and dereferenced. On a
  // plain record z is ignored.
  if (Objective2* r = zoomed(o)) return r->refCoords2(z);
  return static_cast<Objective*>(o)->refCoords();
}
float cal_at(rt::Object* o, float z) {
  if (Objective2* r = zoomed(o)) return r->calMag2(z);
  return static_cast<Objective*>(o)->calMag();
}
// Stored into the zoom's slot, made when the objective has none for it yet.
void store_cal_at(rt::Object* o, float z, float m) {
  // The two flags are the reverse of those in store_trc_at, so storing a calibration does not ask
  // for the coordinates of the same slot to be reset.
  if (Objective2* r = zoomed(o)) r->setImgZoomMagResetCalResetTrc(z, true, false)->calMag2(z, m);
  else static_cast<Objective*>(o)->calMag(m);
}
void store_trc_at(rt::Object* o, float z, const float* six) {
  if (Objective2* r = zoomed(o)) r->setImgZoomMagResetCalResetTrc(z, false, true)->refCoords2(z, six);
  else static_cast<Objective*>(o)->refCoords(six);
}
// Writes a set of six unset axes. Unlike the two store helpers it does not first go through the
// call that makes a slot.
void clear_trc_at(rt::Object* o, float z) {
  StageCoords none;
  sc_clear_coords(none);
  if (Objective2* r = zoomed(o)) r->refCoords2(z, none);
  else static_cast<Objective*>(o)->refCoords(none);
}
// Any slot in use (its zoom set) with coordinates, or with a calibration.
bool any_trc(rt::Object* o) {
  Objective2* r = zoomed(o);
  if (!r) return any_set(static_cast<Objective*>(o)->refCoords());
  // Slots are walked by index but read by zoom, so each slot's zoom is fetched first. An unused
  // slot has kCoordNotSet there and must be skipped, or that marker would be looked up as a zoom.
  for (int i = 0; i < app::kZoomSlots; ++i) {
    const float z = r->getImgZoomMag(i);
    if (z != app::kCoordNotSet && any_set(r->refCoords2(z))) return true;
  }
  return false;
}
bool any_cal(rt::Object* o) {
  Objective2* r = zoomed(o);
  // The test is for nonzero, not positive, because a provisional calibration is kept as a negative
  // number and still counts.
  if (!r) return static_cast<Objective*>(o)->calMag() != 0;
  for (int i = 0; i < app::kZoomSlots; ++i) {
    const float z = r->getImgZoomMag(i);
    if (z != app::kCoordNotSet && r->calMag2(z) != 0) return true;
  }
  return false;
}

// Zoom 0 is an empty zoom, which the shared reference records as FLT_MAX. For example 0 becomes
// FLT_MAX and 0.5 stays 0.5; planStageMove later replaces FLT_MAX by the zoom then in place.
float or_none(float z) { return z == 0 ? FLT_MAX : z; }

// Answers null when the object is missing or does not know the selector, so calls can be chained
// without a test at each step.
rt::Object* perform_obj(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s) ? o->perform(s).obj() : nullptr; }

SolidColor* cell_colour(app::CellColour c) {
  switch (c) {
    case app::CellColour::green: return stdGreen;
    case app::CellColour::yellow: return stdYellow;
    default: return stdWhite;
  }
}

}  // namespace

// These names connect button actions and performed selectors to the methods. A layout's
// sel<"clrCalibration"> is found through this table, so a renamed method needs its text changed in
// both places; each colon in a name stands for one argument.
TS_CLASS(VexorCalCntrlr2, VexorCalCntrlr, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("zoomMagRequired", zoomMagRequired), TS_OP("moveStageCoords:", moveStageCoords),
         TS_OP("updateStagePosNewZoom", updateStagePosNewZoom), TS_OP("clrTurretRefCoords", clrTurretRefCoords),
         TS_OP("clrCurZoomTurretRefCoords", clrCurZoomTurretRefCoords),
         TS_OP("rmvAllTurretRefCoords:", rmvAllTurretRefCoords), TS_OP("anyTurretRefCoords", anyTurretRefCoords),
         TS_OP("clrCalibration", clrCalibration), TS_OP("clrCurCalibration", clrCurCalibration),
         TS_OP("clrCurZoomCalibration", clrCurZoomCalibration), TS_OP("clrAllCalibration", clrAllCalibration),
         TS_OP("anyCalibratedObjectives", anyCalibratedObjectives),
         TS_OP("rmvObsoleteCalibration:", rmvObsoleteCalibration), TS_OP("getZoomMgrNomZoomMag", getZoomMgrNomZoomMag),
         TS_OP("changeZoomPos", changeZoomPos), TS_OP("updateZoomCurObjective", updateZoomCurObjective),
         TS_OP("updateZoomDependencies::", updateZoomDependencies),
         TS_OP("updateZoomDependants", updateZoomDependants), TS_OP("setCurZoomButton", setCurZoomButton),
         TS_OP("updateZoomDependentsText:", updateZoomDependentsText),
         TS_OP("setZoomDependentsText::", setZoomDependentsText), TS_OP("setCalTrcText:", setCalTrcText),
         TS_OP("ShowClrDialogGetResponse:", ShowClrDialogGetResponse),
         TS_OP("forceClearTrcUserSelection", forceClearTrcUserSelection),
         TS_OP("forceClearCalUserSelection", forceClearCalUserSelection),
         TS_OP("ShowZoomDoorOpenDialogGetResponse", ShowZoomDoorOpenDialogGetResponse),
         TS_OP("forceZoomDoorOpenedUserSelection", forceZoomDoorOpenedUserSelection),
         TS_OP("userZoomDoorOpenedObsoleteItemsPrompt", userZoomDoorOpenedObsoleteItemsPrompt));

// ---- building

VexorCalCntrlr2* VexorCalCntrlr2::newFrom(const rt::Class* cls, InterfVw* view) {
  auto* p = static_cast<VexorCalCntrlr2*>(InterfVwCntrlr::newFrom(cls, view));
  // Has to be null before zoomMagRequired is asked below: without system information that method
  // looks only for the master file and skips the tests of system type and of the file in use.
  p->sysInfo_ = nullptr;
  p->zoomPanel_ = false;
  // Built before any objectives are loaded: the layout follows whether the zoom master file exists.
  const bool zoom = p->zoomMagRequired() != 0;
  const auto label = [](const char* text) { return StringLayer::str(StringLayer::staticClass(), text); };
  const auto button = [](const char* text) { return Button::str(Button::staticClass(), text); };
  if (zoom) {
    p->titleLabel_ = label("    Title     N.A.   Nom   ");
    p->objectivesLabel_ = label("        Objectives         ");
    p->zoomPanel_ = true;
  } else {
    p->titleLabel_ = label("    Title     N.A.   Nom     Cal   TRC ");
  }
  p->setTrcButton_ = button("Set TRC");
  p->clearTrcButton_ = button("Clear TRC");
  p->clearCalButton_ = button("Clear Cal");
  p->autoCalButton_ = button("Auto Cal");
  p->fringesButton_ = button("Fringes");
  p->dataButton_ = button("Data");
  p->closeButton_ = button("Close");
  for (int i = 0; i < kPositions; ++i) {
    p->views_[i] = static_cast<ObjVw*>(Button::str(ObjVw::staticClass(), ""));
    p->turretButtons_[i] = button("");
  }
  if (zoom) {
    for (int c = 0; c < kZoomColumns; ++c) {
      p->zoomButtons_[c] = button("   empty    ");
      p->calHeaders_[c] = label("  Cal  ");
      p->trcHeaders_[c] = label("  TRC  ");
    }
    // One flat array holds all columns, each with its six rows together: the cell of column c and
    // row r is at c * kPositions + r, so column 1, row 2 is element 8.
    for (int i = 0; i < kZoomColumns * kPositions; ++i) {
      p->calCells_[i] = label(" Empty ");
      p->trcCells_[i] = label(" no ");
    }
    p->nullObjective_ = rt::make<Objective2>()->labelSTR("   None    ")->obliquity(0);
  } else {
    p->nullObjective_ = rt::make<Objective>()->labelSTR("   None    ")->obliquity(0);
  }
  p->initStuff();
  // Both layouts start at turret position -1, because no objectives have been loaded and no row
  // can be current yet.
  if (zoom) p->layOutZoom();
  else p->layOut(p->clearTrcButton_, rt::sel<"clrTurretRefCoords">, p->clearCalButton_, rt::sel<"clrCalibration">, -1);
  return p;
}

VexorCalCntrlr2* VexorCalCntrlr2::layOutZoom() {
  startLayout(-1);
  currentZoomButton_ = nullptr;
  const auto attach = [this](BorderLayer* l, int16_t border) {
    l->borderWidth(border);
    addFrontLayer(l);
  };
  for (StringLayer* l : {objectivesLabel_, titleLabel_}) {
    attach(l, 2);
    l->outsideExtent(pt_make(l->outsideWidth(), 20));
  }
  // Both labels are 20 high, so the column starts 50 below the top: 20 for each label, 5 between
  // them and 5 under the title.
  placeTurretColumn(int16_t(top() + titleLabel_->outsideHeight() + objectivesLabel_->outsideHeight() + 10));
  // The labels are attached first but placed only now, since their left edge depends on the turret
  // buttons.
  objectivesLabel_->outsideOrigin(pt_make(int16_t(rightOf(turretButtons_[0]) + 2), top()));
  titleLabel_->outsideOrigin(pt_make(objectivesLabel_->outsideLeft(), int16_t(bottomOf(objectivesLabel_) + 5)));
  // The rows must stand before the loop below, because the cells take their tops from views_.
  placeRows();
  for (int c = 0; c < kZoomColumns; ++c) {
    Button* z = zoomButtons_[c];
    settle(z);
    char text[32];
    std::snprintf(text, sizeof text, " empty zoom : %d ", c + 1);
    // Any mouse button chooses the column.
    z->strs(text)->group(4)->action(rt::sel<"changeZoomPos">);
    z->outsideExtent(pt_make(150, 20));
    // The pitch of 160 is the button's 150 and a gap of 10. The two headers fit under the button
    // exactly, 73 + 4 + 73 = 150, and the cells with 75 + 4 + 75 = 154 still stay clear of the
    // next column.
    z->outsideOrigin(pt_make(int16_t(rightOf(objectivesLabel_) + 5 + 160 * c), objectivesLabel_->outsideTop()));
    StringLayer* cal = calHeaders_[c];
    StringLayer* trc = trcHeaders_[c];
    for (StringLayer* h : {cal, trc}) {
      attach(h, 1);
      h->outsideExtent(pt_make(73, 22));
    }
    cal->outsideOrigin(pt_make(z->outsideLeft(), int16_t(bottomOf(z) + 5)));
    trc->outsideOrigin(pt_make(int16_t(rightOf(cal) + 4), cal->outsideTop()));
    for (int r = 0; r < kPositions; ++r) {
      StringLayer* a = calCells_[c * kPositions + r];
      StringLayer* b = trcCells_[c * kPositions + r];
      for (StringLayer* l : {a, b}) {
        attach(l, 0);
        l->outsideExtent(pt_make(75, 28));
        // The standard colours are pointers that may not be set, so each is tested and a cell
        // otherwise keeps the colour it has.
        if (stdBlack) l->insideColor(stdBlack);
      }
      if (stdWhite) a->color(stdWhite);
      if (stdRed) b->color(stdRed);
      a->outsideOrigin(pt_make(cal->outsideLeft(), views_[r]->outsideTop()));
      b->outsideOrigin(pt_make(int16_t(rightOf(a) + 4), views_[r]->outsideTop()));
    }
  }
  const CommandRow column[] = {
      {setTrcButton_, rt::sel<"setTurretRefCoords">, 0}, {clearTrcButton_, rt::sel<"clrTurretRefCoords">, 0},
      {clearCalButton_, rt::sel<"clrCalibration">, 0},   {autoCalButton_, rt::sel<"doAutoCal">, 0},
      {fringesButton_, rt::sel<"getIntensityData">, 1},  {dataButton_, rt::sel<"getPhaseData">, 1},
      {closeButton_, rt::sel<"closeView">, 0}};
  // The count must equal the number of entries in the table above. The commands stand to the right
  // of the last zoom column, so the columns have to be placed first.
  placeCommands(column, 7, int16_t(rightOf(zoomButtons_[kZoomColumns - 1]) + 4), objectivesLabel_->outsideTop(), 24);
  finishLayout();
  return this;
}

// Finds a button by the exact text it shows, spaces and capitals included. A text that matches
// none, such as that of a zoom button, answers null.
Button* VexorCalCntrlr2::commandButton(const char* text) const {
  for (Button* b : {setTrcButton_, clearTrcButton_, clearCalButton_, autoCalButton_, fringesButton_, dataButton_,
                    closeButton_})
    if (b && b->str() && std::strcmp(b->str(), text) == 0) return b;
  return nullptr;
}

// ---- objective files

int32_t VexorCalCntrlr2::zoomMagRequired() {
  // Without system information the common base is used, so at construction the layout depends on
  // that one master file.
  const char* base = sysInfo_ && sysInfo_->system_type == kSystemLumivex31 ? "objs7bzm" : "objs6bzm";
  const bool exists = !app::objective_file_places(base, -1).master.empty();
  if (!sysInfo_) return exists;
  const int t = sysInfo_->system_type;
  // Types 22 and 31 qualify whatever their zoom; types 11 and 13 qualify only on a CAN board with
  // zoom kind 1 or 2. A type 13 system on a CAN board with zoom kind 0 therefore answers 0 even
  // when the master file exists.
  const bool zoomKind = t == 22 || t == 31 ||
                        (sysInfo_->board_type == kBoardCan && (t == 11 || t == 13) &&
                         (sysInfo_->zoom == 1 || sysInfo_->zoom == 2));
  // objectiveBase calls this method before it sets zoomObjectiveFile_ anew, so during that call
  // the flag still describes the files chosen the time before.
  return zoomKind && exists && zoomObjectiveFile_;
}

const char* VexorCalCntrlr2::objectiveBase(int32_t id) {
  VexorCal* c = vexorCal();
  const int type = c ? c->hardwareType() : 0;
  // An id of -1 means that no instrument is active. Only then does the application's system
  // information decide the base name; otherwise the hardware type and the id do.
  const sysInfo* si = id == -1 ? appSysInfo() : nullptr;
  const char* base = app::objective_base_name(type, id, true, id == -1 && zoomMagRequired() != 0,
                                              si ? si->system_type : 0);
  // The flag tells what the files in use are: only the zoom bases (those with a plain base to fall
  // back on) hold records with zoom slots.
  zoomObjectiveFile_ = app::objective_fallback_base_name(base) != nullptr;
  return base;
}

bool VexorCalCntrlr2::mayFallBack() {
  VexorCal* c = vexorCal();
  return c && c->instrumentId() != -1 && (c->hardwareType() == 22 || c->hardwareType() == 31);
}

void VexorCalCntrlr2::objectivesLoaded() {
  // The columns show the objectives just read.
  if (zoomPanel_ && zoomMagRequired()) updateZoomDependencies(1, 1);
}

// ---- the contract

float VexorCalCntrlr2::getZoomMgrNomZoomMag() {
  rt::Object* mgr = appCall(rt::sel<"imageZoomMgr">);
  rt::Object* hw = perform_obj(mgr, rt::sel<"instrHardware">);
  // Once this is true mgr cannot be null, because perform_obj answers null for a null receiver.
  // That is why the next line may use mgr without a test.
  const bool record = hw && hw->respondsTo(rt::sel<"sysInfoPtr">) && hw->perform(rt::sel<"sysInfoPtr">).ptr();
  // With no zoom manager or no instrument record behind it, the zoom last noted in the shared
  // reference is used, which may be FLT_MAX. An answer of 0 means an empty zoom.
  if (!record || !mgr->respondsTo(rt::sel<"getNominalZoomMag">)) return turret_reference().zoomMag;
  return float(mgr->perform(rt::sel<"getNominalZoomMag">).dbl());
}

float VexorCalCntrlr2::magnification() {
  rt::Object* o = selection();
  // The sign only marks a provisional calibration, so it is dropped here: a stored -9.8 gives 9.8.
  float m = std::fabs(cal_at(o, getZoomMgrNomZoomMag()));
  if (m == 0) m = nom_of(o);
  const float z = view() ? view()->zoomMag() : 0.0f;
  // The view's zoom multiplies the objective's own value: 9.8 at a view zoom of 0.5 gives 4.9. A
  // view zoom of 0 means unknown and leaves the value as it is.
  return z != 0 ? m * z : m;
}

int32_t VexorCalCntrlr2::okToCal() {
  // The general checks come first, so the user sees at most one refusal.
  if (!VexorCalCntrlr::okToCal()) return 0;
  if (getZoomMgrNomZoomMag() == 0) return refuseText(" Cannot calibrate objective with an empty zoom. "), 0;
  return 1;
}

// Null means that the value was accepted; a refusal comes back as a text object. A value of 0
// removes the calibration at the current zoom, in memory only, for no file is written on that
// path.
rt::Object* VexorCalCntrlr2::magnificationSet(float x) {
  rt::Object* o = selection();
  const float now = getZoomMgrNomZoomMag();
  if (x == 0) {
    if (zoomPanel_) turret_reference().zoomMag = or_none(now);
    store_cal_at(o, now, 0);
    if (turretPosition_ >= 0) {
      redrawRow(turretPosition_);
      // Passing the record repaints only its row in the current column; the null passed further
      // down repaints every cell.
      updateZoomDependentsText(o);
    }
    return nullptr;
  }
  const float z = view() ? view()->zoomMag() : 0.0f;
  float stored = 0;
  // With a nominal of 10 and a tolerance of 0.5, x = 5 at view zoom 0.5 is judged as 10 and lies
  // within 5 to 15. Without a view zoom the same x lies within 1 to 30 and is kept as -5.
  const std::string refusal = judge_calibrated_mag(x, nom_of(o), z, magTolerance_, zoomPanel_ ? now : 1, &stored);
  if (!refusal.empty()) return rt::CharString::str(rt::CharString::staticClass(), refusal.c_str());
  store_cal_at(o, now, stored);
  // Made without the image zoom, a calibration is provisional and not written to the file.
  if (z != 0) storeObjectives();
  if (turretPosition_ >= 0) {
    if (VexorCal* c = vexorCal()) c->showSelection();
    redrawRow(turretPosition_);
    updateZoomDependentsText(nullptr);
    setZoomDependentsText(nullptr, 2);
  }
  return nullptr;
}

// ---- turret and stage

int32_t VexorCalCntrlr2::planStageMove(int32_t a, StageCoords offset, float* used, bool* move) {
  // Only works out the correction and moves nothing, so changeTo can still refuse. It may update
  // the shared reference, though, both here and within turret_offset.
  TurretReference& ref = turret_reference();
  const float now = getZoomMgrNomZoomMag();
  // No zoom was noted as left behind, so the present one is taken and the leaving objective is
  // read at the same zoom as the coming one.
  if (ref.zoomMag == FLT_MAX) ref.zoomMag = or_none(now);
  sc_clear_coords(offset);
  *move = false;
  rt::Object* to = recordAt(a);
  // A default for the early return below: where no stage can be corrected, the coming objective's
  // own coordinates become the reference.
  std::memcpy(used, trc_at(to, now), sizeof(float) * app::kRefCoordCount);
  if (!sysInfo_ || sysInfo_->turret != kTurretMotorised || !sysInfo_->motionCtrlInfo) return 0;
  rt::Object* from = recordAt(turretPosition_);
  StageCoords a0, b0;
  sc_clear_coords(a0);
  sc_clear_coords(b0);
  // The leaving side is read at the zoom being left and the coming side at the zoom now in place.
  // So a change of zoom alone, with one objective, also gives an offset. With no leaving record
  // the coordinates last in use stand in.
  std::memcpy(a0, from ? trc_at(from, ref.zoomMag) : ref.coords, sizeof(float) * app::kRefCoordCount);
  std::memcpy(b0, trc_at(to, now), sizeof(float) * app::kRefCoordCount);
  bool anyAxis = false;
  // The offset is coming minus leaving: X from 1.00 to 1.02 inch gives 0.02, within the 1 mm
  // (about 0.039 inch) allowed, while 1.05 gives 0.05 and answers message 1131.
  const int msg = turret_offset(a0, b0, ref, offset, used, &anyAxis);
  if (userAbortFlag) {
    // The user stopped: nothing is compared and the stage stays; the reference still follows the
    // objective brought in (its own coordinates, or the ones it inherits when it has none).
    std::memcpy(used, sc_is_set(b0[SC_X]) ? b0 : ref.coords, sizeof(float) * app::kRefCoordCount);
    return 0;
  }
  if (msg) {
    // A scripted run gets no message box; the number is returned in both cases.
    if (interactiveMode) refuseText(messageText(msg));
    return msg;
  }
  *move = anyAxis && (a != turretPosition_ || ref.zoomMag != now);
  return 0;
}

int32_t VexorCalCntrlr2::applyStageMove(int32_t a, const StageCoords offset, const float* used, bool move) {
  (void)a;
  if (move) {
    // The starting position is read before the move because turret_stage_move needs it to bring
    // the stage back after a failure.
    StageAxisInfo stage{};
    StageCoords start;
    // Without the stage's position the correction cannot be made: nothing moves.
    if (int e = turret_stage_read(&stage, sysInfo_->motionCtrlInfo, start)) return errorNumToMessage(e);
    if (int e = turret_stage_move(&stage, start, offset)) {
      if (interactiveMode) {
        const std::string t =
            std::string(messageText(kMsgTrcMotionError)) + "\n" + messageText(errorNumToMessage(e));
        refuseText(t.c_str());
      }
      // Returning here leaves the shared reference untouched, so it still describes the objective
      // and zoom the stage stands at.
      return kMsgTrcMotionError;
    }
  }
  // Reached when the stage has moved or no move was needed. Only now may the reference change,
  // because the next offset is counted from it.
  TurretReference& ref = turret_reference();
  for (int j = 0; j < app::kRefCoordCount; ++j) ref.coords[j] = used[j];
  ref.zoomMag = or_none(getZoomMgrNomZoomMag());
  if (zoomPanel_) updateZoomDependencies(1, 1);
  return 0;
}

int32_t VexorCalCntrlr2::changeTo(int32_t a, bool turn, int* turnError) {
  const bool motorised = sysInfo_ && sysInfo_->turret == kTurretMotorised;
  const bool encoded = sysInfo_ && sysInfo_->turret == kTurretEncoded;
  *turnError = 0;
  // Only an encoded turret may report a position below 0, and it is shown as no objective. On
  // other turrets the same value is out of range.
  if (encoded && a < 0) {
    setNoObjectiveTurretPosition();
    return 0;
  }
  int32_t msg = 0;
  // Without a list of objectives a position of 0 or more passes with no message, and neither the
  // turret nor the stage is touched.
  if (a < 0 || (objectives_ && a >= objectiveCount())) {
    msg = errorNumToMessage(ERR_PARAM_OUT_OF_RANGE);
  } else if (objectives_) {
    StageCoords offset;
    float used[app::kRefCoordCount];
    bool move = false;
    // A correction beyond the tolerance is refused before the turret turns, so that the objective
    // in place stays the one the panel names.
    msg = planStageMove(a, offset, used, &move);
    // A motor failure goes out through turnError, not msg, because it is an error number and msg
    // holds message numbers.
    if (!msg && turn && motorised) *turnError = moveTurret(a);
    // Positions count from 0 in the panel and from 1 in the system information, so a = 2 is
    // written as 3.
    if (!msg && turn && encoded) sysInfo_->turretPos = uint8_t(a + 1);
    if (!msg && !*turnError) {
      msg = applyStageMove(a, offset, used, move);
      // The turret turned but the stage could not follow: it turns back to the objective named,
      // or, when it cannot, the panel names the one in place.
      const int32_t old = turretPosition_;
      // The turn back happens inside the condition. If it succeeds, moveTurret answers 0 and
      // turretPosition_ keeps the old value; only when it fails does the panel take over position
      // a.
      if (msg && turn && motorised && a != old && old >= 0 && moveTurret(old) != 0) turretPosition_ = a;
    }
  }
  if (msg) tb_printf("Error changing objective selection: %s\n", messageText(msg));
  return msg;
}

int32_t VexorCalCntrlr2::moveStageCoords(int32_t a) {
  int turnError = 0;
  // With turn false no motor is called, so turnError stays 0 and can be dropped.
  return changeTo(a, false, &turnError);
}

int32_t VexorCalCntrlr2::newTurretPos(int32_t a) {
  int turnError = 0;
  const int32_t msg = changeTo(a, true, &turnError);
  if (!msg && !turnError && a >= 0 && objectives_) {
    // Set before the calibrator is told, so that anything it reads from the panel already belongs
    // to the new objective.
    turretPosition_ = a;
    if (VexorCal* c = vexorCal()) {
      c->showSelection();
      c->newTurretPosition();
      c->newObjective();
    }
    adjustLightForObjective();
  }
  // Runs after a failure too, so the pushed button matches the position the panel really holds.
  pushTurretButton(turretPosition_);
  return msg ? msg : turnError ? errorNumToMessage(turnError) : 0;
}

VexorCalCntrlr2* VexorCalCntrlr2::updateStagePosNewZoom() {
  // Position and objective stay the same; the stage moves only if the zoom in the shared reference
  // differs from the one now in place.
  moveStageCoords(turretPosition_);
  return this;
}

// ---- turret reference coordinates

std::string VexorCalCntrlr2::trcRefusal() {
  const auto refusal = [](const char* reason) { return refusal_text(kCannotSetTrc, reason); };
  VexorCal* c = vexorCal();
  // The order matters: sysInfo_ is tested here before later lines read it, and the motion
  // controller before its axes are asked whether they are homed. The first condition not met gives
  // the text.
  if (!c || c->instrumentId() == -1 || !sysInfo_)
    return refusal(" There is no active instrument or it is \n incompatible with this application. ");
  if (zoomPanel_ && getZoomMgrNomZoomMag() == 0) return " Cannot set turret reference coordinates with an empty zoom. ";
  if (!sysInfo_->motionCtrlInfo) return refusal(" There is no active motion controller. ");
  if (!mc_all_axes_homed(sysInfo_->motionCtrlInfo)) return " The stage has not been homed. ";
  if (sysInfo_->turret != kTurretMotorised) return refusal(" A motorized turret is required. ");
  if (nominalMag() == 0) return refusal(kNoObjectiveInPlace);
  return {};
}

const char* VexorCalCntrlr2::trcQuestion() const {
  return zoomPanel_ ? " Do you want to set turret reference coordinates \n for the current objective and zoom ? "
                    : VexorCalCntrlr::trcQuestion();
}

std::string VexorCalCntrlr2::trcExcess(const StageCoords s) {
  const StageCoords& tolerance = turret_reference().tolerance;
  for (int k = 0; k < std::min(objectiveCount(), int32_t(kPositions)); ++k) {
    // The current objective is left out, since its own coordinates are about to be replaced.
    if (k == turretPosition_) continue;
    rt::Object* o = recordAt(k);
    if (!zoomed(o)) {
      // The zoom of 0 has no effect here, because a plain record has only one set of coordinates.
      const std::string reason = turret_excess_reason(trc_at(o, 0), s, tolerance, k, nullptr);
      if (!reason.empty()) return reason;
      continue;
    }
    // Every zoom the system has, at which the other objective may have coordinates.
    for (int i = 0; i < kSysMags; ++i) {
      // Entries that are not positive name no zoom and are skipped. sysInfo_ is read without a
      // test, so trcRefusal must have passed before.
      if (!(sysInfo_->nomMags[i] > 0)) continue;
      const float z = float(sysInfo_->nomMags[i]);
      const std::string reason = turret_excess_reason(zoomed(o)->refCoords2(z), s, tolerance, k, zoomPanel_ ? &z : nullptr);
      if (!reason.empty()) return reason;
    }
  }
  return {};
}

void VexorCalCntrlr2::storeTrc(const StageCoords s) {
  rt::Object* o = selection();
  const float now = getZoomMgrNomZoomMag();
  store_trc_at(o, now, s);
  setZoomDependentsText(o, 1);
  if (turretPosition_ >= 0) {
    redrawRow(turretPosition_);
    updateZoomDependentsText(o);
  }
  storeObjectives();
  // The coordinates just set are where the stage stands now, so the next turret change has to be
  // counted from them.
  std::memcpy(turret_reference().coords, trc_at(o, now), sizeof(float) * app::kRefCoordCount);
}

VexorCalCntrlr2* VexorCalCntrlr2::clrTurretRefCoords() {
  const auto refuse = [this](const char* reason) {
    refuseText(refusal_text(" Cannot clear turret reference coordinates. ", reason).c_str());
    return this;
  };
  // Both refusals come before the question, so the user is not asked to choose among things that
  // cannot be cleared.
  if (nominalMag() == 0) return refuse(kNoObjectiveInPlace);
  if (getZoomMgrNomZoomMag() == 0) return refuse(kNoZoomTube);
  // 1 clears the current objective at the current zoom, 2 every slotted objective at that zoom, 3
  // everything; 0 leaves all as it is.
  switch (forceClearTrcUserSelection()) {
    case 1: clrCurTurretRefCoords(); break;
    case 2: clrCurZoomTurretRefCoords(); break;
    case 3: clrAllTurretRefCoords(); break;
    default: break;
  }
  return this;
}

VexorCalCntrlr* VexorCalCntrlr2::clrCurTurretRefCoords() {
  if (nominalMag() == 0) {
    refuseText(refusal_text(" Cannot clear turret reference coordinates. ", kNoObjectiveInPlace).c_str());
    return this;
  }
  // Past the check for a nominal of 0, this is a real objective and not the null one.
  rt::Object* o = selection();
  const float now = getZoomMgrNomZoomMag();
  // The cleared values stay the reference for the next turret change.
  std::memcpy(turret_reference().coords, trc_at(o, now), sizeof(float) * app::kRefCoordCount);
  clear_trc_at(o, now);
  redrawRow(turretPosition_);
  storeObjectives();
  setZoomDependentsText(nullptr, 1);
  return this;
}

template <class F>
void VexorCalCntrlr2::forZoomRecords(F&& f) {
  // Does nothing on a panel without zoom columns, and passes over plain records, which have no
  // value that belongs to one zoom.
  if (!zoomPanel_) return;
  for (int k = 0; k < std::min(objectiveCount(), int32_t(kPositions)); ++k)
    if (Objective2* o = zoomed(recordAt(k))) f(o);
}

VexorCalCntrlr2* VexorCalCntrlr2::clrCurZoomTurretRefCoords() {
  const float now = getZoomMgrNomZoomMag();
  forZoomRecords([now](Objective2* o) { clear_trc_at(o, now); });
  updateZoomDependentsText(nullptr);
  // Unlike the clearing of a single objective, nothing is kept as reference here, because the
  // other objectives lose their coordinates at this zoom as well.
  sc_clear_coords(turret_reference().coords);
  storeObjectives();
  setZoomDependentsText(nullptr, 1);
  return this;
}

VexorCalCntrlr* VexorCalCntrlr2::clrAllTurretRefCoords() {
  StageCoords none;
  sc_clear_coords(none);
  for (int k = 0; k < std::min(objectiveCount(), int32_t(kPositions)); ++k) {
    rt::Object* o = recordAt(k);
    // A slotted record drops the coordinates of all its zooms, a plain one its single set. The
    // file is written once, after the loop.
    if (Objective2* r = zoomed(o)) r->resetAllRefCoords();
    else static_cast<Objective*>(o)->refCoords(none);
    redrawRow(k);
  }
  updateZoomDependentsText(nullptr);
  sc_clear_coords(turret_reference().coords);
  storeObjectives();
  setZoomDependentsText(nullptr, 1);
  return this;
}

int32_t VexorCalCntrlr2::anyTurretRefCoords() {
  // Looks through all slots of each objective, not just the current zoom, so coordinates at a zoom
  // not in place also count.
  for (int k = 0; k < objectiveCount(); ++k)
    if (any_trc(recordAt(k))) return 1;
  return 0;
}

// ---- calibrations

VexorCalCntrlr2* VexorCalCntrlr2::clrCalibration() {
  const auto refuse = [this](const char* reason) {
    refuseText(refusal_text(" Cannot clear calibration. ", reason).c_str());
    return this;
  };
  if (nominalMag() == 0) return refuse(kNoObjectiveInPlace);
  if (getZoomMgrNomZoomMag() == 0) return refuse(kNoZoomTube);
  const int32_t choice = forceClearCalUserSelection();
  switch (choice) {
    case 1: clrCurCalibration(); break;
    case 2: clrCurZoomCalibration(); break;
    case 3: clrAllCalibration(); break;
    default: break;
  }
  // The shown selection depends on the calibration, so it is refreshed after any choice but 0.
  if (choice != 0)
    if (VexorCal* c = vexorCal()) c->showSelection();
  return this;
}

VexorCalCntrlr2* VexorCalCntrlr2::clrCurCalibration() {
  rt::Object* o = recordAt(turretPosition_);
  // With no objective at the position there is nothing to clear, and the file is not rewritten.
  if (!o) return this;
  if (Objective2* r = zoomed(o)) r->calMag2(getZoomMgrNomZoomMag(), 0);
  else static_cast<Objective*>(o)->calMag(0);
  updateZoomDependentsText(nullptr);
  redrawRow(turretPosition_);
  storeObjectives();
  setZoomDependentsText(nullptr, 2);
  return this;
}

VexorCalCntrlr2* VexorCalCntrlr2::clrCurZoomCalibration() {
  const float now = getZoomMgrNomZoomMag();
  forZoomRecords([now](Objective2* o) { o->calMag2(now, 0); });
  updateZoomDependentsText(nullptr);
  storeObjectives();
  setZoomDependentsText(nullptr, 2);
  return this;
}

VexorCalCntrlr2* VexorCalCntrlr2::clrAllCalibration() {
  for (int k = 0; k < std::min(objectiveCount(), int32_t(kPositions)); ++k) {
    rt::Object* o = recordAt(k);
    if (Objective2* r = zoomed(o)) r->resetCalMag();
    else static_cast<Objective*>(o)->calMag(0);
    redrawRow(k);
  }
  updateZoomDependentsText(nullptr);
  storeObjectives();
  setZoomDependentsText(nullptr, 2);
  return this;
}

int32_t VexorCalCntrlr2::anyCalibratedObjectives() {
  for (int k = 0; k < std::min(objectiveCount(), int32_t(kPositions)); ++k)
    if (any_cal(recordAt(k))) return 1;
  return 0;
}

bool VexorCalCntrlr2::hasCalOrTrc(rt::Object* o) {
  const float now = getZoomMgrNomZoomMag();
  // Besides answering, this notes the present zoom in the shared reference, so a call to it is not
  // free of effects.
  if (zoomPanel_) turret_reference().zoomMag = or_none(now);
  return cal_at(o, now) != 0 || any_set(trc_at(o, now));
}

void VexorCalCntrlr2::clearCalAndTrc(rt::Object* o) {
  if (Objective2* r = zoomed(o)) {
    const float now = getZoomMgrNomZoomMag();
    // Coordinates go for all zooms, while the calibration is set to 0 explicitly only at the zoom
    // in place, whose slot is made first if needed.
    r->resetAllRefCoords()->setImgZoomMagResetCalResetTrc(now, true, false)->calMag2(now, 0);
  } else {
    static_cast<Objective*>(o)->resetRefCoords()->calMag(0);
  }
}

// ---- zoom columns

rt::Object* VexorCalCntrlr2::zoomSelection() const { return appCall(rt::sel<"getImageZoomPC">); }

std::string VexorCalCntrlr2::zoomChoice(int c) const {
  rt::Object* cell = zoomSelection();
  if (!cell || !cell->respondsTo(rt::sel<"iSelectionSTR:">)) return {};
  const char* t = cell->perform(rt::sel<"iSelectionSTR:">, int32_t(c)).str();
  // A std::string must not be built from a null pointer, so a column without a name becomes an
  // empty text.
  return t ? t : "";
}

VexorCalCntrlr2* VexorCalCntrlr2::changeZoomPos() {
  rt::Object* mgr = appCall(rt::sel<"imageZoomMgr">);
  if (!mgr || !mgr->respondsTo(rt::sel<"getImageZoomBinding">) ||
      mgr->perform(rt::sel<"getImageZoomBinding">).integer() != 1)
    return this;
  // A door closed while the zoom still homes holds the changer as an open one does.
  if (sysInfo_ && can_zoom_door_state_set(sysInfo_)) {
    // userPushed has already pushed the new button in, so the buttons are set back to the column
    // the changer really has.
    setCurZoomButton();
    if (masterModel_->respondsTo(rt::sel<"errorNum:">)) masterModel_->perform(rt::sel<"errorNum:">, int32_t(kMsgZoomDoorOpen));
    return this;
  }
  // The zoom being left: the stage follows from its coordinates.
  turret_reference().zoomMag = or_none(getZoomMgrNomZoomMag());
  rt::Object* cell = zoomSelection();
  // The column is found through currentZoomButton_, which userPushed sets before it performs this
  // action.
  for (int c = 0; c < kZoomColumns; ++c)
    if (zoomButtons_[c] == currentZoomButton_ && cell && cell->respondsTo(rt::sel<"selectionIndex:">))
      cell->perform(rt::sel<"selectionIndex:">, int32_t(c));
  if (mgr->respondsTo(rt::sel<"setImageZoomHardwareToMatchCtrl">)) mgr->perform(rt::sel<"setImageZoomHardwareToMatchCtrl">);
  if (masterModel_->respondsTo(rt::sel<"newImageZoom">)) masterModel_->perform(rt::sel<"newImageZoom">);
  updateZoomDependencies(0, 1);
  // The same position is chosen again on purpose: the reference still holds the zoom that was
  // left, so the stage is corrected for the new one.
  newTurretPos(turretPosition_);
  return this;
}

VexorCalCntrlr2* VexorCalCntrlr2::updateZoomDependencies(int32_t rebuild, int32_t refresh) {
  if (!zoomPanel_) return this;
  // The record is told the zoom in place whichever flags are given, as long as the panel has zoom
  // columns.
  if (Objective2* o = zoomed(selection())) o->setCurImgZoomMag(getZoomMgrNomZoomMag());
  if (rebuild) {
    rt::Object* cell = zoomSelection();
    const int32_t n =
        cell && cell->respondsTo(rt::sel<"nSelections">) ? cell->perform(rt::sel<"nSelections">).integer() : 0;
    const int kind = sysInfo_ ? sysInfo_->zoom : -1;
    for (int c = 0; c < kZoomColumns; ++c) {
      const std::string named = zoomChoice(c) + " zoom ";
      std::string text = " zoom n/a ";
      bool enabled = false;
      // Three choices name and enable every column. With one or two, only the first ones are
      // enabled: for n = 2 and kind 2, columns 0 and 1 get their names and a column 2 shows " zoom
      // n/a " and is switched off. With kind 1 and zoom 0 the text is " empty zoom ".
      if (n == 3) {
        text = named, enabled = true;
      } else if ((n == 1 || n == 2) && c < n) {
        enabled = true;
        if (kind == 2) text = named;
        else if (kind == 1) text = getZoomMgrNomZoomMag() == 0 ? " empty zoom " : named;
      }
      zoomButtons_[c]->strs(text.c_str());
      if (enabled && !zoomButtons_[c]->activated()) zoomButtons_[c]->activate();
      if (!enabled && zoomButtons_[c]->activated()) zoomButtons_[c]->deactivate();
    }
  }
  if (!currentZoomButton_) currentZoomButton_ = zoomButtons_[0];
  // Comes after the buttons are switched on or off, because the header colours follow their state.
  if (refresh) updateZoomDependentsText(nullptr);
  return this;
}

VexorCalCntrlr2* VexorCalCntrlr2::updateZoomDependants() {
  if (!zoomPanel_) return this;
  // The stage goes first: setCurZoomButton overwrites the zoom in the shared reference, and the
  // move needs the old one to find the coordinates being left. Without any coordinates no move is
  // tried.
  if (anyTurretRefCoords()) updateStagePosNewZoom();
  updateZoomDependencies(1, 1);
  setCurZoomButton();
  return this;
}

VexorCalCntrlr2* VexorCalCntrlr2::setCurZoomButton() {
  rt::Object* cell = zoomSelection();
  const int32_t i =
      cell && cell->respondsTo(rt::sel<"selectionIndex">) ? cell->perform(rt::sel<"selectionIndex">).integer() : -1;
  // An index of -1 means that the changer gave no selection, and the buttons are left as they are.
  // Otherwise all pop out before one is pushed in, so at most one stays down.
  if (i != -1 && zoomPanel_) {
    for (Button* b : zoomButtons_) b->popOut();
    if (i >= 0 && i < kZoomColumns) zoomButtons_[i]->pushIn();
  }
  turret_reference().zoomMag = or_none(getZoomMgrNomZoomMag());
  return this;
}

VexorCalCntrlr2* VexorCalCntrlr2::updateZoomDependentsText(rt::Object* objective) {
  if (!zoomPanel_) return this;
  for (int c = 0; c < kZoomColumns; ++c) {
    // Columns that are switched off get grey headers.
    SolidColor* colour = zoomButtons_[c]->activated() ? stdWhite : stdLightGrey;
    if (!colour) continue;
    calHeaders_[c]->color(colour);
    trcHeaders_[c]->color(colour);
  }
  setZoomDependentsText(objective, 1);
  setZoomDependentsText(objective, 2);
  return this;
}

VexorCalCntrlr2* VexorCalCntrlr2::setZoomDependentsText(rt::Object* objective, int32_t kind) {
  if (!zoomPanel_) return this;
  const auto fill = [this, kind](int c, int r) {
    rt::Object* o = recordAt(r);
    const std::string choice = zoomChoice(c);
    // The zoom comes from the column's text and not from the hardware, so columns whose zoom is
    // not in place are filled as well.
    const float z = app::zoom_of_choice(choice);
    const float n = nom_of(o);
    app::ZoomCell shown;
    if (kind == 1) {
      // The order of the tests matters: trc_at needs a record, so o is tested before it is called.
      shown = app::zoom_trc_cell(choice, n, o && z != 0 && any_set(trc_at(o, z)));
    } else {
      Objective2* r2 = zoomed(o);
      // A slotted record is asked whether the user calibrated it at this zoom; on a plain record
      // any value other than 0 counts.
      const bool calibrated = o && z != 0 && (r2 ? r2->userCalAtZoom(z) : cal_at(o, z) != 0);
      shown = app::zoom_cal_cell(choice, n, calibrated, o ? cal_at(o, z) : 0);
    }
    StringLayer* l = kind == 1 ? trcCells_[c * kPositions + r] : calCells_[c * kPositions + r];
    if (SolidColor* colour = cell_colour(shown.colour)) l->color(colour);
    l->assignSTR(shown.text.c_str());
  };
  if (!objective) {
    for (int c = 0; c < kZoomColumns; ++c)
      for (int r = 0; r < kPositions; ++r) fill(c, r);
    return this;
  }
  // The row is found by identity. The null objective is in no row, so row stays -1 and nothing is
  // painted.
  int row = -1;
  for (int r = 0; r < std::min(objectiveCount(), int32_t(kPositions)); ++r)
    if (recordAt(r) == objective) row = r;
  for (int c = 0; c < kZoomColumns; ++c)
    if (row >= 0 && zoomButtons_[c] == currentZoomButton_) fill(c, row);
  return this;
}

int32_t VexorCalCntrlr2::ShowClrDialogGetResponse(int32_t kind) {
  // The prompts can be replaced, so a scripted run can answer 0 to 3 without a dialog.
  return turret_prompts().clearChoice(masterModel_, kind, nominalMag(), getZoomMgrNomZoomMag());
}

int32_t VexorCalCntrlr2::ShowZoomDoorOpenDialogGetResponse() {
  return turret_prompts().doorChoice(masterModel_, getZoomMgrNomZoomMag());
}

VexorCalCntrlr2* VexorCalCntrlr2::userZoomDoorOpenedObsoleteItemsPrompt() {
  // With an empty zoom there is no slot whose values could have become obsolete.
  if (getZoomMgrNomZoomMag() == 0) return this;
  const int32_t choice = forceZoomDoorOpenedUserSelection();
  // The answers combine: 1 clears the coordinates, 2 the calibrations, and 3 meets both
  // conditions. Either way every slotted objective is affected, but only at the current zoom.
  if (choice == 1 || choice == 3) clrCurZoomTurretRefCoords();
  if (choice == 2 || choice == 3) clrCurZoomCalibration();
  return this;
}

InterfVwCntrlr* VexorCalCntrlr2::userPushed(rt::Object* b) {
  // Group 4 is given only to the zoom buttons in layOutZoom; any other button goes to the general
  // handling.
  if (!b || !b->is<Button>() || static_cast<Button*>(b)->group() != 4) return VexorCalCntrlr::userPushed(b);
  auto* button = static_cast<Button*>(b);
  const rt::Sel a = button->action();
  if (a == rt::Sel(rt::sel<"ignore">)) return this;
  button->pushIn();
  // Must be done before the action is performed, since changeZoomPos reads the chosen column from
  // currentZoomButton_.
  if (button != currentZoomButton_) {
    if (currentZoomButton_) currentZoomButton_->popOut();
    currentZoomButton_ = button;
  }
  if (respondsTo(a)) perform(a);
  return this;
}

// ---- the calibrator

TS_CLASS(VexorCal2, VexorCal, TS_BORDER_LAYER_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("updateZoomDependencies::", updateZoomDependencies), TS_OP("updateZoomDependants", updateZoomDependants),
         TS_OP("clrObsoleteTurretRefCoords", clrObsoleteTurretRefCoords), TS_OP("clrObsoleteCal", clrObsoleteCal),
         TS_OP("clrObsoleteItems", clrObsoleteItems),
         TS_OP("promptZoomDoorOpenedUpdateDialog", promptZoomDoorOpenedUpdateDialog));

InterfVwCntrlr* VexorCal2::defaultCntrlr() { return VexorCalCntrlr2::newFrom(VexorCalCntrlr2::staticClass(), this); }

VexorCalCntrlr2* VexorCal2::zoomPanel() const {
  // Null when there is no panel yet or it is of another class; the methods below then do nothing.
  return cntrlr() && cntrlr()->is<VexorCalCntrlr2>() ? static_cast<VexorCalCntrlr2*>(cntrlr()) : nullptr;
}

VexorCal2* VexorCal2::updateZoomDependencies(int32_t rebuild, int32_t refresh) {
  if (VexorCalCntrlr2* p = zoomPanel()) p->updateZoomDependencies(rebuild, refresh);
  return this;
}

VexorCal2* VexorCal2::updateZoomDependants() {
  if (VexorCalCntrlr2* p = zoomPanel()) p->updateZoomDependants();
  return this;
}

VexorCal2* VexorCal2::clrObsoleteTurretRefCoords() {
  // The check comes first so that nothing is removed, or asked about, when no objective has
  // coordinates.
  if (VexorCalCntrlr2* p = zoomPanel(); p && p->anyTurretRefCoords()) p->rmvAllTurretRefCoords(nullptr);
  return this;
}

VexorCal2* VexorCal2::clrObsoleteCal() {
  if (VexorCalCntrlr2* p = zoomPanel(); p && p->anyCalibratedObjectives()) p->rmvObsoleteCalibration(nullptr);
  return this;
}

VexorCal2* VexorCal2::clrObsoleteItems() {
  // Coordinates and calibrations are checked separately, so either can be removed when the other
  // is absent.
  clrObsoleteTurretRefCoords();
  return clrObsoleteCal();
}

VexorCal2* VexorCal2::promptZoomDoorOpenedUpdateDialog() {
  if (VexorCalCntrlr2* p = zoomPanel()) p->userZoomDoorOpenedObsoleteItemsPrompt();
  return this;
}
