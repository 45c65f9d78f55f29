// The measurement engine: the application class between App and the application families. It
// analyses new data (after an acquisition, on the user's Analyze, after a data file was loaded),
// loads data files into the application's slots, with or without a reference subtracted, and moves
// the recorded conditions and fiducials between a data-file header and the application's cells.
#pragma once
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "instrument/acquisition/acq_parms.h"
#include "app/calibration/calibration_files.h"
#include "analysis/texture/frames/spatial_carrier.h"
#include "core/record_owner.h"
#include "core/result_records.h"
#include "runtime/owners.h"
#include "app/engine/last_path.h"
#include "app/scan_setup.h"
#include "instrument/scan/scan_acquire.h"

struct regionList;
struct swliLoadParms;
struct swliInfo;
struct connectParms;
struct acqParms;
struct acParms;
struct efiParams;
struct fbmat;
class SelPC;
class NumPC;
struct sysInfo;
struct surfInfo;
struct dfSurfTypeRow;
struct CalibrationKind;
class MsgBox;

class App2 : public App {
  TS_OBJECT(App2)
 public:
  App2() = default;
  App2(const App2&) = delete;

  // ---- analysis
  // After an acquisition: every cell recomputes, limits, memory, video monitor, automatic save,
  // and the limits error. A failure sets the abort flag (and, with a message, the error number).
  App* analyze() override;
  // The same analysis with its variations: children for which skip answers true keep their data,
  // with stopAtAbort the updates end after the child whose update set the abort flag, and
  // accumulate false leaves the statistics as they are.
  App2* analyzeChildren(bool accumulate, const std::function<bool(DataCell*)>& skip, bool stopAtAbort);
  // What follows the cells' updates: after an abort every child resets; else the limits, the
  // accumulated statistics (when asked and the process cell stores automatically), the video
  // monitor, the automatic save and the limits error.
  App2* finishAnalysis(bool accumulate);
  // Re-analyses the data held; bit 0 of the option word keeps the data-needed flags as they are.
  App* execAnalyze() override { return execAnalyzeOption(0); }
  App2* execAnalyzeOption(int32_t options);
  // Brings the cells up to date after the maps were replaced from a file or generated.
  App2* updateAfterLoadOrGenerate();
  virtual App2* resetIntensityData();
  // The results against their limits; "A_LIMITS", "A_LIMITS_STATUS" and "A_PASS_FAIL" follow.
  App2* processLimits();

  // ---- loading: each answers null, or a new message (the abort flag is then set)
  rt::CharString* loadDataFrom(const char* path) override;
  // Loads the file and subtracts the reference from it, aligned by fiducials when "Alignment:"
  // asks for it and rescaled to the file's counts per fringe.
  rt::CharString* loadDataFromSubtractDataSubtractAttr(const char* path, datamat* reference, dfAttr* referenceAttr);
  // The same by name, as the movie playback sends it with the reference's two records.
  rt::CharString* loadDataFromSubtractOp(const char* path, void* reference, void* referenceAttr) {
    return loadDataFromSubtractDataSubtractAttr(path, static_cast<datamat*>(reference), static_cast<dfAttr*>(referenceAttr));
  }
  // Reads the file and checks it; only then gives up the old maps and distributes the data sets
  // over the slots by their surface type.
  rt::CharString* loadDataMultiFromOption(const char* path, int32_t option);
  // Makes the connected map from Snapfringe intensity frames (sys null: the frames were loaded):
  // 1 done, 0 failed with a message number in uiErr; -1 without a frame (the map stays as it is).
  virtual int32_t processEFI(void* sys, const windowInfo* acWindow, acmat* acMat, datamat* cvMat1, datamat* cnMat,
                             datamat* errMat, dfAttr* errAttr, int32_t* uiErr);
  virtual App2* freeAcMatsOnLoad();
  virtual App2* freeCnMatsOnLoad();
  virtual int32_t supportsMultiData();
  int32_t doesntSupportMultiData() { return supportsMultiData() ? 0 : 1; }
  // The row of the surface table that places a data set read from a file (nothing: the code is
  // unknown); a family whose sets written without a map carry their intensity code reads that
  // code too. The set has a map and/or frames as said; its record may be completed here.
  virtual const dfSurfTypeRow* rowOfLoadedSet(dfAttr* attr, bool hasMap, bool hasFrames);

  // ---- the recorded conditions and fiducials of a header
  virtual App2* setAttrCellsFromDfAttr(void* attr);
  App* copyEditorFidsToAttr(void* attr) override;
  virtual App2* copyAttrFidsToEditor(void* attr);
  int32_t compareEditorFidsToAttr();

  int32_t measurementId() const { return measurementId_; }

  // ---- the optical quantities of the last acquisition, the regions and the results machinery,
  // which the cells, the acquisition and scripts ask for by name
  double intfScaleFactor() const { return acqContext_.intfScaleFactor; }
  double wavelengthIn() const { return acqContext_.waveIn; }
  double numericAperture() const { return acqContext_.numericAperture; }
  double exitPupilDiam() const { return acqContext_.exitPupilDiam; }
  double obliquityFactor() const { return acqContext_.obliquity; }
  double partThickness() const { return acqContext_.partThickness; }
  double refractiveIndex() const { return acqContext_.refractiveIndex; }
  int32_t userPhaseRes() const { return acqContext_.phaseResKey; }
  int32_t materialAIndex() const { return acqContext_.materialA; }
  int32_t materialBIndex() const { return acqContext_.materialB; }
  int32_t setupType() const { return acqContext_.setupType; }
  // An application with its own acquisition records the setup its data were taken with.
  void acqContextSetupType(int32_t setup) { acqContext_.setupType = setup; }
  // The calibrator's present resolution in millimetres; 0 without a calibrator.
  double instrLateralRes();
  // Region-model, pole-tip and lateral-calibration applications override these.
  virtual int32_t lateralCalRequired() { return 0; }
  virtual int32_t regionListRequired() { return 0; }
  virtual int32_t regionMapRequired() { return 0; }
  // Which masks a measurement needs, or must not have: an acquisition mask, test and reference
  // masks, no test or reference mask. The base needs none and allows all.
  virtual int32_t acqMaskRequired() { return 0; }
  virtual int32_t tstRefMasksRequired() { return 0; }
  virtual int32_t tstRefMasksDisallowed() { return 0; }
  virtual int32_t processRegionList() { return 0; }
  virtual double autoCenterRegionSizeX() { return 0; }
  virtual double autoCenterRegionSizeY() { return 0; }
  virtual double autoCenterNomP1Width() { return 0; }
  virtual rt::Object* testResultsCltn() { return this; }
  void* regionListPtr() { return &regionList_; }
  void* regionMapPtr() { return &regionMap_; }
  App2* invalidateRegionList();
  // The process cell's window size, 0 without one.
  int32_t processWindowSize();
  // False in the intensity acquisition mode and under the "+z" debug bit. An application family
  // with its own rule answers it here; the engine's fill of the acquisition record asks this.
  virtual int32_t phaseProcessing();
  // The phase offset of the test (reference) region in phase counts, from the phase-correction
  // cells; the attribute cells record what was used.
  // The phase-correction offset, in phase counts, of the region whose cells are named
  // P_<region>_REGION_N, _K and _OFFSET (their A_ attributes show what was used).
  int32_t regionOffset(const char* region);
  int32_t testRegionOffset() { return regionOffset("TEST"); }
  int32_t refRegionOffset() { return regionOffset("REF"); }
  // The first cell the child data cells find for the label path; the deepest label index matched
  // goes to the failure index (an int32 record, or null).
  rt::Object* lookupCellViaLabelCltnMaxIndexFailIndex(rt::OrdCltn* labels, int32_t maxIndex, void* failIndex);

  // ---- changing the data in place
  // "manipulateData:::": the operation code (1 to 19, any other does nothing but bring the cells
  // up to date), whether to ask the user, and the value of a script (a double, or a text for the
  // file codes and the translation). Null, or a new message (the abort flag is then set, except
  // for the out-of-limits report).
  rt::CharString* manipulateData(int32_t code, int32_t interactive, void* value);
  // The buttons of the "Manipulate" group: the operation with the user's value, its message
  // reported as the application's error.
  App2* userManipulate(int32_t code);
  App2* userAddData() { return userManipulate(1); }
  App2* userSubtractData() { return userManipulate(2); }
  App2* userScaleData() { return userManipulate(3); }
  App2* userInvertData() { return userManipulate(4); }
  App2* userRotateData() { return userManipulate(5); }
  App2* userFlipDataX() { return userManipulate(6); }
  App2* userFlipDataY() { return userManipulate(7); }
  App2* userTrimData() { return userManipulate(8); }
  App2* userMaskData() { return userManipulate(9); }
  App2* userConnectData() { return userManipulate(10); }
  App2* userConvIntensToData() { return userManipulate(11); }
  App2* userStaticConvert() { return userManipulate(12); }
  App2* userAccumData() { return userManipulate(13); }
  App2* userConvertData() { return userManipulate(14); }
  App2* userTranslateData() { return userManipulate(15); }
  App2* userReverseData() { return userManipulate(17); }
  App2* userTrimDataOutside() { return userManipulate(18); }
  App2* userTrimDataInside() { return userManipulate(19); }
  double lastRotationAngle() const { return lastRotationAngle_; }
  const std::string& lastManipFilePath() const { return lastManip_.path(); }
  rt::CharString* getLastManipFilePath() { return lastManip_.text(); }
  App2* setLastManipFilePathSTR(const char* path) {
    lastManip_.set(path);
    return this;
  }
  // Phase from the intensity frames with the vibration correction of the error-correction
  // plug-in: empty, or the message saying why not.
  std::string vibrationConvert(acmat* frames, datamat* phase, int32_t phaseRes);
  // The illumination file named by "P_ILLUMINATION_FILE" (a bare name is in the working
  // directory), empty when none is named; and its profile read into the application.
  std::string getIlluminationPath();
  std::string getIlluminationFromFile();
  const doublemat& illumMap() const { return illumMap_; }
  void terminate() override;
  // "averageMultiData:": one file of a selection being averaged into the application (the file
  // manager sends it once per file); null asks for the next file, a message ends the averaging.
  rt::CharString* averageMultiData(const char* path);
  // "Avg LoadData": the user picks several data files, which are averaged into the data.
  App2* userAvgLoadData();
  // ---- synthetic data
  // A map from the "Generate" cells, described and analysed as if measured; a failure sets the
  // error number and the abort flag.
  virtual App2* generate();
  App2* execGenerate() { return generate(); }
  App2* userGenerate();
  // Fills the data map over the acquisition window (masked when a mask is given), and finds its
  // regions into the region list and map given: the library error and the message number of a
  // failure in the outs (the message only on failure).
  App2* generateInto(const windowInfo& full, const windowInfo& acq, const mask* mk, int32_t* err, int32_t* msg,
                     regionList* list = nullptr, shortmat* regions = nullptr);
  // The seed of the generated noise; 0 (the default) seeds from the current time in seconds.
  App2* noiseSeed(int32_t seed) {
    noiseSeed_ = seed;
    return this;
  }

  // ---- scan-data (white-light) files
  // The scan held after the last white-light acquisition written to a file the user picks; with
  // no scan held the error " There is no SWLI data to save. " and no dialog.
  App2* userSaveSwli();
  rt::CharString* saveSwliTo(const char* path);
  // A scan file the user picks analysed as if just scanned; a refused request sets the abort flag.
  App2* userLoadSwli();
  // The end of that request: the file dialog has answered, or the own chooser is closed.
  App2* userSwliLoadDone();
  // The scan file analysed with the application's settings and made its data: null, or a new
  // message (the abort flag is then set).
  virtual rt::CharString* loadSwliFrom(const char* path);
  // The load of the environment test: whatever its data cell answers to "analyzeSwli:".
  rt::Object* loadEnvironSwliFrom(const char* path);
  // ---- the white-light calibration files (app2_sys_char.cpp): the system characterisation and
  // the anti-vibration calibration, generated with the generating flag set, from a measurement
  // (mode 1), a scan file (mode 2) or as the user chooses (mode 3). Null on success or when the
  // user declined, the error-message object after an abort, else a new message.
  rt::CharString* generateSysChar(const char* name, const char* scanPath, int32_t mode);
  rt::CharString* generateAntiVibrationCal(const char* name, const char* scanPath, int32_t mode);
  App2* userGenerateSysCharFile();
  App2* userGenerateAntiVibrationCalFile();
  // The scan file the user picks analysed into the calibration file; they report for themselves.
  App2* userLoadSwliGenSysChar();
  App2* userLoadSwliGenAntiVibrationCal();
  rt::CharString* genSysCharLoadSwliFrom(const char* path);
  rt::CharString* genAntiVibrationCalLoadSwliFrom(const char* path);
  // The file to use: one the user picks (its name only goes into the cell), or the default name
  // of the instrument's set-up.
  App2* userSelectSysCharFile();
  App2* userSelectAntiVibrationCalFile();
  rt::CharString* selectSysCharFile(const char* path);
  rt::CharString* selectAntiVibrationCalFile(const char* path);
  App2* userSelectDefaultSysCharFile();
  App2* userSelectDefaultAntiVibrationCalFile();
  // The name of the file generated last (as given or built).
  const std::string& sysCharGenPath() const { return sysCharGenPath_; }
  const std::string& antiVibCalGenPath() const { return antiVibCalGenPath_; }
  rt::CharString* getLastSwliFilePath();
  App2* setLastSwliFilePathSTR(const char* path);
  const std::string& lastSwliFilePath() const { return lastSwli_.path(); }

  // ---- the point trace's data source: the frames of the client's acquisition slot
  int32_t ptTraceDataSrcInfoValid();
  // 1 when the client traces acquisition frames of a valid slot holding at least 8 frames.
  int32_t ptTraceDataSrcInfoValidFor(rt::Object* client);
  void* ptTraceWindowInfoPtr(rt::Object* client);
  // Fills the client's trace list k with (frame, intensity of its point's pixel), 65535 where the
  // pixel cannot be read.
  App2* getPtTraceAtForClient(int32_t k, rt::Object* client);
  // Kept for the buttons and scripts that name them; they do nothing.
  App2* userShowPaths() { return this; }
  App2* dbgShowChecksums() { return this; }

  // ---- the Zernike generation cells
  // "zerngenInfoPtr": the application's own record, filled from the cells (coefficients in waves,
  // -1 where the centre or radius is not set).
  void* zerngenInfoPtr();
  App2* resetZernikes();
  // From the fit of the test-surface map; null or a new message.
  rt::CharString* execGetZernikes();
  App2* userGetZernikes();
  // The 37 coefficients in waves (double[37]), fitted first, with the user's messages, when the
  // test-surface map holds no valid fit.
  App2* getZernikeCoef(void* coefficients);
  // The fit's centre and radius cells, fitted first (quietly) when the map holds no valid fit.
  double zernikeCenterXPC();
  double zernikeCenterYPC();
  double zernikeRadiusPC();
  App2* saveZernikes();
  App2* loadZernikes();
  rt::CharString* saveZernikesTo(const char* path);
  // With the system file dialog: the file type chosen (4 Zernike file, 19 spreadsheet) and the
  // spreadsheet's vector letter (-1 none).
  rt::CharString* saveZernikesToAsWith(const char* path, int32_t type, int32_t letter);
  rt::CharString* loadZernikesFrom(const char* path);
  App2* setLastZernikesFilePathSTR(const char* path);
  rt::CharString* getLastZernikesFilePath();
  ParamCell* zernikeCell(const char* ident);
  ParamCell* zernikeCoefCell(int n);
  // The slot a data surface type goes to (dfSurfTypeTable); a type the table lacks goes to slot 0
  // (the single surface). A file's data sets are refused instead when their type is unknown:
  // isKnownSurfaceType. The intensity slot of an intensity surface type likewise (dfAcSurfTypeTable).
  static int32_t slotOfSurfaceType(int16_t type);
  static bool isKnownSurfaceType(int16_t type);
  static int32_t slotOfIntensitySurfaceType(int16_t type);

  // ---- preparing an acquisition
  // What the preparation hands on besides the two records.
  struct AcqPrepared {
    windowInfo window{};        // the acquisition window
    mask* acqMask = nullptr;    // null when the window alone describes it
    double maxCount = 255;      // the camera's largest count
    int32_t ringMode = 0;
    int32_t switches[2] = {0, 0};
    int64_t scanPixelLimit = 0;
    int32_t intensAvgCount = 0;
    // The system error map to subtract and its attributes: the application's own, which the
    // acquisition rescales in place to its wavelength; null when the settings subtract none.
    datamat* errMat = nullptr;
    dfAttr* errAttr = nullptr;
  };
  // The measurement context the analysis reads after an acquisition.
  struct AcqContext {
    double intfScaleFactor = 0, waveIn = 0, numericAperture = 0, exitPupilDiam = 0, refractiveIndex = 0,
           obliquity = 0, lateralRes = 0, partThickness = 0;
    int32_t setupType = 0, materialA = -1, materialB = -1, phaseResKey = 0, phaseResIndex = 0;
  };
  // Fills both records from the cells, the calibrator, the mask editor and the instrument, and
  // answers the first refusal: 0, a message number, or -1 with the message in text.
  int32_t prepareAcquisition(acqParms* ap, acParms* ac, AcqPrepared* out, std::string* text);
  const AcqContext& acqContext() const { return acqContext_; }
  // The characterisation or anti-vibration file the last scan preparation found.
  const std::string& scanCalPath() const { return scanCalPath_; }
  // With an instrument bound, a measurement first prepares its acquisition; a refusal is reported
  // as the application's error and sets the abort flag. Without one there is nothing to measure.
  App* measure() override;
  App2* acquire() { return acquireOptions(0); }

  // ---- the measurement sequence
  // "acquire:": checks the instrument and the application, prepares, runs one acquisition and
  // records its attributes; success or failure is told by the abort flag and the error. Bit 0
  // keeps the children's data-needed flags as they are.
  App2* acquireOptions(int32_t options);
  // "execAcquire:": bit 2 (4) quiet for this call, bit 1 (2) leaves the children's data fresh.
  App2* execAcquireFlags(int32_t flags);
  App2* execAcquire() { return execAcquireFlags(0); }
  void* acqParmsPtr() override { return &acqParms_; }
  // Data that did not come from an acquisition carry no acquisition's settings: a load, a
  // manipulation and a generation empty the record, every byte, before anything else.
  void clearAcqParms();
  // Set while no progress or message window may open (stage-pattern runs; "execAcquire:" 4).
  static int32_t quietFlag;
  int32_t displayAcquireMsgBox() const { return displayAcquireMsgBox_; }
  App2* displayAcquireMsgBox(int32_t on) {
    displayAcquireMsgBox_ = on;
    return this;
  }
  // Whether the instrument may measure: 0 or a message number. The hand controls it took away
  // are told in the three flags, so that the caller gives back exactly those.
  virtual int32_t checkInstBeforeAcq(uint8_t* joysticksPushed, uint8_t* reportPushed, uint8_t* wandPushed);
  // On the CAN interferometers: the beam attenuator pushed in and the diffuser disks at their
  // speed (waiting for them, and asking whether to go on when they do not get there): 0 or a
  // message number.
  int32_t checkBeamAndDiffuserDisks(sysInfo* si);
  // One phase measurement into cn (see the acquisition records for the inputs): true when *uiErr
  // is 0, else *uiErr holds the message number, or -1 with the text in acquireMessage().
  virtual bool acquirePhase(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,
                            acmat* acMat, datamat* cv1, datamat* cv2, datamat* cn, datamat* stdDev, datamat* mod,
                            datamat* rampCal, datamat* rampSlope, datamat* peakFrame, datamat* errMat, dfAttr* errAttr,
                            int32_t* uiErr);
  const std::string& acquireMessage() const { return acquireMessage_; }
  // The phase of the single fringe frame (the averaged frame when it holds data, else fb's) into
  // phase by its spatial carrier; fb's frame takes back the crossings the analysis drew, and the
  // frame with them goes into acMat when given: 0 or a library error.
  int singleFramePhase(fbmat& fb, acmat* averaged, datamat* phase, acmat* acMat, double fullScale);
  // "acquireIntensity:acWindow:acParms:acMat:modMat:rampCalMat:uiErr:": one set of frames (a
  // plain frame, or the buckets of the phase ramp in the Phase mode) into acMat, with the
  // modulation and PZT-calibration maps of the buckets when given; the light level and ramp gain
  // found are written back into ac. True when *uiErr is 0, else it holds the message number.
  virtual bool acquireIntensity(sysInfo* si, const windowInfo* acWindow, acParms* ac, acmat* acMat, datamat* modMat,
                                datamat* rampCalMat, int32_t* uiErr);
  // "acquireIntenStrm:acWindow:acParms:acMat:fbMat:uiErr:": as many successive frames as fbMat has
  // buckets into fbMat (not in the Phase or Scan modes); acMat is not used.
  virtual bool acquireIntenStrm(sysInfo* si, const windowInfo* acWindow, acParms* ac, acmat* acMat, fbmat* fbMat,
                                int32_t* uiErr);
  // "processIntensDatamat:cvMat1:frparam:pixelRes:": the wrapped phase of frame 0 by its spatial
  // carrier into out, no data outside the acquisition mask; 0 or a message number.
  int32_t processIntensDatamat(acmat* frames, datamat* out, efiParams* parms, int32_t bits);
  // "acquireEFI:...": one Snap Fringe frame grabbed and processed into cnMat (processEFI); true
  // when *uiErr is 0, else it holds the message number.
  virtual bool acquireEFI(sysInfo* si, const windowInfo* acWindow, acParms* ac, acmat* acMat, datamat* cvMat1,
                          datamat* cnMat, datamat* modMat, datamat* rampCalMat, datamat* errMat, dfAttr* errAttr,
                          int32_t* uiErr);
  // The settings of the last single-frame processing.
  const efiParams& efiParms() const { return efiParms_; }
  double efiHeightPerCount() const { return efiHeightPerCount_; }
  // The frame stream averaged single frames come through, once sized for them.
  virtual fbmat* frameStream() { return heldFrameStream(); }

  // ---- centring the pole tips (app2_auto_center.cpp): the command builds the records and runs
  // the procedure, which brings the brightest region of the size the application names onto the
  // test window by moving the X/Y stage; the errors found go to "A_AUTO_CENTER_X_ERROR" and
  // "A_AUTO_CENTER_Y_ERROR".
  App2* userAutoCenter();
  App2* execAutoCenter();
  // "autoCenter:inputData:acWindow:acParms:okToMoveStage:stageWasMoved:fromUser:": 0 or a message
  // number; *stageWasMoved (when given) tells whether the stage moved.
  virtual int32_t autoCenter(sysInfo* si, datamat* inputData, const windowInfo* acWindow, acParms* ac,
                             int32_t okToMoveStage, int32_t* stageWasMoved, int32_t fromUser);
  // The same by name, as the scan acquisition sends it with its records.
  int32_t autoCenterOp(void* si, void* inputData, void* acWindow, void* ac, int32_t okToMoveStage, void* stageWasMoved,
                       int32_t fromUser) {
    return autoCenter(static_cast<sysInfo*>(si), static_cast<datamat*>(inputData), static_cast<const windowInfo*>(acWindow),
                      static_cast<acParms*>(ac), okToMoveStage, static_cast<int32_t*>(stageWasMoved), fromUser);
  }

  // ---- the Snap Fringe calibration (app2_snap_fringe.cpp): six measurements of a good reference
  // at growing tilts (slot 0 the start, 1 to 5 the increments), line fits of the coma terms in the
  // tilt and of the astigmatism terms in the squared tilt, the error file written and read.
  App2* snapCalMeasStart();
  App2* snapCalMeasAtIncr(int32_t slot);
  App2* snapMeas1() { return snapCalMeasAtIncr(1); }
  App2* snapMeas2() { return snapCalMeasAtIncr(2); }
  App2* snapMeas3() { return snapCalMeasAtIncr(3); }
  App2* snapMeas4() { return snapCalMeasAtIncr(4); }
  App2* snapMeas5() { return snapCalMeasAtIncr(5); }
  App2* snapClearAll();
  int32_t snapCalibrationReady();
  // 0 or a message number.
  int32_t snapCalcTilt(int32_t slot);
  int32_t calcSnapErrZernInfo();
  App2* saveSnapErrFile();
  // By name, from the file manager: nil, or the message text of a failure.
  rt::CharString* saveSnapErrFileTo(const char* path);
  int32_t saveSnapErrFileToPath(const char* path);
  int32_t readSnapErrFile(const char* path);
  App2* setCameraCntrlToAttrVal();
  int32_t snapCalInCalibration() const { return snapCal_.inCalibration; }
  void* snapInA() { return snapCal_.inA; }
  void* snapInB() { return snapCal_.inB; }
  void* snapInC() { return snapCal_.inC; }
  double snapCalInZernRadius() const { return snapCal_.inRadius; }
  double snapCalInZernCtrX() const { return snapCal_.inCentreX; }
  double snapCalInZernCtrY() const { return snapCal_.inCentreY; }
  rt::Object* snapErrFilePC();
  rt::Object* efiSubtractPC();
  App2* setLastSnapErrFilePathSTR(const char* path);
  rt::CharString* getLastSnapErrFilePath();
  struct SnapCalibration {
    SnapCalibration();
    int32_t measured[6]{};
    int32_t inCalibration = 0;
    double tiltMag[6], tiltDir[6], zernRadius[6], zernCentreX[6], zernCentreY[6];
    double zern[6][37]{};
    double cameraRes = 0, cameraSizeX = 0, cameraSizeY = 0;
    double startFringes = 0;
    double fitSquared[37]{}, fitTilt[37]{}, fitConstant[37]{};
    double inA[37]{}, inB[37]{}, inC[37]{};
    double inRadius = 0, inCentreX = 0, inCentreY = 0;
  };
  const SnapCalibration& snapCalibration() const { return snapCal_; }
  // ---- the automatic focus and tilt commands: the user forms show the busy cursor and the
  // closing message; the exec forms build the records, run the procedure and publish what it
  // found in the attribute cells (a failure is the application's error, with the abort flag).
  App2* userAutoFocus();
  App2* userAutoFocusAndTilt();
  App2* userAutoTilt();
  App2* execAutoFocus();
  App2* execAutoFocusAndTilt();
  App2* execAutoTilt();
  // The procedures of the commands (true when *uiErr is 0): the instrument and its stage checked,
  // the stage's joystick and position reports held and the light set while the method chosen by
  // the acquisition mode runs, and where the stage ended read into the settings record.
  virtual bool autoFocus(sysInfo* si, const windowInfo* acWindow, acParms* ac, int32_t* uiErr);
  virtual bool autoFocusAndTilt(sysInfo* si, const windowInfo* acWindow, acParms* ac, int32_t* uiErr);
  virtual bool autoTilt(sysInfo* si, const windowInfo* acWindow, acParms* ac, int32_t* uiErr);
  // "phaseAutoFocusAndTilt::::": the phase method of the automatic focus and tilt; 0 or a message
  // number. The frame buffer, when given, ends holding a frame set grabbed where the stage
  // stopped, for a caller that would grab one there next.
  virtual int32_t phaseAutoFocusAndTilt(sysInfo* si, const windowInfo* acWindow, acParms* ac, fbmat* frames);
  // "scanAutoFocusAndTilt:::::": the scan method; the mode record (camera mode, frame skip and
  // sampling as two floats and an integer) replaces the camera's own for the scan, and the window
  // of the scan-focus data goes to dataWindow; either may be null. 0 or a message number.
  virtual int32_t scanAutoFocusAndTilt(sysInfo* si, const windowInfo* acWindow, acParms* ac, void* mode,
                                       windowInfo* dataWindow);
  int32_t scanAutoFocusAndTiltOp(void* si, void* acWindow, void* ac, void* mode, void* dataWindow) {
    return scanAutoFocusAndTilt(static_cast<sysInfo*>(si), static_cast<const windowInfo*>(acWindow),
                                static_cast<acParms*>(ac), mode, static_cast<windowInfo*>(dataWindow));
  }
  // The scan method of the gauge application: its two surfaces' parts of the acquisition mask or
  // window (the side Auto Tilt works on checked against the setup), then the gauge's scan focus
  // with the scan flags of the diagnostic options. 0 or a message number.
  int32_t gaugeScanFocusAndTilt(sysInfo* si, const windowInfo* acWindow, const acParms* ac, int32_t flags,
                                int32_t debug, double wavelength);
  // What the scan method asks of the surface it focuses on, in metres (all 0: no size check and
  // no cut): the smallest width and height, the rows cut from its top, and the rows kept after
  // them (a negative value: that fraction of the rest).
  struct SliderGeometry {
    double halfWidth1 = 0, halfWidth2 = 0, cutEndOffset = 0, taperLocation = 0;
  };
  // The slider application's geometry from its slider analysis cell; none for any other.
  SliderGeometry sliderGeometry();
  // One of the three procedures (0 focus, 1 focus and tilt, 2 tilt): 0 or a message number.
  int32_t focusProcedure(int32_t kind, sysInfo* si, const windowInfo* acWindow, acParms* ac);
  // "phaseConnect:::::::": 0 or a message number; the guide is for the families that use one.
  virtual int32_t phaseConnect(datamat* guide, int32_t guideKind, datamat* phase, datamat* out, connectParms* parms,
                               regionList* list, shortmat* regionMap);
  // ---- the records for the managers and applications that acquire by themselves
  // "setAcqParms:sysInfoPtr:options:": a record for a caller that acquires by itself, filled
  // from the cells, the calibrator, the mask editor and the instrument. Options 0 clears it (and
  // marks it filled); otherwise the option bits add the automatic-focus mode (0x2), centring
  // (0x4), focus and tilt (0x8, 0x10) and the spherical-distortion correction (0x20). 0, or the
  // message number of the first refusal (the record then stays unfilled).
  int32_t setAcqParmsSysInfoPtrOptions(void* acqParmsRecord, void* sysInfoRecord, uint32_t options);
  // "setAcqParms::": the application's own record, for the analysis and the focus and tilt
  // procedures: options 0 clears it (unfilled); otherwise 0x8 switches focus on and 0x10 tilt
  // (else the tilt takes its cell), 0x20 the spherical-distortion correction (else its cell), and
  // the fields a bit does not set keep the last fill's values. 0 or the message number of the
  // first refusal.
  int32_t setAcqParms(void* sysInfoRecord, uint32_t options);
  // "setAcParms:acqParms:sysInfoPtr:": the hardware record of a filled acquisition record; 0 or a
  // message number.
  int32_t setAcParmsAcqParmsSysInfoPtr(void* acParmsRecord, void* acqParmsRecord, void* sysInfoRecord);
  // "prepareInstrumentForAcquire:": the instrument's self test before an acquisition; 0 or a
  // message number.
  int32_t prepareInstrumentForAcquire(void* sysInfoRecord);
  // "setMemberVarsFromAcqParms:": the measurement context of the analysis from a filled record;
  // an unfilled one is refused with its message number.
  int32_t setMemberVarsFromAcqParms(void* acqParmsRecord);
  App2* setWavelengthInMemberVar(double wave) {
    acqContext_.waveIn = wave;
    return this;
  }
  // The attribute cells and the data-file attributes of the acquisition just made.
  // The light level an acquisition used on the 0..255 scale, from the board's counts.
  static double acquiredLightLevel(sysInfo* si, const acParms* ac);
  virtual App2* setAttrCellsFromAcq(acParms* ac, sysInfo* si, int32_t ringOfFire);
  // Just before the frames are taken: the data slots the coming measurement does not fill, for an
  // application that keeps more than one, are released here.
  virtual App2* prepareDataSlots(const acqParms*) { return this; }
  virtual App2* setDfAttrFromAcq(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, int32_t ringOfFire);
  // ---- the calibration data of an acquisition; each answers null or a message the caller shows
  // The system error map of the file named by "P_SYS_ERR_FILE" ("@": named from the set-up) in
  // "P_SYS_ERR_DIR", read or kept from the last read while its file is unchanged, and checked
  // against the acquisition (phase resolution, camera size, the coherence mode and surface filter
  // of the record's instrument switches). The name goes into the record's sys_err_file_name. A
  // failure empties the held map.
  rt::CharString* setSysErrMat(void* sysInfo, acqParms* ap);
  // Where a system error file of that name lives: the "P_SYS_ERR_DIR" directory.
  std::string sysErrFilePath(const std::string& name);
  // Diagnostic copies of a phase map (app2_debug_files.cpp): "saveCvData::" writes a wrapped map
  // under a rolling name whose first letter runs A to Z and round again; "saveDebugData:descr:"
  // asks for a name and writes the map with the application's data-file attributes. Failures are
  // shown, never passed to the caller.
  App2* saveCvData(void* map, int32_t c);
  // The program's software record that heads the data files it writes.
  static swinfo softwareRecord();
  App2* saveDebugDataDescr(void* map, const char* descr);
  // The wrapped maps of the measurement just made, one per wavelength, under the next rolling
  // letter with the application's data-file attributes; the window saying so stays up a second
  // unless the run is quiet. Empty, or the text of the failure to show.
  // Under attr, the record of the position the maps were acquired at; null: the application's own.
  std::string saveConvertedPhaseFiles(datamat* cv1, datamat* cv2, const dfAttr* attr = nullptr);
  // The held map (null when none) and its attributes.
  datamat* sysErrMat();
  // The held map's record itself, empty (no matrix) until a file was read.
  datamat* sysErrMatPtr() { return &calFiles_.sysErrMat; }
  dfAttr* sysErrAttrRecord();
  // The field-flattening pair: read when either file changed (the flags then ask for the checks
  // and the scalar), checked against each other and against the instrument, and the scalar made.
  // The names the field-flattening parameters give: the dark reference file, the system error
  // file and their directory, copied into the caller's buffer of kFieldFlatNameBytes (cut to fit
  // it) and answered.
  static constexpr size_t kFieldFlatNameBytes = 260;
  // The bounds of a phase map's values (27-bit counts: -2^26 to 2^26 - 1), where the data
  // operations clip their results.
  static constexpr int32_t kDataLo = -67108864, kDataHi = 67108863;
  // The counts of one fringe at a phase resolution (0 normal, 1 high, else super).
  static double countsPerFringe(int res) { return res == 1 ? 32768.0 : res == 0 ? 4096.0 : 131072.0; }
  char* getFieldFlatIDRFileName(char* buffer);
  char* getFieldFlatISEFileName(char* buffer);
  char* getFieldFlatDirName(char* buffer);
  rt::CharString* readIntensityFieldFlatData(dfAttr* darkAttr, acmat* iseMat, int32_t* checkAttrs, int32_t* calcScalar);
  rt::CharString* checkIntensityFieldFlatAttrs(const dfAttr* darkAttr, const acmat* iseMat);
  // The three steps in their order: read when changed, then check and make the scalar as asked.
  rt::CharString* readIntensityFieldFlatFiles();
  rt::CharString* calcIntensityFieldFlatScalar(const acmat* iseMat);
  rt::CharString* checkIntensityFieldFlatSystemParams(void* sysInfo, const acqParms* ap);
  // A loaded scan file against the field-flattening files: the fringes removed, the camera of its
  // header, the intensity's range, then its objective and image zoom (the last mismatch found).
  rt::CharString* checkIntensityFieldFlatSWLIFileParams(const acmat* inten, const dfAttr* scanAttr,
                                                        const swliInfo* header, const swliLoadParms* parms);
  const doublemat* flatScalar() const;
  // Frame 0 less the dark reference, times the flat scalar under its window: 0 or an error number.
  int flattenFrames(acmat* frames);
  const acmat* darkReference() const;
  dfAttr* fieldFlatAttrRecord();
  // ---- white-light scans of the phase acquisition (app2_profiler_scan.cpp)
  // What a scan keeps from its set-up over the iterations of one acquisition.
  struct ScanPass {
    ScanSetup setup;
    MsgBox* acquiring = nullptr;
    MsgBox* okToMove = nullptr;
    bool okToMoveStage = true;
    bool averageIntensity = false;
    bool settlePending = false;  // the light level was changed for the acquisition
    int32_t qsize = 64;
    DataOwner intensity;  // the connection's guide
    DataOwner peakFrames;  // the guide by peak frame of a phase scan, whether or not the caller wants the map
    DataOwner thickness, bottom;
    ScanPass() = default;
    ScanPass(const ScanPass&) = delete;
    ScanPass& operator=(const ScanPass&) = delete;
    ~ScanPass();
  };
  // The scan's set-up with its windows: 0, a message number, or -1 with the library error.
  int32_t beginScan(sysInfo* si, ScanPass& pass, int* err);
  // Scan n of N into cv1 (heights in phase counts) with the plane it adds in tilt: 0, a message
  // number, or -1 with the library error.
  int32_t scanIteration(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,
                        const connectParms& cp, int32_t n, int32_t N, ScanPass& pass, acmat* acMat, datamat* cv1,
                        datamat* mod, datamat* rampSlope, datamat* peakFrame, surfInfo* tilt, int* err);
  // "autoCenter:inputData:acWindow:acParms:okToMoveStage:stageWasMoved:fromUser:" of the
  // application family; the not-implemented message without one.
  int32_t centre(sysInfo* si, void* inputData, windowInfo* window, int32_t okToMoveStage, int32_t* moved);
  // The film settings of a scan analysis from the film cells.
  void filmSettingsFromCells(swliLoadParms* p);
  // The film maps of a scan become the application's (its own released first).
  void adoptFilmMaps(datamat* thickness, datamat* bottom);
  // A film measurement's record: the film surface type and the film cells' settings, with the
  // system characterisation file it was analysed against.
  void filmAttrsFromCells(dfAttr* a, const char* sysCharFile);
  // Set while a system characterisation or anti-vibration calibration file is generated.
  int32_t sysCharGenerating() const { return sysCharGenerating_; }
  int32_t antiVibCalGenerating() const { return antiVibCalGenerating_; }
  // The nulling manager fills its group of the record for one stage of settings (0x40 the
  // nulling, 0x80 its calibration); 0 without a manager, else its answer.
  int32_t autoNullSettings(acqParms* ap, sysInfo* si, uint32_t stage);
  // The wavelength meter's part of the hardware record: read during the grab when the meter's
  // manager asks for it (with the air's index), else not.
  void wavelengthMeterFields(acParms* ac);
  // The phase-connection record of the settings; all zero for a null record.
  App2* setCnParmsFromAcq(connectParms* cp, const acqParms* ap);
  // Whether the application's setup type suits the instrument; the base accepts every one.
  virtual int32_t setupTypeConsistentWithInstr(void*) { return 1; }
  // The application's default ramp gain.
  virtual int32_t rampGainDflt() { return int32_t(rampGainDefault()); }
  // The phase-connection values of the settings, from the cells, for the applications whose
  // features offer the connection algorithm, and with them the removed surface unless told not to.
  void fillConnection(acqParms* ap, bool removedSurface = true);
  // The same values from the cells whatever the features say (a replay takes them as they stand).
  void connectionFromCells(acqParms* ap);
  // The fit removed from the maps ("Remove:") and its code for the analysis.
  void fillRemovedSurface(acqParms* ap);
  // The focus group when focus is on and the tilt group when tilt is on; the motion controller is
  // asked for the focus axis (kAskFocusAxis) and the tilt axes (kAskTiltAxes) as the bits say.
  static constexpr uint32_t kAskFocusAxis = 1, kAskTiltAxes = 2;
  int32_t fillFocusTiltGroups(acqParms* ap, uint32_t askMotion);
  // The encoded zoom's present magnification into mag: 0 (also without a manager) or the
  // manager's message of a failed read.
  int32_t readEncZoomMag(double* mag);
  // The scan-focus maps a focus scan fills: the intensity map when a centring follows the focus
  // (centring modes 2, 4 and 5) or a window shows it, the height map when a window shows it.
  void scanFocusMatsFor(acqParms* ap);
  int32_t intensAvgCountIfEnabled();

  // The map of a sphere spread evenly along its arc by the spherical distortion calibration of
  // the record, the part's numerical aperture and the length per pixel along it recorded: 0 or
  // an error.
  int correctSphericalDistortion(datamat* cn);
 private:
  struct Manip {
    int32_t code = 16;
    int32_t msg = 0;
    int err = 0;
    std::string msgText;
    int32_t aligned = 0;
    double alignErr = 0;
    regionList* list = nullptr;
    shortmat* regions = nullptr;
  };
  struct AvgState;
  // Runs the operation under the busy cursor; a message it answers becomes the application's
  // error (number -1) and sets the abort flag.
  template <class F>
  App2* runReported(F&& op) {
    busy(true);
    reportAsError(op());
    busy(false);
    return this;
  }
  static void busy(bool on);
  void reportAsError(rt::CharString* message);
  rt::CharString* earlyExit(int32_t msg, int32_t err);
  // After a failure that touched the data: the application and its cells are reset.
  void resetAfterFailure();
  void resetChildCells();
  // After the data changed: the cells, the limits and the video monitor follow; the message of
  // an alignment out of tolerance or a result out of limits, else null.
  rt::CharString* afterDataChange(bool aligned, double alignErr);
  void endAverage();
  rt::CharString* complete(Manip& m);
  rt::CharString* commonExit(Manip& m);
  rt::CharString* connect(Manip& m);
  // The phase connection's settings from the connection cells.
  connectParms connectParmsFromCells();
  rt::CharString* combineWithFile(Manip& m, int32_t interactive, const char* path);
  int subtractDataSets(const char* path, Manip& m);
  // Data made from the frames take the phase resolution of "P_PHASE_RES": the application's key
  // and code follow it (answers the code); the record and the attribute then say it.
  int32_t usePhaseResOfParams();
  void recordPhaseRes();
  int32_t keyOfVibration();
  // The illumination profile from the instrument (the test beam blocked): 0, a message number,
  // or -1 with the message in text. frames receive the averaged intensity.
  int32_t acquireIlluminationProfile(sysInfo* si, const AcqPrepared& prepared, acParms* ac, acmat* frames,
                                     std::string* text);
  // The settings record of a caller that acquires by itself (own false) or of the application
  // itself (own true: the fields the analysis and the focus and tilt procedures use, the camera
  // first, the system record not needed); 0 or the message number of the first refusal.
  int32_t fillAcqParms(acqParms* ap, sysInfo* si, rt::Object* cal, uint32_t options, bool own);
  // The instrument fields of ac for an acquisition of that mode: 0 or a message number; level
  // receives the light level the record asks for.
  int32_t fillAcParms(acParms* ac, sysInfo* si, int32_t mode, int32_t phaseResKey, double minModPct, double maxCount,
                      int32_t intensAvgCount, int32_t snapFrames, double* level);
  // Pieces of the settings that the acquisition's preparation and the records filled for other
  // callers share; those that can refuse answer 0 or a message number.
  int32_t fillWavelengthSelection(acqParms* ap, const sysInfo* si, int32_t mode, int32_t fda, bool phaseProc);
  void fillWavelengthValues(acqParms* ap);
  int32_t fillFocusAndTilt(acqParms* ap);
  int32_t execFocusTilt(int32_t kind);
  doublemat illumMap_{};
  AvgState* avg_ = nullptr;
  void setZernikeCells(const zerngenInfo& z, double factor, bool withGeometry);
  void zernikeFileRecords(dfAttr* attr, windowInfo* window, zerngenInfo* z);
  zerngenInfo zerngen_{};
  int32_t noiseSeed_ = 0;
  LastPath lastZernikes_;
  double lastRotationAngle_ = 0;
  int16_t lastTranslation_[2] = {0, 0};
  LastPath lastManip_;
  // The scan-data loads: the last path, the calibration being generated, whether the user (not a
  // script) asked, and the settings of the load running (for its attribute cells).
  LastPath lastSwli_;
  int32_t sysCharGenerating_ = 0, antiVibCalGenerating_ = 0;
  std::string sysCharGenPath_, antiVibCalGenPath_;
  bool userSwliLoad_ = false;
  friend struct CalibrationKind;
  static const CalibrationKind& calibrationKind(bool antiVibration);
  rt::CharString* generateCalibration(const CalibrationKind& k, const char* name, const char* scanPath, int32_t mode);
  rt::CharString* generateFromScanFile(const CalibrationKind& k, const char* path);
  App2* userLoadSwliGen(const CalibrationKind& k);
  App2* userSelect(const CalibrationKind& k);
  App2* userSelectDefault(const CalibrationKind& k);
  // A generator's answer shown as the application's error, unless none or the abort answer.
  App2* reportGenerated(rt::CharString* answer);
  // The mask editor's masks written to their parking file and cleared (parked tells whether),
  // and read back: null or the message.
  rt::CharString* parkMasks(bool* parked);
  rt::CharString* restoreMasks();
  const swliLoadParms* scanParms_ = nullptr;
  const swliInfo* scanInfo_ = nullptr;
  // The loaded scan's frames corrected by the field-flattening files when "Intensity Field
  // Flattening:" is on: null, or the message that ends the load.
  rt::CharString* flattenLoadedScan();
  rt::CharString* loadSwli(const char* path);
  void setScanAttrCells();

  // A data file, one subtracted from the data, or a scan file analysed.
  enum class LoadKind { kData, kSubtract, kScan };
  rt::CharString* finishLoad(const char* path, rt::CharString* message, int32_t messageNum, int32_t libErr,
                             LoadKind kind);
  rt::CharString* beginLoad(const char* path);
  // The loaded frame made into the connected map again, when "Snapfringe Run OnLoad:" is on:
  // 0, or the message number of a failure (the map then holds no data).
  int32_t reprocessSnapFringe();
  // The regions of the loaded map, where the application keeps a region list or map (found again
  // unless `find` is false), and its peak and valley: 0 or a library error; a message number of
  // the region list goes to messageNum.
  int32_t findLoadedRegions(int32_t* messageNum, bool find = true);
  // The region list and region map, each only where the application keeps it (else null).
  void regionRecords(regionList** list, shortmat** regions);
  // The regions of the data map found again into the records given (the map resized to its
  // window first) in that connection order: 0 or a library error.
  int findRegions(regionList* list, shortmat* regions, int32_t order);
  // The region list's processing: 0, or a message number.
  int32_t regionListMessage();
  // Sets the cell of that ident by the operation, when the application has the cell.
  // The cell with the ident that holds a value: an attribute menu may carry the ident of a cell
  // inside it ("A_INTF"), and then that cell is meant.
  void setCell(const char* ident, rt::Sel op, double value);
  void setCellText(const char* ident, const char* text);
  int32_t measurementId_ = 0;
  regionList regionList_{};
  shortmat regionMap_{};
  int32_t displayAcquireMsgBox_ = 1;
  // 0 while the illumination profile shows its own acquiring window around the intensity grab,
  // which then opens none.
  int32_t intensityWindow_ = 1;
  efiParams efiParms_{};
  double efiHeightPerCount_ = 0;
  void fillEfiParms();
  connectParms efiConnectParms();
  // The aberration the calibration in use predicts for the frame's tilt, removed: 0 or an error.
  int subtractSnapErrFile(const acmat* acMat, datamat* cnMat);
  // The chosen transmission sphere's stored error, scaled to the fringes of the frame and turned
  // to their direction, removed: 0 or an error; *noFringes, and nothing removed, when the frame
  // shows no fringe direction to follow.
  int subtractTransSphere(const acmat* acMat, datamat* cnMat, bool* noFringes);
  SnapCalibration snapCal_;
  LastPath lastSnapErr_;
  // A measurement of the calibration accepted into its slot: 0 or a message number.
  int32_t acceptSnapMeasurement(int32_t slot);
  void finishSnapMeasurement(int32_t message);
  bool snapMeasurementAllowed();
  int32_t execAutoCenterSteps();
  acqParms acqParms_{};
  AcqContext acqContext_;
  std::string acquireMessage_;
  std::string scanCalPath_;
  // A calibration directory cell's text as a directory: empty means the file manager's start
  // directory, "." the working directory; backslashes become slashes.
  std::string calibrationDirectory(const char* cellIdent);
  // By-name forms of the field-flattening names (the buffer comes as a record pointer).
  void* fieldFlatIDRName(void* buffer) { return getFieldFlatIDRFileName(static_cast<char*>(buffer)); }
  void* fieldFlatISEName(void* buffer) { return getFieldFlatISEFileName(static_cast<char*>(buffer)); }
  void* fieldFlatDirName(void* buffer) { return getFieldFlatDirName(static_cast<char*>(buffer)); }
  CalibrationFiles calFiles_;
};

// Small helpers the engine's sources share.
namespace app2_parts {
// Whether the object answers the question with a non-zero (false without it or the question).
bool answers_yes(rt::Object* o, rt::Sel question);
// The factor from one unit to another by the converter; 1 without one.
double unit_factor(rt::Object* converter, int32_t from, int32_t to);
// A new text object of the text.
rt::CharString* new_text(const char* t);
// Whether the user asked to abort (the library's abort check).
bool aborted();
// The lateral calibrator's spherical-distortion calibration copied into out: 0, or the message
// number when it has none that can be used.
int32_t sdc_calibration(rt::Object* cal, acqSdcCal* out);
// The system error map brought to the counts of the given wavelength (metres) from those of its
// attribute's, and the attribute to that wavelength; a library error when the rescale overflows.
int rescale_error_map(datamat* map, dfAttr* attr, double wavelength);
}  // namespace app2_parts
