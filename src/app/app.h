// The model of one application: a data set that owns its cell tree and the records of its ten
// data slots (slot 0 is its current data), reports its errors by its report mode, resets,
// measures, saves its data automatically, reacts to changes of its own cells, and saves and
// applies settings files. What it needs from the desktop goes through the application host.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_acquire_mode.h"
#include "app/busy_box.h"
#include "app/app_camera.h"
#include "app/app_features.h"
#include "app/app_files.h"
#include "app/app_instrument_link.h"
#include "app/app_measurement.h"
#include "app/app_stage.h"
#include "app/app_units.h"
#include "app/app_own_windows.h"
#include "app/app_scan_selections.h"
#include "core/records.h"
#include "core/result_records.h"
#include "files/data_file/data_file_header.h"
#include "model/cells/data_set.h"
#include "runtime/owners.h"

class MsgBox;
class ParamCell;
struct mcInfo;
struct sysInfo;
namespace app_cells {
class IdentIndex;
}

// Whether an application of a family's system type may drive an instrument of that system type:
// equal types, and the profiler (2) and interferometer (1) families each over their instruments.
int32_t sys_type_compatible(int32_t appType, int32_t instrType);

class App : public DataSet {
  TS_OBJECT(App)
 public:
  static constexpr int kSlots = AppMeasurement::kSlots;
  // The longest message of getErrorMessageAsSingleLine.
  static constexpr size_t kSingleLineMax = 511;
  // Report-mode bits: a modal box, a log line, a box shown for a second without waiting.
  static constexpr int32_t kReportConfirm = 1, kReportLog = 2, kReportTimed = 4;
  // reset: flag values: keep the attributes; keep the video monitor.
  static constexpr int32_t kResetKeepAttributes = 2, kResetKeepVideoMonitor = 4;
  // Auto-save data type that writes a sag profile of an odd width.
  static constexpr int32_t kAutoSaveSagType = 18;

  App();
  App(const App&) = delete;

  // ---- messages
  App* errorNum(int32_t n);
  // errorNum: with words of the application's own after the message's (what to do about it), in
  // the one message the user is shown.
  App* errorNumSaying(int32_t n, const std::string& after);
  int32_t errorNum() const { return errorNum_; }
  // A library error number: the message number behind it and, when there is one, its text.
  App* tberrNum(int32_t err);
  App* mberrNum(int32_t err) { return tberrNum(err); }
  App* errorMessageSTR(const char* text);
  // A notice on the message line, not an error: nothing is logged or counted.
  App* messageArea(const char* text);
  const char* errorMessageSTR() const;
  App* errorMessage(rt::CharString* text);
  // The application's own message object: callers neither show nor free it.
  rt::CharString* errorMessage() const { return message_; }
  rt::CharString* getErrorMessageAsSingleLine();
  int32_t errorReportMode() const { return errorReportMode_; }
  App* errorReportMode(int32_t mode);
  App* statusMessageSTR(const char* text);
  App* statusNum(int32_t n);
  // Number of errorNum: calls with a number above 0.
  int32_t errorCount() const { return errorCount_; }
  // The results of one refresh of the windows (an analysis, a load) all lack the lateral
  // calibration together: its message is said once until the next refresh begins.
  App* beginResultsRefresh() {
    lateralCalSaid_ = false;
    return this;
  }

  // ---- records and slots
  dfAttr* dfattrPtr() override { return &meas_.attr; }
  acmat* acmatPtr() override { return &meas_.ac[0]; }
  int32_t acDataValid() override { return meas_.acValid[0]; }
  App* acDataValid(int32_t v);
  void* datamatPtr() { return &meas_.cn[0]; }
  void* cnmatPtr() { return &meas_.cn[0]; }
  datamat& map() { return meas_.cn[0]; }
  datamat* cnmatPtr(int32_t slot);
  acmat* acmatPtr(int32_t slot);
  int32_t cnMatValid(int32_t slot);
  App* setCnMatValidIndex(int32_t flag, int32_t slot);
  // Copy the ten flags into an array of ten int32.
  App* getCnMatValidArray(void* out);
  // The by-name form of the slot records answers plain record pointers; the acquisition
  // matrices' valid flags are the measurement records' (app_measurement.h).
  void* cnmatRecord(int32_t slot) { return cnmatPtr(slot); }
  int32_t getNumValidCnMats();

  // The measurement records (app_measurement.h): the maps of the acquisition's diagnostics and
  // of the film analysis, the film windows and the slots' attribute records are reached there.
  AppMeasurement& measurement() { return meas_; }
  const AppMeasurement& measurement() const { return meas_; }
  // Whether the film maps' storage is the application's own (an acquisition's) or a loaded
  // slot's, which they share.
  int32_t filmMapsOwned() const { return meas_.filmMapsOwned; }
  App* filmMapsOwned(int32_t owned) {
    meas_.filmMapsOwned = owned;
    return this;
  }
  // Releases the film maps' storage when it is the application's own, else only forgets it.
  App* releaseFilmMaps();
  void* peakvalInfoPtr() { return &meas_.peakval; }
  // The acquisition settings record belongs to the measurement engine: none until it is built.
  virtual void* acqParmsPtr();
  cameraParams& camera() { return camera_.params; }
  // The camera side (app_camera.h): the camera's context, whether the data are live and the
  // live display hears its cells, the saved mode.
  const AppCamera& cameraState() const { return camera_; }
  AppCamera& cameraState() { return camera_; }

  // The valid flags of the diagnostic, scan-focus and film maps.
  using Map = AppMeasurement::Map;
  using enum AppMeasurement::Map;
  int32_t mapValid(Map m) const { return meas_.mapValid[m]; }
  App* mapValid(Map m, int32_t v);
  int32_t anyHeightOrIntensityDataValid();
  int32_t anyDataValid();
  int32_t anyDataToSave() override { return anyHeightOrIntensityDataValid(); }
  double fringeContrastRef() const { return fringeContrastRef_; }
  double fringeContrastTest() const { return fringeContrastTest_; }
  App* fringeContrasts(double ref, double test);
  // Where an acquisition writes the reference (0) or test (1) fringe contrast.
  double* fringeContrastSlot(int which) { return which ? &fringeContrastTest_ : &fringeContrastRef_; }

  // The cells the measurement path asks for: the camera-frame cell; the application itself while
  // its data are valid; the intensity cell (requested first) while its data are valid.
  DataCell* fringeDataCell() const { return fringeDC_; }
  DataCell* phaseDataCell() { return dataValid() ? this : nullptr; }
  DataCell* intensDataCell();
  // The intensity cell as set, without asking it for its data.
  DataCell* intensDataCellIfAny() const { return intensDC_; }
  // How the next analysis runs (0 the standard analysis). The engine sets it back to 0 after each
  // measurement and load; an application whose cells always analyse its own kind of part answers
  // its own mode whatever was set.
  virtual int32_t analysisMode() const { return analysisMode_; }
  App* analysisMode(int32_t mode) {
    analysisMode_ = mode;
    return this;
  }
  App* intensDC(DataCell* cell);
  // The process window's cell ("D_PROCESS"): nil, with a log line, until the builder set it.
  DataCell* processDC();
  App* processDC(DataCell* cell);
  // The application's data sets: itself first, then the data cells the builder lists.
  rt::OrdCltn* datasets() const { return datasets_; }
  // The data-set menu: a new collection (the caller's) of entries that send op to receiver with
  // the chosen data set.
  rt::OrdCltn* dataSetMenuCltnWithSelectorReceiver(rt::Sel op, rt::Object* receiver);
  // Metres per camera pixel of the current data, 0 when the lateral calibration is unknown.
  double lateralRes() const { return lateralRes_; }
  double dataLateralRes() const { return lateralRes_; }
  App* lateralRes(double metres);
  int32_t removeFringes() const { return removeFringes_; }
  App* removeFringes(int32_t flag);
  // The class's features record (all clear for the base application); an instance answers the
  // record of the class it was made as.
  static appFeatures* classFeaturesPtr(const rt::Class* cls);
  appFeatures* appFeaturesPtr();
  // The by-name forms answer plain record pointers.
  static void* classFeaturesRecord(const rt::Class* cls) { return classFeaturesPtr(cls); }
  void* appFeaturesRecord() { return appFeaturesPtr(); }
  // Set while a data file is being loaded, while the averaging command loads its files, and while
  // the automatic sequence runs.
  int32_t loadingData() const { return files_.loadingData; }
  App* loadingData(int32_t flag);
  int32_t avgLoadInProgress() const { return files_.avgLoadInProgress; }
  App* avgLoadInProgress(int32_t flag);
  int32_t autoSeqFlag() const { return autoSeqFlag_; }

  // Packed camera extent: width in the high 16 bits, height in the low.
  uint32_t worldCoordExtent() const { return worldExtent_; }
  App* worldCoordExtent(uint32_t e);
  uint32_t cameraCoordExtent() const;
  uint32_t cameraCoordCenter() const;
  App* cameraContext(int32_t c);
  virtual App* copyEditorFidsToAttr(void* attr);

  rt::Object* fileManager() const { return files_.manager; }
  App* fileManager(rt::Object* fm);
  rt::CharString* loadDataFrom(const char* path) override;
  // "Load Data": the context attributes start afresh, then the file manager asks for a data file.
  DataSet* loadData() override;
  App* markDataValid(int32_t v);
  // The application's data become valid by measuring or loading, never on request.
  App* requestData() override { return this; }
  // AppVwCfg.
  const rt::Class* configClass() override;

  // ---- notices to the application's window: each is announced as a change of that aspect. An
  // editor the instrument's application did not give is a least window of the application's own,
  // made when it is first opened. An editor already on view only comes to the front.
  App* openMaskEditor();
  // Makes the application's mask editor when it has none, and loads the masks and then the
  // fiducials into it when their "Auto Load" cells ask for them; a failed masks file is reported
  // (errorNum: -1) and keeps the fiducials from loading.
  App* createMaskEditor();
  // Loads the file of one kind (3 masks, 7 fiducials, 30 calibration markers), named by the kind's
  // directory and file cells, into the mask editor: null on success or without an editor or a
  // known kind, else the error text for the caller to report and free.
  rt::CharString* autoLoadMaskEditorFile(int32_t kind);
  // The path those cells name for a kind: the file in the directory (its backslashes as slashes);
  // empty for an unknown kind.
  std::string maskEditorFilePath(int32_t kind);
  // The masks the user defined go with the application saved to appPath: written to a masks
  // file beside it, which the masks cells then name and load ("Auto Load Masks:" on) when the
  // application opens again. Null when written or when there is nothing to keep, else the
  // message of the failure for the caller to report and free.
  rt::CharString* saveMasksWith(const std::string& appPath);
  // Lets go of the mask editor: its dependents are unregistered and an editor the application
  // made is deleted.
  App* freeMaskEditor();
  // The map cells that follow the mask editor's changes: the test/reference map and the test map,
  // and the two film maps with the films feature. Registered when the editor is made.
  virtual App* addMaskEditorChildDependents();
  virtual App* removeMaskEditorChildDependents();
  // The auto-loads of a new mask editor.
  virtual App* autoLoadMaskEditorFiles();
  // The application's kind of mask editor, made for it.
  virtual rt::Object* newMaskEditor();
  App* closeMaskEditor();
  App* openCalibrator();
  App* closeCalibrator();
  App* openSCPatternEditor();
  App* closeSCPatternEditor();

  // ---- stage-control patterns (instrument/app_patterns.cpp). The editor is made on first use, only with a
  // stage-control manager and the pattern feature; "Run Pattern" runs the current pattern once,
  // or each file of "SC Pattern List:" in turn, round again, until the run is stopped. Failures
  // set the user-abort flag; without stages the message is " There is no active motion
  // controller. ".
  rt::Object* createSCPatternEditor();
  App* openSCPatternPosEditor();
  App* openSCPatternPosStatusView();
  App* userAlignSCPattern();
  App* userLoadSCPattern();
  // Makes the pattern file the pattern the commands run while no editor answers for one: nil,
  // or the text of the failure the caller frees.
  rt::CharString* loadSCPatternFrom(const char* path);
  App* userRunSCPattern();
  // "Run Pattern" as the automatic sequence repeats it: the same run and reports, under the
  // sequence's busy cursor instead of one of its own.
  App* execRunSCPattern();
  App* userContSCPattern();
  // The runs without their framing: nil, or the editor's text the caller frees.
  rt::CharString* runSCPattern();
  rt::CharString* contSCPattern();

  // ---- the library's diagnostic plot: a filled plot of a private copy of the map, in the
  // application's window, reused by the next one; z limits at or above 0x7FFFFFF8 are the plot's
  // own; with `wait` it stays until a key or button is pressed. Closing the window frees it.
  App* dbgFcPlotDataZAxisMaxZAxisMinTitleSTRWaitForUser(void* data, int32_t zMax, int32_t zMin, const char* title,
                                                       int32_t wait);
  App* dbgFcPlotFree();
  // The plot's window while it exists, else null (windows().dbgPlotView).

  // ---- device events. A motion-controller event of this application's controller (instrument/app_pendant.cpp):
  // a pendant key, the pendant's display or a stage motion event for the pattern editor; 1 when
  // it was this controller's, else 0.
  virtual int32_t processMotionCtrlEvent(void* event);
  App* updatePendentDisplay(void* mcInfo);
  // An instrument event (instrument/app_events.cpp) of this application's instrument (its board's port, or
  // any source on a CAN instrument) leads to its action: 1; another instrument's event 0.
  virtual int32_t processInstrumentEvent(void* event);
  // "Print Live Disp Win": the live-display library prints its window.
  App* liveDispWinPrint();
  // The phase resolution, scale, minimum area and target fringe number to the live display, and
  // with 1 its zoom command as "P_LIVE_DISP_ZOOM" selects it.
  App* setLiveDisplayParams(int32_t withZoom);
  // With an instrument: "P_LIVE_DISP_MODE" offers Snap Fringe's alignment view (5002) too.
  App* setLiveDisplayModeSelections();
  // A live-display event (the current event: its key code the event type, its character the
  // value) selects the entry of its code in the live-display cell of its type; 1.
  virtual int32_t processLiveDispEvent(void* event);
  App* liveDispEventValue(int32_t type, int32_t value);
  virtual int32_t processRemoteCtrlEvent(void*) { return 0; }

  // ---- change handling: 0 while the application sets several of its own cells.
  int32_t cellUpdatesEnabled() const { return cellUpdatesEnabled_; }
  App* cellUpdatesEnabled(int32_t flag);
  // Runs f with the cells' reactions off: a cell the program sets must not run its own reaction.
  template <class F>
  void withoutCellReactions(F f) {
    const int32_t saved = cellUpdatesEnabled_;
    cellUpdatesEnabled_ = 0;
    f();
    cellUpdatesEnabled_ = saved;
  }
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;
  // The operations a change of one of the application's own cells sends it, as (cell ident,
  // operation) pairs in the order they are sent.
  static std::vector<std::pair<std::string, rt::Sel>> cellReactions();
  // What such a change sends the application's parts: the cell, the application's operation
  // that answers the part (nil while there is none), and the operation sent to it.
  struct PartSend {
    const char* ident;
    rt::Sel part;
    rt::Sel op;
  };
  static std::vector<PartSend> cellReactionPartSends();

  // ---- reset family
  DataCell* reset(int32_t flags) override;
  App* resetAttributes();
  App* resetContextAttributes();
  // The attribute cells resetAttributes skips (not owned by these lists).
  rt::OrdCltn* contextAttributes() const { return contextAttributes_; }
  rt::OrdCltn* staticAttributes() const { return staticAttributes_; }
  App* addStaticAttributesToCltn(rt::Object* cell);
  rt::Object* execReset();
  // Sent once an application loaded from its file has its settings in place: the process-wide
  // fringe-analysis settings start from their defaults, as after a reset.
  rt::Object* awake() override;
  App* userReset();
  virtual App* execResetData();
  App* userResetData();
  // "Remote": the button is kept for the layouts that place it; pressing it does nothing (remote
  // sessions are entered by "Remote Access").
  App* userRemote() { return this; }
  // "Reset SWLI Memory": the white-light scan held for saving is let go.
  App* userResetSwliMemory();
  // "Save SWLI" and "Load SWLI": a scan is saved and loaded by the measurement engine's class,
  // which answers them; on this class they report that the subclass should have.
  App* userSaveSwli();
  App* userLoadSwli();
  // "Reset Env": the cells of the environmental menu ("P_ENVIRONMENTAL") lose their values.
  App* resetEnvParams();
  int32_t illumValid() const { return illumValid_; }
  App* illumValid(int32_t v) {
    illumValid_ = v;
    return this;
  }
  App* resetAutoMasking(int32_t) { return this; }

  // ---- measure, analyse, reports
  App* execMeasure();
  // A measurement between the part-serial-number and file-name counters: those asking before it
  // ask, those advancing after it advance unless it was aborted; warn shows the ones that did not.
  App* measureCounted(const std::function<void()>& run, bool warn);
  virtual App* measure() { return this; }
  App* userMeasure();
  // How the Measure just run ended, in the words of the message line and the log: " Measure
  // done. ", " Measure aborted. " when the user stopped it, null when it failed with a message of
  // its own.
  const char* measureEnd();
  virtual App* execAnalyze();
  virtual App* analyze() { return this; }
  App* userAnalyze();
  App* doReports();
  // Remote-access server mode for this application: entered, or resumed after a suspension.
  App* userRemoteAccess();
  App* userRemoteAccessServer();
  // The local command of the function key that suspended the server.
  App* userRasProcessKeyPress();
  // The "B_CLOSE_WIN" button's action: closes the window holding the button item under the pointer.
  App* userCloseWindow();
  // "Close App": the application's window closes (after the event that asked).
  App* userCloseApp();

  // ---- automatic save: nil on success; otherwise the error number is -1, the abort flag set
  // and the error message names the reason.
  virtual App* autoSaveData();
  // The control's value as it is to be used (scripts evaluate it); false with a message when it
  // cannot be evaluated.
  virtual bool evaluateControlValue(ParamCell* cell, std::string* value, std::string* message);

  // ---- automatic sequence: repeats the operation chosen in "P_AUTO_SEQ_OP" up to "Auto Seq Max
  // Count:" times, after the delay and then every interval, saving the data of every run when
  // "Auto Save Data:" is on, and counts the runs in "A_AUTO_SEQ_COUNT". It ends early when a run
  // (or its save) leaves the abort flag set, which it then keeps.
  enum SeqOperation { kSeqNone = 0, kSeqMeasure = 1, kSeqRunScript = 2, kSeqRunPattern = 3, kSeqLoadData = 5 };
  static constexpr int32_t kSeqReportMode = 6;
  App* userAutoSeq();
  // When the application is brought up: with "Auto Run Script:" on, the file of "Script File:"
  // runs for it as a user's run does (its outcome in boxes).
  App* runLoadTimeScript();
  // Raised while an automatic sequence, a stage-pattern run or a multi-measurement calibration
  // runs: acquisition then keeps its informational boxes to itself.
  static int32_t sequenceRunning;

  // The parameter or attribute cell of that ident anywhere in the tree, nil when none (through
  // the tree's identifier index).
  ParamCell* cellWithIdent(const char* ident);
  // The same where the result cells that attribute menus hold count too.
  rt::Object* attributeWithIdent(const char* ident);
  // The index both answer from (its walks of the tree, for the measurements of its cost).
  const app_cells::IdentIndex& identIndex();
  // The cell that holds the value of that ident: a menu of the same ident answers its value cell.
  ParamCell* valueCellWithIdent(const char* ident);

  // ---- video monitor (the instrument's applications provide the context)
  // Live camera data on an instrument whose acquisition device is set up.
  virtual int32_t videoMonitorContext();
  int32_t videoMonitorMasks();
  virtual App* resetVideoMonitor();
  App* resultsToVideoMonitor();
  App* markersToVideoMonitor();
  rt::OrdCltn* videoMonitorMarkers() const { return videoMonitorMarkers_; }

  // ---- the instrument (instrument/app_instrument.cpp). The hardware object and the context derived
  // from it are the instrument link (app_instrument_link.h); the calibrator, mask editor, pattern editor, image-zoom and dynamic managers
  // are made by the instrument's applications, which own them; the base holds none.
  const AppInstrumentLink& instrumentLink() const { return instrumentLink_; }
  // Leaves the old hardware's clients, and gives the zoom manager the new hardware.
  App* instrHardware(rt::Object* hw);
  // The wavelength cells from the system record's wavelength table; without a record the input
  // and output wavelengths are the helium-neon line (632.8 nm) and the bandwidth 0.
  App* setWavelengthSelections();
  // Makes this application the one in control of its hardware; answers the hardware or nil.
  rt::Object* assumeControlOfInstrHardware();
  // The hardware's system record: null without hardware or when it is no interferometer.
  void* sysInfoPtr() const { return instrumentLink_.sysInfoPtr(); }
  // What the user is told when the application's instrument is not of a kind it is made for
  // (its measurements would be another kind's); empty when it suits, or there is none. Named:
  // with the instrument's label (for the log; the message line has no room for it).
  std::string unsuitedInstrumentText(bool named);
  // Whether the instrument is of a kind this application is not made for; its label.
  bool unsuitedInstrument(std::string* label);
  // The hardware's system, motion-controller and gauge records after taking control: null, or
  // the refusal for the caller to show (out cleared): " There is no active instrument. ",
  // " Active instrument is not an interferometer. ", " There is no active motion controller. ",
  // " Active instrument is not an FTP. ".
  rt::CharString* getSysInfoPtr(void** out);
  rt::CharString* getMcInfoPtr(void** out);
  rt::CharString* getFtpInfoPtr(void** out);
  // The same records; a refusal is shown, the user-abort flag raised and nil answered.
  void* getSysInfoPtr();
  void* getMcInfoPtr();
  void* getFtpInfoPtr();
  // Takes control and answers the message number of the refusal above (781, 610), or 0.
  int32_t checkInstrumentIsInterfHw();
  // The instrument-dependent context: the instrument id and ramp multiplexer where the
  // application may drive the instrument, the camera record, the data source, and the
  // calibrator and mask editor told of it.
  App* setInstrContext();
  // The ramp multiplexer: the instrument's PZT drive where the application may drive it, else 0
  // (set by the context; hardware bound without it, as a tool or test binds it, drives with the
  // record's own drive).
  virtual int32_t rampMux();
  // The calibrator's objective or aperture changed, or the user edited its cell.
  App* newObjective();
  App* newAperture();
  App* newObjectiveName();
  App* newApertureName();
  // "A_INSTRUMENT_NAME": "None" without a system record, else the record's name (80 characters).
  App* setInstrumentNameAttrCell();
  virtual App* setAppSpecificAttrCells() { return this; }

  // ---- stage reference positions, homing and the motion controller: the stage component's
  // (app_stage.h).
  void* mcInfoPtr() const { return instrumentLink_.mcInfoPtr(); }
  App* gotoStageOrigin();
  App* gotoTiltZero();
  App* setTiltZero();
  App* unsetTiltZero();
  App* gotoFocusZero();
  App* setFocusZero();
  App* unsetFocusZero();
  App* gotoFocusLoad();
  App* setFocusLoad();
  App* unsetFocusLoad();
  App* resetMotionCtrl();
  rt::CharString* execResetMotionCtrl();
  App* homeStage();
  App* homePRAxes();
  App* homeZAxis();
  rt::CharString* execHomeZAxis();
  App* homeAllAxes();
  rt::CharString* execHomeAllAxes();
  rt::CharString* updateFocusZeroPosition();
  App* handleKillSwitchError(rt::CharString* text);
  App* userAutoFind() { return this; }
  App* execAutoFind() { return this; }
  // ---- the align/view and ring/spot switches and the control states (instrument/app_toggles.h).
  App* setAlignViewModeSelections();
  App* setAlignViewCtrlTo(int32_t mode);
  App* setAllAlignViewCtrlsTo(int32_t mode);
  App* setAlignViewCtrlToMatchHw();
  App* userToggleAlignView();
  App* setRingSpotModeSelections();
  App* setRingSpotCtrlTo(int32_t mode);
  App* setRingSpotCtrlToMatchHw();
  App* setRingSpotHwToMatchCtrl();
  int32_t checkDiffuserDiskSpeed();
  App* setIntensAvgCtrlStatus();
  App* setManualShutterStatus();
  App* resizeFbmatStream();
  // The stream, while it holds frames' room; else null.
  fbmat* heldFrameStream();
  int32_t focusZeroSet() const { return stage_.focusZeroSet; }
  double tiltZeroRoll() const { return stage_.tiltZeroRoll; }
  double tiltZeroPitch() const { return stage_.tiltZeroPitch; }

 private:
  App* stageFailure(int32_t message);
  App* reportText(rt::CharString* text, bool abort);
  static int32_t tberr(int err);

 public:
  // The number of the index-of-air cell; the nominal index without the cell.
  double indexAir();
  // The light level (instrument/app_light_level.h).
  double targetRange();
  int32_t maxSatPnts();
  double lightLevelPct();
  App* lightLevelPct(double percent);
  double lightLevel();
  App* lightLevel(double raw);
  bool dynamicLightLevel();
  // Sets a number cell with the cell reactions off, so that its change reaches nothing else.
  App* setNumberQuietly(ParamCell* cell, double value);
  const char* lightLevelIdent();
  const char* lightLevelPctIdent();
  App* setCtrlsToMatchLightLevel();
  App* setLightLevelToMatchCtrls();
  App* setAgcMode();
  App* setLightLevelRange();
  App* adjustLightLevel(int32_t unused);
  App* adjustLightLevel2() { return adjustLightLevel2(std::numeric_limits<float>::max()); }
  App* adjustLightLevel2(float step);
  static float agcStepPct();
  App* adjustLightLevelFromPendent(float change);
  // The light-level dialog for the instrument, strobed when the dynamic manager says so.
  App* openLLCDialog();
  void* motionCtrlInfoPtr() const { return instrumentLink_.motionCtrlInfoPtr(); }
  // Vector motion of the motion controller: from the state of "P_VECTOR_MOTION", or the state
  // given; nothing without a ready controller.
  App* setVectorMotion();
  App* setVectorMotion(int32_t state);
  // Set by acquisition, cleared when data are loaded from a file.
  App* liveData(int32_t flag);
  // The windows of its own (app_own_windows.h): the calibrator, the mask editor, the plot.
  const AppWindows& windows() const { return wins_; }
  // The mask editor; made unseen first, its masks loaded, when there is none and the application
  // loads its masks by itself ("Auto Load Masks"): a measurement of an application opened again
  // uses its saved masks.
  rt::Object* maskEditorWithAutoLoadedMasks();
  // The stage side (app_stage.h): the stage-control manager and the pattern editor.
  const AppStage& stage() const { return stage_; }
  rt::Object* imageZoomMgr() const { return imageZoomMgr_; }
  rt::Object* dynamicMgr() const { return dynamicMgr_; }
  App* instrumentParts(rt::Object* calibrator, rt::Object* maskEditor, rt::Object* scPatternEditor,
                       rt::Object* imageZoomMgr, rt::Object* dynamicMgr);
  // The calibrator made with the application: its calibrator, which it hears and frees with itself.
  App* adoptCalibrator(rt::Object* cal);
  // The linear unit-system cell ("P_LN_UNIT_SYS"), nil when the application has none.
  rt::Object* masterLinearUnitSystemPC();
  // The angle unit-system cell ("P_AN_UNIT_SYS"), nil when the application has none.
  rt::Object* masterAngleUnitSystemPC();
  // The image zoom, forwarded to the zoom manager (nil, 0 or nothing without one).
  int32_t getImageZoomBinding();
  // The zoom manager's nominal and current image zoom (0 without one).
  float nominalZoomMag();
  float zoomMag();
  rt::CharString* getImageZoomIdMagSTR();
  App* setImageZoomUsingIdMagSTR(const char* text);
  App* setImageZoomSelectionUsingParamCell(rt::Object* cell);
  App* setImageZoomCtrlToMatchHardware();
  App* setImageZoomSelections();
  // The live camera view over the instrument's record, with the motion controller's position
  // reports off while it shows; then the zoom control follows the hardware.
  App* openCameraView();
  App* updateTurretPosition();
  // Announced to the dependents (the panel button, the views) after a change of the zoom, once
  // the calibrator and the mask editor have taken the new magnification.
  App* newImageZoom();
  // The zoom selection cell, nil when the application has none.
  rt::Object* getImageZoomPC();
  App* userUpdateZoom();
  // Told by the zoom manager after a motorised zoom move (-2: no zoom).
  App* motorizedZoomChangedTo(int32_t id);
  // A new point the caller frees: the camera's field of view in the calibrator's units, (0, 0)
  // without an instrument, a zoom magnification or a camera mode.
  rt::Object* getFieldOfView();
  // No application has transmission-sphere or aperture-converter cells: nothing to fill.
  App* setTransmissionSphereSelections() { return this; }
  App* newTransmissionSphereSelection() { return this; }
  App* setApertureConverterSelections() { return this; }
  App* newApertureConverterSelection() { return this; }
  // 0 while changes of the live-display cells go to the live display.
  App* liveDispEvent(int32_t flag);
  // The live display's target fringe number.
  App* liveDispSetNFRPC(double fringes);
  // The Snap Fringe calibration's cells by measurement index (0 the start, 1 to 5 the increments):
  // whether it is done, its tilt angle and magnitude; null without the calibration.
  rt::Object* snapCalMeasCell(int i) const { return i >= 0 && i < 6 ? snapCalMeasCells_[i] : nullptr; }
  rt::Object* snapCalTiltAngleCell(int i) const { return i >= 0 && i < 6 ? snapCalTiltAngleCells_[i] : nullptr; }
  rt::Object* snapCalTiltMagCell(int i) const { return i >= 0 && i < 6 ? snapCalTiltMagCells_[i] : nullptr; }

  // ---- acquisition-mode selections: the acquisition-mode component's (app_acquire_mode.h).
  App* saveAcquireMode();
  App* setAcquireModeSelections();
  App* setAcquireModePC();
  App* setAcquireMode();
  int32_t savedAcquireMode() const { return acquireMode_.saved; }
  using AskYesNo = AppAcquireMode::AskYesNo;
  static AskYesNo setAcquireModeQuestion(AskYesNo ask) { return AppAcquireMode::setQuestion(ask); }

  // ---- scan selections: the scan-selection component's (app_scan_selections.h).
  App* saveScanType();
  App* saveFdaRes();
  App* saveScanLength();
  App* setScanTypeSelections();
  App* setScanTypePC();
  App* setScanType();
  App* setFdaResSelections();
  App* setScanLengthSelections();
  rt::CharString* parseAutoSeqScanLengths(void* keys, void* count);
  App* setRampGainRange();
  App* setRampGain();
  int32_t setPztGain();
  double rampGainDefault() const { return scanSelections_.rampGainDefault; }
  int32_t savedScanType() const { return scanSelections_.savedScanType; }
  int32_t savedFdaRes() const { return scanSelections_.savedFdaRes; }
  int32_t savedScanLength() const { return scanSelections_.savedScanLength; }

  // ---- camera-mode selections: the camera component's (app_camera.h).
  App* saveCameraMode();
  App* setCameraModeSelections();
  App* setCameraModePC(int32_t key);
  App* setCameraMode();
  App* changeCameraMode();

  // ---- ramp diagnostics (app_ramp_diag.cpp), offered with the ramp-diagnostics option: the
  // scan ramp the scan length selects, shown, saved to and replaced from a text file, its slope
  // changed, run once, and all ramps reloaded. Codes 1 to 7 in that order (7, the slew, is not
  // implemented); the answer is a message text (the caller frees it) or nil.
  rt::CharString* performRampDiag(int32_t code);
  App* userShowRampInfo();
  App* userSaveRampData();
  App* userModifyRampData();
  App* userAdjustRampSlope();
  App* userRunRamp();
  App* userReloadRamps();
  App* userSlewRampSlope();

  // ---- settings files: nil on success, else a message text the caller frees.
  rt::CharString* saveSettingsTo(const char* path);
  rt::CharString* loadSettingsFrom(const char* path);
  // The settings lines followed by every result's regression line, each result recomputed for
  // it: a file two runs of one measurement can be compared by. None or a message.
  rt::CharString* saveRegressionTestValuesTo(const char* path);
  rt::OrdCltn* settingsLines();
  const char* lastSettingsPath() const { return files_.lastSettingsPath ? files_.lastSettingsPath->str() : ""; }
  // The application's own text (nil until a settings file was saved or loaded, or while empty).
  rt::CharString* getLastSettingsFilePath() const {
    return files_.lastSettingsPath && files_.lastSettingsPath->length() ? files_.lastSettingsPath : nullptr;
  }
  // Stores the path and shows it, relative to the working directory, in "A_SETTINGS_FILE".
  App* setLastSettingsFilePathSTR(const char* path);
  // Keeps the path as the data set does and shows it, relative to the working directory, in
  // "A_DATA_FILE"; nil empties that cell.
  DataSet* setLastDataFilePathSTR(const char* path) override;
  // The "Save Settings" and "Load Settings" buttons: a settings file (type 9) chosen through
  // the file manager; a failure is reported as the application's error.
  static constexpr int32_t kSettingsFileType = 9;
  App* saveSettings();
  App* loadSettings();
  // The request's end, when the file dialog has answered or the own chooser is closed: the last
  // failure becomes the application's error.
  App* settingsChooserDone();

  // ---- the preserved parameters: copies of every parameter cell of the data cells, custom
  // parameters left out (a new collection the caller frees with its members).
  rt::OrdCltn* masterParameterCltn();

  // ---- couplings (app_couplings.cpp): the partner cell follows, without echo.
  App* setLightLevelPctPC();
  App* setLightLevelPC();
  App* setAutoTiltMinModPctPC();
  App* setFocusMinModPctPC();
  // The step trim the step-height cells use: the number of "P_STEP_TRIM", recorded in
  // "A_STEP_TRIM" as it is read (0 when the application has no such cell).
  double stepTrim();

  // ---- construction (app/build/). Class "new": the application of that class with its whole
  // cell tree, converters, phase contexts and managers; nil, with " Out of memory. " reported,
  // when its records cannot be allocated.
  static App* newApp(const rt::Class* cls);
  // The application family (1 interferometer, 2 microscope, 4 asphere, 16 gauge, 17 Peralux, 19
  // multi-surface) and its default unit systems; the base application belongs to no family (0).
  virtual int32_t systemType() { return 0; }
  virtual int32_t defaultLateralUnitSystem() { return 0; }
  virtual int32_t defaultLinearUnitSystem() { return 0; }
  virtual int32_t defaultHeightUnitSystem() { return 0; }
  virtual int32_t defaultAngleUnitSystem() { return 0; }
  virtual int32_t defaultSlopeUnitSystem() { return 0; }
  virtual int32_t defaultVolumeUnitSystem() { return 0; }
  // The managers a family supplies: none in the base application.
  virtual rt::Object* defaultAutoNullMgr() { return nullptr; }
  virtual rt::Object* defaultRadCrvMgr() { return nullptr; }
  rt::Object* defaultAbsWaveMeterMgr();
  rt::Object* defaultRqiEncZoomMgr();
  // The standard part of the tree (app/build/app_tree.cpp): the data exporter (with the asphere
  // feature), the buttons and groups, and the standard data cells; application classes extend them.
  // Parameters, attributes and results of the class's own: none in the base application.
  virtual App* createDataExporters();
  App* freeDataExporters();
  rt::Object* dataExporter() const { return dataExporter_; }
  virtual App* createActuators();
  virtual App* createParameters() { return this; }
  virtual App* createAttributes() { return this; }
  virtual App* createChildren();
  virtual App* createResults() { return this; }
  // The cells createChildren keeps: the spectrum map, the MicroLYNX cell and the "B_CLOSE_WIN"
  // button (nil until made).
  DataCell* spectMatDC() const { return spectMatDC_; }
  DataCell* microlynxDC() const { return microlynxDC_; }
  ParamCell* closeWindowButton() const { return closeWinButton_; }
  // The reference tilt result: none in the base application.
  virtual DataCell* refTiltDC() { return nullptr; }
  // Appends nothing: the application ends the chain of contexts.
  App* describeContext(rt::CharString*) override { return this; }
  virtual App* addMaterialParameters() { return this; }
  virtual App* addMaterialAttributes() { return this; }
  // The lateral calibrator for the instrument choice (system types and records of the last
  // interferometer seen and of the chosen one): none in the base application.
  virtual rt::Object* createCalibrator(int32_t lastType, int32_t chosenType, void* lastInfo, void* chosenInfo);
  App* setDfltCameraParams();
  // The calibration file names built from the set-up when the name starts with "@" (any other
  // name is left as it is): null, or the refusal (the caller shows and frees it). With a system
  // record the name describes the present settings, without one the present data.
  rt::CharString* genSysErrFileName(std::string& name, void* sysInfo);
  // The text of "P_SYS_ERR_FILE", built from the present data when it starts with "@": null, or
  // the refusal the caller shows and frees.
  rt::CharString* getSysErrFileName(std::string& name);
  // "Save Sys Err Data": the file manager saves the present data under the system error file's
  // name, asking before it overwrites.
  App* saveSysErrData();
  // Writes the system record back into the calibration file it came from: 0 (also without a
  // record) or the library's error.
  int32_t updateSysCalFile(void* sysInfo);
  // "Update Sys Cal File": asks first; a failure becomes the application's error.
  App* userUpdateSysCalFile();
  rt::CharString* genSysCharFileName(std::string& name, void* sysInfo, const void* acqParms);
  rt::CharString* genAntiVibrationFileName(std::string& name, void* sysInfo, const void* acqParms);

 private:
  rt::CharString* scanCalNameRefusal(std::string& name, void* sysInfo, const char* noInstr, const char* incompatible);

 public:
  // The camera from the user's size cells, from the data's attributes (the system type's pixel
  // size where they name none) and from the instrument's present camera mode: the camera record's
  // (app_camera.h) from the cells' values.
  App* setUserCameraParams();
  App* setAttrCameraParams();
  App* setInstrCameraParams();
  // The camera-mode key's camera index (-1 without choices), pixel and frame undersample, and
  // the frame rate of its camera index (0 without an instrument or choices).
  int32_t getCameraIndex();
  int32_t getCameraPixelUndersample();
  int32_t getCameraFrameUndersample();
  double getCameraFrameRate();
  // ---- the camera's exposure: the shutter-speed list or the manual shutter, the user's value kept
  // in one slot for ordinary acquisitions and one for sub-Nyquist scans (app_exposure.h)
  App* saveShutterSpeed();
  double getSavedShutterSpeed();
  App* restoreSavedShutterSpeed();
  App* setShutterSpeedSelections();
  App* setManualShutterRange();
  App* setShutterSpeed();
  App* setManualShutter();
  rt::CharString* getSubNyquistShutterSpeedSTR();
  double getSubNyquistManualShutter();
  App* setSubNyquistShutter();
  // Null, or a new text saying how the exposure must be set for the sub-Nyquist scan.
  rt::CharString* checkSubNyquistSettings();
  // The camera gain cell's key (1, 2 or 4) to the acquisition device, on the cameras that have
  // a gain; the others ignore the cell.
  App* updateCameraGain();
  // Binds the instrument of that index in the process's collection (negative: none).
  App* newInstrHardware(int32_t index);
  // The focus lock of board 6: the cell's choice written to the board ("Off" 3, "On" 0), and the
  // cell set from what was last written. Other boards have none.
  App* setFocusLock();
  App* setFocusLockPC();
  // Hooks of the gauge application, which has material choices; the others have none.
  virtual App* setMaterialSelections() { return this; }
  virtual App* setFtpControlsToMatchCalFile() { return this; }
  // The choice refills newInstrHardware: sends the application, in order.
  static const std::vector<rt::Sel>& instrumentChoiceRefills();
  // Switches the notification of the second phase context (the one of heightUnitsConverter).
  App* setPhaseContextNotify(int32_t on);
  // Both phase contexts quiet (0) or notifying (1), while the instrument's values arrive.
  void setBothPhaseContextsNotify(int32_t on);
  // The data's phase context (the second, of heightUnitsConverter) reads the attribute cells that
  // came with the data (true) or the parameter cells (false); the first stays with the parameters,
  // for what the Generate menu's height cells convert.
  void bindDataPhaseContext(bool toAttributes);
  // The units and converters (app_units.h), which the application owns; each converter is
  // reached there by name.
  using Converter = AppConverter;
  const AppUnits& units() const { return units_; }
  AppUnits& units() { return units_; }
  // No accelerations or velocities in the base application: a programming error, nil.
  virtual rt::Object* accelerationUnitsConverter();
  virtual rt::Object* velocityUnitsConverter();

  // ---- default units (app/build/app_units.cpp). The unit systems and most per-system units
  // belong to the families: reached on a class that does not answer them, a programming error
  // reported and 0. Spatial frequency and power density have defaults here.
#define TS_APP_ABSTRACT_UNITS(X)                                                                       \
  X(defaultEnglishLateralUnits) X(defaultMetricLateralUnits) X(defaultEnglishLinearUnits)               \
  X(defaultMetricLinearUnits) X(defaultEnglishHeightUnits) X(defaultMetricHeightUnits)                  \
  X(defaultOpticalHeightUnits) X(defaultRatioHeightUnits) X(defaultDegreeAngleUnits)                    \
  X(defaultRadianAngleUnits) X(defaultDegreeSlopeUnits) X(defaultRadianSlopeUnits)                      \
  X(defaultEnglishSlopeUnits) X(defaultMetricSlopeUnits) X(defaultOpticalSlopeUnits)                    \
  X(defaultEnglishVolumeUnits) X(defaultMetricVolumeUnits) X(defaultEnglishAreaUnits)                   \
  X(defaultMetricAreaUnits) X(defaultEnglishInvAreaUnits) X(defaultMetricInvAreaUnits)                  \
  X(defaultDegreeInvAngleUnits) X(defaultRadianInvAngleUnits) X(defaultFrequencyUnits)                  \
  X(defaultVoltageUnits)
#define TS_APP_UNITS_DECL(name) virtual int32_t name();
  TS_APP_ABSTRACT_UNITS(TS_APP_UNITS_DECL)
#undef TS_APP_UNITS_DECL
  virtual int32_t defaultEnglishSpatialFreqUnits() { return 120; }
  virtual int32_t defaultMetricSpatialFreqUnits() { return 119; }
  virtual int32_t defaultMetricPowerDensityUnits() { return 303; }

  // ---- the application's own parameter and attribute cells by name: each operation answers the
  // cell of that ident among the application's parameters (P_) or attributes (A_), nil when this
  // kind of application has none. C++ code asks ownCell for the ident.
#define TS_APP_CELL_ACCESSORS(X)                                                                        \
  X(acquireModePC, "P_ACQUISITION_MODE") X(autoCenterAdaptPC, "P_AUTO_CENTER_ADAPT")                    \
  X(autoCenterModePC, "P_AUTO_CENTER_MODE") X(autoCenterXErrorScalerPC, "P_AUTO_CENTER_X_ERROR_SCALER") \
  X(autoCenterYErrorScalerPC, "P_AUTO_CENTER_Y_ERROR_SCALER") X(autoPatternRetryPC, "P_AUTO_PATTERN_RETRY") \
  X(autoSaveDataPC, "P_AUTO_SAVE_DATA") X(autoSaveDataDirPC, "P_AUTO_SAVE_DATA_DIR")                    \
  X(autoSaveDataFilePC, "P_AUTO_SAVE_DATA_FILE") X(autoSaveDataSagWidthPC, "P_AUTO_SAVE_DATA_SAG_WIDTH") \
  X(autoSaveDataTypePC, "P_AUTO_SAVE_DATA_TYPE") X(autoTiltAdaptPC, "P_AUTO_TILT_ADAPT")                \
  X(autoTiltMaxAdjustPC, "P_AUTO_TILT_MAX_ADJUST") X(autoTiltPC, "P_AUTO_TILT")                         \
  X(cameraModePC, "P_CAMERA_MODE") X(cameraGainPC, "P_CAMERA_GAIN") X(manualShutterPC, "P_MANUAL_SHUTTER") \
  X(zoomLLCPC, "P_ZOOM_LLC") X(turretLLCPC, "P_TURRET_LLC") X(cameraResPC, "P_CAMERA_RES")              \
  X(cameraSizeXPC, "P_CAMERA_SIZE_X") X(cameraSizeYPC, "P_CAMERA_SIZE_Y") X(focusPC, "P_FOCUS")         \
  X(liveDispModePC, "P_LIVE_DISP_MODE") X(liveDispSetNFRPC, "P_EFI_NUM_FRINGES")                        \
  X(focusAdaptPC, "P_FOCUS_ADAPT") X(focusMaxAdjustPC, "P_FOCUS_ADJUST") X(lotNumPC, "P_PART_LOT_NUM")  \
  X(masterLateralUnitSystemPC, "P_LT_UNIT_SYS") X(masterHeightUnitSystemPC, "P_HT_UNIT_SYS")            \
  X(masterSlopeUnitSystemPC, "P_SL_UNIT_SYS") X(masterVolumeUnitSystemPC, "P_VO_UNIT_SYS")              \
  X(measurementIdPC, "P_MEASUREMENT_ID") X(partNumPC, "P_PART_NAME") X(partSerNumPC, "P_PART_SER_NUM")  \
  X(patternAlignScriptPC, "P_RUN_ALIGN_PATTERN_SCRIPT") X(patternAlignScriptFilePC, "P_ALIGN_PATTERN_SCRIPT_FILE") \
  X(patternAlignOperationPC, "P_ALIGN_PAT_OPERATION") X(patternFilePC, "P_PATTERN_FILE")                \
  X(patternNumberPC, "P_PATTERN_NUMBER") X(patternSiteRetriesPC, "P_PATTERN_SITE_RETRIES")              \
  X(patternUnitSystemPC, "P_PATTERN_UNITS") X(scanLengthPC, "P_SCAN_LENGTH")                            \
  X(stageUnitSystemPC, "P_STAGE_UNITS") X(stagePovPC, "P_STAGE_POV") X(wavelengthInPC, "P_WAVE_IN")      \
  X(wavelengthOutPC, "P_WAVE_OUT") X(withinFieldPatternFilePC, "P_WITHIN_FIELD_PATTERN_FILE")           \
  X(cameraResAC, "A_LATERAL_RES") X(autoCenterXErrorAC, "A_AUTO_CENTER_X_ERROR")                        \
  X(autoCenterYErrorAC, "A_AUTO_CENTER_Y_ERROR") X(autoTiltAC, "A_AUTO_TILT")                           \
  X(autoTiltPitchPosAC, "A_AUTO_TILT_Y_POS") X(autoTiltRollPosAC, "A_AUTO_TILT_X_POS")                  \
  X(dataFileAC, "A_DATA_FILE") X(focusAC, "A_FOCUS") X(focusErrorAC, "A_FOCUS_ERROR")                   \
  X(focusAdjustAC, "A_FOCUS_ADJUST") X(focusPitchAdjustAC, "A_FOCUS_PITCH_ADJUST")                      \
  X(focusRollAdjustAC, "A_FOCUS_ROLL_ADJUST") X(focusPosAC, "A_FOCUS_POS") X(lotNumAC, "A_PART_LOT_NUM") \
  X(partNumAC, "A_PART_NAME") X(partSerNumAC, "A_PART_SER_NUM") X(patternColAC, "A_PATTERN_COL")        \
  X(patternCoordsAC, "A_PATTERN_COORDS") X(patternFailedAC, "A_PATTERN_FAILED")                         \
  X(patternFileAC, "A_PATTERN_FILE") X(patternNumberAC, "A_PATTERN_NUMBER")                             \
  X(patternPassedAC, "A_PATTERN_PASSED") X(patternPositionAC, "A_PATTERN_POSITION")                     \
  X(patternRowAC, "A_PATTERN_ROW") X(scanLengthAC, "A_SCAN_LENGTH")                                     \
  X(withinFieldPatternFileAC, "A_WITHIN_FIELD_PATTERN_FILE") X(settingsFileAC, "A_SETTINGS_FILE")        \
  X(efiSigmaCtrPC, "P_EFI_SIGMA_CENTER") X(efiSigmaAliasPC, "P_EFI_SIGMA_ALIAS")                        \
  X(efiSigmaMainPeakPC, "P_EFI_SIGMA_MAIN_PEAK") X(efiSigmaCtrAC, "A_EFI_SIGMA_CENTER")                 \
  X(efiSigmaAliasAC, "A_EFI_SIGMA_ALIAS") X(efiSigmaMainPeakAC, "A_EFI_SIGMA_MAIN_PEAK")
  // The cell of that ident among the application's own parameters ("P_...") or attributes.
  rt::Object* ownCell(const char* ident);
  // The two phase contexts: 0 serves heightUnitsConverterI, 1 heightUnitsConverter.
  // The phase resolution of the main context: 0, 1 or 2 (4096, 32768 or 131072 counts per
  // fringe); 0 before the application is built.
  int32_t quorPhaseRes() const;
  rt::Object* autoNullMgr() const { return autoNullMgr_; }
  rt::Object* radCrvMgr() const { return radCrvMgr_; }
  rt::Object* limitsStatusMgr() const { return limitsStatusMgr_; }
  // The result cells whose limits are checked: every cell of the tree, and every attribute of its
  // data cells, that keeps statistics (answers "accumulate::"), gathered once the tree is built.
  rt::OrdCltn* resultsCltn() const { return resultsCltn_; }
  virtual App* createResultsCltn();
  rt::Object* absWaveMeterMgr() const { return absWaveMeterMgr_; }
  rt::Object* getRqiEncZoomMgr() const { return encZoomMgr_; }
  rt::Object* dmiCtrl() const { return dmiCtrl_; }
  // The index newInstrHardware: was last given (negative: no instrument).
  int32_t instrumentIndex() const { return instrumentIndex_; }
  // The system-error attribute records (the system-error map's and the intensity frames').
  void* sysErrAttrPtr() const { return sysErrAttr_; }
  void* intensSysErrAttrPtr() const { return intensSysErrAttr_; }

  void terminate() override;

 private:
  void report(const char* text);
  // The editor of a slot, made as a least window when the slot is empty.
  rt::Object* editorIn(rt::Object** slot, int index, const char* title);
  App* openEditor(rt::Object** slot, int index, const char* title, rt::Sel notice);
  // Logs that an accessor has nothing to answer yet.
  void missing(const char* accessor, const char* what) const;
  // The reactions to the instrument's objects and cells; true when the change was handled.
  bool instrumentUpdate(rt::Object* sender, rt::Sel aspect);
  bool instrumentCellUpdate(const std::string& ident, rt::Object* sender);
  App* forwardToInstrumentClients(rt::Sel op);
  App* settingsThroughFileManager(bool save);

  int32_t errorNum_ = 0;
  int32_t errorCount_ = 0;
  bool lateralCalSaid_ = false;
  std::shared_ptr<app_cells::IdentIndex> identIndex_;
  int32_t errorReportMode_ = kReportConfirm;
  // True while the user's own Measure runs: its end tells of an abort by the user, so the abort's
  // message is kept, not shown in a box the user would have to answer first.
  bool userMeasuring_ = false;
  rt::CharString* message_ = nullptr;
  AppMeasurement meas_;  // app_measurement.h
  AppCamera camera_;  // app_camera.h
  DataCell* fringeDC_ = nullptr;
  DataCell* intensDC_ = nullptr;
  DataCell* processDC_ = nullptr;
  rt::OrdCltn* datasets_ = nullptr;
  appFeatures* features_ = nullptr;
  double lateralRes_ = 0;
  int32_t removeFringes_ = 0;
  AppFiles files_;  // app_files.h
  int32_t autoSeqFlag_ = 0;
  double fringeContrastRef_;
  double fringeContrastTest_;
  uint32_t worldExtent_ = 0;
  int32_t analysisMode_ = 0;
  int32_t cellUpdatesEnabled_ = 1;
  AppAcquireMode acquireMode_;  // app_acquire_mode.h
  AppScanSelections scanSelections_;  // app_scan_selections.h
  int32_t illumValid_ = 0;
  rt::OrdCltn* contextAttributes_ = nullptr;
  rt::OrdCltn* staticAttributes_ = nullptr;
  rt::OrdCltn* videoMonitorMarkers_ = nullptr;
  AppInstrumentLink instrumentLink_;
  void vectorMotionChanged(rt::Object* cell);
  // "P_INSTRUMENT" changed: the application binds the instrument the cell selects.
  void changeInstrument(rt::Object* cell);
  // A phase, scan or generate cell's own reaction: true when it was one of them.
  bool phaseCellChanged(const std::string& ident);
  AppWindows wins_;  // app_own_windows.h
  AppStage stage_;  // app_stage.h
  rt::Object* imageZoomMgr_ = nullptr;
  rt::Object* dynamicMgr_ = nullptr;
  rt::Object* snapCalMeasCells_[6]{};
  rt::Object* snapCalTiltAngleCells_[6]{};
  rt::Object* snapCalTiltMagCells_[6]{};
  // Made by newApp and released by releaseBuilt.
  friend struct AppBuilder;
  void releaseBuilt();
  AppUnits units_;
  rt::Object* autoNullMgr_ = nullptr;
  rt::Object* radCrvMgr_ = nullptr;
  rt::Object* limitsStatusMgr_ = nullptr;
  rt::OrdCltn* resultsCltn_ = nullptr;
  rt::Object* absWaveMeterMgr_ = nullptr;
  rt::Object* encZoomMgr_ = nullptr;
  rt::Object* dmiCtrl_ = nullptr;
  int32_t instrumentIndex_ = -1;
  dfAttr* sysErrAttr_ = nullptr;
  dfAttr* intensSysErrAttr_ = nullptr;
  // The image zoom manager, the dynamic manager and the file manager when construction made them.
  rt::Object* ownedParts_[3]{};
  ParamCell* scanFocusRes_ = nullptr;
  rt::Object* dataExporter_ = nullptr;
  DataCell* spectMatDC_ = nullptr;
  DataCell* microlynxDC_ = nullptr;
  ParamCell* closeWinButton_ = nullptr;
};

// The by-name entries of the operations above, for App's class declaration.
#define TS_APP_UNITS_OP(name) TS_OP(#name, name),
#define TS_APP_ACCESSOR_OP(name, ident) TS_TEXT_OP(#name, ownCell, ident),
#define TS_APP_TREE_OPS                                                                                  \
  TS_APP_ABSTRACT_UNITS(TS_APP_UNITS_OP) TS_APP_CELL_ACCESSORS(TS_APP_ACCESSOR_OP)                        \
  TS_OP("defaultEnglishSpatialFreqUnits", defaultEnglishSpatialFreqUnits),                               \
  TS_OP("defaultMetricSpatialFreqUnits", defaultMetricSpatialFreqUnits),                                 \
  TS_OP("defaultMetricPowerDensityUnits", defaultMetricPowerDensityUnits),                               \
  TS_OP("freeDataExporters", freeDataExporters), TS_OP("dataExporter", dataExporter),                    \
  TS_OP("spectMatDC", spectMatDC), TS_OP("microlynxDC", microlynxDC), TS_OP("refTiltDC", refTiltDC),     \
  TS_PART_OP("slopeUnitsConverter", units_, slopeUnitsConverter),                                       \
  TS_PART_OP("phomHtRatioUnitsConverter", units_, phomHtRatioUnitsConverter),                           \
  TS_OP("accelerationUnitsConverter", accelerationUnitsConverter),                                       \
  TS_OP("velocityUnitsConverter", velocityUnitsConverter), TS_OP("describeContext:", describeContext),   \
  TS_OP("configClass", configClass)
