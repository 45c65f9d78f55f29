#include "applications/interferometer/auto_null_mgr.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "analysis/matrix_filter.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/areal_gauss_filter.h"
#include "analysis/texture/fits/zernike_fit.h"
#include "app/acquire_instrument.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/data_prompts.h"
#include "applications/interferometer/auto_null_cal_dialog.h"
#include "app/engine/app2.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "core/frame_queue.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "core/sys_info.h"
#include "core/window.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_slots.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "phase/bucket_phase.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "units/unit_functions.h"
#include "units/unit_table.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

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

namespace {

constexpr int32_t kMicrometers = 18, kMillimeters = 19, kInches = 14, kPerMeter = 115;
constexpr int32_t kMsgInvalidParam = 650, kMsgInternal = 614, kMsgAborted = 916, kMsgLateralCal = 679,
                  kMsgBadFilterWave = 633, kMsgBandNeedsFft = 117, kMsgMaskCamera = 718, kMsgEmptyMask = 363,
                  kMsgPhaseMode = 891, kMsgOneWavelength = 864, kMsgLateralLimit = 47, kMsgZLimit = 52,
                  kMsgNotNulled = 1395;
constexpr int32_t kMsgDoNotTouch = 102, kMsgNullDone = 1157;
constexpr int32_t kPhaseLimit = 1 << 26;
constexpr uint32_t kNullSettings = 0x40, kCalSettings = 0x80;
enum : int32_t { kLowPass = 1, kHighPass = 2, kBandReject = 4 };
enum : int32_t { kAverage = 0, kMedian = 1, kTwoSigma = 2, kFftAuto = 3, kFftFixed = 4 };

bool aborted() { return tb_check_abort && tb_check_abort(nullptr); }
bool diagnostics() { return startupSettings.diagnosticsEnabled != 0; }
bool huge(double v) { return v == HUGE_VAL || v >= DBL_MAX; }

NumPC* number(MnuPC* g, const char* ident, const char* label, double value, double lo, double hi, int32_t units = 0,
              rt::Object* converter = nullptr) {
  NumPC* n = units ? NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), units, converter) : rt::make<NumPC>();
  n->labelSTR(label)->identSTR(ident);
  n->minNumber(lo)->maxNumber(hi);
  n->number(value);
  g->addChild(n);
  return n;
}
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
  if (!diagnostics()) c->menuKey(0);
  return c;
}
// A cut-off cell that starts without a value.
NumPC* cutoff(MnuPC* g, const char* ident, const char* label, int32_t units, rt::Object* converter) {
  NumPC* n = number(g, ident, label, 0, 0, kNoValue, units, converter);
  n->hugeAllowed(1);
  n->number(kNoValue);
  n->defaultWidth(11)->defaultPrec(5);
  return n;
}

// The read-only mirror of a setting in the attribute group: its class, entries, unit, converter,
// width and decimals, none of its default or limits; the setting's label unless given.
BoolPC* mirror(MnuPC* g, BoolPC*, const char* ident, const char* label) {
  auto* b = rt::make<BoolPC>();
  b->labelSTR(label)->identSTR(ident);
  b->readOnly(1);
  g->addChild(b);
  return b;
}
SelPC* mirror(MnuPC* g, SelPC* p, const char* ident, const char* label) {
  SelPC* s = SelPC::withEntries(ident, label, {});
  for (int32_t i = 0; i < p->size(); ++i) s->addKeyLabelSTR(p->keyAt(i), p->labelAt(i));
  s->menuKey(p->menuKey());
  s->readOnly(1);
  g->addChild(s);
  return s;
}
NumPC* mirror(MnuPC* g, NumPC* p, const char* ident, const char* label) {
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

double in_mm(NumPC* c) { return c->convertFromInternalToUnits(c->number(), kMillimeters); }
double inches(double mm) { return convert_length_units(mm, kMillimeters, kInches); }

// The processing settings of a run's record, first in both debug files.
void log_processing_params(FILE* f, const acqParms* ap) {
  if (!f || !ap) return;
  const acqAutoNull& n = ap->auto_null_block;
  std::fprintf(f, "Subtact Sys Err: %d\n", int(ap->sub_sys_err));
  if (ap->sub_sys_err) std::fprintf(f, "Sys Err filename: %s\n", ap->sys_err_file_name);
  std::fprintf(f, "Min Area: %d\nTrim Count: %d\nTrim Mode: %d\nRemove Spikes: %d\n", n.auto_null_min_area,
               n.auto_null_trim_count, n.auto_null_trim_mode, int(n.auto_null_remove_spikes));
  if (n.auto_null_remove_spikes) std::fprintf(f, "Remove Spike Height: %g (waves)\n", n.auto_null_spike_height);
  std::fprintf(f, "Filter: %d\n", n.auto_null_filter);
  if (n.auto_null_filter != 0)
    std::fprintf(f,
                 "Filter Type: %d\nFilter Trim: %d\nFilter Hi Freq: %g (1/m)\nFilter Hi Wave: %g (meters)\n"
                 "Filter Lo Freq: %g (1/m)\nFilter Lo Wave: %g (meters)\nFilter Cutoff: %d\n"
                 "Filter Window Type: %d\nFilter Window Shape: %d\nFilter Size: %d\n",
                 n.auto_null_filter_type, int(n.auto_null_filter_trim), n.auto_null_hi_cutoff_freq,
                 n.auto_null_hi_cutoff_wave, n.auto_null_cutoff_freq, n.auto_null_cutoff_wave, n.auto_null_filter_cutoff,
                 n.auto_null_window_type, n.auto_null_window_shape, n.auto_null_window_size);
  std::fprintf(f, "Zern Terms: %d\nZern Sample: %d\n", n.auto_null_zern_terms, n.auto_null_zern_sample);
}

// A debug file of the log directory when the diagnostic option asks for the nulling's trail
// (never wherever the program happens to run); null otherwise or when it cannot be written.
FILE* open_debug_file(const char* name, std::string* dir = nullptr);

// The maps an earlier run left ("anRaw%d.dat", "anProc%d.dat", "anRawFinal.dat"): iterations this
// run does not reach would otherwise pass for its own.
bool is_run_map(const std::string& name) {
  if (name == "anRawFinal.dat") return true;
  size_t at = name.rfind("anRaw", 0) == 0 ? 5 : name.rfind("anProc", 0) == 0 ? 6 : 0;
  if (!at || name.size() <= at + 4 || name.compare(name.size() - 4, 4, ".dat") != 0) return false;
  for (; at < name.size() - 4; ++at)
    if (name[at] < '0' || name[at] > '9') return false;
  return true;
}
void remove_earlier_maps(const std::string& dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> old;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (is_run_map(e.path().filename().string())) old.push_back(e.path());
  for (const auto& p : old) std::filesystem::remove(p, ec);
}

// The debug trail of a nulling run: a text file and the maps of every iteration, in the log
// directory (never wherever the program happens to run) and only when the diagnostic option asks
// for it. Write errors are the trail's own: the run goes on.
class DebugTrail {
 public:
  DebugTrail(App2* app, sysInfo* si, acParms* ac, acqParms* ap) : app_(app), si_(si), ac_(ac), ap_(ap) {
    f_ = open_debug_file("auto_null_dbg.txt", &dir_);
    if (!f_) return;
    remove_earlier_maps(dir_);
    std::fprintf(f_, "Start Auto Null\n");
    log_processing_params(f_, ap);
    const acqAutoNull& n = ap->auto_null_block;
    std::fprintf(f_,
                 "Tilt X Cal Factor: %g (m/wave)\nTilt Y Cal Factor: %g (m/wave)\nTilt Focus Cal Factor: %g (m/wave)\n"
                 "Tilt Power Cal Factor: %g (m/wave)\nMax Iterations: %d\nTilt Pass Limit: %g (waves)\n"
                 "Power Pass Limit: %g (waves)\nFocus Pass Limit: %g (waves)\nLateral correct limit: %g (m)\n"
                 "Z correct limit: %g (m)\n",
                 n.auto_null_tilt_x_cal / 1000, n.auto_null_tilt_y_cal / 1000, n.auto_null_focus_cal / 1000,
                 n.auto_null_power_cal / 1000, n.auto_null_iterations, n.auto_null_tilt_pass_limit,
                 n.auto_null_power_pass_limit, n.auto_null_focus_pass_limit,
                 double(n.auto_null_lat_correct_limit) / 1000, double(n.auto_null_z_correct_limit) / 1000);
  }
  ~DebugTrail() {
    if (f_) std::fclose(f_);
  }
  DebugTrail(const DebugTrail&) = delete;
  DebugTrail& operator=(const DebugTrail&) = delete;
  bool on() const { return f_ != nullptr; }
  // The map as a data file of the run, its header from the acquisition records.
  void save(const datamat* map, const std::string& name) const {
    if (!f_ || !app_ || !map) return;
    dfAttr attr{};
    app_->setDfAttrFromAcq(&attr, ap_, ac_, si_, 0);
    const swinfo sw = App2::softwareRecord();
    (void)df_write_data_file((dir_ + "/" + name).c_str(), &sw, &attr, nullptr, map);
  }
  void save(const datamat* map, const char* kind, int iteration) const {
    char name[32];
    std::snprintf(name, sizeof name, "an%s%d.dat", kind, iteration + 1);
    save(map, name);
  }
  void iteration(int i, double tiltMag, double tiltAng, double power, double focus) const {
    if (f_)
      std::fprintf(f_, "\nIteration: %d\nTilt Mag: %g (waves)\nTilt Ang: %g (radians)\nPower: %g (waves)\nFocus: %g (waves)\n",
                   i + 1, tiltMag, tiltAng, power, focus);
  }
  void corrections(double xMm, double yMm, double zMm) const {
    if (f_)
      std::fprintf(f_, "X correction: %g (meters)\nY correction: %g (meters)\nZ correction: %g (meters)\n", xMm / 1000,
                   yMm / 1000, zMm / 1000);
  }
  void final(const datamat* map) const {
    if (!f_) return;
    save(map, "anRawFinal.dat");
    std::fprintf(f_, "Moved during final iteration, measure performed.\n\nRaw Data File: %s\n", "anRawFinal.dat");
  }

 private:
  App2* app_;
  sysInfo* si_;
  acParms* ac_;
  acqParms* ap_;
  std::string dir_;
  FILE* f_ = nullptr;
};

FILE* open_debug_file(const char* name, std::string* dir) {
  const char* logs = (startupSettings.diagnosticOptions & kDiagDebugAutoNull) ? tb_get_log_dir() : nullptr;
  if (!logs) return nullptr;
  if (dir) *dir = logs;
  return std::fopen((std::string(logs) + "/" + name).c_str(), "w");
}

// The library error's message, or the message itself.
int32_t message_of(int err) { return err ? errorNumToMessage(err) : 0; }

// The rough search gives up after this many steps without a wave's change.
constexpr int kMaxRoughSteps = 1000;

// Stage positions and travel per wave are in inches; the calibration's debug file writes them in
// metres, as its labels say.
constexpr double kInchMetres = 0.0254;
constexpr int32_t kMsgCalibrating = 44, kMsgNoAxesChosen = 151, kMsgNoCalStage = 153, kMsgNoCalX = 154,
                  kMsgNoCalY = 155, kMsgNoCalZ = 156, kMsgCalZLowPrecision = 157, kMsgPoorCorrelation = 176,
                  kMsgCalDone = 1155, kMsgCatseyeCalDone = 1156;

}  // namespace

int auto_null_mode_has_tilt(int mode) { return mode == 1 || mode == 4 || mode == 5; }
int auto_null_mode_has_z(int mode) { return mode >= 2 && mode <= 5; }

AutoNullMgr* AutoNullMgr::newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages) {
  auto* m = static_cast<AutoNullMgr*>(AssistMgr::newForModelStages(cls ? cls : staticClass(), model, stages));
  m->lengthConverter_ = rt::make<LnUnCvtr>();
  m->frequencyConverter_ = rt::make<SfUnCvtr>();
  return m;
}

void AutoNullMgr::terminate() {
  for (rt::Object** c : {&lengthConverter_, &frequencyConverter_})
    if (*c) (*c)->free(), *c = nullptr;
  AssistMgr::terminate();
}

App2* AutoNullMgr::app() const { return dynamic_cast<App2*>(model_); }

AutoNullMgr* AutoNullMgr::addParametersToMasterModel() {
  App2* a = app();
  if (!a) return this;
  rt::Object* linear = a->linearUnitsConverter();
  rt::Object* height = a->heightUnitsConverterI();
  auto* g = rt::make<MnuPC>();
  g->identSTR("P_AUTO_NULL")->labelSTR("Auto Null");
  a->addParam(g);
  on_ = flag(g, "P_AUTO_NULL", "Auto Null:", 0);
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
  latLimit_ = number(g, "P_AUTO_NULL_LAT_CORRECT_LIMIT", "Auto Null Lateral Correct Limit:", 0.05, 0.001, 100,
                     kMillimeters, linear);
  zLimit_ = number(g, "P_AUTO_NULL_Z_CORRECT_LIMIT", "Auto Null Z Correct Limit:", 0.08, 0.001, 100, kMillimeters, linear);
  calXStep_ = number(g, "P_AUTO_NULL_CAL_X_STEP", "Auto Null Calibrate X Step:", 0.45, 0, 100000, kMicrometers, linear);
  calYStep_ = number(g, "P_AUTO_NULL_CAL_Y_STEP", "Auto Null Calibrate Y Step:", 0.45, 0, 100000, kMicrometers, linear);
  calZStep_ = number(g, "P_AUTO_NULL_CAL_Z_STEP", "Auto Null Calibrate Z Step:", 1, 0, 100000, kMicrometers, linear);
  calFitQuality_ = diagnosticOnly(number(g, "P_AUTO_NULL_CAL_FQ_PASS_LIMIT",
                                         "Auto Null Calibrate Fit Quality Pass Limit (%):", 99, 0, 100));
  calFitQuality_->defaultWidth(4)->defaultPrec(2);
  return this;
}

AutoNullMgr* AutoNullMgr::addAttributesToMasterModel() {
  App2* a = app();
  if (!a || !on_) return this;
  auto* g = rt::make<MnuPC>();
  g->identSTR("A_AUTO_NULL")->labelSTR("Auto Null");
  a->addAttrib(g);
  Attributes& t = attr_;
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

AutoNullMgr* AutoNullMgr::updateAttributes(void* record) {
  const auto* ap = static_cast<const acqParms*>(record);
  Attributes& t = attr_;
  if (!ap || !t.on) return this;
  const acqAutoNull& n = ap->auto_null_block;
  t.on->state(n.auto_null);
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
    b->client(this)->actionSelector(button.action);
    g->addChild(b);
  }
  a->addActuator(g);
  return this;
}

// ---- the command

AutoNullMgr* AutoNullMgr::userAutoNull() {
  app_host().pushBusy();
  userCommandActive_ = 1;
  const int32_t result = execAutoNull();
  userCommandActive_ = 0;
  app_host().popBusy();
  if (result != 0) {
    if (App2* a = app()) a->errorNum(result);
    userAbortFlag = 1;
  }
  if (userAbortFlag) return this;
  app_host().showFor(messageText(kMsgNullDone), 0.5);
  return this;
}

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
  if (!result) result = a->setAcqParmsSysInfoPtrOptions(&ap, si, kNullSettings);
  if (!result) result = a->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si);
  if (!result) result = checkAutoNullParameters(&ap);
  rt::CharString* refused = nullptr;
  if (!result && lock) refused = lock->getLock();
  MsgBox* warning = nullptr;
  if (!result && !refused) {
    warning = show_busy_box(messageText(kMsgDoNotTouch), true);
    result = autoNull(si, &ac, nullptr, &ap, nullptr);
    if (!result) updateAttributes(&ap);
  }
  if (lock) lock->releaseLock();
  remove_busy_box(warning);
  if (refused) {
    // The user can act on why the stage would not be held (not homed, in use, no controller),
    // so the reason is shown rather than an internal error.
    const std::string reason = refused->str();
    refused->free();
    a->errorMessageSTR(reason.c_str());
    result = -1;
  }
  return result;
}

int32_t AutoNullMgr::setAcqParmsSysInfoPtrOptions(void* record, void*, uint32_t options) {
  auto* ap = static_cast<acqParms*>(record);
  if (!ap) return kMsgInternal;
  acqAutoNull& n = ap->auto_null_block;
  if ((options & kNullSettings) && on_) {
    n.auto_null = uint8_t(on_->state() ? 1 : 0);
    n.auto_null_mode = mode_->selectionKey();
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
  if (!(options & (kNullSettings | kCalSettings))) return 0;
  n.auto_null_zern_terms = zernTerms_ ? zernTerms_->selectionKey() : 9;
  n.auto_null_zern_sample = zernSample_ ? zernSample_->selectionKey() : 1;
  return 0;
}

// ---- checks against the stage

int32_t AutoNullMgr::stageAnswer(rt::Sel op) const {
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
  if (!a) return message;
  a->errorMessageSTR(text);
  return -1;
}

int32_t AutoNullMgr::checkAutoNullParameters(const acqParms* ap) {
  if (!stageAnswer(rt::sel<"areStagesPresent">)) return 160;
  if (!stageAnswer(rt::sel<"areStagesHomed">)) return 1073;
  if (ap->acq_mode != 0) return refuse(165);
  switch (ap->auto_null_block.auto_null_mode) {
    case 1: return checkAutoNullTiltParams(ap);
    case 2: return checkAutoNullFocusParams(ap);
    case 3: return checkAutoNullPowerParams(ap);
    case 4:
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
  if (ap->auto_null_block.auto_null_tilt_x_cal == 0) return 620;
  if (ap->auto_null_block.auto_null_tilt_y_cal == 0) return 621;
  return 0;
}

int32_t AutoNullMgr::checkAutoNullFocusParams(const acqParms* ap) {
  if (!stageAnswer(rt::sel<"zStageExists">)) return refuse(163);
  if (stageAnswer(rt::sel<"zStageIsLowPrecision">) == 1) return refuse(164);
  return ap->auto_null_block.auto_null_focus_cal == 0 ? 617 : 0;
}

int32_t AutoNullMgr::checkAutoNullPowerParams(const acqParms* ap) {
  if (!stageAnswer(rt::sel<"zStageExists">)) return refuse(163);
  if (stageAnswer(rt::sel<"zStageIsLowPrecision">) == 1) return refuse(164);
  return ap->auto_null_block.auto_null_power_cal == 0 ? 618 : 0;
}

// ---- one nulling acquisition

int32_t AutoNullMgr::autoNullAcquire(datamat* map, sysInfo* si, acParms* ac, const windowInfo* window, acqParms* ap,
                                     fbmat* fb, datamat* errMat) {
  windowInfo area{};
  if (window) {
    area = *window;
  } else {
    App2* a = app();
    if (!a) return kMsgInvalidParam;
    a->setInstrCameraParams();
    area = windowInfo{0, 0, int16_t(a->camera().width), int16_t(a->camera().height)};
    if (ac && ac->mask) {
      if (wn_compare(&ac->mask->window, &area) != WN_EQUAL) return kMsgMaskCamera;
      windowInfo bounds{};
      uint8_t empty = 0, full = 0, rect = 0;
      if (int e = mt_mask_window_status(ac->mask, &ac->mask->window, &bounds, &empty, &full, &rect)) return message_of(e);
      if (empty) return kMsgEmptyMask;
      area = bounds;
    }
  }
  int32_t result = acquireConnectedPhaseData(map, si, ac, &area, ap, fb);
  if (!result && errMat && errMat->matrix)
    result = message_of(mt_subtract_in_place(map, errMat, -kPhaseLimit, kPhaseLimit - 1));
  return result;
}

int32_t AutoNullMgr::acquireConnectedPhaseData(datamat* map, sysInfo* si, acParms* ac, const windowInfo* window,
                                               acqParms* ap, fbmat* fb) {
  App2* a = app();
  if (!map || !si || !ap || !ac || !a) return kMsgInvalidParam;
  if (ap->acq_mode != 0) return kMsgPhaseMode;
  if (ap->n_wavelengths != 1) return kMsgOneWavelength;
  const bool negate = ap->data_sign != 0;
  const double minModFraction = ap->min_mod_pct / 100;
  fbmat own;
  dm_init_fbmat(&own);
  fbmat* frames = fb ? fb : &own;
  datamat wrapped;
  dm_init_data(&wrapped);
  int err = 0;
  int32_t msg = 0;
  windowInfo wide = *window;
  wn_align4_x(&wide);
  wn_align4_y(&wide);
  err = dm_resize_data(&wrapped, &wide, 1);
  const rampInfo* ramp = nullptr;
  if (!err) {
    // The record's ramp becomes the instrument's: a run of its own has set no other.
    si->rampIndex = ap->ramp_index;
    if (si->rampIndex >= 0 && si->rampIndex < si->rampCount) ramp = &si->rampTable[si->rampIndex];
    if (!ramp) err = ERR_INVALID_RAMP_INDEX;
  }
  if (!err) err = app_acquire::load_phase_ramp(si, si->rampIndex, ac->ramp_gain, App2::quietFlag & 1);
  acParms copy = *ac;
  if (!err && aborted()) msg = kMsgAborted;
  {
    // The instrument for the grab: live video stopped and the acquisition's level set, both
    // given back when the hold goes, whatever happens.
    app_acquire::InstrumentHold hold;
    if (!err && !msg) err = hold.begin(si, *ac);
    if (!err && !msg) err = ac_acquire(si, &copy, window, frames, nullptr);
    if (!err && !msg) {
      if (copy.sw_llc) ac->light_level = copy.light_level;
      if (copy.ramp_cal) ac->ramp_gain = copy.ramp_gain;
      const int32_t minMod = std::max(1, int(minModFraction * app_acquire::camera_full_scale(si)));
      err = ac_phase_fb(frames, &wrapped, nullptr, minMod, ap->phase_res_index);
    }
    if (!err && !msg && si->interlaced && si->grab_skip == 0)
      err = rr_remove_interlace(&wrapped, &ramp->hdr, ap->phase_res_index);
  }
  if (!err && !msg && aborted()) msg = kMsgAborted;
  if (!err && !msg && ap->trim_cnt > 0) err = mt_trim_data_mode(&wrapped, &wrapped.window, ap->trim_cnt, ap->trim_mode);
  if (!err && !msg) {
    windowInfo data{};
    err = mt_find_data_window(&wrapped, &wrapped.window, &data);
    if (!err) err = dm_resize_data(map, &data, 1);
    auto* regions = static_cast<shortmat*>(ap->region_map);
    if (!err && regions) err = dm_resize_short(regions, &data, 1);
  }
  if (!err && !msg) {
    connectParms cp{};
    a->setCnParmsFromAcq(&cp, ap);
    msg = a->phaseConnect(nullptr, 0, &wrapped, map, &cp, ap->region_list, static_cast<shortmat*>(ap->region_map));
  }
  if (!err && !msg) {
    ap->wavelength_in[0] = ap->wavelength_in[ap->wavelen_sel[0]];
    if (ap->auto_data_fill) mt_fill_single_holes(map);
    if (negate != (si->invertData == 1)) err = mt_negate(map);
  }
  if (!fb) dm_free_fbmat(&own);
  dm_free_data(&wrapped);
  return msg ? msg : message_of(err);
}

// ---- processing and measuring

int32_t AutoNullMgr::processAutoNullData(datamat* map, acqParms* ap, std::string* message) {
  if (!map || !ap) return kMsgInvalidParam;
  if (int32_t m = trimRemSpikesMinArea(map, ap)) return m;
  return filterData(map, ap, message);
}

int32_t AutoNullMgr::trimRemSpikesMinArea(datamat* map, const acqParms* ap) {
  if (!map || !ap) return kMsgInvalidParam;
  const acqAutoNull& n = ap->auto_null_block;
  int err = 0;
  if (n.auto_null_trim_count > 0)
    err = mt_trim_data_mode(map, &map->window, n.auto_null_trim_count, n.auto_null_trim_mode == 1);
  if (!err && n.auto_null_remove_spikes) err = mt_remove_spikes_about_fit(map, n.auto_null_spike_height);
  if (!err && n.auto_null_min_area > 0) (void)cn_reconnect(map, &map->window, n.auto_null_min_area);
  return message_of(err);
}

int32_t AutoNullMgr::filterData(datamat* map, acqParms* ap, std::string* message) {
  if (message) message->clear();
  if (!map || !ap) return kMsgInvalidParam;
  acqAutoNull& n = ap->auto_null_block;
  const int32_t filter = n.auto_null_filter, type = n.auto_null_filter_type;
  if (filter == 0) return 0;
  if (type != kFftFixed)
    n.auto_null_cutoff_freq = n.auto_null_hi_cutoff_freq = n.auto_null_cutoff_wave = n.auto_null_hi_cutoff_wave = HUGE_VAL;
  const double pixel = ap->lateral_res;
  if (type == kFftAuto || type == kFftFixed) {
    if (!diagnostics()) n.auto_null_window_type = n.auto_null_window_shape = 0;
    if (pixel == 0) return kMsgLateralCal;
    int side = 0;
    if (int e = mt_min_side(map, &side)) return message_of(e);
    // A cut-off in cycles per pixel from the record's frequency, else its wavelength.
    auto fixed = [&](double freq, double wave, double* out) {
      if (!huge(freq)) *out = freq * pixel;
      else if (!huge(wave)) *out = pixel / wave;
      else return false;
      return true;
    };
    double low = HUGE_VAL, high = HUGE_VAL;
    if (filter != kLowPass) {
      if (type == kFftAuto) low = 10.0 / side;
      else if (!fixed(n.auto_null_cutoff_freq, n.auto_null_cutoff_wave, &low)) return kMsgBadFilterWave;
    }
    if (filter != kHighPass) {
      if (type == kFftAuto) high = 30.0 / side;
      else if (!fixed(n.auto_null_hi_cutoff_freq, n.auto_null_hi_cutoff_wave, &high)) return kMsgBadFilterWave;
    }
    char text[256] = "";
    const int e = mt_filter_fft(map, &low, &high, uint8_t(filter == kBandReject ? 0 : 1), n.auto_null_filter_cutoff,
                                n.auto_null_window_type, n.auto_null_window_shape, text);
    if (e == ERR_CANT_CALCULATE) {
      if (!text[0]) return kMsgBadFilterWave;
      if (message) *message = text;
      return -1;
    }
    if (e) return message_of(e);
    if (!huge(low)) {
      n.auto_null_cutoff_freq = low / pixel;
      n.auto_null_cutoff_wave = 1 / n.auto_null_cutoff_freq;
    }
    if (!huge(high)) {
      n.auto_null_hi_cutoff_freq = high / pixel;
      n.auto_null_hi_cutoff_wave = 1 / n.auto_null_hi_cutoff_freq;
    }
    if (n.auto_null_filter_trim == 1) return message_of(mt_trim_data_mode(map, &map->window, 5, 1));
    return 0;
  }
  if (filter != kLowPass && filter != kHighPass) return kMsgBandNeedsFft;
  const int k = n.auto_null_window_size, high = filter == kHighPass;
  const int keepEdges = n.auto_null_filter_trim == 0;
  int e = 0;
  if (type == kMedian) e = mt_filter_median(map, &map->window, k, k, high, keepEdges);
  else if (type == kTwoSigma) e = mt_filter_2sigma(map, &map->window, k, k, high, keepEdges);
  else e = mt_filter_average(map, &map->window, k, k, high, keepEdges);
  if (e) return message_of(e);
  if (pixel != 0) {
    const double wave = k * pixel;
    if (high) n.auto_null_cutoff_wave = wave, n.auto_null_cutoff_freq = 1 / wave;
    else n.auto_null_hi_cutoff_wave = wave, n.auto_null_hi_cutoff_freq = 1 / wave;
  }
  return 0;
}

int32_t AutoNullMgr::getAutoNullPower(double* power, double* focus, double* tiltMag, double* tiltAng,
                                      const datamat* map, const acqParms* ap) {
  if (userAbortFlag) return kMsgAborted;
  App2* a = app();
  datamat work;
  dm_init_data(&work);
  int err = dm_clone(map, &work);
  windowInfo w{};
  if (!err) err = mt_find_data_window(&work, &work.window, &w);
  int32_t r2 = 0;
  if (!err) err = mt_max_valid_radius2(&work, &w, &r2);
  surfInfo sphere{};
  double rms = 0;
  if (!err) err = fi_fit_poly_surf(&work, &w, 2, &sphere, &rms);
  const int flipAt = a ? int(a->cameraCoordExtent() & 0xFFFF) - 1 : 0;
  if (!err) surf_info_flip_y(&sphere, flipAt);
  const int w0 = ap->wavelen_sel[0] >= 0 && ap->wavelen_sel[0] < 5 ? ap->wavelen_sel[0] : 0;
  const double lambda = ap->wavelength_in[w0];
  auto waves = [&](double counts) {
    return phase_counts_to_height(ap->phase_res_index, counts, ap->intf_scale_factor, lambda, lambda, kUnitWaves);
  };
  seidelInfo seidel{};
  if (!err && ap->auto_null_block.auto_null_zern_terms <= 0) err = ERR_BAD_PARAM;
  if (!err)
    err = zernike_fit(&work, &w, -1, -1, ap->auto_null_block.auto_null_zern_sample, ap->auto_null_block.auto_null_zern_terms,
                      nullptr, nullptr, &seidel);
  if (!err) {
    seidel_info_flip_y(&seidel);
    *power = waves(sphere.x2y2_coef * r2);
    *tiltAng = seidel.tiltAng;
    *focus = waves(seidel.focusMag);
    *tiltMag = waves(seidel.tiltMag);
  }
  dm_free_data(&work);
  return message_of(err);
}

// ---- the loop

datamat* AutoNullMgr::sysErrMatFor(sysInfo* si, acqParms* ap) {
  App2* a = app();
  if (!ap->sub_sys_err || !a) return nullptr;
  // An unreadable map is the application's error; the run stops at its next abort test.
  if (rt::CharString* why = a->setSysErrMat(si, ap)) {
    a->errorNum(-1);
    a->errorMessageSTR(why->str());
    userAbortFlag = 1;
    why->free();
    return nullptr;
  }
  return a->sysErrMat();
}

int32_t AutoNullMgr::autoNull(void* sysInfoRecord, void* acParmsRecord, void* acWindow, void* acqParmsRecord,
                              void* fbRecord) {
  auto* si = static_cast<sysInfo*>(sysInfoRecord);
  auto* ac = static_cast<acParms*>(acParmsRecord);
  auto* ap = static_cast<acqParms*>(acqParmsRecord);
  auto* window = static_cast<const windowInfo*>(acWindow);
  auto* fb = static_cast<fbmat*>(fbRecord);
  if (!si || !ac || !ap) return kMsgInvalidParam;
  const acqAutoNull& n = ap->auto_null_block;
  App2* a = app();
  int32_t result = 0;
  int motion = 0;
  datamat map;
  dm_init_data(&map);
  mcInfo* mc = si->motionCtrlInfo;
  float target[kMcAxes], running[kMcAxes];
  std::fill(target, target + kMcAxes, kMcNoValue);
  std::fill(running, running + kMcAxes, kMcNoValue);
  const bool tilt = auto_null_mode_has_tilt(n.auto_null_mode), z = auto_null_mode_has_z(n.auto_null_mode);
  auto present = [&](uint16_t axis) { return axis != MC_AXIS_NOT_FOUND && axis < kMcAxes; };
  auto move = [&] {
    float copy[kMcAxes];
    std::copy(target, target + kMcAxes, copy);
    int e = mc_points(mc, copy);
    if (!e) e = mc_wait_for_stop(mc, kMcAllAxes);
    return e;
  };
  // Set-up: the settings checked, every axis read and held where it stands (the directions the
  // mode does not correct are left alone). A run nobody attends (a stage-control pattern) was
  // checked by its pattern and holds nothing: the axes are only read.
  const bool unattended = (App2::quietFlag & 1) != 0;
  if (!mc) motion = ERR_MC_NOT_AVAIL;
  if (!motion && !unattended) result = checkAutoNullParameters(ap);
  if (!motion && !result) motion = mc_driver_table.set_mode(mc, kMcAllAxes, 1);
  if (!motion && !result) motion = mc_get_pos(mc, kMcAllAxes, running);
  if (!motion && !result && unattended) std::copy(running, running + kMcAxes, target);
  if (!motion && !result && !unattended) {
    std::copy(running, running + kMcAxes, target);
    if (!tilt) {
      if (present(mc->x_axis)) target[mc->x_axis] = kMcNoValue;
      if (present(mc->y_axis)) target[mc->y_axis] = kMcNoValue;
    }
    if (!z && present(mc->z_axis)) target[mc->z_axis] = kMcNoValue;
    motion = move();
  }
  datamat* errMat = !motion && !result ? sysErrMatFor(si, ap) : nullptr;
  bool moved = false, done = false;
  const DebugTrail trail(a, si, ac, ap);
  for (int32_t i = 0; !motion && !result && i < n.auto_null_iterations; ++i) {
    double power = 0, focus = 0, tiltMag = 0, tiltAng = 0;
    float dx = 0, dy = 0, dz = 0;
    double xMm = 0, yMm = 0, zMm = 0;
    bool needed = false;
    if ((result = autoNullAcquire(&map, si, ac, window, ap, fb, errMat))) break;
    trail.save(&map, "Raw", i);
    std::string text;
    if ((result = processAutoNullData(&map, ap, &text))) {
      if (result == -1 && !text.empty() && a) a->errorMessageSTR(text.c_str());
      break;
    }
    trail.save(&map, "Proc", i);
    if ((result = getAutoNullPower(&power, &focus, &tiltMag, &tiltAng, &map, ap))) break;
    trail.iteration(i, tiltMag, tiltAng, power, focus);
    moved = false;
    if (aborted()) {
      result = kMsgAborted;
      break;
    }
    if (tilt && tiltMag > n.auto_null_tilt_pass_limit) {
      dx = float(n.auto_null_tilt_x_cal * tiltMag * std::cos(tiltAng));
      dy = float(n.auto_null_tilt_y_cal * tiltMag * std::sin(tiltAng));
      // A move as large the other way is as far beyond the stage's safe step: sizes are compared.
      if (std::fabs(dx) > n.auto_null_lat_correct_limit || std::fabs(dy) > n.auto_null_lat_correct_limit) {
        result = kMsgLateralLimit;
        break;
      }
      xMm = dx, yMm = dy;
      dx = float(inches(dx)), dy = float(inches(dy));
      needed = true;
    }
    const int32_t mode = n.auto_null_mode;
    const bool byFocus = (mode == 2 || mode == 4) && std::fabs(focus) > n.auto_null_focus_pass_limit;
    const bool byPower = (mode == 3 || mode == 5) && std::fabs(power) > n.auto_null_power_pass_limit;
    if (byFocus || byPower) {
      dz = byFocus ? float(n.auto_null_focus_cal * focus) : float(n.auto_null_power_cal * power);
      if (std::fabs(dz) > n.auto_null_z_correct_limit) {
        result = kMsgZLimit;
        break;
      }
      zMm = dz;
      dz = float(inches(dz));
      needed = true;
    }
    if (!needed) {
      done = true;
      break;
    }
    trail.corrections(xMm, yMm, zMm);
    // A correction of zero leaves its axis alone; an axis whose position is unknown is not moved.
    const std::pair<uint16_t, float> steps[] = {{mc->x_axis, dx}, {mc->y_axis, dy}, {mc->z_axis, dz}};
    for (auto [axis, d] : steps) {
      if (!present(axis)) continue;
      if (d == 0 || running[axis] == kMcNoValue) {
        target[axis] = kMcNoValue;
      } else {
        running[axis] += d;
        target[axis] = running[axis];
      }
    }
    if ((motion = move())) break;
    moved = true;
  }
  // The iterations used up, the last one with a move: one more acquisition at the final position,
  // whose frames a caller that measures from them keeps, and whose measurement tells whether that
  // move reached the limits. A cavity left outside them is not nulled: the run says so rather than
  // let a measurement go on as after a success.
  if (!motion && !result && !done && moved) {
    result = autoNullAcquire(&map, si, ac, window, ap, fb, errMat);
    if (!result) trail.final(&map);
    std::string text;
    if (!result && (result = processAutoNullData(&map, ap, &text)) == -1 && !text.empty() && a)
      a->errorMessageSTR(text.c_str());
    double power = 0, focus = 0, tiltMag = 0, tiltAng = 0;
    if (!result) result = getAutoNullPower(&power, &focus, &tiltMag, &tiltAng, &map, ap);
    const int32_t mode = n.auto_null_mode;
    const bool outside = (tilt && tiltMag > n.auto_null_tilt_pass_limit) ||
                         ((mode == 2 || mode == 4) && std::fabs(focus) > n.auto_null_focus_pass_limit) ||
                         ((mode == 3 || mode == 5) && std::fabs(power) > n.auto_null_power_pass_limit);
    if (!result && outside) result = kMsgNotNulled;
  }
  dm_free_data(&map);
  if (!result && motion) result = errorNumToMessage(motion);
  return result;
}

// ---- measuring once

int32_t AutoNullMgr::autoNullMeasure(sysInfo* si, acParms* ac, acqParms* ap, double* power, double* focus,
                                     double* tiltMag, double* tiltAng, double* tiltX, double* tiltY) {
  if (!si || !ac || !ap) return kMsgInvalidParam;
  App2* a = app();
  datamat* errMat = sysErrMatFor(si, ap);
  datamat map;
  dm_init_data(&map);
  double p = 0, f = 0, mag = 0, angle = 0;
  std::string text;
  int32_t result = autoNullAcquire(&map, si, ac, nullptr, ap, nullptr, errMat);
  if (!result && (result = processAutoNullData(&map, ap, &text)) == -1 && !text.empty() && a)
    a->errorMessageSTR(text.c_str());
  if (!result) result = getAutoNullPower(&p, &f, &mag, &angle, &map, ap);
  dm_free_data(&map);
  if (result) return result;
  if (power) *power = p;
  if (focus) *focus = f;
  if (tiltMag) *tiltMag = mag;
  if (tiltAng) *tiltAng = angle;
  if (tiltX) *tiltX = -mag * std::cos(angle);
  if (tiltY) *tiltY = mag * std::sin(angle);
  return 0;
}

// ---- the calibration commands

int32_t AutoNullMgr::anyAutoNullAxisExists() {
  return stageAnswer(rt::sel<"xStageExists">) || stageAnswer(rt::sel<"yStageExists">) ||
                 anyAutoNullCatseyeAxisExists()
             ? 1
             : 0;
}

int32_t AutoNullMgr::anyAutoNullCatseyeAxisExists() {
  return stageAnswer(rt::sel<"zStageExists">) && stageAnswer(rt::sel<"zStageIsLowPrecision">) != 1 ? 1 : 0;
}

AutoNullCalDialog* AutoNullMgr::defaultAutoNullCalDialog() {
  AutoNullCalDialog* d = AutoNullCalDialog::make();
  const int32_t z = anyAutoNullCatseyeAxisExists();
  d->calTiltX(stageAnswer(rt::sel<"xStageExists">) ? 1 : 0)->calTiltY(stageAnswer(rt::sel<"yStageExists">) ? 1 : 0);
  d->calFocus(z)->calPower(z);
  return d;
}

AutoNullCalDialog* AutoNullMgr::defaultAutoNullCatseyeCalDialog() {
  AutoNullCalDialog* d = defaultAutoNullCalDialog();
  d->calTiltX(0)->calTiltY(0);
  return d;
}

int32_t AutoNullMgr::execAutoNullCalibrate() { return calibrateCommand(false); }
int32_t AutoNullMgr::execAutoNullCatseyeCalibrate() { return calibrateCommand(true); }

int32_t AutoNullMgr::calibrateCommand(bool catseye) {
  calibrationCancelled_ = false;
  App2* a = app();
  if (!a) return kMsgInternal;
  int32_t result = a->checkInstrumentIsInterfHw();
  if (result) return result;
  if (!(catseye ? anyAutoNullCatseyeAxisExists() : anyAutoNullAxisExists())) return kMsgNoCalStage;
  AutoNullCalDialog* dialog = catseye ? defaultAutoNullCatseyeCalDialog() : defaultAutoNullCalDialog();
  if (dialog->askUserToCal()) {
    catseyeCalibration_ = catseye ? 1 : 0;
    result = autoNullCalibrate(dialog->calTiltX(), dialog->calTiltY(), dialog->calFocus(), dialog->calPower());
    catseyeCalibration_ = 0;
  } else {
    // Cancelling is the user's choice, not a failure: its own note, no error and no done message.
    app_host().showFor(catseye ? " Auto null catseye calibration canceled. " : " Auto null calibration canceled. ", 0.5);
    calibrationCancelled_ = true;
  }
  dialog->deleteLayer();
  return result;
}

AutoNullMgr* AutoNullMgr::userAutoNullCalibrate() { return userCalibrate(false); }
AutoNullMgr* AutoNullMgr::userAutoNullCatseyeCalibrate() { return userCalibrate(true); }

AutoNullMgr* AutoNullMgr::userCalibrate(bool catseye) {
  app_host().pushBusy();
  const int32_t result = catseye ? execAutoNullCatseyeCalibrate() : execAutoNullCalibrate();
  app_host().popBusy();
  if (result != 0) {
    if (App2* a = app()) a->errorNum(result);
    userAbortFlag = 1;
  }
  if (userAbortFlag || calibrationCancelled_) return this;
  app_host().showFor(messageText(catseye ? kMsgCatseyeCalDone : kMsgCalDone), 0.5);
  return this;
}

// ---- the step calibration

int32_t AutoNullMgr::setAutoNullCalibrateParameters(sysInfo* si, acParms* ac, acqParms* ap) {
  App2* a = app();
  if (!si || !ac || !ap || !a) return kMsgInternal;
  *ac = acParms{};
  *ap = acqParms{};
  if (int32_t m = a->setAcqParmsSysInfoPtrOptions(ap, si, kCalSettings)) return m;
  return a->setAcParmsAcqParmsSysInfoPtr(ac, ap, si);
}

int32_t AutoNullMgr::userDosentWantToContinue(const char* axis, int more) {
  char text[200];
  if (more) {
    std::snprintf(text, sizeof text, " Calibration factor for %s not set. \n Would you like to continue? ", axis);
    return data_prompts().decide(text) ? 0 : 1;
  }
  std::snprintf(text, sizeof text, " Calibration factor for %s not set. ", axis);
  app_host().showFor(text, 2);
  return 1;
}

int32_t AutoNullMgr::autoNullCalibrate(int32_t tiltX, int32_t tiltY, int32_t focus, int32_t power) {
  const bool wanted[4] = {tiltX == 1, tiltY == 1, focus == 1, power == 1};
  const bool z = wanted[2] || wanted[3];
  if (wanted[0] && !stageAnswer(rt::sel<"xStageExists">)) return kMsgNoCalX;
  if (wanted[1] && !stageAnswer(rt::sel<"yStageExists">)) return kMsgNoCalY;
  // This number carries another message in the program's table: the text goes to the
  // application, as the nulling's own stage checks do.
  if (z && !stageAnswer(rt::sel<"zStageExists">)) {
    App2* a = app();
    if (!a) return kMsgNoCalZ;
    a->errorMessageSTR(" Cannot calibrate auto null for Z-axis. \n There is no Z stage present. ");
    return -1;
  }
  if (z && stageAnswer(rt::sel<"zStageIsLowPrecision">) == 1) return kMsgCalZLowPrecision;
  int remaining = int(std::count(wanted, wanted + 4, true));
  if (!remaining) return kMsgNoAxesChosen;
  App2* a = app();
  auto* si = a ? static_cast<sysInfo*>(a->sysInfoPtr()) : nullptr;
  if (!si) return kMsgInternal;
  mcInfo* mc = si->motionCtrlInfo;
  int motion = mc ? 0 : ERR_MC_NOT_AVAIL;
  int32_t result = 0;
  acParms ac{};
  acqParms ap{};
  bool joystick = false, reports = false;
  if (!motion) result = a->prepareInstrumentForAcquire(si);
  if (!motion && !result) result = setAutoNullCalibrateParameters(si, &ac, &ap);
  // At the cat's eye the spot fills no mask drawn for the part.
  if (!motion && !result && catseyeCalibration_) ac.mask = nullptr;
  if (!motion && !result) joystick = (motion = mc_push_joystick(mc, 0)) == 0;
  if (!motion && !result) reports = (motion = mc_push_pos_report(mc, false)) == 0;
  if (!motion && !result) {
    FILE* debug = open_debug_file("auto_null_cal_dbg.txt");
    if (debug) {
      std::fprintf(debug, "Start Auto Null Calibrate\n");
      log_processing_params(debug, &ap);
    }
    NumPC* cells[4] = {tiltXCal_, tiltYCal_, catseyeCalibration_ ? catseyeFocusCal_ : focusCal_,
                       catseyeCalibration_ ? catseyePowerCal_ : powerCal_};
    for (int row = 0; row < 4 && !result; ++row) {
      if (!wanted[row]) continue;
      --remaining;
      float factor = 0;
      const int32_t answer = autoNullCalAxis(row, &factor, &ac, &ap, si, mc, debug);
      if (answer == kMsgAborted || answer == kMsgPoorCorrelation) {
        if (userDosentWantToContinue(kAutoNullAxisNames[row], remaining > 0)) break;
        continue;
      }
      if (answer) {
        result = answer;
        break;
      }
      char text[120];
      std::snprintf(text, sizeof text,
                    catseyeCalibration_ && row >= 2 ? " Setting auto null catseye %s factor. "
                                                    : " Setting auto null %s factor. ",
                    kAutoNullAxisNames[row]);
      app_host().showFor(text, 2);
      if (cells[row]) cells[row]->number(std::fabs(double(factor)));
    }
    if (debug) std::fclose(debug);
  }
  int restore = 0;
  if (reports) restore = mc_pop_pos_report(mc);
  if (joystick) {
    const int e = mc_pop_joystick(mc);
    if (!restore) restore = e;
  }
  if (!motion) motion = restore;
  if (!result && motion) result = errorNumToMessage(motion);
  return result;
}

bool auto_null_cal_fit(const double* x, const double* y, int n, double* slope, double* quality) {
  *slope = 0, *quality = 0;
  if (n < 2) return false;
  // Positions are inches from the stage's origin and move by thousandths of an inch: about the
  // first point they keep their digits, and the sums stay in double precision.
  const double x0 = x[0];
  double sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    const double u = x[i] - x0;
    sx += u, sxx += u * u, sy += y[i], syy += y[i] * y[i], sxy += u * y[i];
  }
  const double m = n, vx = m * sxx - sx * sx, vy = m * syy - sy * sy, cxy = m * sxy - sx * sy;
  if (!(vx > 0) || !(vy > 0) || cxy == 0) return false;
  *slope = vx / cxy;
  *quality = cxy * cxy / (vx * vy);
  return std::isfinite(*slope);
}

int32_t AutoNullMgr::roughSearchFailed(const char* axis, int steps) {
  char text[240];
  std::snprintf(text, sizeof text,
                " Auto null calibration stopped for %s. \n It did not change by one wave in %d steps. \n Check "
                "the calibration step. ",
                axis, steps);
  if (App2* a = app()) a->errorMessageSTR(text);
  return -1;
}

int32_t AutoNullMgr::autoNullCalAxis(int row, float* out, acParms* ac, acqParms* ap, sysInfo* si, mcInfo* mc,
                                     FILE* debug) {
  if (!si) return message_of(ERR_SYS_INFO_NOT_AVAIL);
  if (!mc) return message_of(ERR_MC_NOT_AVAIL);
  if (!ac || !ap || !out || row < 0 || row > 3) return message_of(ERR_INVALID_PARAM);
  const uint16_t axis = row == 0 ? mc->x_axis : row == 1 ? mc->y_axis : mc->z_axis;
  if (axis >= kMcAxes) return message_of(ERR_MC_INVALID_AXIS);
  const acqAutoNull& n = ap->auto_null_block;
  const double stepMm = row == 0 ? n.auto_null_cal_x_step : row == 1 ? n.auto_null_cal_y_step : n.auto_null_cal_z_step;
  char text[200];
  std::snprintf(text, sizeof text, messageText(kMsgCalibrating), kAutoNullAxisNames[row]);
  MsgBox* box = show_busy_box(text);
  if (debug) std::fprintf(debug, "\nCalibrating axis: %d\n", int(axis));
  const float step = float(inches(stepMm));
  // The quantity of the row from one measurement; an abort ends this axis only.
  auto measure = [&](double* value) {
    double q[4] = {};
    const int32_t r = autoNullMeasure(si, ac, ap, &q[3], &q[2], nullptr, nullptr, &q[0], &q[1]);
    if (r == kMsgAborted) userAbortFlag = 0;
    *value = q[row];
    return r;
  };
  auto moveTo = [&](float position) {
    int e = mc_point(mc, axis, position);
    if (!e) e = mc_wait_for_stop(mc, axis);
    return e;
  };
  int32_t result = 0;
  float position = kMcNoValue, start = kMcNoValue;
  bool haveStart = false;
  int motion = mc_driver_table.set_mode(mc, axis, 1);
  if (!motion) motion = mc_get_pos(mc, axis, &position);
  if (!motion) motion = moveTo(position);
  if (!motion) haveStart = (motion = mc_get_pos(mc, axis, &start)) == 0;
  double first = 0, value = 0;
  if (!motion) result = measure(&first);
  if (!motion && !result && debug)
    std::fprintf(debug, "Start rough inch/wave calculation.\nValue: %g (waves) Position: %g (m)\n", first,
                 start * kInchMetres);
  // A step that cannot move the axis would search for ever.
  float commanded = start;
  if (!motion && !result && !(commanded + step != commanded && step > 0)) result = kMsgInvalidParam;
  // The search also ends at the end of the axis's range or after a fixed count of steps without
  // the quantity changing by a wave: the step is too small or the axis does not act on the
  // cavity, and stepping on would only wear the stage.
  int steps = 0;
  while (!motion && !result) {
    if (steps == kMaxRoughSteps || !mc_coord_in_range(mc, axis, commanded + step)) {
      result = roughSearchFailed(kAutoNullAxisNames[row], steps);
      break;
    }
    commanded += step;
    ++steps;
    if ((motion = moveTo(commanded)) || (result = measure(&value))) break;
    if (debug) std::fprintf(debug, "Value: %g (waves) Position: %g (m)\n", value, commanded * kInchMetres);
    if (std::fabs(value - first) >= 1) break;
  }
  float fine = 0;
  if (!motion && !result) {
    const float roughSlope = float((value - first) / (double(commanded) - start));
    fine = 1 / roughSlope;
    if (debug) std::fprintf(debug, "Rough step: %g (m/wave)\n", fine * kInchMetres);
    motion = moveTo(start);
  }
  constexpr int kPoints = 10;
  double xs[kPoints] = {}, ys[kPoints] = {};
  int points = 0;
  if (!motion && !result && debug) std::fprintf(debug, "Begin fine step calculation.\n");
  commanded = start;
  for (int k = 0; k < kPoints && !motion && !result; ++k) {
    double y = 0;
    float x = 0;
    if ((result = measure(&y)) || (motion = mc_get_pos(mc, axis, &x))) break;
    if (debug) std::fprintf(debug, "Val: %g Pos: %g\n", y, x * kInchMetres);
    xs[points] = x, ys[points] = y, ++points;
    commanded += fine;
    motion = moveTo(commanded);
  }
  remove_busy_box(box);
  if (!motion && !result) {
    double slope = 0, quality = 0;
    const bool fitted = auto_null_cal_fit(xs, ys, points, &slope, &quality);
    if (debug) std::fprintf(debug, "Calclulation complete.\nCalibrated step: %g\n", slope * kInchMetres);
    const float factor = float(convert_length_units(slope, kInches, kMicrometers));
    if (!fitted) {
      // Values that did not change with the travel give no factor at all.
      *out = 0;
      result = kMsgPoorCorrelation;
    } else if (double(n.auto_null_cal_fq_pass_limit) > quality) {
      char question[400];
      std::snprintf(question, sizeof question,
                    " Auto null calibration has calculated a fit \n quality of %1.4f for this axes cal factor. \n The "
                    "recommended fit quality is %1.4f. \n Would you like to use the calculated cal factor? ",
                    quality, double(n.auto_null_cal_fq_pass_limit));
      if (data_prompts().decide(question)) {
        *out = factor;
      } else {
        *out = 0;
        result = kMsgPoorCorrelation;
      }
    } else {
      *out = factor;
    }
  }
  remove_busy_box(box);
  // The axis ends where it started, whatever happened.
  int back = mc_wait_for_stop(mc, axis);
  if (!back && haveStart) back = moveTo(start);
  if (!motion) motion = back;
  if (!result && motion) result = errorNumToMessage(motion);
  return result;
}
