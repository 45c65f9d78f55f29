/*
 * Provides an instrument helper that holds a stage manager, and a manager that connects the
 * encoded zoom of an instrument to the application's cells and buttons. A button command gets the
 * instrument record from commandRecord, calls the zoom driver and ends in errorCheck, which
 * reports a failure and raises userAbortFlag. Position changes run through rqiEncZoomPosChanged,
 * which reads the magnification and passes it to rqiEncZoomMagChanged for the attribute cell and
 * the calibrator's panel. The cells exist only after the add methods have run with a suitable
 * parent, so the other methods test their pointers. The instrument record is asked from the model
 * on each use and not kept.
 */
#include "applications/interferometer/assist_managers.h"

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/app_host.h"
#include "files/data_file/data_file_header.h"
#include "instrument/acquisition/acq_parms.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/can/rqi_enc_zoom.h"
#include "instrument/inst_dispatch.h"
#include "runtime/ask.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(AssistMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:stageControlMgr:", newForModelStages), TS_OP("stageControlMgr", stageControlMgr));
// The instrument's zoom change event and rqiEncZoomPosChanged are bound to the same method, so
// both refresh the shown magnification in the same way.
TS_CLASS(RqiEncZoomMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("addParametersToMasterModel:", addParametersToMasterModelMenu),
         TS_OP("addAttributesToMasterModel:", addAttributesToMasterModelMenu),
         TS_OP("addActuatorsToMasterModel", addActuatorsToMasterModel),
         TS_OP("addStaticAttributesToCltn:", addStaticAttributesToCltn), TS_OP("newInstrHardware", newInstrHardware),
         TS_OP("setRqiEncZoomStdMagSelections", setRqiEncZoomStdMagSelections),
         TS_OP("setRqiEncZoomVarMagRange", setRqiEncZoomVarMagRange),
         TS_OP("getRqiEncZoomCurMag:", getRqiEncZoomCurMag), TS_OP("rqiEncZoomMagChanged:", rqiEncZoomMagChanged),
         TS_OP("rqiEncZoomPosChanged", rqiEncZoomPosChanged),
         TS_OP("processInstrRqiZoomChangeEvent", rqiEncZoomPosChanged),
         TS_OP("setAttrCellsFromAcqParms:", setAttrCellsFromAcqParms),
         TS_OP("setAttrCellsFromDfAttr:", setAttrCellsFromDfAttr),
         TS_OP("userSetRqiEncZoomMinMag", userSetRqiEncZoomMinMag),
         TS_OP("userSetRqiEncZoomMaxMag", userSetRqiEncZoomMaxMag),
         TS_OP("userSetRqiEncZoomStdMag", userSetRqiEncZoomStdMag),
         TS_OP("userSetRqiEncZoomVarMag", userSetRqiEncZoomVarMag),
         TS_OP("userGetRqiEncZoomVarMag", userGetRqiEncZoomVarMag), TS_OP("userLockRqiEncZoom", userLockRqiEncZoom),
         TS_OP("userUnlockRqiEncZoom", userUnlockRqiEncZoom));

AssistMgr* AssistMgr::newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages) {
  auto* m = static_cast<AssistMgr*>(newForModel(cls ? cls : staticClass(), model));
  m->stages_ = stages;
  // A manager made without the two it works for says which is missing; it is made all the same.
  if (!model) tb_printf("%s: nil masterModel\n", m->isA()->name());
  if (!stages) tb_printf("%s: nil stageControlMgr\n", m->isA()->name());
  return m;
}

namespace {
// Answers null when there is no model or it does not implement sysInfoPtr; callers have to allow
// for that.
sysInfo* record_of(rt::Object* app) {
  return app && app->respondsTo(rt::sel<"sysInfoPtr">) ? static_cast<sysInfo*>(app->perform(rt::sel<"sysInfoPtr">).ptr())
                                                       : nullptr;
}
}  // namespace

namespace {
// User message numbers for an instrument without an encoded zoom and for a model that gives no
// instrument record.
constexpr int32_t kMsgNoZoom = 566, kMsgNoInstrument = 781;

NumPC* zoom_number(MnuPC* g, const char* ident, const char* label) {
  auto* n = rt::make<NumPC>();
  n->labelSTR(label)->identSTR(ident);
  n->defaultWidth(5)->defaultPrec(3);
  g->addChild(n);
  return n;
}
// Answers null when the parent is not a ParamCell. The calling add method then returns early and
// its cell pointers are not set.
MnuPC* group(rt::Object* parent, const char* ident) {
  auto* p = dynamic_cast<ParamCell*>(parent);
  if (!p) return nullptr;
  auto* g = rt::make<MnuPC>();
  g->identSTR(ident)->labelSTR("RQI Encoded Zoom");
  p->addChild(g);
  return g;
}
}  // namespace

RqiEncZoomMgr* RqiEncZoomMgr::addParametersToMasterModelMenu(rt::Object* parent) {
  MnuPC* g = group(parent, "P_RQI_ENC_ZOOM");
  if (!g) return this;
  // The single "None" entry stands until setRqiEncZoomStdMagSelections fills the list from the
  // instrument record.
  stdMag_ = SelPC::withEntries("P_RQI_ENC_ZOOM_STD_MAG", "RQI Encoded Zoom Std Mag:", {{0, "None"}});
  stdMag_->maxLen(5);
  stdMag_->selectionKey(0);
  g->addChild(stdMag_);
  varMag_ = zoom_number(g, "P_RQI_ENC_ZOOM_VAR_MAG", "RQI Encoded Zoom Var Mag:");
  // Starting limits only; setRqiEncZoomVarMagRange replaces them with the range the instrument
  // reports.
  varMag_->minNumber(0.5)->maxNumber(6);
  varMag_->number(1);
  return this;
}

RqiEncZoomMgr* RqiEncZoomMgr::addAttributesToMasterModelMenu(rt::Object* parent) {
  MnuPC* g = group(parent, "A_RQI_ENC_ZOOM");
  if (!g) return this;
  // Two separate readings: this cell follows the zoom on the instrument, while the data cell shows
  // the magnification recorded with an acquisition or a data file.
  instrMag_ = zoom_number(g, "A_RQI_ENC_ZOOM_INSTR_MAG", "RQI Encoded Zoom Instr Mag:");
  dataMag_ = zoom_number(g, "A_RQI_ENC_ZOOM_DATA_MAG", "RQI Encoded Zoom Data Mag:");
  instrMag_->readOnly(1);
  dataMag_->readOnly(1);
  return this;
}

RqiEncZoomMgr* RqiEncZoomMgr::addStaticAttributesToCltn(rt::Object* cltn) {
  // Needs addAttributesToMasterModelMenu to have run first; before that there is no cell and
  // nothing is added.
  if (auto* c = dynamic_cast<rt::OrdCltn*>(cltn); c && instrMag_) c->add(instrMag_);
  return this;
}

RqiEncZoomMgr* RqiEncZoomMgr::addActuatorsToMasterModel() {
  auto* a = dynamic_cast<App*>(model_);
  if (!a) return this;
  auto* g = rt::make<MnuPC>();
  g->identSTR("B_RQI_ENC_ZOOM")->labelSTR("RQI Encoded Zoom");
  const struct {
    const char* ident;
    const char* label;
    rt::Sel action;
  } buttons[] = {
      {"B_SET_RQI_ENC_ZOOM_MIN_MAG", "Set RQI Encoded Zoom Min Mag", rt::sel<"userSetRqiEncZoomMinMag">},
      {"B_SET_RQI_ENC_ZOOM_MAX_MAG", "Set RQI Encoded Zoom Max Mag", rt::sel<"userSetRqiEncZoomMaxMag">},
      {"B_SET_RQI_ENC_ZOOM_STD_MAG", "Set RQI Encoded Zoom Std Mag", rt::sel<"userSetRqiEncZoomStdMag">},
      {"B_SET_RQI_ENC_ZOOM_VAR_MAG", "Set RQI Encoded Zoom Var Mag", rt::sel<"userSetRqiEncZoomVarMag">},
      {"B_GET_RQI_ENC_ZOOM_VAR_MAG", "Get RQI Encoded Zoom Var Mag", rt::sel<"userGetRqiEncZoomVarMag">},
      {"B_LOCK_RQI_ENC_ZOOM", "Lock RQI Encoded Zoom", rt::sel<"userLockRqiEncZoom">},
      {"B_UNLOCK_RQI_ENC_ZOOM", "Unlock RQI Encoded Zoom", rt::sel<"userUnlockRqiEncZoom">},
  };
  for (const auto& button : buttons) {
    auto* b = rt::make<ActPC>();
    b->identSTR(button.ident)->labelSTR(button.label);
    // A press reaches this manager by selector, so an action named in the table above also needs
    // its TS_OP entry in the class definition.
    b->client(this)->actionSelector(button.action);
    g->addChild(b);
  }
  a->addActuator(g);
  return this;
}

RqiEncZoomMgr* RqiEncZoomMgr::newInstrHardware() {
  setRqiEncZoomStdMagSelections();
  return rqiEncZoomPosChanged();
}

// Rebuilds the list of standard magnifications from the instrument record and selects the first
// entry. Without an encoded zoom or a usable value the list holds just "None".
RqiEncZoomMgr* RqiEncZoomMgr::setRqiEncZoomStdMagSelections() {
  if (!stdMag_) return this;
  stdMag_->removeDependent(this);
  stdMag_->clear();
  stdMag_->maxLen(5);
  const sysInfo* si = record_of(model_);
  int32_t key = 0;
  if (inst_has_enc_zoom(si) && si->encZoom) {
    const sysEncZoom& z = *si->encZoom;
    for (int i = 0; i < z.stdMagCount && i < kSysMags; ++i) {
      // Entries that are not positive are passed over without using up a key, so keys stay
      // consecutive: 1, 0, 2 gives key 0 for "1.000" and key 1 for "2.000".
      if (!(z.stdMags[i] > 0)) continue;
      char label[32];
      // The label is more than display text: move parses it back into the magnification it
      // commands. A stored 1.6667 is therefore sent as 1.667, and a change of this format changes
      // what the zoom is told.
      std::snprintf(label, sizeof label, "%5.3f", z.stdMags[i]);
      stdMag_->addKeyLabelSTR(key++, label);
    }
  }
  if (!key) stdMag_->addKeyLabelSTR(0, "None");
  stdMag_->selectionKey(0);
  return this;
}

RqiEncZoomMgr* RqiEncZoomMgr::setRqiEncZoomVarMagRange() {
  sysInfo* si = record_of(model_);
  if (!varMag_ || !inst_has_enc_zoom(si)) return this;
  double low = 0, high = 0;
  char msg[kEncZoomMsgBytes] = "";
  // When the range cannot be read, the cell keeps its limits and its value.
  if (rqi_enc_zoom_get_mag_range(si, 1, &low, &high, msg)) return this;
  varMag_->minNumber(low)->maxNumber(high);
  // The present value is pulled inside the new limits: with a range of 0.8 to 4, a value of 6
  // becomes 4.
  if (varMag_->number() < low) varMag_->number(low);
  if (varMag_->number() > high) varMag_->number(high);
  return this;
}

// Writes the magnification through out, which must point to a double, and returns a user message
// number or 0. A missing zoom gives magnification 0 with result 0, so a caller has to look at the
// value as well as the result.
int32_t RqiEncZoomMgr::getRqiEncZoomCurMag(void* out) {
  auto* mag = static_cast<double*>(out);
  *mag = 0;
  sysInfo* si = record_of(model_);
  if (!si || !inst_has_enc_zoom(si)) return 0;
  char msg[kEncZoomMsgBytes] = "";
  const int err = rqi_enc_zoom_get_cur_mag(si, 1, mag, msg);
  if (err) *mag = 0;
  return err ? errorNumToMessage(err) : 0;
}

RqiEncZoomMgr* RqiEncZoomMgr::rqiEncZoomPosChanged() {
  if (!inst_has_enc_zoom(record_of(model_))) return this;
  double mag = 0;
  (void)getRqiEncZoomCurMag(&mag);
  // The error result is dropped on purpose of display: a failed read leaves 0, which blanks the
  // instrument cell in the next method.
  return rqiEncZoomMagChanged(mag);
}

RqiEncZoomMgr* RqiEncZoomMgr::rqiEncZoomMagChanged(double mag) {
  if (instrMag_) {
    if (mag > 0) instrMag_->number(mag);
    else instrMag_->reset();
  }
  rt::Object* cal = rt::ask_obj(model_, rt::sel<"calibrator">);
  rt::Object* panel = rt::ask_obj(cal, rt::sel<"cntrlr">);
  // The panel gets the value as it came, including 0 for an unknown magnification, and only if it
  // implements the selector.
  if (panel && panel->respondsTo(rt::sel<"rqiEncZoomMagChanged:">)) panel->perform(rt::sel<"rqiEncZoomMagChanged:">, mag);
  return this;
}

RqiEncZoomMgr* RqiEncZoomMgr::setAttrCellsFromAcqParms(void* record) {
  const auto* ap = static_cast<const acqParms*>(record);
  if (!dataMag_ || !ap) return this;
  // A magnification that is not positive counts as not recorded and blanks the cell; a null record
  // leaves the cell as it was.
  if (ap->enc_zoom_mag > 0) dataMag_->number(ap->enc_zoom_mag);
  else dataMag_->reset();
  return this;
}

RqiEncZoomMgr* RqiEncZoomMgr::setAttrCellsFromDfAttr(void* record) {
  const auto* d = static_cast<const dfAttr*>(record);
  if (!dataMag_ || !d) return this;
  if (d->enc_zoom > 0) dataMag_->number(d->enc_zoom);
  else dataMag_->reset();
  return this;
}

// Gives the record a button command works on, or null with the reason in message. Exactly one of
// the two is set, so callers test the record and pass the message on to errorCheck.
sysInfo* RqiEncZoomMgr::commandRecord(int32_t* message) {
  sysInfo* si = record_of(model_);
  *message = !si ? kMsgNoInstrument : !inst_has_enc_zoom(si) ? kMsgNoZoom : 0;
  return *message ? nullptr : si;
}

// Ends each command. A message from commandRecord takes precedence over the driver's error, which
// is translated only when there is none; with both 0 nothing is touched. A text from the driver is
// shown in place of the numbered message.
RqiEncZoomMgr* RqiEncZoomMgr::errorCheck(int32_t err, int32_t message, const char* text) {
  if (message == 0 && err != 0) message = errorNumToMessage(err);
  if (message == 0) return this;
  if (auto* a = dynamic_cast<App*>(model_)) {
    if (text && *text) {
      a->errorNum(-1);
      a->errorMessageSTR(text);
    } else {
      a->errorNum(message);
    }
  }
  // Raised even when the model is no App and no message could be set, so the failure still stops
  // whatever watches the flag.
  userAbortFlag = 1;
  return this;
}

// 0 minimum, 1 maximum, 2 standard, 3 variable.
RqiEncZoomMgr* RqiEncZoomMgr::move(int kind) {
  int32_t message = 0;
  sysInfo* si = commandRecord(&message);
  char text[kEncZoomMsgBytes] = "";
  int err = 0;
  if (si) {
    double mag = 0;
    if (kind == 2) {
      const char* label = stdMag_ ? stdMag_->selectionLabel() : nullptr;
      mag = label ? std::atof(label) : 0;
      // With "None" selected, atof gives 0 and the command ends quietly: no movement, no message,
      // no abort.
      if (!(mag > 0)) return this;
    } else if (kind == 3) {
      mag = varMag_ ? varMag_->number() : 0;
    }
    // The busy state must be popped once for each push, so there is no return between the two
    // calls.
    app_host().pushBusy();
    err = kind == 0   ? rqi_enc_zoom_move_to_min(si, text)
          : kind == 1 ? rqi_enc_zoom_move_to_max(si, text)
                      : rqi_enc_zoom_set_mag(si, mag, text);
    app_host().popBusy();
    if (!err) {
      // The minimum and maximum moves do not tell which magnification was reached, so it is read
      // back. The other two pass on the value that was commanded.
      if (kind < 2) rqiEncZoomPosChanged();
      else rqiEncZoomMagChanged(mag);
    }
  }
  // Also reached without a record: err is then 0 and the message from commandRecord is what gets
  // reported.
  return errorCheck(err, message, text);
}

RqiEncZoomMgr* RqiEncZoomMgr::userSetRqiEncZoomMinMag() { return move(0); }
RqiEncZoomMgr* RqiEncZoomMgr::userSetRqiEncZoomMaxMag() { return move(1); }
RqiEncZoomMgr* RqiEncZoomMgr::userSetRqiEncZoomStdMag() { return move(2); }
RqiEncZoomMgr* RqiEncZoomMgr::userSetRqiEncZoomVarMag() { return move(3); }

// Copies the zoom's present magnification into the variable magnification cell, the same cell
// userSetRqiEncZoomVarMag sends to the instrument.
RqiEncZoomMgr* RqiEncZoomMgr::userGetRqiEncZoomVarMag() {
  int32_t message = 0;
  sysInfo* si = commandRecord(&message);
  char text[kEncZoomMsgBytes] = "";
  int err = 0;
  if (si) {
    double mag = 0;
    err = rqi_enc_zoom_get_cur_mag(si, 1, &mag, text);
    // The cell keeps its value when the zoom stands outside what it accepts.
    if (!err && varMag_ && mag >= varMag_->minNumber() && mag <= varMag_->maxNumber()) varMag_->number(mag);
  }
  return errorCheck(err, message, text);
}

RqiEncZoomMgr* RqiEncZoomMgr::userLockRqiEncZoom() {
  int32_t message = 0;
  sysInfo* si = commandRecord(&message);
  // The second argument is 1 to lock and 0 to unlock. Without a record the driver is not called,
  // and as no text is passed a failure shows its numbered message.
  return errorCheck(si ? rqi_enc_zoom_lock(si, 1) : 0, message, nullptr);
}

RqiEncZoomMgr* RqiEncZoomMgr::userUnlockRqiEncZoom() {
  int32_t message = 0;
  sysInfo* si = commandRecord(&message);
  return errorCheck(si ? rqi_enc_zoom_lock(si, 0) : 0, message, nullptr);
}
