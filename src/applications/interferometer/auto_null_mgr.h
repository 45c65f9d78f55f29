// Automatic nulling: the manager measures the cavity, reduces the map to tilt, focus and power in
// waves and moves the X and Y stage axes (tilt) or the Z axis (focus or power) by calibrated
// millimetres per wave until what its mode corrects lies inside the pass limits. It adds the
// "Auto Null" settings to its application and fills the nulling group of an acquisition record
// from them; the measurement runs the loop in place of its first phase grab. Its step calibration
// measures the millimetres per wave themselves by stepping each axis on the instrument.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "applications/interferometer/assist_managers.h"
#include "core/records.h"

class App2;
class AutoNullCalDialog;
class BoolPC;
class MnuPC;
class NumPC;
class ParamCell;
class SelPC;
struct acParms;
struct acqParms;
struct mcInfo;
struct sysInfo;

// Whether a nulling mode key (1 "Tilt" .. 5 "Tilt & Power") corrects tilt, and whether it moves Z.
int auto_null_mode_has_tilt(int mode);
int auto_null_mode_has_z(int mode);

// The straight line of the step calibration's fine step through n (position, value) points:
// the slope of position against value and r squared. False when the points give no line (fewer
// than two, equal positions or equal values): a poor fit.
bool auto_null_cal_fit(const double* x, const double* y, int n, double* slope, double* quality);

class AutoNullMgr : public AssistMgr {
  TS_OBJECT(AutoNullMgr)
 public:
  AutoNullMgr() = default;
  // "masterModel:stageControlMgr:": also the manager's own length and frequency converters.
  static AutoNullMgr* newForModelStages(const rt::Class* cls, rt::Object* model, rt::Object* stages);

  // The "Auto Null" parameter group and its cells, kept by the manager.
  AutoNullMgr* addParametersToMasterModel();
  // The "Auto Null" attribute group: read-only mirrors of the settings, which updateAttributes:
  // fills from the record of a run as the settings showed them.
  AutoNullMgr* addAttributesToMasterModel();
  AutoNullMgr* updateAttributes(void* acqParmsRecord);
  // The "Auto Null" button group: "Auto Null" runs userAutoNull, "Auto Null Calibrate"
  // userAutoNullCalibrate and "Auto Null Catseye Calibrate" userAutoNullCatseyeCalibrate.
  AutoNullMgr* addActuatorsToMasterModel();
  // The button's command: execAutoNull under the busy cursor, then its error in the application's
  // message area (the user-abort flag raised) or " Auto Null done. " for half a second.
  AutoNullMgr* userAutoNull();
  // One nulling run with the current settings on the application's instrument, the stage locked
  // and the warning box up meanwhile; the attributes show the settings of a run that succeeded.
  // 0 or a message number.
  int32_t execAutoNull();
  // The calibration commands: the axes asked for in the dialog, then the step calibration, under
  // the busy cursor; the error in the message area (the user-abort flag raised), nothing more
  // after a cancel, else the done message for half a second.
  AutoNullMgr* userAutoNullCalibrate();
  AutoNullMgr* userAutoNullCatseyeCalibrate();
  // The dialog and the calibration: 0 (also after a cancel, which shows its own message) or a
  // message number. The cat's-eye form offers only focus and power, measures without the
  // acquisition mask and sets the cat's-eye factors.
  int32_t execAutoNullCalibrate();
  int32_t execAutoNullCatseyeCalibrate();
  // Whether any axis, or the Z axis for the cat's-eye factors, can be calibrated (1 or 0).
  int32_t anyAutoNullAxisExists();
  int32_t anyAutoNullCatseyeAxisExists();
  // The axis dialogs with the boxes of the stage's axes enabled (the caller deletes them).
  AutoNullCalDialog* defaultAutoNullCalDialog();
  AutoNullCalDialog* defaultAutoNullCatseyeCalDialog();
  // "autoNullCalibrateX:Y:Focus:Power:": each axis asked for (1) is stepped until its quantity
  // has changed by a wave, then measured at ten points a wave apart; the fitted travel per wave
  // becomes its factor in micrometres per wave. 0 or a message number (-1 with the text handed
  // to the application).
  int32_t autoNullCalibrate(int32_t tiltX, int32_t tiltY, int32_t focus, int32_t power);
  // The calibration's own records: the application's general settings and the calibration
  // group only, so none of the nulling's processing applies. 0 or a message number.
  int32_t setAutoNullCalibrateParameters(sysInfo* si, acParms* ac, acqParms* ap);
  // One acquisition reduced to power, focus and tilt (magnitude, angle, and X = -mag cos, Y = mag
  // sin), in waves; each out value may be null. 0 or a message number.
  int32_t autoNullMeasure(sysInfo* si, acParms* ac, acqParms* ap, double* power, double* focus, double* tiltMag,
                          double* tiltAng, double* tiltX, double* tiltY);
  // No nulling attribute is restored from a data file.
  AutoNullMgr* setAttrCellsFromDfAttr(void*) { return this; }
  // "setAcqParms:sysInfoPtr:options:": option 0x40 fills the nulling settings, 0x80 the step
  // calibration's; 0, or 614 without a record.
  int32_t setAcqParmsSysInfoPtrOptions(void* acqParmsRecord, void* sysInfoRecord, uint32_t options);

  // The settings against the stage: 0 or the message number of the first reason not to null.
  int32_t checkAutoNullParameters(const acqParms* ap);
  int32_t checkAutoNullTiltParams(const acqParms* ap);
  int32_t checkAutoNullFocusParams(const acqParms* ap);
  int32_t checkAutoNullPowerParams(const acqParms* ap);

  // "autoNull:acParms:acWindow:acqParms:fbMat:": the nulling loop (window and frame buffer may be
  // null). With a frame buffer the last acquisition's frames are left in it at the stage's final
  // position. 0 or a message number (-1 with the text handed to the application); iterations that
  // end with the cavity outside the limits answer " Auto Null error.  Not nulled within the
  // iteration count. " A run under the quiet flag (nobody attends it) neither checks the settings
  // nor holds the axes first.
  int32_t autoNull(void* sysInfoRecord, void* acParmsRecord, void* acWindow, void* acqParmsRecord, void* fbRecord);

  // One nulling acquisition: the connected phase of one phase-shifting grab into map, less the
  // system-error map when one is given. 0 or a message number.
  int32_t autoNullAcquire(datamat* map, sysInfo* si, acParms* ac, const windowInfo* window, acqParms* ap,
                          fbmat* fb, datamat* errMat);
  // Trim, spikes, small regions and the filter of the settings; 0, -1 (the text in message) or
  // a message number.
  int32_t processAutoNullData(datamat* map, acqParms* ap, std::string* message);
  // Power from a sphere fit, focus and tilt from the Zernike fit, in waves (the angle in
  // radians); 0 or a message number.
  int32_t getAutoNullPower(double* power, double* focus, double* tiltMag, double* tiltAng, const datamat* map,
                           const acqParms* ap);

  // The debug files of a nulling run and of the step calibration, in the log directory under the
  // diagnostic option's debug bit (null otherwise, or when the file cannot be written): opened
  // with their first line, then written by the loggers below, each doing nothing without a file.
  static FILE* openAutoNullLogFile(const char* name, std::string* dir = nullptr);
  static FILE* openAutoNullCalLog(const char* name);
  static void logAutoNullDataProcessingParams(FILE* f, const acqParms* ap);
  static void logAutoNullLoopParams(FILE* f, const acqParms* ap);
  static void logAutoNullIterationStats(FILE* f, int iteration, double tiltMag, double tiltAng, double power,
                                        double focus);
  // Corrections in millimetres, written in metres.
  static void logAutoNullCorrectionDistances(FILE* f, double xMm, double yMm, double zMm);
  static void logBeginAutoNullAxisCal(FILE* f, int axis);
  // One map as a data file of the debug trail, its header from the acquisition records; nothing
  // when an argument is missing, and a write error is ignored.
  AutoNullMgr* saveAutoNullData(const datamat* map, sysInfo* si, acParms* ac, acqParms* ap, const char* filename);

  int32_t userCommandActive() const { return userCommandActive_; }
  int32_t catseyeCalibration() const { return catseyeCalibration_; }
  void terminate() override;

 private:
  App2* app() const;
  rt::Object* stages() const { return stageControlMgr(); }
  int32_t stageAnswer(rt::Sel op) const;
  int32_t refuse(int32_t message) const;
  int32_t trimRemSpikesMinArea(datamat* map, const acqParms* ap);
  int32_t filterData(datamat* map, acqParms* ap, std::string* message);
  // The system-error map the record asks to subtract, or null.
  datamat* sysErrMatFor(sysInfo* si, acqParms* ap);
  int32_t calibrateCommand(bool catseye);
  AutoNullMgr* userCalibrate(bool catseye);
  int32_t autoNullCalAxis(int row, float* out, acParms* ac, acqParms* ap, sysInfo* si, mcInfo* mc, FILE* debug);
  int32_t userDosentWantToContinue(const char* axis, int more);
  // The rough search of an axis found no wave's change within its travel or step count: the
  // reason goes to the application (-1).
  int32_t roughSearchFailed(const char* axis, int steps);
  int32_t acquireConnectedPhaseData(datamat* map, sysInfo* si, acParms* ac, const windowInfo* window, acqParms* ap,
                                    fbmat* fb);

  // The parameter cells, in the group's order of the settings record.
  BoolPC* on_ = nullptr;
  SelPC* mode_ = nullptr;
  NumPC* minArea_ = nullptr;
  NumPC* trimCount_ = nullptr;
  SelPC* trimMode_ = nullptr;
  BoolPC* spikes_ = nullptr;
  NumPC* spikeHeight_ = nullptr;
  SelPC* filter_ = nullptr;
  SelPC* filterType_ = nullptr;
  SelPC* windowType_ = nullptr;
  SelPC* windowShape_ = nullptr;
  SelPC* windowSize_ = nullptr;
  NumPC* cutoffFreq_ = nullptr;
  NumPC* cutoffWave_ = nullptr;
  NumPC* hiCutoffFreq_ = nullptr;
  NumPC* hiCutoffWave_ = nullptr;
  SelPC* filterCutoff_ = nullptr;
  BoolPC* filterTrim_ = nullptr;
  NumPC* tiltXCal_ = nullptr;
  NumPC* tiltYCal_ = nullptr;
  NumPC* focusCal_ = nullptr;
  NumPC* powerCal_ = nullptr;
  BoolPC* useCatseye_ = nullptr;
  NumPC* catseyeFocusCal_ = nullptr;
  NumPC* catseyePowerCal_ = nullptr;
  NumPC* tiltPass_ = nullptr;
  NumPC* focusPass_ = nullptr;
  NumPC* powerPass_ = nullptr;
  NumPC* iterations_ = nullptr;
  SelPC* zernTerms_ = nullptr;
  SelPC* zernSample_ = nullptr;
  NumPC* latLimit_ = nullptr;
  NumPC* zLimit_ = nullptr;
  NumPC* calXStep_ = nullptr;
  NumPC* calYStep_ = nullptr;
  NumPC* calZStep_ = nullptr;
  NumPC* calFitQuality_ = nullptr;
  // The attribute cells, each the mirror of its setting.
  struct Attributes {
    BoolPC* on = nullptr;
    SelPC* mode = nullptr;
    NumPC* minArea = nullptr;
    NumPC* trimCount = nullptr;
    SelPC* trimMode = nullptr;
    BoolPC* spikes = nullptr;
    NumPC* spikeHeight = nullptr;
    SelPC* filter = nullptr;
    SelPC* filterType = nullptr;
    SelPC* windowSize = nullptr;
    SelPC* windowType = nullptr;
    SelPC* windowShape = nullptr;
    NumPC* cutoffFreq = nullptr;
    NumPC* cutoffWave = nullptr;
    NumPC* hiCutoffFreq = nullptr;
    NumPC* hiCutoffWave = nullptr;
    SelPC* filterCutoff = nullptr;
    BoolPC* filterTrim = nullptr;
    NumPC* tiltXCal = nullptr;
    NumPC* tiltYCal = nullptr;
    NumPC* focusCal = nullptr;
    NumPC* powerCal = nullptr;
    BoolPC* useCatseye = nullptr;
    NumPC* catseyeFocusCal = nullptr;
    NumPC* catseyePowerCal = nullptr;
    NumPC* tiltPass = nullptr;
    NumPC* focusPass = nullptr;
    NumPC* powerPass = nullptr;
    NumPC* iterations = nullptr;
    SelPC* zernTerms = nullptr;
    SelPC* zernSample = nullptr;
    NumPC* calFitQuality = nullptr;
  } attr_;
  rt::Object* lengthConverter_ = nullptr;
  rt::Object* frequencyConverter_ = nullptr;
  int32_t userCommandActive_ = 0;
  int32_t catseyeCalibration_ = 0;
  // Set when the last calibration command was cancelled in its dialog.
  bool calibrationCancelled_ = false;
};
