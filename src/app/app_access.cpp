/*
 * Turns each free function of app_access into a single App call or pointer conversion, so callers
 * need only a forward declaration of App while this source includes its full definition. Nothing
 * is stored or checked here: apart from the three conversions, a function calls a member on app,
 * so the caller must pass a live application. Side effects and failure reporting are those of the
 * member reached.
 */
#include "app/app_access.h"

#include "app/app.h"

namespace app_access {

// The upcast needs the complete class, which callers holding an opaque App lack; null stays null.
rt::Object* object(App* app) { return app; }
App* application(rt::Object* object) {
  // Null is tested first because isKindOf is called on the object itself. Subclasses such as App2
  // pass the test too, and static_cast checks nothing at run time, so it must stay behind it.
  return object && object->isKindOf(App::staticClass()) ? static_cast<App*>(object) : nullptr;
}

DataSet* dataSet(App* app) { return app; }

// The five component accessors hand on references, not copies, so a caller must not keep one
// beyond the application's life; const bars changes through it.
const AppWindows& windows(App* app) { return app->windows(); }
const AppInstrumentLink& instrumentLink(App* app) { return app->instrumentLink(); }
const AppUnits& units(App* app) { return app->units(); }
const AppCamera& cameraState(App* app) { return app->cameraState(); }
const AppStage& stage(App* app) { return app->stage(); }

rt::CharString* errorMessage(App* app) { return app->errorMessage(); }
void errorMessage(App* app, rt::CharString* text) { app->errorMessage(text); }
void errorNum(App* app, int32_t n) { app->errorNum(n); }
void tberrNum(App* app, int32_t err) { app->tberrNum(err); }
int32_t errorReportMode(App* app) { return app->errorReportMode(); }
// The previous mode is not answered, so a caller changing it for a while must read it first to put
// it back.
void errorReportMode(App* app, int32_t mode) { app->errorReportMode(mode); }

// The managers are typed as plain runtime objects, so callers work with them by message, through
// respondsTo and perform.
rt::Object* fileManager(App* app) { return app->fileManager(); }
rt::Object* dynamicMgr(App* app) { return app->dynamicMgr(); }
rt::Object* imageZoomMgr(App* app) { return app->imageZoomMgr(); }
// Here the member's name differs: search for getRqiEncZoomMgr to find the code behind it.
rt::Object* encZoomMgr(App* app) { return app->getRqiEncZoomMgr(); }
rt::Object* dmiCtrl(App* app) { return app->dmiCtrl(); }
DataCell* microlynxDC(App* app) { return app->microlynxDC(); }
DataCell* processDC(App* app) { return app->processDC(); }
rt::OrdCltn* datasets(App* app) { return app->datasets(); }
rt::Object* ownCell(App* app, const char* ident) { return app->ownCell(ident); }
// Callers test the answer for null before use, as App::autoSaveData does with its attribute cells.
ParamCell* cellWithIdent(App* app, const char* ident) { return app->cellWithIdent(ident); }
void setNumberQuietly(App* app, ParamCell* cell, double value) { app->setNumberQuietly(cell, value); }
dfAttr* dfattrPtr(App* app) { return app->dfattrPtr(); }
appFeatures* appFeaturesPtr(App* app) { return app->appFeaturesPtr(); }
float zoomMag(App* app) { return app->zoomMag(); }
int32_t getCameraIndex(App* app) { return app->getCameraIndex(); }
int32_t getCameraPixelUndersample(App* app) { return app->getCameraPixelUndersample(); }
int32_t getCameraFrameUndersample(App* app) { return app->getCameraFrameUndersample(); }
double getCameraFrameRate(App* app) { return app->getCameraFrameRate(); }
int32_t rampMux(App* app) { return app->rampMux(); }
float nominalZoomMag(App* app) { return app->nominalZoomMag(); }
double lateralRes(App* app) { return app->lateralRes(); }
int32_t anyDataValid(App* app) { return app->anyDataValid(); }
int32_t anyHeightOrIntensityDataValid(App* app) { return app->anyHeightOrIntensityDataValid(); }
int32_t systemType(App* app) { return app->systemType(); }
int32_t cellUpdatesEnabled(App* app) { return app->cellUpdatesEnabled(); }
// without_cell_reactions nests because it restores the value it read: from 1, the outer call saves
// 1 and sets 0, the inner saves and restores 0, and only the outer brings back 1.
void cellUpdatesEnabled(App* app, int32_t on) { app->cellUpdatesEnabled(on); }
void setPhaseContextNotify(App* app, int32_t on) { app->setPhaseContextNotify(on); }
void setAcquireModePC(App* app) { app->setAcquireModePC(); }
void setScanTypePC(App* app) { app->setScanTypePC(); }
void setFdaResSelections(App* app) { app->setFdaResSelections(); }
void setScanLengthSelections(App* app) { app->setScanLengthSelections(); }

void execMeasure(App* app) { app->execMeasure(); }
void userMeasure(App* app) { app->userMeasure(); }
const char* measureEnd(App* app) { return app->measureEnd(); }
void doReports(App* app) { app->doReports(); }
// The dropped answer tells nothing, since App::autoSaveData answers the application on success and
// failure alike. A failure shows in the error number -1, the error message and userAbortFlag.
void autoSaveData(App* app) { app->autoSaveData(); }
rt::Object* execReset(App* app) { return app->execReset(); }
void execResetData(App* app) { app->execResetData(); }
// Dropping a non-null answer would leak it; app_asks::taken copies the characters and frees it,
// giving an empty string for null.
rt::CharString* execResetMotionCtrl(App* app) { return app->execResetMotionCtrl(); }
rt::CharString* execHomeZAxis(App* app) { return app->execHomeZAxis(); }
void homeAllAxes(App* app) { app->homeAllAxes(); }
void homeStage(App* app) { app->homeStage(); }
void homePRAxes(App* app) { app->homePRAxes(); }
void homeZAxis(App* app) { app->homeZAxis(); }
void gotoStageOrigin(App* app) { app->gotoStageOrigin(); }
void userAutoSeq(App* app) { app->userAutoSeq(); }
void userAnalyze(App* app) { app->userAnalyze(); }
void adjustLightLevelFromPendent(App* app, float change) { app->adjustLightLevelFromPendent(change); }
void handleKillSwitchError(App* app, rt::CharString* text) { app->handleKillSwitchError(text); }
rt::Object* assumeControlOfInstrHardware(App* app) { return app->assumeControlOfInstrHardware(); }
void resetVideoMonitor(App* app) { app->resetVideoMonitor(); }
void setImageZoomCtrlToMatchHardware(App* app) { app->setImageZoomCtrlToMatchHardware(); }
void setAllAlignViewCtrlsTo(App* app, int32_t mode) { app->setAllAlignViewCtrlsTo(mode); }
void setRingSpotCtrlTo(App* app, int32_t mode) { app->setRingSpotCtrlTo(mode); }
void adjustLightLevel(App* app, int32_t unused) { app->adjustLightLevel(unused); }
void adjustLightLevel2(App* app, float step) { app->adjustLightLevel2(step); }
void setCtrlsToMatchLightLevel(App* app) { app->setCtrlsToMatchLightLevel(); }
void openLLCDialog(App* app) { app->openLLCDialog(); }
void openMaskEditor(App* app) { app->openMaskEditor(); }
void createMaskEditor(App* app) { app->createMaskEditor(); }
rt::Object* createSCPatternEditor(App* app) { return app->createSCPatternEditor(); }
void openSCPatternEditor(App* app) { app->openSCPatternEditor(); }
void userRunSCPattern(App* app) { app->userRunSCPattern(); }
void userContSCPattern(App* app) { app->userContSCPattern(); }
// The name travels by reference, so the member can write to the caller's string; the answer is
// separate and carries only a failure.
rt::CharString* getSysErrFileName(App* app, std::string& name) { return app->getSysErrFileName(name); }
rt::CharString* loadSettingsFrom(App* app, const char* path) { return app->loadSettingsFrom(path); }
rt::CharString* saveSettingsTo(App* app, const char* path) { return app->saveSettingsTo(path); }
rt::CharString* saveRegressionTestValuesTo(App* app, const char* path) { return app->saveRegressionTestValuesTo(path); }

}  // namespace app_access
