// What the layers above the application's model (the script interface, the instrument layer) ask
// of an application beyond its components, without its class: the application as an object of the
// runtime, its messages and report mode, its managers and device cells, the commands they run
// (measure, resets, light level, editors, the stage pattern, zoom and homing) and its data's state.
// They hold the application as an opaque App and reach the components (windows, instrument link,
// units, camera) through their own headers; each entry here is the application's operation of
// that name, with the same arguments and answer.
#pragma once
#include <cstdint>
#include <string>

class App;
class AppInstrumentLink;
class AppUnits;
struct AppStage;
class DataCell;
class DataSet;
class ParamCell;
struct AppCamera;
struct AppWindows;
struct appFeatures;
struct dfAttr;
namespace rt {
class CharString;
class Object;
class OrdCltn;
}  // namespace rt

namespace app_access {

// The application as a runtime object, and an object as the application it is (nil otherwise).
rt::Object* object(App* app);
App* application(rt::Object* object);
// The application as the data set it is (its cells, its reset).
DataSet* dataSet(App* app);

// The components.
const AppWindows& windows(App* app);
const AppInstrumentLink& instrumentLink(App* app);
const AppUnits& units(App* app);
const AppCamera& cameraState(App* app);
const AppStage& stage(App* app);

// Messages: the application's own message object (neither shown nor freed by the caller), the
// error number and the report mode.
rt::CharString* errorMessage(App* app);
// The text becomes the application's message (copied: the caller keeps its text).
void errorMessage(App* app, rt::CharString* text);
void errorNum(App* app, int32_t n);
// A library error number as the application's message (App::tberrNum).
void tberrNum(App* app, int32_t err);
int32_t errorReportMode(App* app);
void errorReportMode(App* app, int32_t mode);

// Managers, cells and records.
rt::Object* fileManager(App* app);
rt::Object* dynamicMgr(App* app);
rt::Object* imageZoomMgr(App* app);
rt::Object* encZoomMgr(App* app);
rt::Object* dmiCtrl(App* app);
DataCell* microlynxDC(App* app);
DataCell* processDC(App* app);
rt::OrdCltn* datasets(App* app);
rt::Object* ownCell(App* app, const char* ident);
// The parameter or attribute cell of that ident anywhere in the tree (App::cellWithIdent).
ParamCell* cellWithIdent(App* app, const char* ident);
// A number to a cell without its reaction (App::setNumberQuietly).
void setNumberQuietly(App* app, ParamCell* cell, double value);
dfAttr* dfattrPtr(App* app);
appFeatures* appFeaturesPtr(App* app);
float zoomMag(App* app);
// The camera-mode key's camera index (-1 without choices) and pixel undersample.
int32_t getCameraIndex(App* app);
int32_t getCameraPixelUndersample(App* app);
int32_t getCameraFrameUndersample(App* app);
double getCameraFrameRate(App* app);
// The ramp multiplexer of the application's instrument context (App::rampMux, which the families
// may answer otherwise).
int32_t rampMux(App* app);
float nominalZoomMag(App* app);
double lateralRes(App* app);
int32_t anyDataValid(App* app);
int32_t anyHeightOrIntensityDataValid(App* app);
int32_t systemType(App* app);
// Whether the application reacts to changes of its own cells.
int32_t cellUpdatesEnabled(App* app);
void cellUpdatesEnabled(App* app, int32_t on);
// Runs f with the application's cell reactions off: a cell the program sets must not run its own
// reaction (App::withoutCellReactions).
template <class F>
void without_cell_reactions(App* app, F f) {
  const int32_t saved = cellUpdatesEnabled(app);
  cellUpdatesEnabled(app, 0);
  f();
  cellUpdatesEnabled(app, saved);
}
void setPhaseContextNotify(App* app, int32_t on);
void setAcquireModePC(App* app);
void setScanTypePC(App* app);
void setFdaResSelections(App* app);
void setScanLengthSelections(App* app);

// Commands; those answering a text answer nil or a failure the caller frees.
void execMeasure(App* app);
void userMeasure(App* app);
const char* measureEnd(App* app);
void doReports(App* app);
void autoSaveData(App* app);
rt::Object* execReset(App* app);
void execResetData(App* app);
rt::CharString* execResetMotionCtrl(App* app);
rt::CharString* execHomeZAxis(App* app);
void homeAllAxes(App* app);
void homeStage(App* app);
void homePRAxes(App* app);
void homeZAxis(App* app);
void gotoStageOrigin(App* app);
void userAutoSeq(App* app);
void userAnalyze(App* app);
void adjustLightLevelFromPendent(App* app, float change);
void handleKillSwitchError(App* app, rt::CharString* text);
rt::Object* assumeControlOfInstrHardware(App* app);
void resetVideoMonitor(App* app);
void setImageZoomCtrlToMatchHardware(App* app);
void setAllAlignViewCtrlsTo(App* app, int32_t mode);
void setRingSpotCtrlTo(App* app, int32_t mode);
void adjustLightLevel(App* app, int32_t unused);
void adjustLightLevel2(App* app, float step);
void setCtrlsToMatchLightLevel(App* app);
void openLLCDialog(App* app);
void openMaskEditor(App* app);
void createMaskEditor(App* app);
rt::Object* createSCPatternEditor(App* app);
void openSCPatternEditor(App* app);
void userRunSCPattern(App* app);
void userContSCPattern(App* app);
rt::CharString* getSysErrFileName(App* app, std::string& name);
rt::CharString* loadSettingsFrom(App* app, const char* path);
rt::CharString* saveSettingsTo(App* app, const char* path);
rt::CharString* saveRegressionTestValuesTo(App* app, const char* path);

}  // namespace app_access
