/*
 * Connects the absolute wavelength meter to the application's master model. Three methods build
 * groups of cells and hand them to the model, while cells_ keeps the attribute cells so that later
 * results can be written into them. An acquisition fills an array indexed by Reading; a data
 * file's record is first turned into the same kind of array, so both pass the same acceptance test
 * on their way to the cells. Starting the meter and acquiring need the system record supplied by
 * the model and do nothing without it. A failed meter call ends in showMeterError, which also
 * raises userAbortFlag.
 */
#include "hardware/abs_wave_meter_mgr.h"

#include <cfloat>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "files/data_file/data_file_header.h"
#include "instrument/wavemeter/awm.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/display/cursor.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/sel_pc.h"

TS_CLASS(AbsWaveMeterMgr, InstrumentMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:", newForApp), TS_OP("addParametersToMasterModel", addParametersToMasterModel),
         TS_OP("addAttributesToMasterModel", addAttributesToMasterModel),
         TS_OP("addActuatorsToMasterModel", addActuatorsToMasterModel),
         TS_OP("autoAcquisitionEnabled", autoAcquisitionEnabled), TS_OP("AWM_initialize", AWM_initialize),
         TS_OP("AWM_shutdown", AWM_shutdown), TS_OP("AWM_acquire", AWM_acquire),
         TS_OP("AWM_showLastError", AWM_showLastError),
         TS_OP("AWM_setAttrCellsFromAwmResults:", AWM_setAttrCellsFromAwmResults),
         TS_OP("AWM_setAttrCellsFromDfAttr:", AWM_setAttrCellsFromDfAttr),
         TS_OP("AWM_resetAttrCells", AWM_resetAttrCells));

namespace {

// The values are positions in the meter's result array and in cells_, so their order must stay
// that of the meter. The order on screen comes from kAttrRows instead.
enum Reading { kVacuum, kAir, kPower, kTemperature, kPressure, kHumidity, kQuality };

// The attribute cells in the order of the group, each with its reading and whether the reading
// must be above 0 (wavelengths), at least 0, or may take any value (temperature).
enum class Accept { kPositive, kNonNegative, kAny };
struct AttrRow {
  const char* ident;
  const char* label;
  Reading reading;
  Accept accept;
};
// Each row carries its own reading, so rows can be reordered without disturbing cells_. Every
// reading has exactly one row.
constexpr AttrRow kAttrRows[] = {
    {"A_AWM_VACUUM_WAVELENGTH", "AWM Vacuum Wavelength (nm):", kVacuum, Accept::kPositive},
    {"A_AWM_AIR_WAVELENGTH", "AWM Air Wavelength (nm):", kAir, Accept::kPositive},
    {"A_AWM_AIR_TEMPERATURE", "AWM Air Temperature (degC):", kTemperature, Accept::kAny},
    {"A_AWM_AIR_PRESSURE", "AWM Air Pressure (mmHg):", kPressure, Accept::kNonNegative},
    {"A_AWM_AIR_REL_HUMIDITY", "AWM Air Relative Humidity (%):", kHumidity, Accept::kNonNegative},
    {"A_AWM_AIR_QUALITY", "AWM Air Quality:", kQuality, Accept::kNonNegative},
    {"A_AWM_INPUT_POWER", "AWM Input Power (mW):", kPower, Accept::kNonNegative},
};

// The no-value mark is tested first, because kAny would otherwise let it through as a temperature.
// Past that test a wavelength of 0 is refused, while a pressure of 0 passes.
bool acceptable(double v, Accept a) {
  if (v == kAwmNoValue) return false;
  switch (a) {
    case Accept::kPositive: return v > 0;
    case Accept::kNonNegative: return v >= 0;
    case Accept::kAny: return true;
  }
  return false;
}

// Searches by reading, since the rows are not in Reading order. The reference stays valid because
// it points into a constant table.
const Accept& accept_of(Reading r) {
  for (const AttrRow& row : kAttrRows)
    if (row.reading == r) return row.accept;
  return kAttrRows[0].accept;
}

MnuPC* group(const char* ident, const char* label) {
  auto* g = rt::make<MnuPC>();
  g->identSTR(ident)->labelSTR(label);
  return g;
}

// Ownership of the cell ends here: the application takes it, or it is freed when there is no
// application or the operation is not answered. Callers must not use the group afterwards.
void hand_to(rt::Object* app, rt::Sel op, rt::Object* cell) {
  if (app && app->respondsTo(op))
    app->perform(op, cell);
  else
    cell->free();
}

const char* last_error_text(char* buffer, size_t size) {
  awm_get_last_error(buffer, size);
  return buffer;
}

}  // namespace

AbsWaveMeterMgr* AbsWaveMeterMgr::newForApp(const rt::Class* cls, rt::Object* app) {
  // Installed once for the process: the hooks are the same for every manager.
  static const bool installed = [] {
    // Both hooks are static methods and hold no pointer to a manager, so they stay usable after a
    // manager is freed.
    awm_set_message_box_hook(&AbsWaveMeterMgr::messageForMeter);
    awm_set_dialog_box_hook(&AbsWaveMeterMgr::decisionForMeter);
    return true;
  }();
  (void)installed;
  return static_cast<AbsWaveMeterMgr*>(newForModel(cls ? cls : staticClass(), app));
}

AbsWaveMeterMgr* AbsWaveMeterMgr::addParametersToMasterModel() {
  MnuPC* g = group("P_ABS_WAVE_METER", "Absolute Wavelength Meter");
  // The keys are what autoAcquisitionEnabled tests: 1 must remain the key of "Auto".
  acquisitionModePC_ = SelPC::withEntries("P_AWM_ACQUISITION_MODE", "AWM Acquisition Mode:", {{0, "Manual"}, {1, "Auto"}});
  acquisitionModePC_->selectionKey(0);
  acquisitionModePC_->dropDownMenu(0);
  g->addChild(acquisitionModePC_);
  hand_to(model_, rt::sel<"addParam:">, g);
  return this;
}

AbsWaveMeterMgr* AbsWaveMeterMgr::addAttributesToMasterModel() {
  MnuPC* g = group("A_ABS_WAVE_METER", "Absolute Wavelength Meter");
  for (const AttrRow& row : kAttrRows) {
    NumDC* c = NumDC::masterModelOptions(NumDC::staticClass(), model_, 6);
    c->identSTR(row.ident)->labelSTR(row.label);
    c->updateMode(2);
    c->menuKey(4);
    g->addChild(c);
    // Filed by reading rather than by row: the temperature row, index 2, goes to cells_[3], and
    // the input power row, index 6, goes to cells_[2].
    cells_[row.reading] = c;
  }
  hand_to(model_, rt::sel<"addAttrib:">, g);
  return this;
}

AbsWaveMeterMgr* AbsWaveMeterMgr::addActuatorsToMasterModel() {
  MnuPC* g = group("B_ABS_WAVE_METER", "Absolute Wavelength Meter");
  const struct {
    const char* ident;
    const char* label;
    rt::Sel action;
  } rows[] = {{"B_AWM_ACQUIRE", "AWM Acquire", rt::sel<"AWM_acquire">},
              {"B_AWM_SHOW_LAST_ERROR", "AWM Show Last Error", rt::sel<"AWM_showLastError">}};
  for (const auto& r : rows) {
    auto* b = rt::make<ActPC>();
    b->identSTR(r.ident)->labelSTR(r.label);
    // The button sends its action to this manager, so the manager must live as long as the button
    // can be pressed.
    b->client(this)->actionSelector(r.action);
    g->addChild(b);
  }
  hand_to(model_, rt::sel<"addActuator:">, g);
  return this;
}

// Before addParametersToMasterModel has run there is no cell, and the answer is 0, as for manual
// mode.
int32_t AbsWaveMeterMgr::autoAcquisitionEnabled() const {
  return acquisitionModePC_ && acquisitionModePC_->selectionKey() == 1 ? 1 : 0;
}

// Tries the two names in order and uses the first one the model answers to. The pointer comes back
// untyped, and the callers cast it to sysInfo.
void* AbsWaveMeterMgr::sysInfoOfApp() const {
  if (!model_) return nullptr;
  for (rt::Sel s : {rt::Sel(rt::sel<"getSysInfoPtr">), rt::Sel(rt::sel<"sysInfoPtr">)})
    if (model_->respondsTo(s)) return model_->perform(s).ptr();
  return nullptr;
}

void AbsWaveMeterMgr::showMeterError(int err) const {
  char detail[kAwmErrorSize];
  last_error_text(detail, sizeof detail);
  // The extra 128 bytes leave room for the text of the error number beside the meter's own;
  // snprintf cuts off whatever is longer.
  char text[kAwmErrorSize + 128];
  if (detail[0])
    std::snprintf(text, sizeof text, "%s \n %s ", errorNumToText(err), detail);
  else
    std::snprintf(text, sizeof text, "%s", errorNumToText(err));
  Dialog::confirmErrorSTR(Dialog::staticClass(), text);
  // As every instrument manager's reported failure: a pattern or script that pressed the button
  // stops at its next abort test rather than going on without the reading.
  userAbortFlag = 1;
}

AbsWaveMeterMgr* AbsWaveMeterMgr::AWM_initialize() {
  auto* si = static_cast<const sysInfo*>(sysInfoOfApp());
  if (!si) return this;
  int err;
  {
    // The inner block ends before the error is shown, so the busy pointer is gone when the dialog
    // waits for the user. Shutdown and acquisition use the same arrangement.
    BusyCursor busy;
    err = awm_initialize(si);
  }
  if (err) showMeterError(err);
  return this;
}

AbsWaveMeterMgr* AbsWaveMeterMgr::AWM_shutdown() {
  int err;
  {
    BusyCursor busy;
    err = awm_shutdown();
  }
  if (err) showMeterError(err);
  return this;
}

AbsWaveMeterMgr* AbsWaveMeterMgr::AWM_acquire() {
  auto* si = static_cast<const sysInfo*>(sysInfoOfApp());
  if (!si) return this;
  int err;
  {
    BusyCursor busy;
    err = awm_acquire(si);
  }
  if (err) {
    // Emptied before the dialog opens, so the wavelengths and power of an earlier acquisition do
    // not stand as the result of this one.
    AWM_resetAttrCells();
    showMeterError(err);
    return this;
  }
  double r[kAwmReadings];
  awm_get_last_result(r);
  // A meter that gives just the vacuum wavelength gets its air wavelength from the model's index
  // of air: 633.000 nm with an index of 1.00027 gives 632.829 nm. With an index of 0 or less the
  // reading stays missing and its cell is emptied.
  if (r[kAir] == kAwmNoValue && r[kVacuum] != kAwmNoValue && model_ && model_->respondsTo(rt::sel<"indexAir">)) {
    const double n = model_->perform(rt::sel<"indexAir">).dbl();
    if (n > 0) r[kAir] = r[kVacuum] / n;
  }
  return AWM_setAttrCellsFromAwmResults(r);
}

AbsWaveMeterMgr* AbsWaveMeterMgr::AWM_showLastError() {
  char detail[kAwmErrorSize];
  last_error_text(detail, sizeof detail);
  Dialog::confirmSprintf(Dialog::staticClass(), " Last Absolute Wavelength Meter error: \n %s ",
                         detail[0] ? detail : " No error. ");
  return this;
}

// A reading that is missing or refused empties its cell instead of leaving the former value. Cells
// not yet built are skipped, and a null array changes nothing.
AbsWaveMeterMgr* AbsWaveMeterMgr::AWM_setAttrCellsFromAwmResults(void* results) {
  const auto* r = static_cast<const double*>(results);
  if (!r) return this;
  for (const AttrRow& row : kAttrRows) {
    NumDC* c = cells_[row.reading];
    if (!c) continue;
    const double v = r[row.reading];
    if (acceptable(v, row.accept))
      c->number(v);
    else
      c->reset(0);
  }
  return this;
}

AbsWaveMeterMgr* AbsWaveMeterMgr::AWM_setAttrCellsFromDfAttr(void* record) {
  double r[kAwmReadings];
  // Marking every reading as missing first lets a null record, or one whose awm_valid is not 1,
  // empty the cells through the ordinary path below.
  for (double& v : r) v = kAwmNoValue;
  if (const auto* a = static_cast<const dfAttr*>(record); a && a->awm_valid == 1) {
    const struct {
      Reading reading;
      float value;
    } block[] = {{kVacuum, a->awm_vacuum_wavelength}, {kAir, a->awm_air_wavelength},
                 {kTemperature, a->awm_air_temperature}, {kPressure, a->awm_air_pressure},
                 {kHumidity, a->awm_air_rel_humidity},  {kQuality, a->awm_air_quality},
                 {kPower, a->awm_input_power}};
    // A stored value of FLT_MAX or more counts as missing. A wavelength of 0 stays missing too,
    // while a humidity of 0 is kept.
    for (const auto& b : block)
      if (b.value < FLT_MAX && acceptable(double(b.value), accept_of(b.reading))) r[b.reading] = double(b.value);
  }
  return AWM_setAttrCellsFromAwmResults(r);
}

// Empties the vacuum, air and power cells; temperature, pressure, humidity and quality keep what
// they hold.
AbsWaveMeterMgr* AbsWaveMeterMgr::AWM_resetAttrCells() {
  for (Reading r : {kVacuum, kAir, kPower})
    if (cells_[r]) cells_[r]->reset(0);
  return this;
}

int AbsWaveMeterMgr::messageForMeter(const char* text, int kind, float seconds) {
  if (tb_flush_events) tb_flush_events();
  // The three factories share one signature, so the kind picks a function: 2 an error box, 3 a
  // warning box, any other value a plain message.
  MsgBox* (*make)(const rt::Class*, const char*) = kind == 2   ? &MsgBox::newErrorMessageSTR
                                                   : kind == 3 ? &MsgBox::newWarningMessageSTR
                                                               : &MsgBox::newMessageSTR;
  if (MsgBox* box = make(MsgBox::staticClass(), text)) {
    box->showFor(seconds);
    box->free();
  }
  return 0;
}

int AbsWaveMeterMgr::decisionForMeter(const char* text, int kind) {
  if (tb_flush_events) tb_flush_events();
  const rt::Class* d = Dialog::staticClass();
  int answer = 0;
  // Kinds 4 to 6 ask a question and return the dialog's answer. The others merely need
  // acknowledging, so they count as answered with 1.
  switch (kind) {
    case 2: Dialog::confirmErrorSTR(d, text), answer = 1; break;
    case 3: Dialog::confirmWarningSTR(d, text), answer = 1; break;
    case 4: answer = Dialog::decideSTR(d, text); break;
    case 5: answer = Dialog::decideErrorSTR(d, text); break;
    case 6: answer = Dialog::decideWarningSTR(d, text); break;
    default: Dialog::confirmSTR(d, text), answer = 1; break;
  }
  // Read after the dialog has closed; an Escape replaces whatever answer was set above.
  return Dialog::wasEscaped() ? 2 : answer;
}
