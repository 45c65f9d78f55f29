// The engine's analysis: after an acquisition, on the user's Analyze, and after a load.
#include "app/engine/app2.h"

#include <cmath>
#include <limits>

#include "app/app_cell_search.h"
#include "core/hooks.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "model/cells/param_cell.h"
#include "model/startup/abort_check.h"
#include "results/numeric/limits_status_mgr.h"
#include "results/numeric/process_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

// Ties selector names to the methods that carry them out. The two names can differ, as with
// "execAnalyze:" and execAnalyzeOption, so renaming a method must leave its selector text alone.
// "analysisMode" and "analysisMode:" lead to the same method name and differ only in the colon.
TS_CLASS(App2, App, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_OP("execAnalyze:", execAnalyzeOption), TS_OP("scanAutoFocusAndTilt:::::", scanAutoFocusAndTiltOp), TS_OP("acquire", acquire), TS_OP("acquire:", acquireOptions),
         TS_OP("execAcquire", execAcquire), TS_OP("execAcquire:", execAcquireFlags),
         TS_OP("prepareInstrumentForAcquire:", prepareInstrumentForAcquire),
         TS_OP("setAcqParms:sysInfoPtr:options:", setAcqParmsSysInfoPtrOptions), TS_OP("setAcqParms::", setAcqParms),
         TS_OP("setAcParms:acqParms:sysInfoPtr:", setAcParmsAcqParmsSysInfoPtr),
         TS_OP("userAutoFocus", userAutoFocus), TS_OP("userAutoFocusAndTilt", userAutoFocusAndTilt),
         TS_OP("userAutoTilt", userAutoTilt), TS_OP("execAutoFocus", execAutoFocus),
         TS_OP("userAutoCenter", userAutoCenter), TS_OP("execAutoCenter", execAutoCenter),
         TS_OP("autoCenter:inputData:acWindow:acParms:okToMoveStage:stageWasMoved:fromUser:", autoCenterOp),
         TS_OP("snapCalMeasStart", snapCalMeasStart), TS_OP("snapCalMeasAtIncr:", snapCalMeasAtIncr),
         TS_OP("snapMeas1", snapMeas1), TS_OP("snapMeas2", snapMeas2), TS_OP("snapMeas3", snapMeas3),
         TS_OP("snapMeas4", snapMeas4), TS_OP("snapMeas5", snapMeas5), TS_OP("snapClearAll", snapClearAll),
         TS_OP("snapCalibrationReady", snapCalibrationReady), TS_OP("snapCalcTilt:", snapCalcTilt),
         TS_OP("calcSnapErrZernInfo", calcSnapErrZernInfo), TS_OP("saveSnapErrFile", saveSnapErrFile),
         TS_OP("saveSnapErrFileTo:", saveSnapErrFileTo), TS_OP("readSnapErrFile:", readSnapErrFile),
         TS_OP("setCameraCntrlToAttrVal", setCameraCntrlToAttrVal),
         TS_OP("snapCalInCalibration", snapCalInCalibration), TS_OP("snapInA", snapInA), TS_OP("snapInB", snapInB),
         TS_OP("snapInC", snapInC), TS_OP("snapCalInZernRadius", snapCalInZernRadius),
         TS_OP("snapCalInZernCtrX", snapCalInZernCtrX), TS_OP("snapCalInZernCtrY", snapCalInZernCtrY),
         TS_OP("snapErrFilePC", snapErrFilePC), TS_OP("efiSubtractPC", efiSubtractPC),
         TS_OP("setLastSnapErrFilePathSTR:", setLastSnapErrFilePathSTR),
         TS_OP("getLastSnapErrFilePath", getLastSnapErrFilePath),
         TS_OP("getFieldFlatIDRFileName:", fieldFlatIDRName), TS_OP("getFieldFlatISEFileName:", fieldFlatISEName),
         TS_OP("getFieldFlatDirName:", fieldFlatDirName),
         TS_OP("execAutoFocusAndTilt", execAutoFocusAndTilt), TS_OP("execAutoTilt", execAutoTilt),
         TS_OP("setMemberVarsFromAcqParms:", setMemberVarsFromAcqParms),
         TS_OP("setWavelengthInMemberVar:", setWavelengthInMemberVar),
         TS_OP("updateAfterLoadOrGenerate", updateAfterLoadOrGenerate),
         TS_OP("saveCvData::", saveCvData), TS_OP("saveDebugData:descr:", saveDebugDataDescr),
         TS_OP("processLimits", processLimits), TS_OP("loadDataMultiFrom:option:", loadDataMultiFromOption),
         TS_OP("loadDataFrom:subtractData:subtractAttr:", loadDataFromSubtractOp),
         TS_OP("supportsMultiData", supportsMultiData), TS_OP("setAttrCellsFromDfAttr:", setAttrCellsFromDfAttr),
         TS_OP("copyAttrFidsToEditor:", copyAttrFidsToEditor),
         TS_OP("compareEditorFidsToAttr", compareEditorFidsToAttr),
         TS_OP("manipulateData:::", manipulateData), TS_OP("userAddData", userAddData),
         TS_OP("userSubtractData", userSubtractData), TS_OP("userScaleData", userScaleData),
         TS_OP("userInvertData", userInvertData), TS_OP("userRotateData", userRotateData),
         TS_OP("userFlipDataX", userFlipDataX), TS_OP("userFlipDataY", userFlipDataY),
         TS_OP("userTrimData", userTrimData), TS_OP("userMaskData", userMaskData),
         TS_OP("userConnectData", userConnectData), TS_OP("userConvIntensToData", userConvIntensToData),
         TS_OP("userStaticConvert", userStaticConvert), TS_OP("userAccumData", userAccumData),
         TS_OP("userConvertData", userConvertData), TS_OP("userTranslateData", userTranslateData),
         TS_OP("userReverseData", userReverseData), TS_OP("userTrimDataOutside", userTrimDataOutside),
         TS_OP("userTrimDataInside", userTrimDataInside), TS_OP("getLastManipFilePath", getLastManipFilePath),
         TS_OP("setLastManipFilePathSTR:", setLastManipFilePathSTR), TS_OP("averageMultiData:", averageMultiData),
         TS_OP("userAvgLoadData", userAvgLoadData), TS_OP("zerngenInfoPtr", zerngenInfoPtr),
         TS_OP("resetZernikes", resetZernikes), TS_OP("execGetZernikes", execGetZernikes),
         TS_OP("userGetZernikes", userGetZernikes), TS_OP("getZernikeCoef:", getZernikeCoef),
         TS_OP("zernikeCenterXPC", zernikeCenterXPC), TS_OP("zernikeCenterYPC", zernikeCenterYPC),
         TS_OP("zernikeRadiusPC", zernikeRadiusPC), TS_OP("saveZernikes", saveZernikes),
         TS_OP("loadZernikes", loadZernikes), TS_OP("saveZernikesTo:", saveZernikesTo),
         TS_OP("saveZernikesTo:as:with:", saveZernikesToAsWith), TS_OP("loadZernikesFrom:", loadZernikesFrom),
         TS_OP("setLastZernikesFilePathSTR:", setLastZernikesFilePathSTR),
         TS_OP("getLastZernikesFilePath", getLastZernikesFilePath), TS_OP("generate", generate),
         TS_OP("execGenerate", execGenerate), TS_OP("userGenerate", userGenerate), TS_OP("noiseSeed:", noiseSeed),
         TS_OP("ptTraceDataSrcInfoValid", ptTraceDataSrcInfoValid),
         TS_OP("ptTraceDataSrcInfoValid:", ptTraceDataSrcInfoValidFor),
         TS_OP("ptTraceWindowInfoPtr:", ptTraceWindowInfoPtr), TS_OP("getPtTraceAt:forClient:", getPtTraceAtForClient),
         TS_OP("userShowPaths", userShowPaths), TS_OP("dbgShowChecksums", dbgShowChecksums),
         TS_OP("userSaveSwli", userSaveSwli), TS_OP("saveSwliTo:", saveSwliTo), TS_OP("userLoadSwli", userLoadSwli),
         TS_OP("userSwliLoadDone", userSwliLoadDone),
         TS_OP("loadSwliFrom:", loadSwliFrom), TS_OP("loadEnvironSwliFrom:", loadEnvironSwliFrom),
         TS_OP("genSysCharLoadSwliFrom:", genSysCharLoadSwliFrom),
         TS_OP("genAntiVibrationCalLoadSwliFrom:", genAntiVibrationCalLoadSwliFrom),
         TS_OP("sysCharGenerating", sysCharGenerating), TS_OP("antiVibCalGenerating", antiVibCalGenerating),
         TS_OP("generateSysChar:::", generateSysChar), TS_OP("generateAntiVibrationCal:::", generateAntiVibrationCal),
         TS_OP("userGenerateSysCharFile", userGenerateSysCharFile),
         TS_OP("userGenerateAntiVibrationCalFile", userGenerateAntiVibrationCalFile),
         TS_OP("userLoadSwliGenSysChar", userLoadSwliGenSysChar),
         TS_OP("userLoadSwliGenAntiVibrationCal", userLoadSwliGenAntiVibrationCal),
         TS_OP("userSelectSysCharFile", userSelectSysCharFile),
         TS_OP("userSelectAntiVibrationCalFile", userSelectAntiVibrationCalFile),
         TS_OP("selectSysCharFile:", selectSysCharFile), TS_OP("selectAntiVibrationCalFile:", selectAntiVibrationCalFile),
         TS_OP("userSelectDefaultSysCharFile", userSelectDefaultSysCharFile),
         TS_OP("userSelectDefaultAntiVibrationCalFile", userSelectDefaultAntiVibrationCalFile),
         TS_OP("getLastSwliFilePath", getLastSwliFilePath),
         TS_OP("setLastSwliFilePathSTR:", setLastSwliFilePathSTR), TS_OP("intfScaleFactor", intfScaleFactor),
         TS_OP("wavelengthIn", wavelengthIn), TS_OP("numericAperture", numericAperture),
         TS_OP("exitPupilDiam", exitPupilDiam), TS_OP("obliquityFactor", obliquityFactor),
         TS_OP("partThickness", partThickness), TS_OP("refractiveIndex", refractiveIndex),
         TS_OP("userPhaseRes", userPhaseRes), TS_OP("material_A_Index", materialAIndex),
         TS_OP("material_B_Index", materialBIndex), TS_OP("setupType", setupType),
         TS_OP("measurementId", measurementId), TS_OP("instrLateralRes", instrLateralRes),
         TS_OP("lateralCalRequired", lateralCalRequired), TS_OP("regionListRequired", regionListRequired),
         TS_OP("regionMapRequired", regionMapRequired), TS_OP("processRegionList", processRegionList),
         TS_OP("acqMaskRequired", acqMaskRequired), TS_OP("tstRefMasksRequired", tstRefMasksRequired),
         TS_OP("tstRefMasksDisallowed", tstRefMasksDisallowed),
         TS_OP("regionListPtr", regionListPtr), TS_OP("regionMapPtr", regionMapPtr),
         TS_OP("autoCenterRegionSizeX", autoCenterRegionSizeX), TS_OP("autoCenterRegionSizeY", autoCenterRegionSizeY),
         TS_OP("autoCenterNomP1Width", autoCenterNomP1Width), TS_OP("testResultsCltn", testResultsCltn),
         TS_OP("invalidateRegionList", invalidateRegionList), TS_OP("processWindowSize", processWindowSize),
         TS_OP("phaseProcessing", phaseProcessing), TS_OP("testRegionOffset", testRegionOffset),
         TS_OP("refRegionOffset", refRegionOffset), TS_OP("analysisMode", analysisMode),
         TS_OP("analysisMode:", analysisMode),
         TS_OP("lookupCellViaLabelCltn:maxIndex:failIndex:", lookupCellViaLabelCltnMaxIndexFailIndex));

namespace {

constexpr int32_t kMsgNoDataToAnalyze = 789;
constexpr int32_t kMsgOutOfLimits = 869;
// The one value of autoStore() at which an analysis adds its results to the process statistics.
constexpr int32_t kAutoStoreOn = 1;

// Sends the operation to every child cell, in list order.
template <class F>
void eachChild(App* app, F&& f) {
  // A missing list counts as empty, and children that are not DataCells are passed over. The size
  // is read again on each round, so a list that shrinks during the walk is not indexed past its
  // end.
  rt::OrdCltn* list = app->children();
  for (uint32_t i = 0; list && i < list->size(); ++i)
    if (rt::Object* c = list->at(int(i)); c->isKindOf(DataCell::staticClass())) f(static_cast<DataCell*>(c));
}

// Null when there is no manager or the object is of another class, so callers test the result
// before using it.
LimitsStatusMgr* limitsOf(App* app) {
  rt::Object* m = app->limitsStatusMgr();
  return m && m->isKindOf(LimitsStatusMgr::staticClass()) ? static_cast<LimitsStatusMgr*>(m) : nullptr;
}

// A parameter that does not exist or has no "state" operation counts as off.
bool paramOn(App* app, const char* ident) {
  ParamCell* p = app->cellWithIdent(ident);
  return p && p->respondsTo(rt::sel<"state">) && p->perform(rt::sel<"state">).integer() != 0;
}

// Without a limits manager nothing counts as out of limits, so no limits error is raised.
bool outOfLimits(App* app) {
  LimitsStatusMgr* m = limitsOf(app);
  return m && m->outOfLimits();
}

}  // namespace

// Runs through all the cells even when the user aborts on the way; finishAnalysis then sees the
// flag and resets them.
App* App2::analyze() { return analyzeChildren(true, nullptr, false); }

// Updates the children in list order and hands over to finishAnalysis. An empty skip leaves none
// out. With stopAtAbort set, an abort seen after the third of five cells leaves the last two
// without an update.
App2* App2::analyzeChildren(bool accumulate, const std::function<bool(DataCell*)>& skip, bool stopAtAbort) {
  auto* process = static_cast<ProcessDC*>(processDC());
  // Read before any cell is updated, and finishAnalysis reads autoStore() again. Results are
  // accumulated only when it was on at both moments, so switching it on during the pass stores
  // nothing from that pass.
  const bool store = accumulate && process && process->autoStore() == kAutoStoreOn;
  beginResultsRefresh();
  changed(rt::sel<"newData">);
  // The limits status of the previous analysis must be gone before the cells update, or it could
  // mix with the new one.
  if (LimitsStatusMgr* m = limitsOf(this)) m->clear();
  bool stopped = false;
  eachChild(this, [&](DataCell* c) {
    // eachChild has no early exit, so once stopped is set the remaining children are still visited
    // but return here at once.
    if (stopped || (skip && skip(c))) return;
    c->updateAll();
    stopped = stopAtAbort && userAbortFlag;
  });
  return finishAnalysis(store);
}

// Closes an analysis in a fixed order: limits, statistics, video monitor, automatic save, limits
// error. The limits come first because the error test at the end relies on what processLimits
// found.
App2* App2::finishAnalysis(bool accumulate) {
  if (userAbortFlag) {
    // After an abort all the child cells are reset, those already updated included, so that no
    // half-finished set of results remains. Limits, statistics, monitor and save are all skipped.
    eachChild(this, [](DataCell* c) { c->resetAll(1); });
    return this;
  }
  processLimits();
  auto* process = static_cast<ProcessDC*>(processDC());
  if (accumulate && process && process->autoStore() == kAutoStoreOn) process->accumulate();
  if (videoMonitorContext()) {
    resetVideoMonitor();
    resultsToVideoMonitor();
    markersToVideoMonitor();
  }
  if (paramOn(this, "P_AUTO_SAVE_DATA")) {
    autoSaveData();
    // The save itself can end with the abort flag set; the limits error is then not raised on top
    // of it.
    if (userAbortFlag) return this;
  }
  // Comes last, so a measurement out of limits has already been accumulated and saved when the
  // error appears. Setting the abort flag tells code that tests it afterwards not to carry on.
  if (paramOn(this, "P_LIMITS_ERROR") && outOfLimits(this)) {
    errorNum(kMsgOutOfLimits);
    userAbortFlag = 1;
  }
  return this;
}

// Analyzes the data already present, without the accumulation and automatic save of
// finishAnalysis. Bit 0 of options leaves out the check for needed data: options 2 still runs it,
// options 3 does not.
App2* App2::execAnalyzeOption(int32_t options) {
  // Tested before anything is cleared, so with no valid data the earlier results and the monitor
  // stay as they were.
  if (!anyDataValid()) {
    errorNum(kMsgNoDataToAnalyze);
    userAbortFlag = 1;
    return this;
  }
  // The monitor is reset before the cells refresh, unlike in finishAnalysis, so after an abort it
  // stays reset with no new results sent to it.
  if (videoMonitorContext()) resetVideoMonitor();
  beginResultsRefresh();
  if (LimitsStatusMgr* m = limitsOf(this)) m->clear();
  // The old verdict cells are reset here so that they do not keep showing the last analysis if
  // this one is aborted before processLimits.
  for (const char* ident : {"A_LIMITS", "A_LIMITS_STATUS", "A_PASS_FAIL"})
    if (rt::Object* c = attributeWithIdent(ident)) c->perform(rt::sel<"reset">);
  // A pass of its own over all the children, finished before the first refresh below, so that what
  // a later cell needs is already known when an earlier one refreshes.
  if (!(options & 1)) eachChild(this, [](DataCell* c) { c->checkDataNeededAll(); });
  eachChild(this, [](DataCell* c) { c->refreshAll(); });
  if (userAbortFlag) {
    eachChild(this, [](DataCell* c) { c->resetAll(1); });
    return this;
  }
  processLimits();
  if (videoMonitorContext()) {
    resultsToVideoMonitor();
    markersToVideoMonitor();
  }
  // The flag is tested again because it can have been set since the check above; an aborted
  // analysis gets no limits error as well.
  if (!userAbortFlag && paramOn(this, "P_LIMITS_ERROR") && outOfLimits(this)) {
    errorNum(kMsgOutOfLimits);
    userAbortFlag = 1;
  }
  return this;
}

// Works in stages, each entered only while the abort flag is clear. An abort skips the remaining
// stages but does not reset the cells as finishAnalysis does. Nothing is accumulated, saved or
// sent to the video monitor here.
App2* App2::updateAfterLoadOrGenerate() {
  if (!userAbortFlag) process();
  DataCell* intens = nullptr;
  if (!userAbortFlag) {
    beginResultsRefresh();
    analysisMode(0);
    if (LimitsStatusMgr* m = limitsOf(this)) m->clear();
    eachChild(this, [](DataCell* c) { c->checkDataNeededAll(); });
    // The intensity cell is reset before its children are updated, so the reset cannot wipe out
    // their new results.
    resetIntensityData();
    intens = intensDataCell();
    // Only the DataCell children of the intensity cell are updated, ahead of the other data cells,
    // and updateAll is not sent to the intensity cell itself.
    if (intens && intens->children())
      for (uint32_t i = 0; i < intens->children()->size(); ++i)
        if (rt::Object* c = intens->children()->at(int(i)); c->isKindOf(DataCell::staticClass()))
          static_cast<DataCell*>(c)->updateAll();
  }
  if (!userAbortFlag) {
    changed(rt::sel<"newData">);
    eachChild(this, [intens](DataCell* c) {
      // The intensity cell is left out because its children were updated above. When there is
      // none, intens is null and no child is left out.
      if (c != intens) c->updateAll();
    });
  }
  if (!userAbortFlag) processLimits();
  return this;
}

// Does nothing when there is no intensity cell.
App2* App2::resetIntensityData() {
  if (DataCell* c = intensDataCellIfAny()) c->reset(0);
  return this;
}

// Checks the results against their limits and writes the verdict into three cells. Cells that are
// missing or lack the needed operation are skipped one by one, so the others still get their
// value.
App2* App2::processLimits() {
  // The verdict is a result cell of the attribute menu, not a parameter.
  rt::Object* passFail = attributeWithIdent("A_PASS_FAIL");
  // The largest double stands for no verdict yet. It stays in the cell when there is no limits
  // manager, since the method then returns before a verdict is written.
  if (passFail && passFail->respondsTo(rt::sel<"number:">))
    passFail->perform(rt::sel<"number:">, std::numeric_limits<double>::max());
  LimitsStatusMgr* m = limitsOf(this);
  if (!m) return this;
  rt::OrdCltn* results = respondsTo(rt::sel<"resultsCltn">) ? perform(rt::sel<"resultsCltn">).as<rt::OrdCltn>() : nullptr;
  rt::OrdCltn* none = results ? nullptr : rt::make<rt::OrdCltn>();
  m->checkLimits(results ? results : none);
  if (none) none->free();
  if (rt::Object* status = cellWithIdent("A_LIMITS_STATUS"); status && status->respondsTo(rt::sel<"string:">))
    status->perform(rt::sel<"string:">, m->statusSTR());
  // Both cells use 1 for good: out of limits gives "A_LIMITS" state 0 and "A_PASS_FAIL" 0.0,
  // within limits gives 1 and 1.0.
  const bool out = m->outOfLimits() != 0;
  if (rt::Object* limits = cellWithIdent("A_LIMITS"); limits && limits->respondsTo(rt::sel<"state:">))
    limits->perform(rt::sel<"state:">, out ? 0 : 1);
  if (passFail && passFail->respondsTo(rt::sel<"number:">)) passFail->perform(rt::sel<"number:">, out ? 0.0 : 1.0);
  return this;
}

namespace app2_parts {
// A null object, one without the operation and an answer of zero all count as no, so callers need
// no test of their own.
bool answers_yes(rt::Object* o, rt::Sel question) {
  return o && o->respondsTo(question) && o->perform(question).integer() != 0;
}

// Converts 1.0 to get a factor to multiply by, which suits only units that share their zero point.
// If the converter turns 1.0 into 25.4, the factor is 25.4. Without a converter it is 1.0 and
// values stay unchanged.
double unit_factor(rt::Object* converter, int32_t from, int32_t to) {
  return converter && converter->respondsTo(rt::sel<"convert:from:to:">)
             ? converter->perform(rt::sel<"convert:from:to:">, 1.0, from, to).dbl()
             : 1.0;
}

rt::CharString* new_text(const char* t) { return rt::make<rt::CharString>(t); }

// The abort check is a hook that may not be installed; without it nothing counts as aborted.
bool aborted() { return tb_check_abort && tb_check_abort(nullptr); }

// Brings the map's counts from the wavelength kept in attr to the given one. From 0.6 to 0.5 the
// ratio is 1.2, so a count of 1000 becomes 1200. Answers 0 when done or when nothing had to
// change, else the error of the step that failed.
int rescale_error_map(datamat* map, dfAttr* attr, double wavelength) {
  const double ratio = attr->wavelength_in / wavelength;
  // The tolerance absorbs the rounding of the wavelength to float below, which is under one part
  // in ten million, so a second call with the same wavelength does not rescale again. Written as a
  // negation, the test also returns here when the ratio is not a number.
  if (!(std::fabs(ratio - 1) > 1e-6)) return 0;
  // Rescaled in a copy: a multiplication that overflows part way leaves the kept map and its
  // wavelength as they were, instead of a map half in the counts of the new wavelength that the
  // next measurement would take as wholly so and subtract as it is.
  constexpr int32_t kLimit = 1 << 26;
  datamat scaled;
  // Initialised before the resize so that the free below has a valid matrix to work on even when
  // the resize fails.
  dm_init_data(&scaled);
  int err = dm_resize_data(&scaled, &map->window, 0);
  if (!err) err = mt_copy(map, &scaled);
  // The allowed counts run from -67108864 to 67108863.
  if (!err) err = mt_multiply(&scaled, ratio, -kLimit, kLimit - 1);
  if (!err) err = mt_copy(&scaled, map);
  // Reached on success and on failure alike, since each step above is skipped after an error
  // instead of returning.
  dm_free_data(&scaled);
  // Changed only once the map holds the rescaled counts, so that the map and its wavelength keep
  // matching.
  if (!err) attr->wavelength_in = float(wavelength);
  return err;
}
}  // namespace app2_parts
