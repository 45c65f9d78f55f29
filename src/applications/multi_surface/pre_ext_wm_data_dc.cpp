/*
 * Puts a store of scan frames on the screen as a data cell with buttons, parameters and plots. The
 * frames stay in the PreExtWmDataMgr given to setWmDataMgr, and analysis, conversion and camera
 * updates are sent to the application through selectors set beforehand. Button handlers pass the
 * work to methods that other code can also call, many of which answer null or a message text the
 * receiver must free. Curves are built when a plot requests them and are dropped by clearing their
 * valid flags. Peak queries switch the store's analysis state for their duration and then put it
 * back.
 */
#include "applications/multi_surface/pre_ext_wm_data_dc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/wavelength_tuning/ftpsi.h"
#include "cells/diagnostics/pt_trace_dc.h"
#include "app/app.h"
#include "app/app_desktop.h"
#include "app/app_host.h"
#include "app/views/app_vw.h"
#include "app/data_prompts.h"
#include "app/script/app_script_runners.h"
#include "applications/multi_surface/pre_ext_wm_data_mgr.h"
#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "model/file_name_text.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/geometry/pt_arith.h"
#include "toolkit/layers/layer.h"
#include "toolkit/platform/gp_event.h"
#include "views/plots/profile_plot_vw.h"
#include "views/close_window_of_button.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

// The operations listed here can be reached by name, which is how the buttons, plots and file
// manager call back. The field list holds the options and the three selectors; the store, the file
// manager, the file names and the curves are not in it.
TS_CLASS(PreExtWmDataDC, DataSet, TS_DATASET_DESC "i***", rt::Archivable::yes,
         TS_FIELDS(options_, analSel_, camSel_, cvtSel_), TS_FACTORY("masterModel:options:", masterModelOptions),
         TS_OP("configClass", configClass), TS_OP("setWmDataMgr:", setWmDataMgr), TS_OP("getDataMgr", getDataMgr),
         TS_OP("setFileMgr:", setFileMgr), TS_OP("setAnalWmAcqDataSEL:", setAnalWmAcqDataSEL),
         TS_OP("getAnalWmAcqDataSEL", getAnalWmAcqDataSEL), TS_OP("setUpdateCamParamsSEL:", setUpdateCamParamsSEL),
         TS_OP("getUpdateCamParamsSEL", getUpdateCamParamsSEL),
         TS_OP("setCvtWmAcqDataToIntensSEL:", setCvtWmAcqDataToIntensSEL),
         TS_OP("getCvtWmAcqDataToIntensSEL", getCvtWmAcqDataToIntensSEL), TS_OP("keepWmAcqData", keepWmAcqData),
         TS_OP("storeSensorsData", storeSensorsData), TS_OP("acqDataFilename", acqDataFilename),
         TS_OP("resetDataAttrFileName", resetDataAttrFileName), TS_OP("userSaveAcqData", userSaveAcqData),
         TS_OP("saveAcqDataTo:", saveAcqDataTo), TS_OP("userLoadAcqData", userLoadAcqData),
         TS_OP("loadAcqDataFrom:", loadAcqDataFrom), TS_OP("userClearAcqData", userClearAcqData),
         TS_OP("userSaveMonSensorsData", userSaveMonSensorsData), TS_OP("saveMonSensorsDataTo:", saveMonSensorsDataTo),
         TS_OP("userAnalyzeAcqDataStd", userAnalyzeAcqDataStd), TS_OP("execAnalyzeAcqData", execAnalyzeAcqData),
         TS_OP("userAnalyzeAcqDataGenPeak", userAnalyzeAcqDataGenPeak),
         TS_OP("execAnalyzeAcqDataGenPeak:", execAnalyzeAcqDataGenPeak),
         TS_OP("userCvtAcqDataToIntens", userCvtAcqDataToIntens),
         TS_OP("execCvtAcqDataToIntens:", execCvtAcqDataToIntens), TS_OP("userCloseWindow", userCloseWindow),
         TS_OP("intensPFInfoValid", intensPFInfoValid), TS_OP("phasePFInfoValid", phasePFInfoValid),
         TS_OP("monSensorsInfoValid", monSensorsInfoValid), TS_OP("requestIntensPFInfo", requestIntensPFInfo),
         TS_OP("requestPhasePFInfo", requestPhasePFInfo), TS_OP("requestMonSensorsInfo", requestMonSensorsInfo),
         TS_OP("intensPFInfoCltn", intensPFInfoCltn), TS_OP("phasePFInfoCltn", phasePFInfoCltn),
         TS_OP("monSensorsInfoCltn", monSensorsInfoCltn), TS_OP("prepareIntensPFInfo", prepareIntensPFInfo),
         TS_OP("preparePhasePFInfo", preparePhasePFInfo), TS_OP("prepareMonSensorsInfo", prepareMonSensorsInfo),
         TS_OP("setFtpsiAnalForPeakAnalysis:atLoc:", setFtpsiAnalForPeakAnalysis),
         TS_OP("execRefinePeakAtOPD:atLoc:", execRefinePeakAtOPD),
         TS_OP("execGetPeakByPos:minOPD:maxOPD:atLoc:", execGetPeakByPos),
         TS_OP("execGetPeakByNum:minOPD:maxOPD:peakNum:nPeaks:withThresh:atLoc:", execGetPeakByNum),
         TS_OP("execGetPeakPower:peakOPD:atLoc:", execGetPeakPower),
         TS_OP("userGetPeakInteractive", userGetPeakInteractive));

namespace {

constexpr int32_t kMsgNoDataToSave = 800, kMsgNoDataToAnalyze = 799, kMsgNoSensorData = 849, kMsgNoMemory = 809,
                  kMsgInvalidParam = 650, kMsgMissingCorrection = 542;
constexpr int32_t kFileTypeFtpsi = 29, kFileTypeText = 32;
constexpr int32_t kUnitMetres = 15;
constexpr int32_t kGenericPeakState = 4;
// The conversion after a load runs with option 1; the buttons' conversions add 4; an analysis
// that failed or was stopped converts with 0x100.
constexpr int32_t kCvtAfterLoad = 1, kCvtFromButton = 0x4, kCvtAfterFailure = 0x100;
// createTree, findParam and updateBecause must agree on these three identifiers, so they are
// written once.
constexpr const char* kKeepIdent = "P_KEEP_WM_ACQ_DIAG_DATA";
constexpr const char* kFirstIdent = "P_MON_SENSORS_FIRST_SAMPLE";
constexpr const char* kLastIdent = "P_MON_SENSORS_LAST_SAMPLE";

// Makes a new string at each call. Whoever receives it has to free it, as report does.
rt::CharString* pre_ext_message(int32_t n) { return rt::make<rt::CharString>(messageText(n)); }

// The cell stays in the tree with menu key 0, so findParam still finds it and its value still
// counts.
void hide_unless_diagnostics(ParamCell* p) {
  if (p && !startupSettings.diagnosticsEnabled) p->menuKey(0);
}
void hide_unless_diagnostics(DataCell* c) {
  if (c && !startupSettings.diagnosticsEnabled) c->menuKey(0);
}

// Pixels reach the peak queries as untyped pointers and are read as this pair, so a caller must
// pass two 16-bit values, x first.
struct PixelPair {
  int16_t x, y;
};

// The attribute record's fields the peak analysis reads (byte offsets).
constexpr int32_t kAttrFrames = 748, kAttrAfterFrames = 752, kAttrTuneRange = 760, kAttrMonitorOpd = 808,
                  kAttrCameraWidth = 340, kAttrCameraHeight = 344;
template <typename T>
T attr_get(const uint8_t* r, int32_t at) {
  // The record is a plain byte array with no promised alignment, so the value is copied out rather
  // than read through a cast pointer. T must match the type stored at that offset.
  T v;
  std::memcpy(&v, r + at, sizeof v);
  return v;
}

}  // namespace

// ---- construction

PreExtWmDataDC* PreExtWmDataDC::masterModelOptions(const rt::Class* cls, rt::Object* model, int32_t options) {
  auto* c = static_cast<PreExtWmDataDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_WM_PRE_EXTRACT_DATA");
  c->app_ = model;
  // Must come before createTree, which reads the options to decide which cells to build.
  c->options_ = uint32_t(options);
  c->fileName_ = rt::make<rt::CharString>("");
  c->createTree();
  return c;
}

// Builds the buttons, then the parameters, the read-only attributes and the plots. The peak and
// sensor controls exist only with their option bits, so code that looks them up must allow for
// their absence.
void PreExtWmDataDC::createTree() {
  auto button = [this](const char* label, const char* ident, rt::Sel action, bool hidden) {
    auto* b = rt::make<ActPC>();
    b->labelSTR(label)->identSTR(ident);
    b->client(this)->actionSelector(action);
    if (hidden) hide_unless_diagnostics(b);
    return b;
  };
  addActuator(button("Save Acq Data", "B_SAVE_WM_DIAG_DATA", rt::sel<"userSaveAcqData">, true));
  addActuator(button("Load Acq Data", "B_LOAD_WM_DIAG_DATA", rt::sel<"userLoadAcqData">, true));
  addActuator(button("Clear Acq Data", "B_CLEAR_WM_DIAG_DATA", rt::sel<"userClearAcqData">, true));
  addActuator(button("Analyze Acq Data", "B_ANALYZE_WM_DIAG_DATA", rt::sel<"userAnalyzeAcqDataStd">, true));
  addActuator(button("Cvt To Intensity", "B_CVT_DATA_TO_INTENS", rt::sel<"userCvtAcqDataToIntens">, true));
  addActuator(button("Save Mon Sensors Data", "B_SAVE_MON_SENSORS_DATA", rt::sel<"userSaveMonSensorsData">, true));
  addActuator(button("Close Window", "B_CLOSE_WIN", rt::sel<"userCloseWindow">, false));
  if (options_ & kGenericPeak) {
    auto* group = rt::make<MnuPC>();
    group->labelSTR("Generic Peak")->identSTR("B_GENERIC_PEAK");
    addActuator(group);
    group->addChild(button("Get Peak Loc", "B_GET_PEAK_LOC", rt::sel<"userGetPeakInteractive">, false));
    group->addChild(button("Analyze Peak", "B_ANALYZE_PEAK", rt::sel<"userAnalyzeAcqDataGenPeak">, false));
  }

  auto* keep = rt::make<BoolPC>();
  keep->labelSTR("Keep Acq Data:")->identSTR(kKeepIdent);
  keep->state(1);
  hide_unless_diagnostics(keep);
  if (options_ & kGenericPeak) keep->dataInvalidWhenFiledIn(1);
  addParam(keep);
  // Listening starts after the initial state is set, so that setting it does not come back through
  // updateBecause as a user's change.
  keep->addDependent(this);
  if (options_ & kSensorControls) {
    auto* store = rt::make<BoolPC>();
    store->labelSTR("Store Sensors Data:")->identSTR("P_STORE_WM_ACQ_DIAG_SENSORS");
    store->state(0);
    hide_unless_diagnostics(store);
    addParam(store);
    auto sample = [this](const char* label, const char* ident) {
      auto* n = rt::make<NumPC>();
      n->labelSTR(label)->identSTR(ident);
      n->minNumber(1)->maxNumber(100000);
      n->hugeAllowed(1);
      // DBL_MAX stands for a limit the user has not entered; prepareMonSensorsInfo then uses its
      // own default.
      n->number(DBL_MAX);
      n->defaultWidth(8)->defaultPrec(0);
      hide_unless_diagnostics(n);
      addParam(n);
      n->addDependent(this);
    };
    sample("Mon Sensors First Sample:", kFirstIdent);
    sample("Mon Sensors Last Sample:", kLastIdent);
  }
  rt::Object* model = masterModel();
  if (options_ & kGenericPeak) {
    auto* group = rt::make<MnuPC>();
    group->labelSTR("Generic Peak")->identSTR("P_GENERIC_PEAK");
    addParam(group);
    // The model is asked first whether it has a converter; without one the cell below is given
    // null.
    rt::Object* linear = model && model->respondsTo(rt::sel<"linearUnitsConverter">)
                             ? model->perform(rt::sel<"linearUnitsConverter">).obj()
                             : nullptr;
    // The location is held in metres whatever unit is shown, and the readers below ask for metres
    // too.
    NumPC* loc = NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), kUnitMetres, linear);
    loc->labelSTR("Peak Location:")->identSTR("P_GEN_PEAK_LOC");
    loc->minNumber(0);
    loc->defaultWidth(10)->defaultPrec(6);
    group->addChild(loc);
  }
  // Tells terminate that there are dependents to remove.
  listening_ = true;

  SelPC* status = SelPC::withEntries("A_STATUS_WM_ACQ_DIAG_DATA", "Data Status:", {{0, "Not Valid"}, {1, "Valid"}});
  status->selectionKey(0);
  status->readOnly(1);
  addAttrib(status);
  auto* avail = rt::make<NumPC>();
  avail->labelSTR("Mon Sensors Avail Samples:")->identSTR("A_MON_SENSORS_AVAIL_SAMPLES");
  avail->defaultWidth(8)->defaultPrec(0);
  avail->number(0);
  avail->readOnly(1);
  addAttrib(avail);

  // Each plot gets three selectors naming operations of this class: one for the curves, one to
  // have them built and one to ask whether they are valid. No curve is built here.
  auto plot = [this, model](const char* label, const char* ident, const char* y, int32_t yPrec, rt::Sel data,
                            rt::Sel request, rt::Sel valid, const char* x) {
    D2PlotDC* p = D2PlotDC::masterModelPlot(D2PlotDC::staticClass(), model);
    if (!p) return;
    p->labelSTR(label)->identSTR(ident);
    p->xLabel(x)->yLabel(y);
    p->internalYPrec(yPrec);
    p->dataSelector(data);
    p->dataRequestSelector(request);
    p->dataValidSelector(valid);
    hide_unless_diagnostics(p);
    addChild(p);
  };
  plot("Laser Power Plot", "D_ADM_INTENS_PF", "Power", 2, rt::sel<"intensPFInfoCltn">, rt::sel<"requestIntensPFInfo">,
       rt::sel<"intensPFInfoValid">, "Frame");
  plot("Mon Phase PF Plot", "D_ADM_PHASE_PF", "Phase", 4, rt::sel<"phasePFInfoCltn">, rt::sel<"requestPhasePFInfo">,
       rt::sel<"phasePFInfoValid">, "Frame");
  plot("Mon Sensors Plot", "D_MON_SENSORS", "Intensity", 0, rt::sel<"monSensorsInfoCltn">,
       rt::sel<"requestMonSensorsInfo">, rt::sel<"monSensorsInfoValid">, "Sample");
}

const rt::Class* PreExtWmDataDC::configClass() { return rt::class_named("DataVwCfg"); }

// ---- set-up and lookups

PreExtWmDataDC* PreExtWmDataDC::setWmDataMgr(rt::Object* m) {
  // An object of any other class is stored as null. That filter is what makes the unchecked
  // static_cast in mgr() correct, and it is why users of mgr() test for null.
  dataMgr_ = m && m->isKindOf(PreExtWmDataMgr::staticClass()) ? m : nullptr;
  return this;
}

rt::Object* PreExtWmDataDC::getDataMgr() const { return dataMgr_; }
PreExtWmDataMgr* PreExtWmDataDC::mgr() const { return static_cast<PreExtWmDataMgr*>(dataMgr_); }

ParamCell* PreExtWmDataDC::findParam(const char* ident) const {
  // Searches parameters, then attributes, then buttons, going down into groups, and takes the
  // first match. An identifier used twice would hide the later cell.
  std::string want = ident;
  ParamCell* found = nullptr;
  // The lambda receives itself as its first argument, since it cannot call itself by name.
  auto search = [&](auto&& self, rt::OrdCltn* cells) -> void {
    if (!cells || found) return;
    for (size_t i = 0; i < cells->size() && !found; ++i) {
      auto* p = dynamic_cast<ParamCell*>(cells->at(int(i)));
      if (!p) continue;
      if (want == p->identSTR()) found = p;
      else self(self, p->children());
    }
  };
  search(search, parameters());
  if (!found) search(search, attributes());
  if (!found) search(search, actuators());
  return found;
}

NumPC* PreExtWmDataDC::numParam(const char* ident) const { return dynamic_cast<NumPC*>(findParam(ident)); }

DataCell* PreExtWmDataDC::sensorsPlot() const {
  // Only direct children are searched, which is where createTree puts the plot.
  rt::OrdCltn* kids = children();
  for (size_t i = 0; kids && i < kids->size(); ++i)
    if (auto* c = dynamic_cast<DataCell*>(kids->at(int(i))); c && !std::strcmp(c->identSTR(), "D_MON_SENSORS"))
      return c;
  return nullptr;
}

int32_t PreExtWmDataDC::keepWmAcqData() {
  auto* p = dynamic_cast<BoolPC*>(findParam(kKeepIdent));
  return p ? p->state() : 0;
}

int32_t PreExtWmDataDC::storeSensorsData() {
  // Without the sensor option the switch was never built, and the answer is 0.
  if (!(options_ & kSensorControls)) return 0;
  auto* p = dynamic_cast<BoolPC*>(findParam("P_STORE_WM_ACQ_DIAG_SENSORS"));
  return p ? p->state() : 0;
}

PreExtWmDataDC* PreExtWmDataDC::resetDataAttrFileName() {
  if (fileName_) fileName_->assignSTR("");
  return this;
}

void PreExtWmDataDC::report(rt::CharString* text) {
  rt::Object* app = dataSource();
  if (app) {
    // The number -1 goes ahead of the text, as no numbered message applies.
    app->perform(rt::sel<"errorNum:">, int64_t{-1});
    app->perform(rt::sel<"errorMessage:">, text);
  }
  // Takes over the text and frees it even when there is no application, so callers must not use it
  // afterwards.
  if (text) text->free();
}

// All three file dialogs start here, so each one begins from the same file manager settings.
void PreExtWmDataDC::prepareFileManager(rt::Object* fm) {
  fm->perform(rt::sel<"setup">);
  fm->perform(rt::sel<"notify:">, 1);
  fm->perform(rt::sel<"verbose:">, 1);
}

// ---- files

PreExtWmDataDC* PreExtWmDataDC::userSaveAcqData() {
  if (!mgr()) return this;
  // An empty store is refused before any dialog opens, so the user is not asked for a name in
  // vain.
  if (!mgr()->isFbMatValid()) {
    if (rt::Object* app = dataSource()) app->perform(rt::sel<"errorNum:">, kMsgNoDataToSave);
    return this;
  }
  if (!fileMgr_) return this;
  prepareFileManager(fileMgr_);
  // The file manager calls saveAcqDataTo: back with the chosen path. The name offered is the path
  // last loaded, or null before the first load.
  fileMgr_->perform(rt::sel<"save:for:using:dfltName:dirs:">, kFileTypeFtpsi, this, rt::Sel(rt::sel<"saveAcqDataTo:">),
                    static_cast<rt::Object*>(lastPath_), 1);
  return this;
}

rt::CharString* PreExtWmDataDC::saveAcqDataTo(const char* path) {
  // Tested again because this operation can be called by name, without the button's test.
  if (!mgr() || !mgr()->isFbMatValid()) return pre_ext_message(kMsgNoDataToSave);
  return mgr()->saveAcqDataTo(path);
}

PreExtWmDataDC* PreExtWmDataDC::userLoadAcqData() {
  if (!mgr() || !fileMgr_) return this;
  prepareFileManager(fileMgr_);
  fileMgr_->perform(rt::sel<"load:for:using:dfltName:dirs:">, kFileTypeFtpsi, this,
                    rt::Sel(rt::sel<"loadAcqDataFrom:">), static_cast<rt::Object*>(nullptr), 1);
  return this;
}

rt::CharString* PreExtWmDataDC::loadAcqDataFrom(const char* path) {
  // An empty path does nothing and answers null, the same as a load that worked.
  if (!path || !*path) return nullptr;
  if (!mgr()) return pre_ext_message(kMsgInvalidParam);
  // The remembered names change only after the store has accepted the file, so a refused load
  // keeps the earlier ones.
  if (rt::CharString* refused = mgr()->loadAcqDataFrom(path)) return refused;
  if (!lastPath_) lastPath_ = rt::make<rt::CharString>();
  // The full path is kept as the default for the next save; fileName_ below gets only its last
  // part.
  lastPath_->assignSTR(path);
  if (!fileName_) fileName_ = rt::make<rt::CharString>();
  fileName_->assignSTR(fileNameOfPath(path));
  if (mgr()->isFbMatValid()) {
    rt::Object* app = dataSource();
    // The selector is performed directly because execCvtAcqDataToIntens would add the button bit
    // and turn option 1 into 5.
    if (app && cvtSel_ && app->respondsTo(cvtSel_)) app->perform(cvtSel_, dataMgr_, kCvtAfterLoad);
    if (app && camSel_ && app->respondsTo(camSel_)) app->perform(camSel_, dataMgr_);
  }
  return nullptr;
}

PreExtWmDataDC* PreExtWmDataDC::userClearAcqData() {
  if (!mgr()) return this;
  // The data go first, so that the updates below already find the store empty.
  mgr()->freeAllData();
  checkDataNeededAll();
  updateAll();
  resetDataAttrFileName();
  return this;
}

PreExtWmDataDC* PreExtWmDataDC::userSaveMonSensorsData() {
  if (!fileMgr_) return this;
  prepareFileManager(fileMgr_);
  fileMgr_->perform(rt::sel<"save:for:using:dfltName:dirs:">, kFileTypeText, this,
                    rt::Sel(rt::sel<"saveMonSensorsDataTo:">), static_cast<rt::Object*>(nullptr), 1);
  return this;
}

rt::CharString* PreExtWmDataDC::saveMonSensorsDataTo(const char* path) {
  // The curves are written as last prepared, not the store's raw samples. The sample limits
  // therefore apply to the file, and nothing can be saved until the curves have been built.
  if (!sensorsValid_ || sensors_.empty()) return pre_ext_message(kMsgNoSensorData);
  if (!path || !*path) return pre_ext_message(kMsgInvalidParam);
  ReplacingFile out;
  if (int e = out.open(path)) return rt::make<rt::CharString>(errorNumToText(e));
  FILE* f = out.file();
  bool ok = true;
  const int32_t n = sensors_[0].count;
  for (int32_t i = 0; i < n && ok; ++i) {
    // Each line holds the sample number and then one value per curve, for example "5 120 98" for
    // two channels.
    ok = std::fprintf(f, "%.0f", double(sensors_[0].items[i].x)) > 0;
    // A curve shorter than the first counts as a failed write. prepareMonSensorsInfo gives all
    // curves the same length.
    for (const flt_pnt2_ary& c : sensors_) ok = ok && i < c.count && std::fprintf(f, " %.0f", double(c.items[i].y)) > 0;
    ok = ok && std::fputc('\n', f) != EOF;
  }
  if (!ok) return rt::make<rt::CharString>(errorNumToText(ERR_CANT_WRITE_FILE));
  // Reached only when every line was written; a failed write returns above without a commit.
  if (int e = out.commit()) return rt::make<rt::CharString>(errorNumToText(e));
  return nullptr;
}

// ---- analysis and conversion

PreExtWmDataDC* PreExtWmDataDC::userAnalyzeAcqDataStd() {
  rt::CharString* answer = execAnalyzeAcqData();
  if (answer || userAbortFlag) {
    // The stop flag is lowered while the frames are converted, since a raised flag could stop the
    // conversion too. It is put back afterwards so that later readers still see the stop.
    const int32_t kept = userAbortFlag;
    userAbortFlag = 0;
    execCvtAcqDataToIntens(kCvtAfterFailure);
    userAbortFlag = kept;
  }
  if (answer) report(answer);
  return this;
}

// Null says only that there were frames to hand over. What the application's analysis itself
// returns is not passed on, which is why userAnalyzeAcqDataStd also looks at the stop flag.
rt::CharString* PreExtWmDataDC::execAnalyzeAcqData() {
  if (!mgr() || !mgr()->isFbMatValid()) return pre_ext_message(kMsgNoDataToAnalyze);
  rt::Object* app = dataSource();
  if (app && analSel_ && app->respondsTo(analSel_)) app->perform(analSel_, dataMgr_);
  return nullptr;
}

PreExtWmDataDC* PreExtWmDataDC::userAnalyzeAcqDataGenPeak() {
  NumPC* loc = numParam("P_GEN_PEAK_LOC");
  // In metres, or 0 when the cell was built without the peak controls.
  const double at = loc ? loc->numberInUnits(kUnitMetres) : 0.0;
  rt::CharString* answer = execAnalyzeAcqDataGenPeak(at);
  if (answer || userAbortFlag) {
    const int32_t kept = userAbortFlag;
    userAbortFlag = 0;
    execCvtAcqDataToIntens(kCvtAfterFailure);
    userAbortFlag = kept;
  }
  if (answer) report(answer);
  return this;
}

rt::CharString* PreExtWmDataDC::execAnalyzeAcqDataGenPeak(double metres) {
  if (!mgr() || !mgr()->isFbMatValid()) return pre_ext_message(kMsgNoDataToAnalyze);
  // The earlier state is restored after the analysis, whatever it answers. The peak position is
  // not restored and stays in the store.
  const int32_t kept = mgr()->getAnalyzeState();
  mgr()->setAnalyzeState(kGenericPeakState);
  mgr()->setGenericPeakPos(metres);
  rt::CharString* answer = execAnalyzeAcqData();
  mgr()->setAnalyzeState(kept);
  return answer;
}

PreExtWmDataDC* PreExtWmDataDC::userCvtAcqDataToIntens() {
  app_host().pushBusy();
  execCvtAcqDataToIntens(0);
  app_host().popBusy();
  return this;
}

PreExtWmDataDC* PreExtWmDataDC::execCvtAcqDataToIntens(int32_t options) {
  if (!mgr() || !mgr()->isFbMatValid()) return this;
  rt::Object* app = dataSource();
  // The button bit is added to whatever comes in: 0 becomes 4 and 0x100 becomes 0x104.
  if (app && cvtSel_ && app->respondsTo(cvtSel_)) app->perform(cvtSel_, dataMgr_, options | kCvtFromButton);
  return this;
}

PreExtWmDataDC* PreExtWmDataDC::userCloseWindow() {
  closeWindowOfButton(findParam("B_CLOSE_WIN"));
  return this;
}

// ---- curves

int32_t PreExtWmDataDC::vectorCltnSize(size_t n, CurveCltn* c) {
  // Brings the list to exactly n curves. Dropping a list entry does not release its points, so
  // they are freed first; curves that stay keep their storage for the next resize. A size of 0
  // empties the list.
  while (c->size() > n) {
    dm_free_flt_pnt2_ary(&c->back());
    c->pop_back();
  }
  try {
    while (c->size() < n) c->push_back(flt_pnt2_ary{});
  } catch (const std::bad_alloc&) {
    tb_printf_ts("|-%s|: %s\n", "vectorCltnSize:cltn:", messageText(kMsgNoMemory));
    // The message number doubles as the failure flag for the callers, which then leave their valid
    // flag at 0.
    return kMsgNoMemory;
  }
  return 0;
}

bool PreExtWmDataDC::preparePerFrame(CurveCltn* c, int32_t* valid, bool have, const dbl_ary* values) {
  *valid = 0;
  if (!have) return false;
  // This may run process, which clears the valid flags, so the flag is raised only at the very
  // end.
  requestData();
  if (!dataValid()) return false;
  if (vectorCltnSize(1, c)) return false;
  flt_pnt2_ary& curve = (*c)[0];
  if (dm_resize_flt_pnt2_ary(&curve, values->count, 0)) return false;
  // The x value is the frame's index from 0: values 0.98 and 1.01 become the points (0, 0.98) and
  // (1, 1.01).
  for (int32_t j = 0; j < values->count; ++j) curve.items[j] = {float(j), float(values->items[j])};
  curve.count = values->count;
  *valid = 1;
  return true;
}

PreExtWmDataDC* PreExtWmDataDC::prepareIntensPFInfo() {
  // Without a store the values pointer is null, but the third argument is then false and the
  // helper returns before using it.
  preparePerFrame(&intens_, &intensValid_, mgr() && mgr()->isIntensPFValid(), mgr() ? mgr()->getIntensPF() : nullptr);
  return this;
}

PreExtWmDataDC* PreExtWmDataDC::preparePhasePFInfo() {
  preparePerFrame(&phase_, &phaseValid_, mgr() && mgr()->isPhasePFValid(), mgr() ? mgr()->getPhasePF() : nullptr);
  return this;
}

PreExtWmDataDC* PreExtWmDataDC::prepareMonSensorsInfo() {
  // Cleared first and raised on the last step, so that each early return leaves the plot without
  // valid curves.
  sensorsValid_ = 0;
  if (!mgr() || !mgr()->isWmSensorsValid()) return this;
  requestData();
  if (!dataValid()) return this;
  const wm_sensor_ary* s = mgr()->getWmSensors();
  const int32_t n = s->count;
  if (n <= 0 || !s->items) return this;
  // The user counts samples from 1 and the store from 0, so an entry of 1 becomes index 0. An
  // unset entry gives the default passed in.
  auto sample = [this](const char* ident, int32_t dflt) {
    NumPC* p = numParam(ident);
    if (!p || p->number() >= DBL_MAX) return dflt;
    return int32_t(p->number()) - 1;
  };
  int32_t first = sample(kFirstIdent, 0);
  int32_t last = sample(kLastIdent, n - 1);
  last = std::min(last, n - 1);
  // Keeps at least 100 samples in view where the store has them. With 5000 samples, a first sample
  // of 4990 and no last one, last is 4999 and first moves from 4989 back to 4900. With 40 samples
  // first becomes -60 and the next line makes it 0.
  if (first >= last - 99) first = last - 99;
  if (first < 0) first = 0;
  // A channel counts as present if any sample in the whole store is non-zero, not just one in the
  // chosen range. Changing the range therefore does not change which curves are drawn.
  bool present[4] = {};
  for (int32_t i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) present[k] = present[k] || s->items[i].ch[k] != 0;
  const size_t channels = size_t(std::count(present, present + 4, true));
  if (channels == 0 || last < first) return this;
  if (vectorCltnSize(channels, &sensors_)) return this;
  size_t next = 0;
  for (int k = 0; k < 4; ++k) {
    if (!present[k]) continue;
    // Curves are packed without gaps: if only channels 0 and 2 are present, they become curves 0
    // and 1.
    flt_pnt2_ary& curve = sensors_[next++];
    if (int e = dm_resize_flt_pnt2_ary(&curve, last - first + 1, 0)) {
      tb_printf_ts("|-%s|: %s\n", "prepareMonSensorsInfo", messageText(errorNumToMessage(e)));
      return this;
    }
    // Readings are taken as unsigned 16-bit values, so a stored -1 is drawn as 65535. The x value
    // is the user's sample number, counted from 1.
    for (int32_t i = first; i <= last; ++i)
      curve.items[i - first] = {float(i + 1), float(uint16_t(s->items[i].ch[k]))};
    curve.count = last - first + 1;
  }
  sensorsValid_ = 1;
  return this;
}

// Curves already valid are reused. The sender gets this cell back either way and must ask the
// valid operation whether there is anything to draw.
PreExtWmDataDC* PreExtWmDataDC::requestIntensPFInfo() { return intensValid_ ? this : prepareIntensPFInfo(); }
PreExtWmDataDC* PreExtWmDataDC::requestPhasePFInfo() { return phaseValid_ ? this : preparePhasePFInfo(); }
PreExtWmDataDC* PreExtWmDataDC::requestMonSensorsInfo() { return sensorsValid_ ? this : prepareMonSensorsInfo(); }

// ---- the cell

DataCell* PreExtWmDataDC::process() {
  // Dropping the flags is enough to have the curves rebuilt at the next request. Apart from that,
  // only the status and the sample count are refreshed from the store.
  intensValid_ = phaseValid_ = sensorsValid_ = 0;
  setDataValid(0);
  if (auto* status = dynamic_cast<SelPC*>(findParam("A_STATUS_WM_ACQ_DIAG_DATA")))
    status->selectionKey(mgr() && mgr()->isFbMatValid() ? 1 : 0);
  if (NumPC* avail = numParam("A_MON_SENSORS_AVAIL_SAMPLES"))
    avail->number(mgr() && mgr()->isWmSensorsValid() ? double(mgr()->getWmSensors()->count) : 0.0);
  setDataValid(1);
  setDataStale(0);
  return this;
}

DataCell* PreExtWmDataDC::reset(int32_t flags) {
  DataSet::reset(flags);
  // The points stay allocated for reuse; clear and terminate are what release them.
  intensValid_ = phaseValid_ = sensorsValid_ = 0;
  return this;
}

DataCell* PreExtWmDataDC::clear() {
  DataSet::clear();
  vectorCltnSize(0, &intens_);
  vectorCltnSize(0, &phase_);
  vectorCltnSize(0, &sensors_);
  return this;
}

void PreExtWmDataDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  auto* cell = dynamic_cast<ParamCell*>(sender);
  // Only a parameter cell reporting a change matters below; the base class has already had its
  // turn with every update.
  if (!cell || aspect != rt::sel<"changed">) return;
  const char* ident = cell->identSTR();
  if (!std::strcmp(ident, kKeepIdent)) {
    auto* keep = dynamic_cast<BoolPC*>(cell);
    // Goes on only when Keep has just been switched off while frames are held.
    if (!mgr() || !mgr()->isFbMatValid() || !keep || keep->state()) return;
    // A script is never asked, and without a prompt hook or interactive mode the answer stays no,
    // so in those cases the frames are released at once.
    if (!scriptRunning) {
      bool yes = false;
      if (data_prompts().decide) yes = data_prompts().decide(" Keep Acq Diagnostic Data? ");
      else if (interactiveMode == 1) yes = Dialog::decideSTR(nullptr, " Keep Acq Diagnostic Data? ") != 0;
      // A yes keeps the frames although the switch itself stays off.
      if (yes) return;
    }
    // The data are marked invalid before the frames go, so that nothing finds a valid flag over
    // released memory.
    mgr()->setAllDataValid(0);
    mgr()->freeFbMat();
    updateAll();
  } else if (!std::strcmp(ident, kFirstIdent) || !std::strcmp(ident, kLastIdent)) {
    // New limits affect only the sensor curves. Marking the plot stale makes it ask for them
    // again.
    sensorsValid_ = 0;
    if (DataCell* plot = sensorsPlot()) plot->dataStale(1);
  }
}

void PreExtWmDataDC::terminate() {
  // Done while the cells can still be found, ahead of the base class's terminate. The flag keeps a
  // second call from removing the dependents again.
  if (listening_) {
    for (const char* ident : {kKeepIdent, kFirstIdent, kLastIdent})
      if (ParamCell* p = findParam(ident)) p->removeDependent(this);
    listening_ = false;
  }
  vectorCltnSize(0, &intens_);
  vectorCltnSize(0, &phase_);
  vectorCltnSize(0, &sensors_);
  if (lastPath_) lastPath_->free();
  if (fileName_) fileName_->free();
  // Nulled so that a repeated call does not free the strings twice.
  lastPath_ = fileName_ = nullptr;
  DataSet::terminate();
}

// ---- peak queries

int32_t PreExtWmDataDC::setFtpsiAnalForPeakAnalysis(void* record, void* pixel) {
  // Fills the record from the store's attributes and the application's settings, and answers 0 or
  // a message number. After a failure it may be half filled and must not be used. The phase and
  // intensity lists in it are borrowed from the store.
  auto* p = static_cast<ftpsi_param*>(record);
  auto* at = static_cast<PixelPair*>(pixel);
  if (!p || !at || !mgr() || !mgr()->isWmDataAttrValid()) return kMsgInvalidParam;
  uint8_t attr[kWmDataAttrBytes];
  mgr()->getWmDataAnalAttr(attr);
  if (at->x == kFtpsiNoPixel || at->y == kFtpsiNoPixel) return kMsgInvalidParam;
  *p = ftpsi_param{};
  p->n_frames = attr_get<int32_t>(attr, kAttrFrames);
  p->grab_rate = attr_get<double>(attr, kAttrAfterFrames);
  p->acq_value = attr_get<double>(attr, kAttrTuneRange);
  p->mon_opd = attr_get<double>(attr, kAttrMonitorOpd);
  p->app_pair[0] = int16_t(attr_get<int32_t>(attr, kAttrCameraWidth));
  p->app_pair[1] = int16_t(attr_get<int32_t>(attr, kAttrCameraHeight));
  p->n_surfaces = 2;
  p->n_peaks = 1;
  rt::Object* app = dataSource();
  // An absent application or an operation it lacks gives an empty value, so the application need
  // not support them all.
  auto ask = [app](rt::Sel op, auto... args) -> rt::Value {
    return app && app->respondsTo(op) ? app->perform(op, args...) : rt::Value();
  };
  p->win_type = int32_t(ask(rt::sel<"getPhaseWindowSel">).integer());
  // A negative coordinate asks for the middle of the test calibration window, which the
  // application supplies. The no-pixel mark was refused above.
  if (at->x < 0 || at->y < 0) {
    windowInfo w{};
    if (!app || !app->respondsTo(rt::sel<"setTstCalGroupWindow:">)) return kMsgInvalidParam;
    if (int32_t e = int32_t(app->perform(rt::sel<"setTstCalGroupWindow:">, rt::Value::record(&w, 0)).integer()))
      return e;
    p->tst_cal_pixel[0] = int16_t(w.x + w.width / 2);
    p->tst_cal_pixel[1] = int16_t(w.y + w.height / 2);
  } else {
    p->tst_cal_pixel[0] = at->x;
    p->tst_cal_pixel[1] = at->y;
  }
  // Two and a half points per frame, but at least 100: 64 frames give 160, while 30 would give 75
  // and so get 100.
  p->n_spec = std::max(100, int32_t(2.5 * p->n_frames));
  if (!mgr()->isPhasePFValid()) return kMsgNoDataToAnalyze;
  p->mon_phase = mgr()->getPhasePF();
  const rt::Value allow = ask(rt::sel<"allowIyVarCorrWmd:">, dataMgr_);
  // The flag is the reverse of the question: no answer or a yes gives 0, and only a clear no gives
  // 1.
  p->spare_flag = allow.isNil() || allow.integer() ? 0 : 1;
  rt::Object* corr = ask(rt::sel<"intensCorrectionPC">).obj();
  auto* corrCell = dynamic_cast<BoolPC*>(corr);
  p->correct_intens = corrCell && corrCell->state() ? 1 : 0;
  p->filter_intens = uint8_t(ask(rt::sel<"filterIyVarDataWmd:">, dataMgr_).integer() ? 1 : 0);
  // With correction off, neither the pedestal map nor the intensities are needed, so their absence
  // is no error.
  if (!p->correct_intens) {
    p->offset_map.matrix = nullptr;
    p->intens_pf = nullptr;
    return 0;
  }
  auto* peds = dynamic_cast<CamPedestalMgr*>(mgr()->getCamPedDataMgr());
  // With correction on, both are required; the query is refused rather than run uncorrected.
  if (!mgr()->isIntensPFValid() || !mgr()->isCamPedMatValid() || !peds) return kMsgMissingCorrection;
  peds->getCameraPedMat(&p->offset_map);
  p->intens_pf = mgr()->getIntensPF();
  return 0;
}

template <typename F>
rt::CharString* PreExtWmDataDC::peakQuery(void* pixel, F run) {
  // Runs one peak query: checks the frames, sets up the record and hands it to run, which returns
  // an error number or 0. Values special to a query are set inside run, after the set-up has
  // cleared the record.
  if (!mgr() || !mgr()->isFbMatValid()) return pre_ext_message(kMsgNoDataToAnalyze);
  const int32_t kept = mgr()->getAnalyzeState();
  mgr()->setAnalyzeState(kGenericPeakState);
  ftpsi_param p{};
  rt::CharString* answer = nullptr;
  if (int32_t m = setFtpsiAnalForPeakAnalysis(&p, pixel)) {
    answer = pre_ext_message(m);
  } else if (int e = run(p)) {
    answer = pre_ext_message(errorNumToMessage(e));
  }
  // Reached after a failed set-up or query too, so the store does not stay in the generic peak
  // state.
  mgr()->setAnalyzeState(kept);
  return answer;
}

rt::CharString* PreExtWmDataDC::execRefinePeakAtOPD(void* opd, void* pixel) {
  auto* at = static_cast<double*>(opd);
  if (!at) return nullptr;
  rt::CharString* answer = peakQuery(pixel, [&](ftpsi_param& p) {
    // The OPD goes in as the starting point and comes back refined through the same field.
    p.cav_len = *at;
    const int e = ftpsi_refine_peak(mgr()->getFbMatRef(), &p);
    if (!e) *at = p.cav_len;
    return e;
  });
  // A refinement that cannot be made leaves the OPD as it was and says nothing.
  if (answer) answer->free();
  return nullptr;
}

rt::CharString* PreExtWmDataDC::execGetPeakByPos(void* opd, double minOpd, double maxOpd, void* pixel) {
  auto* out = static_cast<double*>(opd);
  return peakQuery(pixel, [&](ftpsi_param& p) {
    // The search limits travel in the two gap length fields, which this kind of query uses for the
    // OPD range.
    p.d1_len = minOpd;
    p.d2_len = maxOpd;
    const int e = ftpsi_peak_by_pos(mgr()->getFbMatRef(), &p);
    // The caller's value changes only on success, and a null pointer is allowed.
    if (!e && out) *out = p.cav_len;
    return e;
  });
}

rt::CharString* PreExtWmDataDC::execGetPeakByNum(void* opd, double minOpd, double maxOpd, int32_t peakNum,
                                                 int32_t nPeaks, double threshold, void* pixel) {
  auto* out = static_cast<double*>(opd);
  return peakQuery(pixel, [&](ftpsi_param& p) {
    p.d1_len = minOpd;
    p.d2_len = maxOpd;
    // Replaces the single peak entered by the common set-up.
    p.n_peaks = nPeaks;
    p.peak_threshold = threshold;
    const int e = ftpsi_peak_by_num(mgr()->getFbMatRef(), &p, peakNum);
    if (!e && out) *out = p.cav_len;
    return e;
  });
}

rt::CharString* PreExtWmDataDC::execGetPeakPower(void* power, double opd, void* pixel) {
  auto* out = static_cast<double*>(power);
  return peakQuery(pixel, [&](ftpsi_param& p) {
    p.cav_len = opd;
    // A local takes the result, so a failed query leaves the caller's value alone.
    double got = 0;
    const int e = ftpsi_peak_power(mgr()->getFbMatRef(), &p, &got);
    if (!e && out) *out = got;
    return e;
  });
}

PreExtWmDataDC* PreExtWmDataDC::userGetPeakInteractive() {
  constexpr float kNone = FLT_MAX;
  constexpr int32_t kEscape = 27;
  // FLT_MAX in x means that no mark is on the screen.
  flt_pnt2 shown{kNone, kNone};
  D2PlotVw* shownOn = nullptr;
  Cursor::push(Cursor::plusCursor());
  AppDesktop* desk = AppDesktop::current();
  auto* app = dynamic_cast<App*>(dataSource());
  AppVw* window = desk && app ? desk->appViewForModel(app) : nullptr;
  // Waits for the click that started this command to be released, so that it is not taken for the
  // first pick.
  EventQ::waitNoButton();
  // Without a window the loop is skipped and only the cursor is put back.
  while (window) {
    gp_sync(0);
    const uint32_t type = EventQ::readEvent();
    const bool escape = type == kEvKeyboard && gp_currentEvent.key_code == kEscape;
    // Nothing more can come when the queue times out with no event (no user at the screen).
    if (type == kEvRightButtonDown || type == kEvMiddleButtonDown || escape || type == kEvTimeout) break;
    if (type != kEvLeftButtonDown) continue;
    const PT down = gp_currentEvent.position;
    // This call is paired with the one that drew the mark, so shown and shownOn must still hold
    // exactly what was drawn.
    if (shownOn && shown.x != kNone) shownOn->drawPeakLocationInUnits(shown, kUnitMetres);
    shownOn = nullptr;
    shown = {kNone, kNone};
    EventQ::waitNoButton();
    const PT at = pt_add(down, pt_make(-8, -8));
    // The plot under the point: the first plot view from the deepest layer there back to the
    // application's window.
    D2PlotVw* plot = nullptr;
    for (Layer* l = window->frontLayerAt(at); l && !plot; l = l == window ? nullptr : l->backLayer())
      plot = dynamic_cast<D2PlotVw*>(l);
    auto* client = plot ? dynamic_cast<DataCell*>(plot->client()) : nullptr;
    auto* trace = client ? dynamic_cast<PtTraceDC*>(client->parent()) : nullptr;
    // A click anywhere but on the OPD spectrum of a pixel trace ends the picking.
    if (!trace || std::strcmp(client->identSTR(), "D_PIX_TRACE_OPD_SPECT") != 0) break;
    flt_pnt2 peak = plot->getPeakVdcPosAt(at, 1, kUnitMetres);
    // No peak near the click: wait for another one, with the earlier mark already gone.
    if (peak.x == kNone || peak.y == kNone) continue;
    double opd = peak.x;
    PixelPair pixel{int16_t(trace->xPtLocCam()), int16_t(trace->yPtLocCam())};
    // If the refinement fails, opd keeps the position read from the plot, and that is used below.
    execRefinePeakAtOPD(&opd, &pixel);
    peak.x = float(opd);
    // Stores the pick where userAnalyzeAcqDataGenPeak reads it.
    if (NumPC* loc = numParam("P_GEN_PEAK_LOC")) loc->numberInUnits(opd, kUnitMetres);
    plot->drawPeakLocationInUnits(peak, kUnitMetres);
    shown = peak;
    shownOn = plot;
  }
  if (shownOn && shown.x != kNone) shownOn->drawPeakLocationInUnits(shown, kUnitMetres);
  Cursor::pop();
  return this;
}

// Makes the cell and connects it to the application's file manager and operations. The store is
// not set here: until setWmDataMgr is called, mgr() is null and the buttons find no data to work
// on.
PreExtWmDataDC* kvl_pre_ext_data_cell(App* app, const char* label, const char* ident, int32_t options) {
  PreExtWmDataDC* c = PreExtWmDataDC::masterModelOptions(PreExtWmDataDC::staticClass(), app, options);
  if (!c) return nullptr;
  c->labelSTR(label)->identSTR(ident);
  c->setFileMgr(app->fileManager());
  c->setAnalWmAcqDataSEL(rt::sel<"userProcessWMD:">);
  c->setUpdateCamParamsSEL(rt::sel<"setWmdCameraParams:">);
  c->setCvtWmAcqDataToIntensSEL(rt::sel<"execWmdToIntens:options:">);
  app->addChild(c);
  return c;
}
