/*
 * Stands between the application and the motion controller: it reads which axes exist, checks and
 * reads coordinates, and homes or moves the stage. getInfo fills info_ and the mask of valid axes
 * from the application's hardware, and the axis methods work from that record, so it has to run
 * first and again when the hardware changes. Most operations answer nil for success or a message
 * object that the caller must free. A move is checked for state and range, then takes the lock,
 * which holds off joystick and position reports, and gives it back if it took it.
 */
#include "hardware/stage_control_mgr.h"

#include <cstdio>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/posinstr/pos_instr_ctrl.h"
#include "instrument/posinstr/z_dmi_moves.h"
#include "model/startup/error_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/owners.h"
#include "toolkit/dialogs/msg_box.h"

TS_CLASS(SCMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("masterModel:", newForModel),
         TS_OP("masterModel:", masterModel), TS_OP("getInfo", getInfo), TS_OP("reset", reset),
         TS_OP("getValidAxesMask", getValidAxesMask), TS_OP("getCoordSys", getCoordSys),
         TS_OP("getLinUnit", getLinUnit), TS_OP("getAngUnit", getAngUnit), TS_OP("isLocked", isLocked),
         TS_OP("getPov", getPov), TS_OP("pov", pov), TS_OP("getInfoInto:", getInfoInto),
         TS_OP("xStageExists", xStageExists), TS_OP("yStageExists", yStageExists),
         TS_OP("zStageExists", zStageExists), TS_OP("zStageIsLowPrecision", zStageIsLowPrecision),
         TS_OP("areStagesPresent", areStagesPresent), TS_OP("areStagesHomed", areStagesHomed),
         TS_OP("areStagesMoving", areStagesMoving), TS_OP("verifyActive", verifyActive),
         TS_OP("verifyActiveAndHomed", verifyActiveAndHomed), TS_OP("validateAxis:", validateAxis),
         TS_OP("validateCoord:axisNdx:", validateCoordAxisNdx), TS_OP("validateCoords:", validateCoords),
         TS_OP("validateCoords:axesMask:", validateCoordsAxesMask), TS_OP("validatePosition:", validatePosition),
         TS_OP("validatePosition:axesMask:", validatePositionAxesMask),
         TS_OP("getCoordInto:axisNdx:", getCoordIntoAxisNdx), TS_OP("getCoordsInto:", getCoordsInto),
         TS_OP("getCoordsInto:axesMask:", getCoordsIntoAxesMask), TS_OP("getPositionInto:", getPositionInto),
         TS_OP("getPositionInto:axesMask:", getPositionIntoAxesMask),
         TS_OP("getCurrentPosition", getCurrentPosition), TS_OP("gotoCoords:axesMask:", gotoCoordsAxesMask),
         TS_OP("gotoPosition:", gotoPosition), TS_OP("gotoPosition:axesMask:", gotoPositionAxesMask),
         TS_OP("gotoStageOrigin", gotoStageOrigin), TS_OP("findStageHome", findStageHome),
         TS_OP("findZAxisHome", findZAxisHome), TS_OP("findPRAxesHome", findPRAxesHome),
         TS_OP("findAllStageHome", findAllStageHome), TS_OP("waitForStop", waitForStop),
         TS_OP("waitForStopMask:", waitForStopMask), TS_OP("getLock", getLock), TS_OP("releaseLock", releaseLock),
         TS_OP("convertCoords:to:", convertCoordsTo), TS_OP("convertPosition:", convertPosition),
         TS_OP("setPov:", setPov), TS_OP("setReadoutMode:", setReadoutMode), TS_OP("getReadoutMode", getReadoutMode),
         TS_OP("readoutMode", readoutMode), TS_OP("showPositions", showPositions),
         TS_OP("showPositionsInLinUnit:angUnit:", showPositionsInLinUnitAngUnit), TS_OP("eraseReadout", eraseReadout),
         TS_OP("processMotionCtrlEvent", processMotionCtrlEvent),
         TS_OP("processMotionCtrlEventInLinUnit:angUnit:", processMotionCtrlEventInLinUnitAngUnit),
         TS_OP("createReadout", createReadout), TS_OP("setReadoutTitle", setReadoutTitle),
         TS_OP("showCoords:", showCoords), TS_OP("setUnitsStuff::", setUnitsStuff));

namespace stage_control_mgr_local {

// An axis of this home type is left out of the valid axes and of the stage origin move.
constexpr int16_t kTypeNone = 0;
constexpr int16_t kTypeUnused = 5;  // neither sent to the stage origin nor read unless homed
// Equal to 1 / 25.4.
constexpr double kMmToInches = 0.03937007874015748;
constexpr int32_t kUnitMillimeters = 19;

rt::CharString* text(const char* s) { return rt::make<rt::CharString>(s); }

rt::CharString* text(const std::string& s) { return text(s.c_str()); }

// Error 0 becomes nil, so a driver result can be returned directly as a method's answer.
rt::CharString* error_message(int err) { return err ? text(sc_error_text(err)) : nullptr; }

constexpr const char* kNotActive = " There is no active motion controller. ";
constexpr const char* kNotHomed = " The stage has not been homed. ";

// The class is looked up by name at run time, which spares this code the position's header; while
// no such class is registered, nothing counts as a position.
bool is_position(rt::Object* pos) {
  const rt::Class* cls = rt::class_named("SCPosition");
  return pos && cls && pos->isKindOf(cls);
}

// The message of a reading that failed on a slot's axis: an inactive axis names itself.
rt::CharString* reading_failed(int err, const mcAxis* a, int axis) {
  if (err != ERR_MC_AXIS_INACTIVE) return error_message(err);
  char buf[96];
  std::snprintf(buf, sizeof buf, messageText(127), a ? a->label : '?', axis);
  return text(buf);
}

}  // namespace stage_control_mgr_local

std::string sc_error_text(int err) { return messageText(errorNumToMessage(err)); }

SCMgr::SCMgr() {
  sc_init_stage_info(&info_);
  info_.axesMask = 0;
  for (uint32_t& d : displayOrder_) d = ~0u;
}

// A subclass given as cls is the class created; without one it is this class.
SCMgr* SCMgr::newForModel(const rt::Class* cls, rt::Object* model) {
  auto* m = static_cast<SCMgr*>((cls ? cls : staticClass())->create());
  return m->masterModel(model);
}

SCMgr* SCMgr::masterModel(rt::Object* app) {
  const rt::Class* cls = rt::class_named("App");
  // When no class named App is registered, the kind test is left out and any object is accepted.
  if (!app || (cls && !app->isKindOf(cls))) {
    error(rt::sel<"masterModel:">, "invalid object");
    return this;
  }
  model_ = app;
  if (app->respondsTo(rt::sel<"stagePovPC">))
    if (rt::Object* cell = app->perform(rt::sel<"stagePovPC">).obj(); cell && cell->respondsTo(rt::sel<"selectionKey">))
      pov_ = int32_t(cell->perform(rt::sel<"selectionKey">).integer());
  return this;
}

void SCMgr::terminate() {
  // The readout goes before the base class ends its own part, while the manager is still whole.
  deleteReadout();
  InstrumentMgr::terminate();
}

// Nil means that the slot has no axis record. The return code is dropped because the callers test
// the pointer.
mcAxis* SCMgr::axisRecord(int slot) const {
  mcAxis* a = nullptr;
  (void)sc_get_axis_info(&info_, slot, &a);
  return a;
}

rt::CharString* SCMgr::getInfo() {
  if (!model_) {
    error(rt::sel<"getInfo">, "masterModel is nil");
    return nullptr;
  }
  // Cleared first, so that each early return below leaves the manager without a stage instead of
  // with the record of former hardware.
  info_.present = 0;
  // The hardware as the application holds it. Reading the stage takes no control of the
  // instrument: that would push the application's camera and light settings to it whenever
  // hardware is assigned, before its caller has set it up; the application takes control itself
  // where it uses the stage (the assignment's end, Reset MC, the stage commands).
  rt::Object* hw = model_->respondsTo(rt::sel<"instrHardwareIfAny">)
                       ? model_->perform(rt::sel<"instrHardwareIfAny">).obj()
                       : nullptr;
  sysInfo* si = hw && hw->isKindOf(InterfHw::staticClass()) ? static_cast<InterfHw*>(hw)->sysInfoPtr() : nullptr;
  mcInfo* mc = si && hw->respondsTo(rt::sel<"motionCtrlInfoPtr">)
                   ? static_cast<mcInfo*>(hw->perform(rt::sel<"motionCtrlInfoPtr">).ptr())
                   : nullptr;
  // No controller is not an error: the answer is nil, as for success. A caller that needs a stage
  // has to test info_.present and not just the message.
  if (!mc) return nullptr;
  if (mc->state == MC_STATE_NEEDS_RESET) return stage_control_mgr_local::error_message(ERR_MC_NEEDS_RESET);
  if (mc->state == MC_STATE_KILL_SWITCH) return stage_control_mgr_local::error_message(ERR_MC_KILL_SWITCH);
  bool any = false;
  for (const mcAxis& a : mc->axis) any = any || a.active;
  if (!any) return stage_control_mgr_local::text(" No active axis ");
  const bool has_x = mc->x_axis < kMcAxes, has_y = mc->y_axis < kMcAxes, has_t = mc->t_axis < kMcAxes;
  // Polar needs a T axis and no complete X/Y pair: X, Y and T together are Cartesian, X and T
  // polar, X alone Cartesian.
  info_.coordSys = (has_x && has_y) || !has_t ? SC_CARTESIAN : SC_POLAR;
  info_.present = 1;
  info_.si = si;
  (void)sc_set_motion_info(&info_, mc);
  numShownAxes_ = 0;
  validAxesMask_ = 0;
  // A slot counts when its axis exists and has a home type; the count and the mask are kept in
  // step. With X, Y and Z valid the count is 3 and the mask has those three bits.
  for (int i = 0; i < kScSlots; ++i) {
    const mcAxis* a = hasAxis(i) ? axisRecord(i) : nullptr;
    if (a && a->home_type != stage_control_mgr_local::kTypeNone) {
      ++numShownAxes_;
      validAxesMask_ |= sc_bit(i);
    }
  }
  // When Z and A are the sole valid axes and there is no Z encoder, A is dropped again: the count
  // goes from 2 to 1 and Z remains.
  if (validAxesMask_ == (sc_bit(SC_Z) | sc_bit(SC_A)) && !si->zEncoder) {
    --numShownAxes_;
    validAxesMask_ &= ~sc_bit(SC_A);
  }
  computeLayout();
  // Stays 1 for a Cartesian stage and becomes 0 for a polar one whose T axis has a travel_zero of
  // 0. convertCoordsTo hands it to the conversion into polar coordinates.
  polarUnfolded_ = 1;
  if (info_.coordSys == SC_POLAR) {
    const mcAxis* t = axisRecord(SC_T);
    if (!t) {
      error(rt::sel<"getInfo">, "invalid axis");
      return nullptr;
    }
    if (t->travel_zero == 0) polarUnfolded_ = 0;
  }
  // A readout made for the former set of axes is not kept.
  deleteReadout();
  return nullptr;
}

// The lock is given back when getInfo had no message; a message is freed here, so the caller does
// not learn of it.
SCMgr* SCMgr::reset() {
  rt::CharString* m = getInfo();
  if (m) m->free();
  else releaseLock();
  return this;
}

SCMgr* SCMgr::getInfoInto(void* out) {
  // Hands out a pointer to the manager's own record, not a copy: the caller must not free it, and
  // a later getInfo changes what it points to. It is null while no stage is present.
  if (out) *static_cast<StageAxisInfo**>(out) = info_.present ? &info_ : nullptr;
  return this;
}

int32_t SCMgr::xStageExists() const { return info_.present && hasAxis(SC_X) ? 1 : 0; }
int32_t SCMgr::yStageExists() const { return info_.present && hasAxis(SC_Y) ? 1 : 0; }
int32_t SCMgr::zStageExists() const { return info_.present && hasAxis(SC_Z) ? 1 : 0; }

// Either position-instrument entry of the calibration (the encoded and the interferometer radius
// scales) configured means a Z axis the auto null does not use.
int32_t SCMgr::zStageIsLowPrecision() const {
  const sysInfo* si = info_.si;
  return info_.present && si && (si->encodedRadiusScale.present == 1 || si->intfRadiusScale.present == 1) ? 1 : 0;
}

// Asks the application afresh instead of reading info_.present, and unlike getInfo takes control
// of the instrument in doing so. Do not call it where that side effect is unwanted.
int32_t SCMgr::areStagesPresent() {
  if (!model_) {
    error(rt::sel<"areStagesPresent">, "masterModel is nil");
    return 0;
  }
  rt::Object* hw = model_->respondsTo(rt::sel<"assumeControlOfInstrHardware">)
                       ? model_->perform(rt::sel<"assumeControlOfInstrHardware">).obj()
                       : nullptr;
  return hw && hw->respondsTo(rt::sel<"motionCtrlInfoPtr">) && hw->perform(rt::sel<"motionCtrlInfoPtr">).ptr() ? 1 : 0;
}

int32_t SCMgr::areStagesHomed() const {
  if (!info_.present) return 0;
  for (int i = 0; i < kScSlots; ++i) {
    const mcAxis* a = axisRecord(i);
    // Z is left out, so a stage whose Z is not homed still counts as homed here. Inactive axes do
    // not count either.
    if (a && a->active && a->label != 'Z' && !a->homed) return 0;
  }
  return 1;
}

int32_t SCMgr::areStagesMoving() const {
  if (!info_.present) return 0;
  int moving = 0;
  // A query that fails is answered like a stage at rest, with 0.
  return sc_axes_moving(&info_, validAxesMask_, &moving) == 0 && moving ? 1 : 0;
}

rt::CharString* SCMgr::verifyActive() const { return info_.present ? nullptr : stage_control_mgr_local::text(stage_control_mgr_local::kNotActive); }

rt::CharString* SCMgr::verifyActiveAndHomed() const {
  if (!info_.present) return stage_control_mgr_local::text(stage_control_mgr_local::kNotActive);
  // The state is read from the controller record at each call, so a reset need or kill switch
  // noted there since getInfo is seen without reading the hardware again. A present stage implies
  // that info_.mc is set.
  if (info_.mc->state == MC_STATE_NEEDS_RESET) return stage_control_mgr_local::error_message(ERR_MC_NEEDS_RESET);
  if (info_.mc->state == MC_STATE_KILL_SWITCH) return stage_control_mgr_local::error_message(ERR_MC_KILL_SWITCH);
  return areStagesHomed() ? nullptr : stage_control_mgr_local::text(stage_control_mgr_local::kNotHomed);
}

rt::CharString* SCMgr::validateAxis(int32_t slot) const {
  if (rt::CharString* m = verifyActive()) return m;
  return slot >= 0 && slot < kScSlots && hasAxis(slot) ? nullptr : stage_control_mgr_local::text(" Invalid stage axis ");
}

rt::CharString* SCMgr::validateCoordAxisNdx(double value, int32_t slot) const {
  const float v = float(value);
  // Comes before the axis test, so a vector may leave slots of missing axes not set and still be
  // valid.
  if (!sc_is_set(v)) return nullptr;
  if (rt::CharString* m = validateAxis(slot)) return m;
  const mcAxis* a = axisRecord(slot);
  if (!a) {
    const_cast<SCMgr*>(this)->error(rt::sel<"validateCoord:axisNdx:">, "invalid axis");
    return stage_control_mgr_local::text(messageText(kMsgInternalError));
  }
  // Both limits at 0 mean that the axis has no travel limits, not that it may stand at 0 alone.
  if (a->travel_min == 0 && a->travel_max == 0) return nullptr;
  // The small margin keeps a value at the limit from being refused for float rounding: with a
  // travel of -6 to 6, 6 passes and 6.01 does not.
  const float lo = float(double(a->travel_min) - 1e-6), hi = float(double(a->travel_max) + 1e-6);
  if (!(v < lo || v > hi)) return nullptr;
  char buf[160];
  std::snprintf(buf, sizeof buf, " Coordinate out of range on the %c axis\n value: %.3f (min = %.3f, max = %.3f) ",
                a->label, double(v), double(lo), double(hi));
  return stage_control_mgr_local::text(buf);
}

rt::CharString* SCMgr::validateCoords(void* coords) const { return validateCoordsAxesMask(coords, validAxesMask_); }

// Slots outside the mask or not set are skipped, and the first refused slot ends the check with
// its message. A null vector has nothing to refuse and passes.
rt::CharString* SCMgr::validateCoordsAxesMask(void* coords, uint32_t mask) const {
  const auto* c = static_cast<const float*>(coords);
  for (int i = 0; c && i < kScSlots; ++i)
    if ((mask & sc_bit(i)) && sc_is_set(c[i]))
      if (rt::CharString* m = validateCoordAxisNdx(c[i], i)) return m;
  return nullptr;
}

bool SCMgr::usesPositionInstrumentForZ() const {
  return info_.si && info_.mc && info_.mc->z_axis < kMcAxes && info_.si->posInstrType != 0 &&
         info_.si->dmiInitialized;
}

// The instrument is read in millimeters and the result is in inches: 25.4 gives 1. On an error
// value keeps what it held, which the caller uses to tell that there was no reading.
int SCMgr::readPositionInstrumentZ(float* value) const {
  double mm = 0;
  int err = pi_dmiCtrl_readPos(info_.si, stage_control_mgr_local::kUnitMillimeters, &mm);
  if (!err) *value = float(mm * stage_control_mgr_local::kMmToInches);
  return err;
}

rt::CharString* SCMgr::getCoordIntoAxisNdx(void* out, int32_t slot) const {
  auto* v = static_cast<float*>(out);
  if (!v) return stage_control_mgr_local::text(messageText(kMsgInternalError));
  *v = kScNotSet;
  // The output already holds the not-set marker here, so each failure below leaves it not set.
  if (rt::CharString* m = validateAxis(slot)) return m;
  const mcAxis* a = axisRecord(slot);
  const int axis = info_.axis[slot];
  float value = kScNotSet;
  int err = 0;
  if (!a || a->home_type != stage_control_mgr_local::kTypeUnused) {
    err = mc_get_pos(info_.mc, axis, &value);
    // A reading slightly past a travel limit is reported as the limit: with a travel of 0 to 10,
    // 10.02 becomes 10. Such a position therefore passes the range check when the stage is sent
    // back to it.
    if (!err && a && !(a->travel_min == 0 && a->travel_max == 0)) {
      const double lo = double(a->travel_min), hi = double(a->travel_max);
      if (double(value) < lo - 1e-6) value = a->travel_min;
      else if (double(value) > hi + 1e-6) value = a->travel_max;
    }
  } else if (!a->homed) {
    // An axis of this type that is not homed is not an error: the slot stays not set and the
    // caller goes on to the next one.
    return nullptr;
  } else {
    if (axis == info_.mc->z_axis && usesPositionInstrumentForZ()) err = readPositionInstrumentZ(&value);
    // The controller is the fallback when the position instrument is not used, fails or gives no
    // value; its result then replaces the earlier error.
    if (err || !sc_is_set(value)) err = mc_get_pos(info_.mc, axis, &value);
  }
  if (err) return stage_control_mgr_local::reading_failed(err, a, axis);
  *v = value;
  return nullptr;
}

rt::CharString* SCMgr::getCoordsInto(void* coords) const { return getCoordsIntoAxesMask(coords, validAxesMask_); }

// Stops at the first axis that fails, with the earlier slots already filled. Slots outside the
// mask are not written, so the caller clears the vector beforehand.
rt::CharString* SCMgr::getCoordsIntoAxesMask(void* coords, uint32_t mask) const {
  auto* c = static_cast<float*>(coords);
  for (int i = 0; c && i < kScSlots; ++i)
    if (mask & sc_bit(i))
      if (rt::CharString* m = getCoordIntoAxisNdx(&c[i], i)) return m;
  return nullptr;
}

// The lock, then the step, then the lock given back when this call took it.
rt::CharString* SCMgr::lockedRun(int (SCMgr::*step)()) {
  if (!info_.present) return stage_control_mgr_local::text(stage_control_mgr_local::kNotActive);
  // The lock is a flag and not a count, so just the call that took it may give it back. A caller
  // that already holds it still holds it after the step.
  const bool take = !locked_;
  if (take)
    if (rt::CharString* m = getLock()) return m;
  // The steps use info_.mc without a test and rely on the presence check above. After a successful
  // step getInfo reads the hardware again while the lock is still held, and its message, if there
  // is one, becomes the answer.
  const int err = (this->*step)();
  // The roll and pitch search after the stage's own has its own message.
  rt::CharString* m = err == -ERR_MC_CANT_FIND_HOME ? stage_control_mgr_local::text(" Cannot find pitch and roll axes home positions. ")
                      : err                          ? stage_control_mgr_local::error_message(err)
                                                     : getInfo();
  if (take) releaseLock();
  return m;
}

rt::CharString* SCMgr::gotoCoordsAxesMask(void* coords, uint32_t mask) {
  // State and range are checked before the lock is taken, so a refused move does not touch the
  // joystick or the position reports.
  if (rt::CharString* m = verifyActiveAndHomed()) return m;
  if (rt::CharString* m = validateCoordsAxesMask(coords, mask)) return m;
  const bool take = !locked_;
  if (take)
    if (rt::CharString* m = getLock()) return m;
  const int err = sc_move_to_coords(&info_, static_cast<const float*>(coords), 0, 1);
  // Given back before the result is looked at, so a failed move does not keep the lock.
  if (take) releaseLock();
  return stage_control_mgr_local::error_message(err);
}

rt::CharString* SCMgr::gotoStageOrigin() {
  if (rt::CharString* m = verifyActiveAndHomed()) return m;
  StageCoords c;
  sc_clear_coords(c);
  uint32_t mask = 0;
  for (int i = 0; i < kScSlots; ++i) {
    // Z is left out, so going to the origin does not move the focus. Slots passed over here stay
    // not set, and the mask names exactly the slots that were given a 0.
    const mcAxis* a = (validAxesMask_ & sc_bit(i)) && i != SC_Z ? axisRecord(i) : nullptr;
    if (!a || a->home_type == stage_control_mgr_local::kTypeNone || a->home_type == stage_control_mgr_local::kTypeUnused) continue;
    c[i] = 0;
    mask |= sc_bit(i);
  }
  return gotoCoordsAxesMask(c, mask);
}

int SCMgr::homeStageStep() {
  int err = mc_find_stage_home(info_.mc);
  if (err) return err;
  // On this board the roll and pitch search follows, after the stage's own search has succeeded.
  // Its failure to find home is returned negated, which lets lockedRun tell it from the same error
  // of the first search.
  if (info_.si && info_.si->board_type == kBoardFtp) {
    err = mc_find_pr_home(info_.mc);
    // The roll and pitch search has its own message.
    if (err == ERR_MC_CANT_FIND_HOME) return -ERR_MC_CANT_FIND_HOME;
  }
  return err;
}

int SCMgr::homeZStep() {
  // These two states are refused before the search starts; the same test opens the roll and pitch
  // search and the search of all axes.
  if (info_.mc->state == MC_STATE_NEEDS_RESET) return ERR_MC_NEEDS_RESET;
  if (info_.mc->state == MC_STATE_KILL_SWITCH) return ERR_MC_KILL_SWITCH;
  return mc_smart_z_home(info_.si, info_.mc);
}

int SCMgr::homePRStep() {
  if (info_.mc->state == MC_STATE_NEEDS_RESET) return ERR_MC_NEEDS_RESET;
  if (info_.mc->state == MC_STATE_KILL_SWITCH) return ERR_MC_KILL_SWITCH;
  return mc_find_pr_home(info_.mc);
}

int SCMgr::homeAllStep() {
  if (info_.mc->state == MC_STATE_NEEDS_RESET) return ERR_MC_NEEDS_RESET;
  if (info_.mc->state == MC_STATE_KILL_SWITCH) return ERR_MC_KILL_SWITCH;
  // Without a system record the serial number is passed as 0.
  return mc_find_all_stage_home(info_.mc, info_.si ? uint32_t(info_.si->sysSerial) : 0);
}

rt::CharString* SCMgr::findStageHome() { return lockedRun(&SCMgr::homeStageStep); }

rt::CharString* SCMgr::findZAxisHome() { return lockedRun(&SCMgr::homeZStep); }
rt::CharString* SCMgr::findPRAxesHome() { return lockedRun(&SCMgr::homePRStep); }
rt::CharString* SCMgr::findAllStageHome() { return lockedRun(&SCMgr::homeAllStep); }

rt::CharString* SCMgr::waitForStop() { return waitForStopMask(validAxesMask_); }

rt::CharString* SCMgr::waitForStopMask(uint32_t mask) { return stage_control_mgr_local::error_message(sc_wait_for_stop_mask(&info_, mask)); }

rt::CharString* SCMgr::getLock() {
  // Asking again while the lock is held succeeds and changes nothing. There is no nesting, so one
  // releaseLock ends it for everyone.
  if (locked_) return nullptr;
  if (rt::CharString* m = verifyActive()) return m;
  // The axes have to be at rest before the joystick is taken away; a wait that fails refuses the
  // lock before anything has been switched off.
  if (rt::CharString* m = waitForStop()) return m;
  mcInfo* mc = info_.mc;
  int16_t status[kMcAxes] = {};
  int err = mc_driver_table.get_status(mc, kMcAllAxes, status);
  if (err) return stage_control_mgr_local::error_message(err);
  err = mc_driver_table.disable_joy(mc, kMcAllAxes);
  if (!err) err = mc_driver_table.disable_pos_report(mc);
  // The rest of the program takes a held lock to mean that no axis is under the joystick: an axis
  // still under it refuses the lock, and a refused lock gives the joystick and reports back.
  if (!err && !mc_joysticks_off(mc)) err = ERR_MC_MISC;
  // Both are switched on again whichever step failed, and their own results are ignored so that
  // the first error is the one reported.
  if (err) {
    (void)mc_driver_table.enable_joy(mc, kMcAllAxes);
    (void)mc_driver_table.enable_pos_report(mc);
    return stage_control_mgr_local::error_message(err);
  }
  // Set last, so that a held lock means every step above succeeded.
  locked_ = 1;
  return nullptr;
}

SCMgr* SCMgr::releaseLock() {
  if (!locked_) return this;
  // Waits for the stage before the joystick gets it back. A failed wait does not stop the release,
  // otherwise the joystick would stay off, so its message is freed here.
  if (rt::CharString* m = waitForStop()) m->free();
  if (info_.mc) {
    (void)mc_driver_table.enable_joy(info_.mc, kMcAllAxes);
    (void)mc_driver_table.enable_pos_report(info_.mc);
  }
  locked_ = 0;
  return this;
}

// Differs from releaseLock in the joystick: it is restored from the state in joy instead of being
// switched on for all axes.
SCMgr* SCMgr::releaseLockTo(const uint8_t* joy) {
  if (!locked_) return this;
  if (rt::CharString* m = waitForStop()) m->free();
  if (info_.mc) {
    (void)mc_restore_joystick(info_.mc, joy);
    (void)mc_driver_table.enable_pos_report(info_.mc);
  }
  locked_ = 0;
  return this;
}

rt::CharString* SCMgr::convertCoordsTo(void* coords, int32_t system) {
  auto* c = static_cast<float*>(coords);
  int err = 0;
  // The same array is input and output, so a caller that must keep its values on failure passes a
  // copy, as SCPosition does. Any message returned is the caller's to free.
  if (system == SC_POLAR) err = sc_cart_to_polar(c, c, polarUnfolded_);
  else if (system == SC_CARTESIAN) err = sc_polar_to_cart(c, c);
  else {
    error(rt::sel<"convertCoords:to:">, "invalid coordinate system");
    return stage_control_mgr_local::text("invalid coordinate system");
  }
  return err ? stage_control_mgr_local::text(" Invalid coordinates ") : nullptr;
}

SCMgr* SCMgr::convertPosition(rt::Object*) {
  error(rt::sel<"convertPosition:">, "Method |%s| not implemented", "convertPosition:");
  return this;
}

// Positions exchange slots 0 to 5 with the manager in the stage units.
rt::CharString* SCMgr::positionCoords(rt::Object* pos, const char* what, float* coords) {
  if (!stage_control_mgr_local::is_position(pos)) {
    error("%s", what);
    return stage_control_mgr_local::text(messageText(kMsgInternalError));
  }
  // A position of the other system is refused, not converted: a polar position on a Cartesian
  // stage has to change its own system first.
  if (int32_t(pos->perform(rt::sel<"getCoordSys">).integer()) != info_.coordSys) return stage_control_mgr_local::text("invalid coordinate system");
  sc_clear_coords(coords);
  if (coords)
    pos->perform(rt::sel<"getCoordsInto:linUnit:angUnit:">, rt::Value::record(coords, 0), info_.linUnit, info_.angUnit);
  return nullptr;
}

rt::CharString* SCMgr::getPositionInto(rt::Object* pos) { return getPositionIntoAxesMask(pos, validAxesMask_); }

rt::CharString* SCMgr::getPositionIntoAxesMask(rt::Object* pos, uint32_t mask) {
  if (!stage_control_mgr_local::is_position(pos)) {
    error(rt::sel<"getPositionInto:axesMask:">, "not an SCPosition");
    return stage_control_mgr_local::text(messageText(kMsgInternalError));
  }
  if (int32_t(pos->perform(rt::sel<"getCoordSys">).integer()) != info_.coordSys) return stage_control_mgr_local::text("invalid coordinate system");
  if (rt::CharString* m = verifyActiveAndHomed()) return m;
  // Read into a local vector first, so a reading that fails leaves the position unchanged.
  StageCoords c;
  sc_clear_coords(c);
  if (rt::CharString* m = getCoordsIntoAxesMask(c, mask)) return m;
  // The position converts from the stage units into its own and replaces its slots 0 to 5. Axes
  // outside the mask arrive as not set and clear what the position held there.
  pos->perform(rt::sel<"setCoords:linUnit:angUnit:">, rt::Value::record(c, 0), info_.linUnit, info_.angUnit);
  return nullptr;
}

rt::CharString* SCMgr::validatePosition(rt::Object* pos) { return validatePositionAxesMask(pos, validAxesMask_); }

// Applies the checks of gotoPosition with the same mask, but takes no lock and moves nothing.
rt::CharString* SCMgr::validatePositionAxesMask(rt::Object* pos, uint32_t mask) {
  StageCoords c;
  if (rt::CharString* m = positionCoords(pos, "pos is not an SCPosition", nullptr)) return m;
  if (rt::CharString* m = verifyActiveAndHomed()) return m;
  (void)positionCoords(pos, "pos is not an SCPosition", c);
  return validateCoordsAxesMask(c, mask);
}

rt::CharString* SCMgr::gotoPosition(rt::Object* pos) { return gotoPositionAxesMask(pos, validAxesMask_); }

rt::CharString* SCMgr::gotoPositionAxesMask(rt::Object* pos, uint32_t mask) {
  if (!stage_control_mgr_local::is_position(pos)) {
    error(rt::sel<"gotoPosition:axesMask:">, "pos is not an SCPosition");
    return stage_control_mgr_local::text(messageText(kMsgInternalError));
  }
  if (rt::CharString* m = verifyActiveAndHomed()) return m;
  StageCoords c;
  // From here on the values are in the stage units: an X of 25.4 in a millimeter position becomes
  // 1 on a stage in inches, which is what the travel limits are compared with.
  if (rt::CharString* m = positionCoords(pos, "pos is not an SCPosition", c)) return m;
  return gotoCoordsAxesMask(c, mask);
}

rt::Object* SCMgr::getCurrentPosition() {
  const rt::Class* cls = rt::class_named("SCPosition");
  if (!cls) return nullptr;
  // Owned until the end, so the early return below frees the new position; release then hands it
  // to the caller, who must free it.
  rt::Owned<rt::Object> pos(cls->create());
  // The system has to be set before the reading, because getPositionInto refuses a position whose
  // system differs from the stage's. With the units set too, the values are stored without
  // conversion.
  pos->perform(rt::sel<"setCoordSys:">, int32_t(info_.coordSys));
  pos->perform(rt::sel<"setLinUnit:">, info_.linUnit);
  pos->perform(rt::sel<"setAngUnit:">, info_.angUnit);
  // The message is freed here, so the caller sees nil without the reason.
  if (rt::Owned<rt::CharString> m(getPositionInto(pos.get())); m) return nullptr;
  return pos.release();
}
