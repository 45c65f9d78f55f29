#include "app/app.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/app_host.h"
#include "app/app_vw_cfg.h"
#include "app/editor_window.h"
#include "cells/frame_map_cells.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "core/system/timer.h"
#include "files/data_file.h"
#include "hardware/interf_hw.h"
#include "model/cells/cell_text.h"
#include "model/cells/param_cell.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/units/no_value.h"
#include "views/close_window_of_button.h"

TS_CLASS(App, DataSet, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("errorNum:", errorNum), TS_OP("errorNum", errorNum), TS_OP("tberrNum:", tberrNum),
         TS_OP("mberrNum:", mberrNum), TS_OP("errorMessageSTR:", errorMessageSTR),
         TS_OP("errorMessageSTR", errorMessageSTR), TS_OP("errorMessage:", errorMessage),
         TS_OP("errorMessage", errorMessage), TS_OP("getErrorMessageAsSingleLine", getErrorMessageAsSingleLine),
         TS_OP("errorReportMode", errorReportMode), TS_OP("errorReportMode:", errorReportMode),
         TS_OP("statusMessageSTR:", statusMessageSTR), TS_OP("statusNum:", statusNum),
         TS_OP("datamatPtr", datamatPtr), TS_OP("cnmatPtr", cnmatPtr), TS_OP("cnmatPtr:", cnmatRecord),
         TS_OP("acmatPtr:", acmatRecord), TS_OP("cnMatValid:", cnMatValid), TS_OP("acMatValid:", acMatValid),
         TS_OP("setCnMatValid:index:", setCnMatValidIndex), TS_OP("setAcMatValid:index:", setAcMatValidIndex),
         TS_OP("getCnMatValidArray:", getCnMatValidArray), TS_OP("getAcMatValidArray:", getAcMatValidArray),
         TS_OP("getNumValidCnMats", getNumValidCnMats), TS_OP("getNumValidAcMats", getNumValidAcMats),
         TS_OP("modDataValid", modDataValid), TS_OP("stdDevDataValid", stdDevDataValid),
         TS_OP("rampCalDataValid", rampCalDataValid), TS_OP("rampSlopeDataValid", rampSlopeDataValid),
         TS_OP("peakFrameDataValid", peakFrameDataValid), TS_OP("scanFocusHeightMatValid", scanFocusHeightMatValid),
         TS_OP("scanFocusIntenMatValid", scanFocusIntenMatValid),
         TS_OP("filmThicknessDataValid", filmThicknessDataValid),
         TS_OP("filmBottomSurfDataValid", filmBottomSurfDataValid),
         TS_OP("anyHeightOrIntensityDataValid", anyHeightOrIntensityDataValid), TS_OP("anyDataValid", anyDataValid),
         TS_OP("fringeContrastRef", fringeContrastRef), TS_OP("fringeContrastTest", fringeContrastTest),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("cameraCoordExtent", cameraCoordExtent),
         TS_OP("cameraCoordCenter", cameraCoordCenter), TS_OP("cameraContext", cameraContext),
         TS_OP("copyEditorFidsToAttr:", copyEditorFidsToAttr), TS_OP("fileManager", fileManager),
         TS_OP("resetAttributes", resetAttributes), TS_OP("resetContextAttributes", resetContextAttributes),
         TS_OP("addStaticAttributesToCltn:", addStaticAttributesToCltn), TS_OP("execReset", execReset),
         TS_OP("userReset", userReset), TS_OP("execResetData", execResetData), TS_OP("userResetData", userResetData),
         TS_OP("resetAutoMasking:", resetAutoMasking), TS_OP("resetEnvParams", resetEnvParams), TS_OP("execMeasure", execMeasure), TS_OP("measure", measure),
         TS_OP("userMeasure", userMeasure), TS_OP("execAnalyze", execAnalyze), TS_OP("analyze", analyze),
         TS_OP("userAnalyze", userAnalyze), TS_OP("doReports", doReports), TS_OP("userCloseWindow", userCloseWindow), TS_OP("autoSaveData", autoSaveData),
         TS_OP("videoMonitorContext", videoMonitorContext), TS_OP("videoMonitorMasks", videoMonitorMasks),
         TS_OP("resetVideoMonitor", resetVideoMonitor), TS_OP("resultsToVideoMonitor", resultsToVideoMonitor),
         TS_OP("markersToVideoMonitor", markersToVideoMonitor), TS_OP("videoMonitorMarkers", videoMonitorMarkers),
         TS_OP("saveSettingsTo:", saveSettingsTo), TS_OP("loadSettingsFrom:", loadSettingsFrom),
         TS_OP("masterParameterCltn", masterParameterCltn), TS_OP("saveSettings", saveSettings),
         TS_OP("loadSettings", loadSettings), TS_OP("getLastSettingsFilePath", getLastSettingsFilePath),
         TS_OP("setLastSettingsFilePathSTR:", setLastSettingsFilePathSTR), TS_OP("requestData", requestData),
         TS_OP("openMaskEditor", openMaskEditor), TS_OP("closeMaskEditor", closeMaskEditor),
         TS_OP("openCalibrator", openCalibrator), TS_OP("closeCalibrator", closeCalibrator),
         TS_OP("openSCPatternEditor", openSCPatternEditor), TS_OP("closeSCPatternEditor", closeSCPatternEditor),
         TS_OP("processMotionCtrlEvent:", processMotionCtrlEvent),
         TS_OP("processInstrumentEvent:", processInstrumentEvent),
         TS_OP("processLiveDispEvent:", processLiveDispEvent),
         TS_OP("processRemoteCtrlEvent:", processRemoteCtrlEvent),
         TS_OP("instrHardwareIfAny", instrHardwareIfAny), TS_OP("instrHardware:", instrHardware),
         TS_OP("assumeControlOfInstrHardware", assumeControlOfInstrHardware), TS_OP("sysInfoPtr", sysInfoPtr),
         TS_OP("motionCtrlInfoPtr", motionCtrlInfoPtr), TS_OP("liveData", liveData), TS_OP("liveData:", liveData),
         TS_OP("calibrator", calibrator), TS_OP("maskEditor", maskEditor), TS_OP("imageZoomMgr", imageZoomMgr),
         TS_OP("dynamicMgr", dynamicMgr), TS_OP("masterLinearUnitSystemPC", masterLinearUnitSystemPC),
         TS_OP("getImageZoomBinding", getImageZoomBinding), TS_OP("getImageZoomIdMagSTR", getImageZoomIdMagSTR),
         TS_OP("setImageZoomUsingIdMagSTR:", setImageZoomUsingIdMagSTR),
         TS_OP("setImageZoomSelectionUsingParamCell:", setImageZoomSelectionUsingParamCell),
         TS_OP("setImageZoomCtrlToMatchHardware", setImageZoomCtrlToMatchHardware),
         TS_OP("setImageZoomSelections", setImageZoomSelections), TS_OP("newImageZoom", newImageZoom),
         TS_OP("modMatPtr", modMatPtr), TS_OP("stdDevMatPtr", stdDevMatPtr), TS_OP("rampCalMatPtr", rampCalMatPtr),
         TS_OP("rampSlopeMatPtr", rampSlopeMatPtr), TS_OP("peakFrameMatPtr", peakFrameMatPtr),
         TS_OP("filmThicknessPtr", filmThicknessPtr), TS_OP("bottomSurfacePtr", bottomSurfacePtr),
         TS_OP("filmThicknessWindowInfoPtr", filmThicknessWindowInfoPtr),
         TS_OP("filmBottomSurfWindowInfoPtr", filmBottomSurfWindowInfoPtr), TS_OP("peakvalInfoPtr", peakvalInfoPtr),
         TS_OP("getDfAttrPtrArrayAddr", getDfAttrPtrArrayAddr), TS_OP("acqParmsPtr", acqParmsPtr),
         TS_OP("cameraParamsPtr", cameraParamsPtr), TS_OP("fringeDataCell", fringeDataCell),
         TS_OP("phaseDataCell", phaseDataCell), TS_OP("intensDataCell", intensDataCell),
         TS_OP("processDC", processDC), TS_OP("datasets", datasets), TS_OP("lateralRes", lateralRes),
         TS_OP("dataLateralRes", dataLateralRes), TS_OP("removeFringes", removeFringes),
         TS_OP("appFeaturesPtr", appFeaturesRecord), TS_FACTORY("appFeaturesPtr", classFeaturesRecord),
         TS_OP("masterAngleUnitSystemPC", masterAngleUnitSystemPC), TS_OP("scPatternEditor", scPatternEditor),
         TS_OP("loadingData", loadingData), TS_OP("avgLoadInProgress", avgLoadInProgress),
         TS_OP("autoSeqFlag", autoSeqFlag), TS_OP("userAutoSeq", userAutoSeq),
         ::rt::op<"dbgFcPlotData:zAxisMax:zAxisMin:titleSTR:waitForUser:",
                  &App::dbgFcPlotDataZAxisMaxZAxisMinTitleSTRWaitForUser>(),
         TS_OP("dbgFcPlotFree", dbgFcPlotFree), TS_FACTORY("new", newApp), TS_OP("systemType", systemType),
         TS_OP("defaultLateralUnitSystem", defaultLateralUnitSystem),
         TS_OP("defaultLinearUnitSystem", defaultLinearUnitSystem),
         TS_OP("defaultHeightUnitSystem", defaultHeightUnitSystem),
         TS_OP("defaultAngleUnitSystem", defaultAngleUnitSystem), TS_OP("defaultSlopeUnitSystem", defaultSlopeUnitSystem),
         TS_OP("defaultVolumeUnitSystem", defaultVolumeUnitSystem), TS_OP("defaultAutoNullMgr", defaultAutoNullMgr),
         TS_OP("defaultRadCrvMgr", defaultRadCrvMgr), TS_OP("defaultAbsWaveMeterMgr", defaultAbsWaveMeterMgr),
         TS_OP("defaultRqiEncZoomMgr", defaultRqiEncZoomMgr), TS_OP("createDataExporters", createDataExporters),
         TS_OP("createActuators", createActuators), TS_OP("createParameters", createParameters),
         TS_OP("createAttributes", createAttributes), TS_OP("createChildren", createChildren),
         TS_OP("createResults", createResults), TS_OP("addMaterialParameters", addMaterialParameters),
         TS_OP("addMaterialAttributes", addMaterialAttributes), TS_OP("createCalibrator::::", createCalibrator),
         TS_OP("setDfltCameraParams", setDfltCameraParams), TS_OP("newInstrHardware:", newInstrHardware),
         TS_OP("setPhaseContextNotify:", setPhaseContextNotify), TS_OP("angleUnitsConverter", angleUnitsConverter),
         TS_OP("invAngleUnitsConverter", invAngleUnitsConverter), TS_OP("linearUnitsConverter", linearUnitsConverter),
         TS_OP("spatialFreqUnitsConverter", spatialFreqUnitsConverter),
         TS_OP("powerDensityUnitsConverter", powerDensityUnitsConverter),
         TS_OP("volumeUnitsConverter", volumeUnitsConverter), TS_OP("frequencyUnitsConverter", frequencyUnitsConverter),
         TS_OP("voltageUnitsConverter", voltageUnitsConverter), TS_OP("lateralUnitsConverter", lateralUnitsConverter),
         TS_OP("lateralSpatFreqUnitsConverter", lateralSpatFreqUnitsConverter),
         TS_OP("areaUnitsConverter", areaUnitsConverter), TS_OP("invAreaUnitsConverter", invAreaUnitsConverter),
         TS_OP("scanFocusLateralUnitsConverter", scanFocusLateralUnitsConverter),
         TS_OP("heightUnitsConverterI", heightUnitsConverterI), TS_OP("heightUnitsConverter", heightUnitsConverter),
         TS_OP("stageControlMgr", stageControlMgr), TS_OP("autoNullMgr", autoNullMgr),
         TS_OP("limitsStatusMgr", limitsStatusMgr), TS_OP("getRqiEncZoomMgr", getRqiEncZoomMgr),
         TS_OP("dmiCtrl", dmiCtrl), TS_OP("setLightLevelPctPC", setLightLevelPctPC),
         TS_OP("setLightLevelPC", setLightLevelPC), TS_OP("setAutoTiltMinModPctPC", setAutoTiltMinModPctPC),
         TS_OP("setFocusMinModPctPC", setFocusMinModPctPC), TS_APP_TREE_OPS);

namespace {

// Every parameter cell below a parameter list, depth first.
void collect_params(rt::OrdCltn* params, rt::OrdCltn* out) {
  for (uint32_t i = 0; params && i < params->size(); ++i) {
    rt::Object* p = params->at(static_cast<int>(i));
    if (p->isKindOf(ParamCell::staticClass())) static_cast<ParamCell*>(p)->addAllToCltn(out);
  }
}

// Every data cell of the tree with the cells of each of its parameter lists.
void collect_tree_params(DataCell* root, rt::OrdCltn* out, bool withAttributes) {
  auto* cells = rt::make<rt::OrdCltn>();
  root->addAllToCltn(cells);
  for (uint32_t i = 0; i < cells->size(); ++i) {
    auto* c = static_cast<DataCell*>(cells->at(static_cast<int>(i)));
    collect_params(c->parameters(), out);
    if (withAttributes) collect_params(c->attributes(), out);
  }
  cells->free();
}

ParamCell* find_ident(DataCell* root, const char* ident) {
  auto* all = rt::make<rt::OrdCltn>();
  collect_tree_params(root, all, true);
  ParamCell* found = nullptr;
  for (uint32_t i = 0; i < all->size() && !found; ++i) {
    auto* p = static_cast<ParamCell*>(all->at(static_cast<int>(i)));
    if (std::strcmp(p->identSTR(), ident) == 0) found = p;
  }
  all->free();
  return found;
}

ParamCell* find_child_labelled(ParamCell* parent, const char* label) {
  rt::OrdCltn* kids = parent ? parent->children() : nullptr;
  for (uint32_t i = 0; kids && i < kids->size(); ++i) {
    rt::Object* o = kids->at(static_cast<int>(i));
    if (o->isKindOf(ParamCell::staticClass()) && cells::labels_match(static_cast<ParamCell*>(o)->labelSTR(), label))
      return static_cast<ParamCell*>(o);
  }
  return nullptr;
}

bool valid_slot(int32_t slot) { return slot >= 0 && slot < App::kSlots; }

bool sender_valid(rt::Object* sender) {
  return sender->respondsTo(rt::sel<"dataValid">) && sender->perform(rt::sel<"dataValid">).integer() != 0;
}

// The reactions to the application's own instrument cells. The operations belong to the
// instrument's applications, so each is sent only when the application has it.
struct Reaction {
  const char* ident;
  const char* ops[4];
};
constexpr Reaction kReactions[] = {
    {"P_ACQUISITION_MODE", {"setAcquireMode", "saveAcquireMode", "resizeFbmatStream"}},
    {"P_PHASE_AVG_CNT", {"resizeFbmatStream"}},
    {"P_CAMERA_MODE", {"changeCameraMode"}},
    {"P_CAMERA_GAIN", {"updateCameraGain"}},
    {"P_SHUTTER_SPEED", {"setShutterSpeed", "saveShutterSpeed", "checkSubNyquistSettings"}},
    {"P_MANUAL_SHUTTER", {"setManualShutter", "saveShutterSpeed", "checkSubNyquistSettings"}},
    {"P_SCAN_TYPE", {"setScanType", "saveScanType", "setSubNyquistShutter", "checkSubNyquistSettings"}},
    {"P_AGC_MODE", {"setAgcMode"}},
    {"P_LIGHT_LEVEL", {"setLightLevelPctPC", "setLightLevelToMatchCtrls"}},
    {"P_DYN_LIGHT_LEVEL", {"setLightLevelPctPC", "setLightLevelToMatchCtrls"}},
    {"P_LIGHT_LEVEL_PCT", {"setLightLevelPC", "setLightLevelToMatchCtrls"}},
    {"P_DYN_LIGHT_LEVEL_PCT", {"setLightLevelPC", "setLightLevelToMatchCtrls"}},
    {"P_LIGHT_LEVEL_RANGE", {"setLightLevelRange"}},
    {"P_RING_SPOT_TOGGLE", {"setRingSpotHwToMatchCtrl"}},
    {"P_VECTOR_MOTION", {"setVectorMotion"}},
    {"P_FOCUS_MIN_MOD_PCT", {"setAutoTiltMinModPctPC"}},
    {"P_AUTO_TILT_MIN_MOD_PCT", {"setFocusMinModPctPC"}},
};

// Characters a saved file's directory or name may not hold become '_'; a directory written with
// backslashes (".\\" is the usual default) is read with slashes.
std::string clean_name(std::string s, bool fileName) {
  constexpr size_t kMax = 80;
  if (s.size() > kMax) s.resize(kMax);
  for (char& c : s) {
    if (!fileName && c == '\\') c = '/';
    unsigned char u = static_cast<unsigned char>(c);
    bool bad = u < 32 || std::strchr("<>\"|?*", c) != nullptr || (fileName && std::strchr("/\\:", c) != nullptr);
    if (bad) c = '_';
  }
  return s;
}

}  // namespace

App::App() : fringeContrastRef_(kNoValue), fringeContrastTest_(kNoValue) {
  identSTR("APP");
  masterModel(this);
  for (int i = 0; i < kSlots; ++i) {
    dm_init_data(&cn_[i]);
    dm_init_ac(&ac_[i]);
  }
  for (datamat& m : maps_) dm_init_data(&m);
  attrPtrs_[0] = &attr_;
  for (int i = 1; i < kSlots; ++i) attrPtrs_[i] = &slotAttr_[i - 1];
  // A camera of 320 x 240 pixels of 22 micrometres until the instrument or the user says more.
  camera_ = {2.2e-5f, 2.2e-5f, 320, 240};
  datasets_ = rt::make<rt::OrdCltn>();
  datasets_->add(this);
  fringeDC_ = FrMatDC::masterModelNew(FrMatDC::staticClass(), this);
  message_ = rt::make<rt::CharString>("");
  contextAttributes_ = rt::make<rt::OrdCltn>();
  staticAttributes_ = rt::make<rt::OrdCltn>();
  videoMonitorMarkers_ = rt::make<rt::OrdCltn>();
}

// ---- messages

App* App::errorNum(int32_t n) {
  errorNum_ = n;
  if (n > 0) {
    ++errorCount_;
    errorMessageSTR(messageText(n));
  }
  return this;
}

// A library call that succeeded (0) leaves the message as it is: the table's entry for 0 is an
// internal error, which would report a failure on success.
App* App::tberrNum(int32_t err) {
  int32_t m = err == 0 ? 0 : errorNumToMessage(err);
  errorNum_ = m;
  if (m != 0) {
    ++errorCount_;
    errorMessageSTR(errorNumToText(err));
  }
  return this;
}

App* App::errorMessageSTR(const char* text) {
  if (!text || !*text) {
    message_->assignSTR("");
    app_host().messageArea(this, "");
    return this;
  }
  if (text != message_->str()) message_->assignSTR(text);
  app_host().messageArea(this, message_->str());
  report(message_->str());
  return this;
}

void App::report(const char* text) {
  if (errorReportMode_ & kReportLog) tb_printf("Error:%s\n", text);
  if (errorReportMode_ & kReportConfirm)
    app_host().confirmError(text);
  else if (errorReportMode_ & kReportTimed)
    app_host().showFor(text, 1.0);
}

const char* App::errorMessageSTR() const { return message_->str(); }

App* App::errorMessage(rt::CharString* text) { return errorMessageSTR(text ? text->str() : nullptr); }

rt::CharString* App::getErrorMessageAsSingleLine() {
  std::string m(message_->str());
  if (m.size() > kSingleLineMax) m.resize(kSingleLineMax);
  std::replace(m.begin(), m.end(), '\n', ' ');
  size_t b = m.find_first_not_of(" \t\n");
  size_t e = m.find_last_not_of(" \t\n");
  m = b == std::string::npos ? std::string() : m.substr(b, e - b + 1);
  return rt::make<rt::CharString>(m.c_str());
}

App* App::errorReportMode(int32_t mode) {
  errorReportMode_ = mode;
  return this;
}

App* App::statusMessageSTR(const char* text) {
  if (rt::Object* cell = lookupCell("APP/A_STATUS"))
    if (cell->isKindOf(ParamCell::staticClass()))
      if (rt::CharString* m = static_cast<ParamCell*>(cell)->valueDescr(text ? text : "")) m->free();
  return this;
}

App* App::statusNum(int32_t n) { return statusMessageSTR(messageText(n)); }

// ---- records and slots

App* App::acDataValid(int32_t v) {
  acValid_[0] = v;
  return this;
}

datamat* App::cnmatPtr(int32_t slot) { return valid_slot(slot) ? &cn_[slot] : nullptr; }
acmat* App::acmatPtr(int32_t slot) { return valid_slot(slot) ? &ac_[slot] : nullptr; }

int32_t App::cnMatValid(int32_t slot) {
  if (!valid_slot(slot)) return 0;
  return slot == 0 ? dataValid() : cnValid_[slot];
}

int32_t App::acMatValid(int32_t slot) { return valid_slot(slot) ? acValid_[slot] : 0; }

App* App::setCnMatValidIndex(int32_t flag, int32_t slot) {
  if (!valid_slot(slot)) return this;
  if (slot == 0)
    setDataValid(flag);
  else
    cnValid_[slot] = flag;
  return this;
}

App* App::setAcMatValidIndex(int32_t flag, int32_t slot) {
  if (valid_slot(slot)) acValid_[slot] = flag;
  return this;
}

App* App::getCnMatValidArray(void* array) {
  auto* out = static_cast<int32_t*>(array);
  for (int i = 0; out && i < kSlots; ++i) out[i] = cnMatValid(i);
  return this;
}

App* App::getAcMatValidArray(void* array) {
  auto* out = static_cast<int32_t*>(array);
  for (int i = 0; out && i < kSlots; ++i) out[i] = acValid_[i];
  return this;
}

int32_t App::getNumValidCnMats() {
  int32_t n = 0;
  for (int i = 0; i < kSlots; ++i) n += cnMatValid(i) != 0;
  return n;
}

int32_t App::getNumValidAcMats() {
  int32_t n = 0;
  for (int i = 0; i < kSlots; ++i) n += acValid_[i] != 0;
  return n;
}

App* App::mapValid(Map m, int32_t v) {
  if (m >= 0 && m < kMapCount) mapValid_[m] = v;
  return this;
}

int32_t App::anyHeightOrIntensityDataValid() { return dataValid() || acValid_[0]; }

// The seven further maps: the five diagnostic maps and the two film maps.
int32_t App::anyDataValid() {
  if (anyHeightOrIntensityDataValid()) return 1;
  for (Map m : {kModMap, kStdDevMap, kRampCalMap, kRampSlopeMap, kPeakFrameMap, kFilmThickness, kFilmBottomSurf})
    if (mapValid_[m]) return 1;
  return 0;
}

App* App::fringeContrasts(double ref, double test) {
  fringeContrastRef_ = ref;
  fringeContrastTest_ = test;
  return this;
}

App* App::worldCoordExtent(uint32_t e) {
  worldExtent_ = e;
  camera_.width = static_cast<int32_t>(e >> 16);
  camera_.height = static_cast<int32_t>(e & 0xFFFF);
  return this;
}

uint32_t App::cameraCoordExtent() const {
  return (static_cast<uint32_t>(camera_.width & 0xFFFF) << 16) | static_cast<uint32_t>(camera_.height & 0xFFFF);
}

uint32_t App::cameraCoordCenter() const {
  uint32_t e = cameraCoordExtent();
  uint32_t w = e >> 16, h = e & 0xFFFF;
  return (((w - 1) / 2) << 16) | ((h - 1) / 2);
}

App* App::cameraContext(int32_t c) {
  cameraContext_ = c;
  return this;
}

App* App::copyEditorFidsToAttr(void*) { return this; }

App* App::fileManager(rt::Object* fm) {
  fileManager_ = fm;
  return this;
}

rt::CharString* App::loadDataFrom(const char* path) {
  swinfo sw{};
  dm_free_data(&cn_[0]);
  dm_free_ac(&ac_[0]);
  int err = df_read_data_file(path, &sw, &attr_, &ac_[0], &cn_[0]);
  liveData_ = 0;
  // A header without a calibration holds 0 or the no-value float.
  const float res = attr_.lateral_res;
  lateralRes_ = err == 0 && std::isfinite(res) && res > 0 && res < kNoFloat ? res : 0;
  acValid_[0] = err == 0 && ac_[0].matrix != nullptr;
  setDataValid(err == 0 && cn_[0].matrix != nullptr);
  return err ? rt::make<rt::CharString>(errorNumToText(err)) : nullptr;
}

App* App::markDataValid(int32_t v) {
  setDataValid(v);
  return this;
}

const rt::Class* App::configClass() { return AppVwCfg::staticClass(); }

ParamCell* App::cellWithIdent(const char* ident) { return find_ident(this, ident); }

rt::Object* App::masterLinearUnitSystemPC() { return find_ident(this, "P_LN_UNIT_SYS"); }
rt::Object* App::masterAngleUnitSystemPC() { return find_ident(this, "P_AN_UNIT_SYS"); }

// ---- data accessors

void App::missing(const char* accessor, const char* what) const {
  tb_printf("%s: %s has no %s yet\n", accessor, labelSTR(), what);
}

void* App::acqParmsPtr() {
  missing("acqParmsPtr", "acquisition settings record");
  return nullptr;
}

DataCell* App::intensDataCell() {
  if (!intensDC_) {
    missing("intensDataCell", "intensity cell");
    return nullptr;
  }
  intensDC_->perform(rt::sel<"requestData">);
  return intensDC_->dataValid() ? intensDC_ : nullptr;
}

App* App::intensDC(DataCell* cell) {
  intensDC_ = cell;
  return this;
}

DataCell* App::processDC() {
  if (!processDC_) missing("processDC", "process cell");
  return processDC_;
}

App* App::processDC(DataCell* cell) {
  processDC_ = cell;
  return this;
}

App* App::lateralRes(double metres) {
  lateralRes_ = std::isfinite(metres) && metres > 0 ? metres : 0;
  return this;
}

App* App::removeFringes(int32_t flag) {
  removeFringes_ = flag != 0;
  return this;
}

appFeatures* App::classFeaturesPtr(const rt::Class*) {
  static appFeatures none{};
  return &none;
}

appFeatures* App::appFeaturesPtr() {
  if (!features_) features_ = static_cast<appFeatures*>(isA()->perform(rt::sel<"appFeaturesPtr">).ptr());
  return features_;
}

App* App::loadingData(int32_t flag) {
  loadingData_ = flag;
  return this;
}

App* App::avgLoadInProgress(int32_t flag) {
  avgLoadInProgress_ = flag;
  return this;
}

// ---- notices

rt::Object* App::editorIn(rt::Object** slot, int index, const char* title) {
  if (!*slot) {
    if (!leastEditors_[index]) {
      leastEditors_[index] = EditorWindow::titled(title);
      leastEditors_[index]->addDependent(this);
    }
    *slot = leastEditors_[index];
  }
  return *slot;
}

App* App::openEditor(rt::Object** slot, int index, const char* title, rt::Sel notice) {
  rt::Object* e = editorIn(slot, index, title);
  if (e->isKindOf(Layer::staticClass()) && static_cast<Layer*>(e)->visible()) {
    static_cast<Layer*>(e)->toFront();
    return this;
  }
  if (e->respondsTo(rt::sel<"prepareToOpen">)) e->perform(rt::sel<"prepareToOpen">);
  changed(notice);
  return this;
}

App* App::openMaskEditor() { return openEditor(&maskEditor_, 0, "Mask Editor", rt::sel<"openMaskEditor">); }
App* App::closeMaskEditor() {
  changed(rt::sel<"closeMaskEditor">);
  return this;
}
App* App::openCalibrator() { return openEditor(&calibrator_, 1, "Calibrator", rt::sel<"openCalibrator">); }
App* App::closeCalibrator() {
  changed(rt::sel<"closeCalibrator">);
  return this;
}
App* App::openSCPatternEditor() {
  return openEditor(&scPatternEditor_, 2, "Pattern Editor", rt::sel<"openSCPatternEditor">);
}
App* App::closeSCPatternEditor() {
  changed(rt::sel<"closeSCPatternEditor">);
  return this;
}

App* App::dbgFcPlotDataZAxisMaxZAxisMinTitleSTRWaitForUser(void*, double zMax, double zMin, const char* title,
                                                          int32_t) {
  ++dbgPlots_;
  tb_printf("dbgFcPlotData: %s z %g .. %g\n", title ? title : "", zMin, zMax);
  return this;
}

App* App::dbgFcPlotFree() {
  dbgPlots_ = 0;
  return this;
}

// ---- change handling

App* App::cellUpdatesEnabled(int32_t flag) {
  cellUpdatesEnabled_ = flag;
  return this;
}

void App::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  if (!cellUpdatesEnabled_ || !sender) return;
  if (instrumentUpdate(sender, aspect) || !sender->respondsTo(rt::sel<"identSTR">)) return;
  const std::string ident = cells::text_of(sender, "identSTR");
  const bool changedAspect = aspect == rt::Sel(rt::sel<"changed">);
  auto send = [this](const char* op) -> rt::Value {
    rt::Sel s = rt::intern(op);
    return respondsTo(s) ? perform(s) : rt::Value();
  };
  if (ident == "P_FOCUS_LOCK") {
    if (changedAspect) send("setFocusLock");
    return;
  }
  if (ident == "P_FOCUS_ZERO_POS") {
    if (sender_valid(sender)) send("updateFocusZeroPosition");
    return;
  }
  if (!changedAspect || !sender_valid(sender)) return;
  if (instrumentCellUpdate(ident, sender)) return;
  for (const Reaction& r : kReactions) {
    if (ident != r.ident) continue;
    for (const char* op : r.ops) {
      if (!op) break;
      rt::Value answer = send(op);
      if (std::strcmp(op, "checkSubNyquistSettings") == 0)
        if (auto* m = answer.as<rt::CharString>()) {
          app_host().showFor(m->str(), 2.0);
          m->free();
        }
    }
    return;
  }
  if ((ident == "P_CAMERA_SIZE_X" || ident == "P_CAMERA_SIZE_Y") && cameraContext_ == 0) {
    app_host().showFor(" Changing camera size. ", 0);
    app_host().pushBusy();
    send("setUserCameraParams");
    for (rt::Object* o : {calibrator_, maskEditor_})
      if (o && o->respondsTo(rt::sel<"newContext">)) o->perform(rt::sel<"newContext">);
    rt::Sel notify = rt::sel<"setPhaseContextNotify:">;
    if (respondsTo(notify)) perform(notify, 0);
    resetAll(0);
    if (rt::Object* process = processDC(); process && process->respondsTo(rt::sel<"clearMemory">))
      process->perform(rt::sel<"clearMemory">);
    if (respondsTo(notify)) perform(notify, 1);
    app_host().popBusy();
  } else if (ident == "P_STEP_TRIM") {
    changed(rt::sel<"stepTrim">);
  } else if (ident == "P_PHASE_CORRECTION") {
    changed(rt::sel<"testRegionOffset">);
    changed(rt::sel<"refRegionOffset">);
  }
}

// ---- reset family

DataCell* App::reset(int32_t flags) {
  if (!(flags & kResetKeepAttributes)) {
    resetAttributes();
    resetContextAttributes();
  }
  const bool wasValid = dataValid() != 0;
  for (int i = 0; i < kSlots; ++i) {
    setCnMatValidIndex(0, i);
    setAcMatValidIndex(0, i);
  }
  std::fill(std::begin(mapValid_), std::end(mapValid_), 0);
  fringeContrastRef_ = fringeContrastTest_ = kNoValue;
  videoMonitorMarkers_->emptyYourself();
  resetAutoMasking(0);
  if (flags == 0 && respondsTo(rt::sel<"snapClearAll">)) perform(rt::sel<"snapClearAll">);
  if (videoMonitorContext() && !(flags & kResetKeepVideoMonitor)) resetVideoMonitor();
  if (dynamicMgr_ && instrHardware_ && instrHardware_->isKindOf(InterfHw::staticClass()) &&
      dynamicMgr_->respondsTo(rt::sel<"reset:">))
    dynamicMgr_->perform(rt::sel<"reset:">, flags);
  if (wasValid) changed();
  return this;
}

App* App::resetAttributes() {
  auto* all = rt::make<rt::OrdCltn>();
  collect_params(attributes(), all);
  for (uint32_t i = 0; i < all->size(); ++i) {
    auto* a = static_cast<ParamCell*>(all->at(static_cast<int>(i)));
    if (!contextAttributes_->contains(a) && !staticAttributes_->contains(a)) a->reset();
  }
  all->free();
  return this;
}

App* App::resetContextAttributes() {
  for (uint32_t i = 0; i < contextAttributes_->size(); ++i) contextAttributes_->at(static_cast<int>(i))->perform(rt::sel<"reset">);
  return this;
}

App* App::addStaticAttributesToCltn(rt::Object* cell) {
  if (cell && !staticAttributes_->contains(cell)) staticAttributes_->add(cell);
  return this;
}

rt::Object* App::execReset() {
  reset(0);
  setImageZoomSelections();
  illumValid_ = 0;
  forwardToInstrumentClients(rt::sel<"setMaterialSelections">);
  forwardToInstrumentClients(rt::sel<"setFtpControlsToMatchCalFile">);
  changed(rt::sel<"newData">);
  return nullptr;
}

App* App::userReset() {
  userAbortFlag = 0;
  app_host().showFor(" Resetting application. ", 0);
  app_host().pushBusy();
  rt::Object* m = execReset();
  app_host().popBusy();
  if (auto* text = m && m->isKindOf(rt::CharString::staticClass()) ? static_cast<rt::CharString*>(m) : nullptr) {
    errorMessage(text);
    text->free();
  }
  return this;
}

App* App::execResetData() {
  rt::Sel notify = rt::sel<"setPhaseContextNotify:">;
  if (respondsTo(notify)) perform(notify, 0);
  if (instrHardware_) assumeControlOfInstrHardware();
  resetAll(0);
  changed(rt::sel<"newData">);
  if (respondsTo(notify)) perform(notify, 1);
  return this;
}

App* App::userResetData() {
  userAbortFlag = 0;
  app_host().showFor(" Resetting data. ", 0);
  app_host().pushBusy();
  execResetData();
  app_host().popBusy();
  return this;
}

App* App::resetEnvParams() {
  ParamCell* env = find_ident(this, "P_ENVIRONMENTAL");
  rt::OrdCltn* cells = env ? env->children() : nullptr;
  for (uint32_t i = 0; cells && i < cells->size(); ++i) cells->at(static_cast<int>(i))->perform(rt::sel<"resetAll">);
  return this;
}

// ---- measure, analyse, reports

// The part-serial-number and automatic data-file-name cells take part by name: "counterKind"
// answers 1 for a serial number, 2 for a file name; "counterMode" 2 takes the value from the user
// before a measurement, 1 advances it after a good one.
App* App::execMeasure() {
  auto* params = rt::make<rt::OrdCltn>();
  collect_tree_params(this, params, false);
  auto counters = [&](int32_t mode, auto&& fn) {
    for (uint32_t i = 0; i < params->size(); ++i) {
      rt::Object* p = params->at(static_cast<int>(i));
      if (!p->respondsTo(rt::sel<"counterKind">) || !p->respondsTo(rt::sel<"counterMode">)) continue;
      if (p->perform(rt::sel<"counterMode">).integer() == mode) fn(p, p->perform(rt::sel<"counterKind">).integer());
    }
  };
  counters(2, [](rt::Object* p, int64_t) { p->perform(rt::sel<"fromUser">); });
  resetContextAttributes();
  measure();
  if (userAbortFlag) {
    params->free();
    return this;
  }
  doReports();
  std::string warning;
  counters(1, [&](rt::Object* p, int64_t kind) {
    if (!userAbortFlag) {
      p->perform(rt::sel<"increment">);
      return;
    }
    const char* text = kind == 1 ? " Part Ser Num not incremented. \n" : " Auto Save Data File not incremented. \n";
    if (warning.find(text) == std::string::npos) warning += text;
  });
  params->free();
  if (!warning.empty()) app_host().confirmError(warning.c_str());
  return this;
}

App* App::userMeasure() {
  userAbortFlag = 0;
  app_host().pushBusy();
  execMeasure();
  app_host().popBusy();
  app_host().flushEvents();
  if (!userAbortFlag) app_host().showFor(" Measure done. ", 0.5);
  return this;
}

App* App::userCloseWindow() {
  const std::string path = std::string(identSTR()) + "/B_CLOSE_WIN";
  closeWindowOfButton(closeWinButton_ ? closeWinButton_ : lookupCell(path.c_str()));
  return this;
}

App* App::execAnalyze() { return analyze(); }

App* App::userAnalyze() {
  userAbortFlag = 0;
  app_host().pushBusy();
  double start = u_time_sec();
  execAnalyze();
  double seconds = u_time_sec() - start;
  app_host().popBusy();
  app_host().flushEvents();
  if (userAbortFlag) return this;
  if (startupSettings.diagnosticOptions & kDiagAnalysisTime) {
    char text[64];
    std::snprintf(text, sizeof text, " Analysis time: %g sec ", seconds);
    app_host().confirmError(text);
  } else {
    app_host().showFor(" Analyze done. ", 0.5);
  }
  return this;
}

App* App::doReports() {
  changed(rt::sel<"doReports">);
  return this;
}

// ---- automatic save

bool App::evaluateControlValue(ParamCell* cell, std::string* value, std::string* message) {
  rt::CharString* text = cell ? cell->valueDescr() : nullptr;
  if (!text) {
    *message = " The control has no value. ";
    return false;
  }
  *value = text->str();
  text->free();
  return true;
}

App* App::autoSaveData() {
  ParamCell* dirAttr = find_ident(this, "A_AUTO_SAVE_DATA_DIR");
  ParamCell* fileAttr = find_ident(this, "A_AUTO_SAVE_DATA_FILE");
  if (dirAttr) dirAttr->reset();
  if (fileAttr) fileAttr->reset();

  std::string dir, file;
  auto fail = [&](const std::string& why) {
    errorNum(-1);
    errorMessageSTR((" Auto save data failed. \n" + why).c_str());
    userAbortFlag = 1;
    return this;
  };
  if (!anyDataToSave()) return fail(messageText(794));

  ParamCell* seq = find_ident(this, "P_AUTO_SEQ");
  std::string why;
  if (!evaluateControlValue(find_child_labelled(seq, "Auto Save Data Dir:"), &dir, &why))
    return fail(" Error evaluating the Auto Save Data Dir control value. \n" + why);
  if (!evaluateControlValue(find_child_labelled(seq, "Auto Save Data File:"), &file, &why))
    return fail(" Error evaluating the Auto Save Data File control value. \n" + why);
  dir = clean_name(dir, false);
  file = clean_name(file, true);

  char buf[512];
  std::error_code ec;
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
      std::snprintf(buf, sizeof buf, " Unable to create auto save data directory \n \"%s\" ", dir.c_str());
      return fail(buf);
    }
  }

  int32_t type = 2, sagWidth = 0;
  if (ParamCell* t = find_ident(this, "P_AUTO_SAVE_DATA_TYPE"); t && t->respondsTo(rt::sel<"selectionKey">))
    type = static_cast<int32_t>(t->perform(rt::sel<"selectionKey">).integer());
  if (type == kAutoSaveSagType) {
    ParamCell* w = find_child_labelled(seq, "Auto Save Data Sag Width:");
    if (w && w->respondsTo(rt::sel<"number">)) sagWidth = static_cast<int32_t>(w->perform(rt::sel<"number">).dbl());
    if (sagWidth % 2 == 0) return fail(" Auto Save Data Sag Width must be an odd number.");
    // A width equal to the data's still fits.
    if (sagWidth > cn_[0].window.width) return fail(" Auto Save Data Sag Width must be less than width of data.");
  }

  std::snprintf(buf, sizeof buf, " Saving data file \"%s\" to directory \n \"%s\" ", file.c_str(), dir.c_str());
  app_host().showFor(buf, 0);
  std::string path = dir.empty() ? file : dir + "/" + file;
  if (rt::CharString* m = saveDataToAsWith(path.c_str(), type, sagWidth)) {
    std::string text = m->str();
    m->free();
    return fail(text);
  }
  for (auto [attr, text] : {std::pair{dirAttr, &dir}, std::pair{fileAttr, &file}})
    if (attr)
      if (rt::CharString* m = attr->valueDescr(text->c_str())) m->free();
  return this;
}

// ---- video monitor

int32_t App::videoMonitorMasks() {
  ParamCell* masks = find_ident(this, "P_SHOW_MASKS");
  if (!masks) return 0;
  if (masks->respondsTo(rt::sel<"state">)) return static_cast<int32_t>(masks->perform(rt::sel<"state">).integer());
  if (masks->respondsTo(rt::sel<"selectionKey">))
    return static_cast<int32_t>(masks->perform(rt::sel<"selectionKey">).integer());
  return 0;
}

App* App::resultsToVideoMonitor() {
  if (videoMonitorContext()) changed(rt::sel<"resultsToVideoMonitor">);
  return this;
}

App* App::markersToVideoMonitor() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!videoMonitorContext() || videoMonitorMarkers_->size() == 0 || !si) return this;
  for (uint32_t i = 0; i < videoMonitorMarkers_->size(); ++i)
    videoMonitorMarkers_->at(static_cast<int>(i))->perform(rt::sel<"markersToVideoMonitor">);
  si->videoMonitorUsed |= kOverlayCrosses;
  return this;
}

// ---- preserved parameters

rt::OrdCltn* App::masterParameterCltn() {
  auto* all = rt::make<rt::OrdCltn>();
  collect_tree_params(this, all, false);
  auto* copies = rt::make<rt::OrdCltn>();
  for (uint32_t i = 0; i < all->size(); ++i) {
    auto* p = static_cast<ParamCell*>(all->at(static_cast<int>(i)));
    if (ParamCell::isCustomControlIdent(p->identSTR())) continue;
    p->pathName();  // the copy keeps the path it is found again by
    if (rt::Object* c = p->copy()) copies->add(c);
  }
  all->free();
  return copies;
}

// The application owns its cell tree.
void App::terminate() {
  releaseBuilt();
  freeChildren();
  for (rt::Object*& e : leastEditors_) {
    if (!e) continue;
    e->removeDependent(this);
    for (rt::Object** slot : {&maskEditor_, &calibrator_, &scPatternEditor_})
      if (*slot == e) *slot = nullptr;
    static_cast<Layer*>(e)->deleteLayer();
    e = nullptr;
  }
  if (fringeDC_) fringeDC_->free();
  fringeDC_ = nullptr;
  datasets_->free();
  datasets_ = nullptr;
  for (int i = 0; i < kSlots; ++i) {
    dm_free_data(&cn_[i]);
    dm_free_ac(&ac_[i]);
  }
  for (datamat& m : maps_) dm_free_data(&m);
  message_->free();
  if (lastSettingsPath_) lastSettingsPath_->free();
  lastSettingsPath_ = nullptr;
  contextAttributes_->free();
  staticAttributes_->free();
  videoMonitorMarkers_->free();
  message_ = nullptr;
  contextAttributes_ = staticAttributes_ = videoMonitorMarkers_ = nullptr;
  DataSet::terminate();
}
