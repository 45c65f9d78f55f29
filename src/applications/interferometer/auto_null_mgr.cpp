/*
 * Holds the automatic nulling's settings, read-only results and buttons, and runs the nulling
 * command. Settings cells are copied into an acquisition record, the record is checked against the
 * stage, the nulling runs on it, and after success the same record fills the attribute cells. The
 * settings must be added before the attributes, since each attribute is modelled on its setting.
 * Calibration factors are kept in micrometres per wave in the cells and in millimetres in the
 * record, with focus and power negated there.
 */
#include "applications/interferometer/auto_null_mgr.h"

#include <cstdio>

#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/data_prompts.h"
#include "applications/interferometer/auto_null_cal_dialog.h"
#include "applications/interferometer/auto_null_parts.h"
#include "app/engine/app2.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/motion/motion.h"
#include "instrument/ramps/ramp_slots.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "units/unit_table.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// The selector strings of the three button actions have to match the names used in
// addActuatorsToMasterModel, and the stage and application objects likewise go by these strings
// and not by the C++ names.
TS_CLASS(AutoNullMgr, AssistMgr, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:stageControlMgr:", newForModelStages),
         TS_OP("addParametersToMasterModel", addParametersToMasterModel),
         TS_OP("addAttributesToMasterModel", addAttributesToMasterModel), TS_OP("updateAttributes:", updateAttributes),
         TS_OP("setAttrCellsFromDfAttr:", setAttrCellsFromDfAttr),
         TS_OP("addActuatorsToMasterModel", addActuatorsToMasterModel), TS_OP("userAutoNull", userAutoNull),
         TS_OP("execAutoNull", execAutoNull), TS_OP("userAutoNullCalibrate", userAutoNullCalibrate),
         TS_OP("userAutoNullCatseyeCalibrate", userAutoNullCatseyeCalibrate),
         TS_OP("execAutoNullCalibrate", execAutoNullCalibrate),
         TS_OP("execAutoNullCatseyeCalibrate", execAutoNullCatseyeCalibrate),
         TS_OP("anyAutoNullAxisExists", anyAutoNullAxisExists),
         TS_OP("anyAutoNullCatseyeAxisExists", anyAutoNullCatseyeAxisExists),
         TS_OP("defaultAutoNullCalDialog", defaultAutoNullCalDialog),
         TS_OP("defaultAutoNullCatseyeCalDialog", defaultAutoNullCatseyeCalDialog),
         TS_OP("autoNullCalibrateX:Y:Focus:Power:", autoNullCalibrate),
         TS_OP("setAcqParms:sysInfoPtr:options:", setAcqParmsSysInfoPtrOptions),
         TS_OP("autoNull:acParms:acWindow:acqParms:fbMat:", autoNull));


using namespace auto_null_parts;

namespace {

// Value and limits are given in the cell's internal unit, named by units; with units 0 the cell is
// a plain number and the converter is ignored. The limits are set before the value.
NumPC* number(MnuPC* g, const char* ident, const char* label, double value, double lo, double hi, int32_t units = 0,
              rt::Object* converter = nullptr) {
  NumPC* n = units ? NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), units, converter) : rt::make<NumPC>();
  n->labelSTR(label)->identSTR(ident);
  n->minNumber(lo)->maxNumber(hi);
  n->number(value);
  g->addChild(n);
  return n;
}
// The key is the value of an entry, not its position in the list, and it is what later goes into
// the acquisition record.
SelPC* choice(MnuPC* g, const char* ident, const char* label, SelPC::Entries entries, int32_t key,
              bool dropDown = true) {
  SelPC* s = SelPC::withEntries(ident, label, entries);
  s->selectionKey(key);
  if (!dropDown) s->dropDownMenu(0);
  g->addChild(s);
  return s;
}
BoolPC* flag(MnuPC* g, const char* ident, const char* label, int32_t state) {
  auto* b = rt::make<BoolPC>();
  b->labelSTR(label)->identSTR(ident);
  b->state(state);
  g->addChild(b);
  return b;
}
template <class C>
C* diagnosticOnly(C* c) {
  // The cell is still made and added to the group, so its default keeps feeding the record when
  // diagnostics are off.
  if (!diagnostics()) c->menuKey(0);
  return c;
}
// A cut-off cell that starts without a value.
NumPC* cutoff(MnuPC* g, const char* ident, const char* label, int32_t units, rt::Object* converter) {
  NumPC* n = number(g, ident, label, 0, 0, kNoValue, units, converter);
  // kNoValue stands for a cut-off that was not given. The cell is told to accept such huge numbers
  // before one is stored in it.
  n->hugeAllowed(1);
  n->number(kNoValue);
  n->defaultWidth(11)->defaultPrec(5);
  return n;
}

// The read-only mirror of a setting in the attribute group: its class, entries, unit, converter,
// width and decimals, none of its default or limits; the setting's label unless given.
BoolPC* mirror(MnuPC* g, BoolPC*, const char* ident, const char* label) {
  // The unnamed setting serves to select this overload; a flag has no entries or units to copy.
  auto* b = rt::make<BoolPC>();
  b->labelSTR(label)->identSTR(ident);
  b->readOnly(1);
  g->addChild(b);
  return b;
}
SelPC* mirror(MnuPC* g, SelPC* p, const char* ident, const char* label) {
  SelPC* s = SelPC::withEntries(ident, label, {});
  // The entries are copied once, at this moment, so a setting must have its full list before its
  // mirror is made. No key is selected here.
  for (int32_t i = 0; i < p->size(); ++i) s->addKeyLabelSTR(p->keyAt(i), p->labelAt(i));
  s->menuKey(p->menuKey());
  s->readOnly(1);
  g->addChild(s);
  return s;
}
NumPC* mirror(MnuPC* g, NumPC* p, const char* ident, const char* label) {
  // The mirror uses the setting's own converter object and does not make another, so both cells
  // depend on that converter staying alive.
  NumPC* n = p->internalUnits() ? NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), p->internalUnits(),
                                                                         p->unitsConverter())
                                : rt::make<NumPC>();
  n->labelSTR(label)->identSTR(ident);
  n->hugeAllowed(p->hugeAllowed());
  n->defaultWidth(p->defaultWidth())->defaultPrec(p->defaultPrec());
  n->menuKey(p->menuKey());
  n->readOnly(1);
  g->addChild(n);
  return n;
}

// The calibration settings are in micrometres inside the cell, so 12.5 comes out as 0.0125.
double in_mm(NumPC* c) { return c->convertFromInternalToUnits(c->number(), kMillimeters); }

}  // namespace


// The numbers are the keys of the mode setting. The combined modes 4 and 5 answer yes both here
// and in auto_null_mode_has_z, while 1 is tilt alone and 2 and 3 are Z alone.
int auto_null_mode_has_tilt(int mode) { return mode == 1 || mode == 4 || mode == 5; }
int auto_null_mode_has_z(int mode) { return mode >= 2 && mode <= 5; }

// A null class means this one. The two converters made here serve the filter's cut-off cells and
// belong to the manager until terminate(); they must exist before the settings are added.
AutoNullMgr* AutoNullMgr::newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages) {
  auto* m = static_cast<AutoNullMgr*>(AssistMgr::newForModelStages(cls ? cls : staticClass(), model, stages));
  m->lengthConverter_ = rt::make<LnUnCvtr>();
  m->frequencyConverter_ = rt::make<SfUnCvtr>();
  return m;
}

void AutoNullMgr::terminate() {
  // Each pointer is cleared after its converter is freed, so a repeated call passes over it. The
  // base class is ended last.
  for (rt::Object** c : {&lengthConverter_, &frequencyConverter_})
    if (*c) (*c)->free(), *c = nullptr;
  AssistMgr::terminate();
}

// Null when the model is missing or is not an App2, which is why callers test the answer before
// using it.
App2* AutoNullMgr::app() const { return dynamic_cast<App2*>(model_); }

// Creates the settings with their defaults. The other methods take a non-null on_ as the sign that
// all of these cells exist, so a cell added to the set has to be made in this method too.
AutoNullMgr* AutoNullMgr::addParametersToMasterModel() {
  App2* a = app();
  if (!a) return this;
  rt::Object* linear = a->units().linearUnitsConverter();
  rt::Object* height = a->units().heightUnitsConverterI();
  auto* g = rt::make<MnuPC>();
  g->identSTR("P_AUTO_NULL")->labelSTR("Auto Null");
  a->addParam(g);
  on_ = flag(g, "P_AUTO_NULL", "Auto Null:", 0);
  // These keys go into the record as auto_null_mode and are the cases of checkAutoNullParameters,
  // so a new mode needs a case there and in the two mode functions above.
  mode_ = choice(g, "P_AUTO_NULL_MODE", "Auto Null Mode:",
                 {{1, "Tilt"}, {2, "Focus"}, {3, "Power"}, {4, "Tilt & Focus"}, {5, "Tilt & Power"}}, 1);
  minArea_ = number(g, "P_AUTO_NULL_MIN_AREA_SIZE", "Auto Null Min Area Size:", 0, 0, kNoValue);
  minArea_->defaultPrec(0);
  trimCount_ = number(g, "P_AUTO_NULL_TRIM_CNT", "Auto Null Trim:", 0, 0, kNoValue);
  trimCount_->defaultPrec(0);
  trimMode_ = choice(g, "P_AUTO_NULL_TRIM_MODE", "Auto Null Trim Mode:", {{0, "All"}, {1, "Outside"}}, 0, false);
  spikes_ = flag(g, "P_AUTO_NULL_SPIKES", "Auto Null Remove Spikes:", 0);
  spikeHeight_ = number(g, "P_AUTO_NULL_SPIKE_HT", "Auto Null Spike Height(xRMS):", 7.5, 0, kNoValue);
  spikeHeight_->defaultWidth(5)->defaultPrec(2);
  filter_ = choice(g, "P_AUTO_NULL_FILTER", "Auto Null Filter:",
                   {{0, "Off"}, {1, "Low Pass"}, {2, "High Pass"}, {3, "Band Pass"}, {4, "Band Reject"}}, 0);
  filterType_ = choice(g, "P_AUTO_NULL_FILTER_TYPE", "Auto Null Filter Type:",
                       {{0, "Average"}, {1, "Median"}, {2, "2 Sigma"}, {3, "FFT Auto"}, {4, "FFT Fixed"}}, 0);
  windowType_ = diagnosticOnly(choice(g, "P_AUTO_NULL_FILTER_WINDOW_TYPE", "Auto Null Filter Window Type:",
                                      {{0, "None"}, {2, "Uniform"}, {3, "Hanning"}, {4, "Hamming"}}, 0));
  windowShape_ = diagnosticOnly(choice(g, "P_AUTO_NULL_FILTER_WINDOW_SHAPE", "Auto Null Filter Window Shape:",
                                       {{0, "Rectangle"}, {1, "Circle"}}, 0, false));
  windowSize_ = SelPC::withEntries("P_AUTO_NULL_FILTER_SIZE", "Auto Null Filter Window Size:", {});
  // Odd sizes from 3 to 49, 24 entries, each with the size itself as its key, so the record
  // receives the size and not a list index.
  for (int size = 3; size <= 49; size += 2) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", size);
    windowSize_->addKeyLabelSTR(size, text);
  }
  windowSize_->selectionKey(3);
  g->addChild(windowSize_);
  cutoffFreq_ = cutoff(g, "P_AUTO_NULL_CUTOFF_FREQ", "Auto Null Filter Low Freq:", kPerMeter, frequencyConverter_);
  cutoffWave_ = cutoff(g, "P_AUTO_NULL_CUTOFF_WAVE", "Auto Null Filter Low Wavelen:", kUnitMeters, lengthConverter_);
  hiCutoffFreq_ = cutoff(g, "P_AUTO_NULL_HI_CUTOFF_FREQ", "Auto Null Filter High Freq:", kPerMeter, frequencyConverter_);
  hiCutoffWave_ = cutoff(g, "P_AUTO_NULL_HI_CUTOFF_WAVE", "Auto Null Filter High Wavelen:", kUnitMeters, lengthConverter_);
  filterCutoff_ = choice(g, "P_AUTO_NULL_FILTER_CUTOFF", "Auto Null Filter Cutoff:", {{1, "Sinusoid"}, {2, "Gaussian"}}, 1,
                         false);
  filterTrim_ = flag(g, "P_AUTO_NULL_FILTER_TRIM", "Auto Null Filter Trim:", 1);
  // Bounds the calibration factors, in micrometres. The factors start at 0, which the checks
  // before a run treat as not yet calibrated. The two focus factors cannot be negative; the others
  // may be.
  constexpr double kFactor = 10000000;
  tiltXCal_ = number(g, "P_AUTO_NULL_TLTX_CAL", "Auto Null Tilt X Cal Factor:", 0, -kFactor, kFactor, kMicrometers, linear);
  tiltYCal_ = number(g, "P_AUTO_NULL_TLTY_CAL", "Auto Null Tilt Y Cal Factor:", 0, -kFactor, kFactor, kMicrometers, linear);
  focusCal_ = number(g, "P_AUTO_NULL_FOCUS_CAL", "Auto Null Focus Cal Factor:", 0, 0, kFactor, kMicrometers, linear);
  powerCal_ = number(g, "P_AUTO_NULL_POWER_CAL", "Auto Null Power Cal Factor:", 0, -kFactor, kFactor, kMicrometers, linear);
  useCatseye_ = flag(g, "P_AUTO_NULL_USE_CAT_CAL_FACTOR", "Auto Null Use Catseye Cal Factor:", 0);
  catseyeFocusCal_ = number(g, "P_AUTO_NULL_CATSEYE_FOCUS_CAL", "Auto Null Catseye Focus Cal Factor:", 0, 0, kFactor,
                            kMicrometers, linear);
  catseyePowerCal_ = number(g, "P_AUTO_NULL_CATSEYE_POWER_CAL", "Auto Null Catseye Power Cal Factor:", 0, -kFactor,
                            kFactor, kMicrometers, linear);
  tiltPass_ = number(g, "P_AUTO_NULL_TLT_PASS_LIMIT", "Auto Null Tilt Pass Limit:", 1, 0, 100, kUnitWaves, height);
  focusPass_ = number(g, "P_AUTO_NULL_FOCUS_PASS_LIMIT", "Auto Null Focus Pass Limit:", 1, 0, 100, kUnitWaves, height);
  powerPass_ = number(g, "P_AUTO_NULL_POWER_PASS_LIMIT", "Auto Null Power Pass Limit:", 1, 0, 100, kUnitWaves, height);
  iterations_ = number(g, "P_AUTO_NULL_ITERATIONS", "Auto Null Iterations:", 5, 1, kNoValue);
  iterations_->defaultWidth(4)->defaultPrec(0);
  zernTerms_ = diagnosticOnly(choice(g, "P_AUTO_NULL_ZERN_TERMS", "Auto Null Zernike Terms:",
                                     {{9, "9"}, {16, "16"}, {25, "25"}, {36, "36"}, {37, "37"}}, 9));
  zernSample_ = diagnosticOnly(
      choice(g, "P_AUTO_NULL_ZERN_SAMPLE", "Auto Null Zernike Sample:", {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}}, 1));
  // This default and the Z one below are repeated as fallbacks in setAcqParmsSysInfoPtrOptions, so
  // the two places have to be changed together.
  latLimit_ = number(g, "P_AUTO_NULL_LAT_CORRECT_LIMIT", "Auto Null Lateral Correct Limit:", 0.05, 0.001, 100,
                     kMillimeters, linear);
  zLimit_ = number(g, "P_AUTO_NULL_Z_CORRECT_LIMIT", "Auto Null Z Correct Limit:", 0.08, 0.001, 100, kMillimeters, linear);
  // The steps are the first, rough moves of the calibration, not the fine ones, which it works out
  // itself. The cells allow 0, but the calibration refuses a step that does not move the axis.
  calXStep_ = number(g, "P_AUTO_NULL_CAL_X_STEP", "Auto Null Calibrate X Step:", 0.45, 0, 100000, kMicrometers, linear);
  calYStep_ = number(g, "P_AUTO_NULL_CAL_Y_STEP", "Auto Null Calibrate Y Step:", 0.45, 0, 100000, kMicrometers, linear);
  calZStep_ = number(g, "P_AUTO_NULL_CAL_Z_STEP", "Auto Null Calibrate Z Step:", 1, 0, 100000, kMicrometers, linear);
  // Kept as a percentage here and divided by 100 for the record, where the fit quality it is
  // compared with runs from 0 to 1.
  calFitQuality_ = diagnosticOnly(number(g, "P_AUTO_NULL_CAL_FQ_PASS_LIMIT",
                                         "Auto Null Calibrate Fit Quality Pass Limit (%):", 99, 0, 100));
  calFitQuality_->defaultWidth(4)->defaultPrec(2);
  return this;
}

// Does nothing until the settings exist, because each attribute copies its form from one of them.
// The cells are remembered in attr_ for updateAttributes to fill.
AutoNullMgr* AutoNullMgr::addAttributesToMasterModel() {
  App2* a = app();
  if (!a || !on_) return this;
  auto* g = rt::make<MnuPC>();
  g->identSTR("A_AUTO_NULL")->labelSTR("Auto Null");
  a->addAttrib(g);
  Attributes& t = attr_;
  // The type of the setting's pointer chooses the matching mirror overload, so one helper serves
  // flags, choices and numbers.
  auto same = [&](auto* p, const char* ident) { return mirror(g, p, ident, p->labelSTR()); };
  t.on = same(on_, "A_AUTO_NULL");
  t.mode = same(mode_, "A_AUTO_NULL_OP");
  t.minArea = same(minArea_, "A_AUTO_NULL_MIN_AREA_SIZE");
  t.trimCount = mirror(g, trimCount_, "A_AUTO_NULL_TRIM_CNT", "Auto Null Trimmed:");
  t.trimMode = same(trimMode_, "A_AUTO_NULL_TRIM_MODE");
  t.spikes = mirror(g, spikes_, "A_AUTO_NULL_SPIKES", "Auto Null Spikes Removed:");
  t.spikeHeight = same(spikeHeight_, "A_AUTO_NULL_SPIKE_HT");
  t.filter = same(filter_, "A_AUTO_NULL_FILTER");
  t.filterType = same(filterType_, "A_AUTO_NULL_FILTER_TYPE");
  t.windowSize = same(windowSize_, "A_AUTO_NULL_FILTER_SIZE");
  t.windowType = same(windowType_, "A_AUTO_NULL_FILTER_WINDOW_TYPE");
  t.windowShape = same(windowShape_, "A_AUTO_NULL_FILTER_WINDOW_SHAPE");
  t.cutoffFreq = same(cutoffFreq_, "A_AUTO_NULL_CUTOFF_FREQ");
  t.cutoffWave = same(cutoffWave_, "A_AUTO_NULL_CUTOFF_WAVE");
  t.hiCutoffFreq = same(hiCutoffFreq_, "A_AUTO_NULL_HI_CUTOFF_FREQ");
  t.hiCutoffWave = same(hiCutoffWave_, "A_AUTO_NULL_HI_CUTOFF_WAVE");
  // A mirror does not take over its setting's value, so the cut-offs are explicitly started
  // without one.
  for (NumPC* c : {t.cutoffFreq, t.cutoffWave, t.hiCutoffFreq, t.hiCutoffWave}) c->number(kNoValue);
  t.filterCutoff = same(filterCutoff_, "A_AUTO_NULL_FILTER_CUTOFF");
  t.filterTrim = same(filterTrim_, "A_AUTO_NULL_FILTER_TRIM");
  t.tiltXCal = same(tiltXCal_, "A_AUTO_NULL_TLTX_CAL");
  t.tiltYCal = same(tiltYCal_, "A_AUTO_NULL_TLTY_CAL");
  t.focusCal = same(focusCal_, "A_AUTO_NULL_FOCUS_CAL");
  t.powerCal = same(powerCal_, "A_AUTO_NULL_POWER_CAL");
  t.useCatseye = mirror(g, useCatseye_, "A_AUTO_NULL_USE_CAT_CAL_FACTOR", "Use Catseye Auto Null Cal Factor:");
  t.catseyeFocusCal = same(catseyeFocusCal_, "A_AUTO_NULL_CATSEYE_FOCUS_CAL");
  t.catseyePowerCal = same(catseyePowerCal_, "A_AUTO_NULL_CATSEYE_POWER_CAL");
  t.tiltPass = same(tiltPass_, "A_AUTO_NULL_TLT_PASS_LIMIT");
  t.focusPass = same(focusPass_, "A_AUTO_NULL_FOCUS_PASS_LIMIT");
  t.powerPass = same(powerPass_, "A_AUTO_NULL_POWER_PASS_LIMIT");
  t.iterations = same(iterations_, "A_AUTO_NULL_ITERATIONS");
  t.zernTerms = same(zernTerms_, "A_AUTO_NULL_ZERN_TERMS");
  t.zernSample = same(zernSample_, "A_AUTO_NULL_ZERN_SAMPLE");
  t.calFitQuality = same(calFitQuality_, "A_AUTO_NULL_CAL_FQ_PASS_LIMIT");
  return this;
}

// Shows the settings a run was made with, taken from its acquisition record and not from the
// settings cells, which the user may have changed since. Without a record or without the attribute
// cells it does nothing.
AutoNullMgr* AutoNullMgr::updateAttributes(void* record) {
  const auto* ap = static_cast<const acqParms*>(record);
  Attributes& t = attr_;
  if (!ap || !t.on) return this;
  const acqAutoNull& n = ap->auto_null_block;
  t.on->state(n.auto_null);
  // With nulling off in the record just the flag is updated; the other cells keep what they showed
  // before.
  if (!n.auto_null) return this;
  t.mode->selectionKey(n.auto_null_mode);
  t.minArea->number(n.auto_null_min_area);
  t.trimCount->number(n.auto_null_trim_count);
  t.trimMode->selectionKey(n.auto_null_trim_mode);
  t.spikes->state(n.auto_null_remove_spikes);
  if (n.auto_null_remove_spikes) t.spikeHeight->number(n.auto_null_spike_height);
  t.filter->selectionKey(n.auto_null_filter);
  t.filterType->selectionKey(n.auto_null_filter_type);
  t.filterTrim->state(n.auto_null_filter_trim);
  // The FFT filters are described by cut-off shape and window, the others by a window size. Just
  // the group that applies is written, and the other keeps its earlier values.
  if (n.auto_null_filter_type == kFftAuto || n.auto_null_filter_type == kFftFixed) {
    t.filterCutoff->selectionKey(n.auto_null_filter_cutoff);
    t.windowType->selectionKey(n.auto_null_window_type);
    t.windowShape->selectionKey(n.auto_null_window_shape);
  } else {
    t.windowSize->selectionKey(n.auto_null_window_size);
  }
  const std::pair<NumPC*, double> cutoffs[] = {{t.hiCutoffFreq, n.auto_null_hi_cutoff_freq},
                                               {t.hiCutoffWave, n.auto_null_hi_cutoff_wave},
                                               {t.cutoffFreq, n.auto_null_cutoff_freq},
                                               {t.cutoffWave, n.auto_null_cutoff_wave}};
  // A cut-off without a value in the record leaves its cell untouched, so an earlier number is not
  // replaced by the marker.
  for (auto [cell, v] : cutoffs)
    if (!huge(v)) cell->number(v);
  // Back from millimetres per wave to the setting's unit, focus and power with the setting's sign.
  auto factor = [](NumPC* c, double mm) { c->number(c->convertToInternalFromUnits(mm, kMillimeters)); };
  factor(t.tiltXCal, n.auto_null_tilt_x_cal);
  factor(t.tiltYCal, n.auto_null_tilt_y_cal);
  factor(t.focusCal, -n.auto_null_focus_cal);
  factor(t.powerCal, -n.auto_null_power_cal);
  t.useCatseye->state(n.auto_null_use_catseye_cal);
  factor(t.catseyeFocusCal, -n.auto_null_catseye_focus_cal);
  factor(t.catseyePowerCal, -n.auto_null_catseye_power_cal);
  t.tiltPass->number(n.auto_null_tilt_pass_limit);
  t.focusPass->number(n.auto_null_focus_pass_limit);
  t.powerPass->number(n.auto_null_power_pass_limit);
  t.iterations->number(n.auto_null_iterations);
  if (t.zernTerms) t.zernTerms->selectionKey(n.auto_null_zern_terms);
  if (t.zernSample) t.zernSample->selectionKey(n.auto_null_zern_sample);
  if (t.calFitQuality) t.calFitQuality->number(double(n.auto_null_cal_fq_pass_limit) * 100);
  return this;
}

AutoNullMgr* AutoNullMgr::addActuatorsToMasterModel() {
  App2* a = app();
  if (!a) return this;
  auto* g = rt::make<MnuPC>();
  g->identSTR("B_AUTO_NULL")->labelSTR("Auto Null");
  const struct {
    const char* ident;
    const char* label;
    rt::Sel action;
  } buttons[] = {{"B_AUTO_NULL", "Auto Null", rt::sel<"userAutoNull">},
                 {"B_AUTO_NULL_CALIBRATE", "Auto Null Calibrate", rt::sel<"userAutoNullCalibrate">},
                 {"B_AUTO_NULL_CATSEYE_CALIBRATE", "Auto Null Catseye Calibrate", rt::sel<"userAutoNullCatseyeCalibrate">}};
  for (const auto& button : buttons) {
    auto* b = rt::make<ActPC>();
    b->identSTR(button.ident)->labelSTR(button.label);
    // A press performs the selector on this manager, so the manager has to outlive the buttons it
    // adds.
    b->client(this)->actionSelector(button.action);
    g->addChild(b);
  }
  a->addActuator(g);
  return this;
}

// ---- the command

AutoNullMgr* AutoNullMgr::userAutoNull() {
  app_host().pushBusy();
  // Raised just around the run, so that code reached from it can tell a button's command from a
  // direct call to execAutoNull.
  userCommandActive_ = 1;
  const int32_t result = execAutoNull();
  userCommandActive_ = 0;
  app_host().popBusy();
  if (result != 0) {
    if (App2* a = app()) a->errorNum(result);
    userAbortFlag = 1;
  }
  // The abort flag is tested apart from the result, so a run that answers 0 after the user stopped
  // it does not claim to be done.
  if (userAbortFlag) return this;
  app_host().showFor(messageText(kMsgNullDone), 0.5);
  return this;
}

// Runs one nulling from the current settings and answers 0, a message number, or -1 when the text
// has already been shown. Each step is skipped once an earlier one has failed, so every path past
// the first test reaches the common clean-up at the end.
int32_t AutoNullMgr::execAutoNull() {
  App2* a = app();
  if (!a) return kMsgInternal;
  acqParms ap{};
  acParms ac{};
  auto* lock = dynamic_cast<SCMgr*>(stages());
  sysInfo* si = nullptr;
  int32_t result = a->checkInstrumentIsInterfHw();
  if (!result && !(si = static_cast<sysInfo*>(a->sysInfoPtr()))) result = kMsgInternal;
  if (!result) result = a->prepareInstrumentForAcquire(si);
  // The record is filled before the acParms are derived from it and before it is checked, because
  // the checks read the mode and the calibration factors from it.
  if (!result) result = a->setAcqParmsSysInfoPtrOptions(&ap, si, kNullSettings);
  if (!result) result = a->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si);
  if (!result) result = checkAutoNullParameters(&ap);
  rt::CharString* refused = nullptr;
  // A null answer means the stage is held; otherwise the string gives the reason and is this
  // method's to free. A stage object that is not an SCMgr is run without a lock.
  if (!result && lock) refused = lock->getLock();
  MsgBox* warning = nullptr;
  if (!result && !refused) {
    warning = show_busy_box(messageText(kMsgDoNotTouch), true);
    result = autoNull(si, &ac, nullptr, &ap, nullptr);
    // The attributes change after a successful run only, so a failed one leaves the last good
    // run's settings on show.
    if (!result) updateAttributes(&ap);
  }
  if (lock) lock->releaseLock();
  remove_busy_box(warning);
  if (refused) {
    // The user can act on why the stage would not be held (not homed, in use, no controller),
    // so the reason is shown rather than an internal error.
    const std::string reason = refused->str();
    // The characters were copied into reason, which is why the string can be freed before the
    // message is given.
    refused->free();
    a->errorMessageSTR(reason.c_str());
    result = -1;
  }
  return result;
}

// Copies settings into the record's auto null block according to the option bits: kNullSettings
// for a run, kCalSettings for a calibration, or both together. Fields outside the chosen groups
// keep their contents, so the caller should start from a cleared record.
int32_t AutoNullMgr::setAcqParmsSysInfoPtrOptions(void* record, void*, uint32_t options) {
  auto* ap = static_cast<acqParms*>(record);
  if (!ap) return kMsgInternal;
  acqAutoNull& n = ap->auto_null_block;
  if ((options & kNullSettings) && on_) {
    n.auto_null = uint8_t(on_->state() ? 1 : 0);
    n.auto_null_mode = mode_->selectionKey();
    // Counts are kept as doubles in their cells and cut towards zero here, so 12.9 becomes 12.
    n.auto_null_min_area = int32_t(std::trunc(minArea_->number()));
    n.auto_null_trim_count = int32_t(std::trunc(trimCount_->number()));
    n.auto_null_trim_mode = trimMode_->selectionKey();
    n.auto_null_remove_spikes = uint8_t(spikes_->state() ? 1 : 0);
    n.auto_null_spike_height = spikeHeight_->number();
    n.auto_null_filter = filter_->selectionKey();
    n.auto_null_filter_type = filterType_->selectionKey();
    n.auto_null_filter_trim = uint8_t(filterTrim_->state() ? 1 : 0);
    n.auto_null_hi_cutoff_freq = hiCutoffFreq_->number();
    n.auto_null_cutoff_freq = cutoffFreq_->number();
    n.auto_null_hi_cutoff_wave = hiCutoffWave_->number();
    n.auto_null_cutoff_wave = cutoffWave_->number();
    n.auto_null_filter_cutoff = filterCutoff_->selectionKey();
    n.auto_null_window_type = windowType_->selectionKey();
    n.auto_null_window_shape = windowShape_->selectionKey();
    n.auto_null_window_size = windowSize_->selectionKey();
    // Focus and power move Z against the sign of what they measure: the record holds them negated.
    n.auto_null_tilt_x_cal = in_mm(tiltXCal_);
    n.auto_null_tilt_y_cal = in_mm(tiltYCal_);
    // A focus factor of 12.5 micrometres per wave is stored as -0.0125 mm. updateAttributes
    // negates it again, so a change of sign here must be made there as well.
    n.auto_null_focus_cal = -in_mm(focusCal_);
    n.auto_null_power_cal = -in_mm(powerCal_);
    n.auto_null_use_catseye_cal = uint8_t(useCatseye_->state() ? 1 : 0);
    n.auto_null_catseye_focus_cal = -in_mm(catseyeFocusCal_);
    n.auto_null_catseye_power_cal = -in_mm(catseyePowerCal_);
    n.auto_null_tilt_pass_limit = tiltPass_->number();
    n.auto_null_focus_pass_limit = focusPass_->number();
    n.auto_null_power_pass_limit = powerPass_->number();
    n.auto_null_iterations = int32_t(std::trunc(iterations_->number()));
  }
  // Without their cells (a manager whose settings were never added) the limits a run and a
  // calibration cannot do without get their fallbacks; the other fields stay as they were.
  if (options & kNullSettings) {
    // The cell is used when it exists, whatever its value; the fallback replaces a missing cell,
    // not a zero.
    n.auto_null_lat_correct_limit = latLimit_ ? float(in_mm(latLimit_)) : 0.05f;
    n.auto_null_z_correct_limit = zLimit_ ? float(in_mm(zLimit_)) : 0.08f;
  }
  if ((options & kCalSettings) && on_) {
    n.auto_null_cal_x_step = float(in_mm(calXStep_));
    n.auto_null_cal_y_step = float(in_mm(calYStep_));
    n.auto_null_cal_z_step = float(in_mm(calZStep_));
  }
  if (options & kCalSettings)
    n.auto_null_cal_fq_pass_limit = calFitQuality_ ? float(calFitQuality_->number()) / 100 : 0.99f;
  // With neither option the Zernike choices are left alone too. Otherwise they are written for a
  // run and for a calibration alike.
  if (!(options & (kNullSettings | kCalSettings))) return 0;
  // Without the cells the record gets 9 terms and a sample of 1, the same as the cells' own
  // defaults.
  n.auto_null_zern_terms = zernTerms_ ? zernTerms_->selectionKey() : 9;
  n.auto_null_zern_sample = zernSample_ ? zernSample_->selectionKey() : 1;
  return 0;
}

// ---- checks against the stage

int32_t AutoNullMgr::stageAnswer(rt::Sel op) const {
  // Asks the stage manager by selector and answers 0 when there is no manager or it does not know
  // the question. For the questions about a stage's existence that reads as no stage.
  rt::Object* s = stages();
  return s && s->respondsTo(op) ? int32_t(s->perform(op).integer()) : 0;
}

// Four of the stage checks' message numbers carry other messages in the program's table (161
// " Not a data file. ", 163 the phase discontinuity, 164 and 165 the position instrument and the
// focus scan ramp): those checks give their own text to the application and answer -1, as a run
// that fails with a text of its own does, so the user reads why the nulling was refused.
int32_t AutoNullMgr::refuse(int32_t message) const {
  const char* text = nullptr;
  switch (message) {
    case 161: text = " Cannot perform auto null adjustment. \n There is no X stage present. "; break;
    case 163: text = " Cannot perform auto null adjustment. \n There is no Z stage present. "; break;
    case 164: text = " Cannot perform auto null adjustment. \n Incompatible Z stage. "; break;
    case 165: text = " Cannot perform auto null adjustment. \n Phase acquisition required. \n Try again. "; break;
    default: return message;
  }
  App2* a = app();
  // With no application to show the text, the plain number is the best answer left.
  if (!a) return message;
  a->errorMessageSTR(text);
  return -1;
}

// Answers 0 when the run may start, else the first reason against it. General conditions come
// first: stages present, then homed, then the acquisition mode, and after those the axes and
// factors that the chosen nulling mode needs.
int32_t AutoNullMgr::checkAutoNullParameters(const acqParms* ap) {
  if (!stageAnswer(rt::sel<"areStagesPresent">)) return 160;
  if (!stageAnswer(rt::sel<"areStagesHomed">)) return 1073;
  if (ap->acq_mode != 0) return refuse(165);
  switch (ap->auto_null_block.auto_null_mode) {
    case 1: return checkAutoNullTiltParams(ap);
    case 2: return checkAutoNullFocusParams(ap);
    case 3: return checkAutoNullPowerParams(ap);
    case 4:
      // A combined mode needs both sets of conditions. Tilt is checked first, so when both fail
      // the user hears about tilt.
      if (int32_t m = checkAutoNullTiltParams(ap)) return m;
      return checkAutoNullFocusParams(ap);
    case 5:
      if (int32_t m = checkAutoNullTiltParams(ap)) return m;
      return checkAutoNullPowerParams(ap);
    default: return 0;
  }
}

int32_t AutoNullMgr::checkAutoNullTiltParams(const acqParms* ap) {
  if (!stageAnswer(rt::sel<"xStageExists">)) return refuse(161);
  if (!stageAnswer(rt::sel<"yStageExists">)) return 162;
  // Zero is what the factor cells start with, so it is taken as not calibrated; a negative factor
  // passes. X is tested before Y, each with its own message.
  if (ap->auto_null_block.auto_null_tilt_x_cal == 0) return 620;
  if (ap->auto_null_block.auto_null_tilt_y_cal == 0) return 621;
  return 0;
}

// The Z stage must exist before its precision is asked for, since a missing stage has its own
// message. The factor is compared with zero alone, because the record holds it negated and a
// usable one is below zero.
int32_t AutoNullMgr::checkAutoNullFocusParams(const acqParms* ap) {
  if (!stageAnswer(rt::sel<"zStageExists">)) return refuse(163);
  if (stageAnswer(rt::sel<"zStageIsLowPrecision">) == 1) return refuse(164);
  return ap->auto_null_block.auto_null_focus_cal == 0 ? 617 : 0;
}

// The same stage conditions as for focus, but the factor tested is that for power, so a stage
// calibrated for focus alone is still refused here.
int32_t AutoNullMgr::checkAutoNullPowerParams(const acqParms* ap) {
  if (!stageAnswer(rt::sel<"zStageExists">)) return refuse(163);
  if (stageAnswer(rt::sel<"zStageIsLowPrecision">) == 1) return refuse(164);
  return ap->auto_null_block.auto_null_power_cal == 0 ? 618 : 0;
}
