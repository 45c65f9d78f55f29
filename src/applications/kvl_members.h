// The members of the wavelength-tuning base application: its parameter and attribute cells, the
// questions about its ten connected-map and intensity slots that each concrete cavity application
// answers, the state of its last measurement and its reactions to its own cells.
#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"

class DataCell;
class FtpsiCavMgr;
class ParamCell;
struct acParms;
struct acqParms;
struct acmat;
struct datamat;
struct dfAttr;
struct fbmat;
struct ftpsi_param;
struct sysInfo;
class PreExtWmDataMgr;
struct windowInfo;

// How the last measurement was taken; the next one resets all data when it differs in kind.
struct acqMeasState {
  int32_t valid;
  int32_t acqMode;
  int32_t cavitySetupType;
  int32_t cavityType;
  int32_t sysErrSub;
  int32_t cameraContext;
  float cameraParams[2];
  int32_t cameraWidth;
  int32_t cameraHeight;
};

constexpr int kKvlSlots = 10;


// What a wavelength-tuning acquisition records beyond the engine's fields, laid over the
// acquisition record's block reserved for the family.
struct kvlAcqFields {
  int32_t minModMode;
  int32_t scanControl;
  int32_t calMarkerWinSize;
  int32_t fringeShiftIncrement;
  int32_t ftpsiPhaseRes;
  double resFactor;
  double groupIndex;
  int32_t winType;
  int32_t calScanChirp;
  double clsLightLevelPct;
  double clsTargRange;
  int32_t monitorPhase;
  uint8_t intensCorrection;
  int32_t phaseAvgCount;
  int32_t nonPhaseField;
  // The cavity, filled by the cavity manager; lengths in metres.
  int32_t cavitySetupType;
  int32_t cavityType;
  int32_t minimizedGap;
  int32_t fso;
  double geomScale;
  double d1, d2;
  double cavityOpd;
  double cavLenTolPct;
  double refrIndex2, wavelength2;
  double customMinGap, customMaxGap;
  // What the analysis found: D1 (the whole cavity for two surfaces), nT, D2.
  double opdMeasured[3];
  // The test calibration pixel (x in the low 16 bits, y in the high 16).
  int32_t tstPixLoc;
  // The homogeneity measurement's empty-cavity motion compensation and that the flag is there.
  uint8_t ecMotionComp, ecMotionCompPresent;
  // The reference calibration pixel of a full cavity, packed as the test pixel.
  int32_t refPixLoc;
};
struct acqParms;
kvlAcqFields* kvl_acq_fields(acqParms* ap);

#define TS_KVL_APP_MEMBERS                                                                                  \
  static App* newKvl(const rt::Class* cls);                                                                 \
  App* createActuators() override;                                                                          \
  App* createParameters() override;                                                                         \
  App* createAttributes() override;                                                                         \
  /* Hide inherited cells that mean nothing to a tuned-wavelength measurement; subclasses hide more. */    \
  virtual App* removeParameters();                                                                          \
  virtual App* removeAttributes();                                                                          \
  App* removeActuators() { return this; }                                                                   \
  /* ---- the slot questions: the base cannot answer the abstract ones, each reports the missing */       \
  /* answer and answers no. */                                                                              \
  virtual int32_t acqCnMatRequiredAt(int32_t slot);                                                         \
  virtual int32_t acqCnMatKeepValidAt(int32_t slot);                                                        \
  virtual int32_t acqCnMatResetAt(int32_t slot);                                                            \
  virtual int32_t acqAcMatKeepValidAt(int32_t slot);                                                        \
  virtual int32_t getAcqAcMatIndex();                                                                       \
  virtual int32_t acqApplySysErrAt(int32_t slot);                                                           \
  virtual int32_t dfSurfTypeAt(int32_t slot);                                                               \
  virtual int32_t dfAcSurfTypeAt(int32_t slot);                                                             \
  virtual rt::Object* getAcqPreExtDataMgr() { return nullptr; }                                             \
  virtual rt::Object* getAcqPreExtDataDC() { return nullptr; }                                              \
  virtual rt::Object* getPreExtDataDCByMgr(rt::Object*) { return nullptr; }                                 \
  virtual App* resetCalPixTraces(int32_t flag);                                                             \
  virtual App* analyzeCalPixTraces(int32_t flag);                                                           \
  /* After an acquisition: the data cells of the slots it produced or reset, its intensity cell, */        \
  /* the pre-extracted data cell, then the calibration pixel traces. */                                    \
  virtual App* ftpsiAcqAnalyze(int32_t options);                                                            \
  /* ---- the measurement: the scan, then the analysis; the record is cleared afterwards */                  \
  App* measure() override;                                                                                  \
  App* acquireKvl(int32_t options);                                                                         \
  /* One wavelength scan (or several averaged) into the slots: true when *uiErr is 0. */                   \
  bool acquireFtpsi(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,       \
                    acmat* acMat, datamat** cnMat, datamat* errMat, dfAttr* errAttr, rt::Object* store,      \
                    int16_t ringOfFire, int32_t* uiErr);                                                    \
  int32_t setAcParmsKvl(void* acParmsRecord, void* acqParmsRecord, void* sysInfoRecord);                   \
  virtual int32_t setFtpsiAnalParms(void* analRecord, void* sysInfoRecord, void* acParmsRecord,             \
                                    void* acqParmsRecord);                                                  \
  int32_t getAcqDataFromWm(void* analRecord, void* acqParmsRecord, void* acParmsRecord);                   \
  virtual int32_t checkCalMarkers();                                                                        \
  /* ---- the calibration markers: the editor's test (65000) and reference (65001) markers, whose */     \
  /* rows count the other way from the camera's */                                                         \
  rt::Object* newMaskEditor() override;                                                                    \
  App* autoLoadMaskEditorFiles() override;                                                                 \
  virtual int32_t tstCalMarkerRequired() { return 1; }                                                     \
  virtual int32_t refCalMarkerRequired() { return 0; }                                                     \
  /* The lists (either may be nil) in camera rows, mirrored in place and taken over by the editor. */     \
  App* setCalMarkersAtRefCoord(void* test, void* reference);                                                \
  /* The markers with the fiducials into a data file's record and back: one point of each kind, */      \
  /* rows as on the camera. */                                                                              \
  App* copyEditorFidsToAttr(void* attr) override;                                                          \
  App2* copyAttrFidsToEditor(void* attr) override;                                                         \
  App* copyEditorCGToAttr(void* attr);                                                                      \
  App* copyAttrCGToEditor(void* attr);                                                                      \
  /* The square camera window a marker's pixels are gathered over, not clipped: 0, 547 or 543 for a */    \
  /* required marker that is missing, 650 without a camera. */                                              \
  int32_t setTstCalGroupWindow(void* window);                                                               \
  int32_t setRefCalGroupWindow(void* window);                                                               \
  int32_t calGroupWindow(windowInfo* w, bool test);                                                         \
  /* ---- the two-surface cavity-length scan: a short chirp scan over the test marker's window whose */  \
  /* length becomes the cavity manager's "2S Cav Length:"; 0 or a message number */                      \
  /* ---- the test calibration pixel's trace over the buckets of the last scan */                        \
  int32_t tstPixTraceInfoValid(rt::Object*) { return kvl_.tstTraceValid; }                                  \
  void* tstPixTraceInfoPtr() { return &kvl_.tstTrace; }                                                     \
  int32_t tstPixTraceCoordinates() const { return kvl_.tstPixel; }                                          \
  /* A point-trace cell under parent, reading this application through dataOp and validOp, its */      \
  /* pick window and intensity correction this family's; hidden from menus outside diagnostics. */        \
  DataCell* kvlTraceCell(DataCell* parent, int32_t options, const char* ident, const char* label,            \
                         const char* dataOp, const char* validOp, bool diagnosticOnly = true);              \
  /* Into the client's trace of that index when the kept one has more than 6 points. */                    \
  App* getTstCalPixTraceAtForClient(int32_t index, rt::Object* client);                                     \
  /* The same from any kept trace of that pixel; valid is cleared first and set on success. */              \
  App* copyCalPixTrace(const dbl_ary& trace, int32_t pixel, int32_t* valid, int32_t index, rt::Object* client); \
  /* One pixel (packed; x or y 0x7FFF: none) over buckets first .. first + n - 1: 0 or a message. */       \
  int32_t setCalPixTraceFromFb(fbmat* fb, int32_t packed, int32_t first, int32_t n, dbl_ary* trace,          \
                               uint8_t* valid);                                                             \
  /* The same over all frames of a frames record, its values as read (the mean kept). */                   \
  int32_t setCalPixTraceFromAc(const acmat* ac, int32_t packed, dbl_ary* trace, uint8_t* valid);            \
  virtual int32_t setCalPixTracesFromAcq(fbmat* fb, ftpsi_param* anal);                                     \
  App* setCalPixTraceAtCalMarker();                                                                         \
  App* setCalPixLocOnErr(ftpsi_param* anal);                                                                \
  /* The message of a failed wavelength-tuning analysis (live or replayed): 0 for none. */                \
  static int32_t ftpsiAnalysisMessage(int err);                                                             \
  /* What a failed analysis found of its cavities (beyond the reach, too close, gaps, peaks), in words. */ \
  static std::string ftpsiTooLongNote(const ftpsi_param& anal);                                            \
  /* What follows the message of an analysis that found other cavities than its setup's: the      */   \
  /* cavities out of reach, else, for a plate's setup, the configuration beside this one whose     */   \
  /* cavity holds a plate (the bundled simulated instrument's kvl_plate), when there is one.       */   \
  static std::string ftpsiMismatchNote(const ftpsi_param& anal);                                           \
  /* A failed analysis' message with the note after it: -1 and the text (the caller frees it), or  */     \
  /* msg as it is without a note.                                                                  */     \
  int32_t withAnalysisNote(int32_t msg, rt::CharString** text);                                            \
  /* A point trace less the pedestal and scaled by the frames' mean intensity over each one's. */          \
  int32_t correctPixTraceIntensVar(void* trace, rt::Object* origin, rt::Object* store);                    \
  int32_t allowIyVarCorrWmd(rt::Object* store);                                                            \
  /* Live scans: whether the frames' intensity variation may be corrected, and whether filtered. */      \
  int32_t allowIyVarCorrAcq(void* sysInfo, void* acParms);                                                  \
  int32_t filterIyVarDataAcq(void* sysInfo);                                                                \
  /* Point traces of a cell that traces the kept frames of its store (source 2); the engine's for */     \
  /* the acquired intensity frames. */                                                                      \
  int32_t wmPtTraceDataSrcInfoValid(rt::Object* client);                                                    \
  void* wmPtTraceWindowInfoPtr(rt::Object* client);                                                         \
  App* wmGetPtTraceAtForClient(int32_t index, rt::Object* client);                                          \
  int32_t filterIyVarDataWmd(rt::Object* store);                                                           \
  App* userChirpCLS();                                                                                      \
  int32_t execChirpCLS(rt::Object* unused, int32_t forMeasure);                                             \
  App* setCLSCtrlsToMatchLightLevel();                                                                      \
  virtual App* ftpsiAcqReset(int32_t options);                                                              \
  virtual int32_t setDataValidFlagsAfterAcq(int32_t options);                                               \
  int32_t acqApplySysErr(datamat* errMat, double waveFinal);                                                \
  /* ---- what an acquisition leaves: attribute cells, data-file records and the intensity slot */      \
  App2* setAttrCellsFromAcq(acParms* ac, sysInfo* si, int32_t ringOfFire) override;                        \
  App2* setDfAttrFromAcq(dfAttr* attr, acqParms* ap, acParms* ac, sysInfo* si, int32_t ringOfFire) override; \
  App2* setAttrCellsFromDfAttr(void* attr) override;                                                       \
  virtual App* setCalPixAttrCellsFromAcq();                                                                 \
  /* Each valid slot's data-file record is the application's. */                                          \
  App* setSlotRecordsAfterAcq();                                                                            \
  /* A data file has one surface-type field: a set written without a map carries its intensity code. */  \
  static void setFileSurfaceCode(dfAttr* rec, bool hasMap) {                                                \
    if (!hasMap) rec->surface_type = rec->intens_surface_type;                                              \
  }                                                                                                         \
  /* With several data sets (supportsMultiData) every slot holding a map or intensity is saved. */       \
  int32_t anyDataToSave() override;                                                                         \
  rt::CharString* saveDataToAsWith(const char* path, int32_t code, int32_t option) override;               \
  const dfSurfTypeRow* rowOfLoadedSet(dfAttr* attr, bool hasMap, bool hasFrames) override;                 \
  /* The intensity slot from a scan: its mean when fringes are removed, else one frame or all. */         \
  int32_t setAcMatFromAcquire(acmat* dst, fbmat* fb, acmat* scan, const acParms* ac, int32_t options);      \
  /* ---- replay of the frames kept in a store: the same analysis without the instrument */               \
  virtual App* userProcessWMD(rt::Object* store);                                                           \
  App* execProcessWMD(rt::Object* store, int32_t options);                                                  \
  App* processWMD(rt::Object* store, int32_t options);                                                      \
  App* acquireFromWMD(rt::Object* store, int32_t options);                                                  \
  bool acquireFtpsiFromWMD(PreExtWmDataMgr* store, acmat* acMat, datamat** cnMat, datamat* errMat,          \
                           dfAttr* errAttr, int32_t options, int32_t* uiErr);                               \
  virtual int32_t setAnalFromWmdAttr(ftpsi_param* anal, acqParms* ap, int32_t options, PreExtWmDataMgr* store); \
  int32_t setVirtualAcParmsFromWmd(acParms* ac, const uint8_t* attr);                                       \
  virtual int32_t setAcqParmsFromWmd(PreExtWmDataMgr* store, acqParms* ap, int32_t options);                \
  App* setWmdCameraParams(rt::Object* store);                                                               \
  virtual App* execWmdToIntens(rt::Object* store, int32_t options);                                         \
  App* ftpsiWmdAnalyze(int32_t flags);                                                                      \
  App* ftpsiWmdReset(int32_t flags);                                                                        \
  /* ---- measurement state */                                                                              \
  App* setMeasStatus() { return this; }                                                                     \
  virtual acqMeasState* getAcqMeasStatePtr() { return &kvl_.measStates[0]; }                               \
  void* acqMeasStateRecord() { return getAcqMeasStatePtr(); }                                               \
  App* setAcqMeasState(void* record);                                                                       \
  virtual int32_t acqMeasStateChanged();                                                                    \
  virtual App* setCavitySetupTypeSelections(rt::Object* cell);                                              \
  rt::Object* scanControlPC() { return ownCell("P_FTPSI_SCAN_CONTROL"); }                                   \
  rt::Object* intensCorrectionPC() { return ownCell("P_INTENS_CORRECTION"); }                               \
  rt::Object* getCavityMgr() const { return kvl_.cavityMgr; }                                               \
  rt::Object* getCamPedestalMgr() const { return kvl_.camPedestalMgr; }                                     \
  int32_t getCavitySetupType();                                                                             \
  int32_t getPhaseResSel();                                                                                 \
  double getPhaseResFactor();                                                                               \
  int32_t getPhaseWindowSel();                                                                              \
  int32_t clearGeomOnChange() const { return kvl_.clearGeomOnChange; }                                      \
  App* clearGeomOnChange(int32_t flag) {                                                                    \
    kvl_.clearGeomOnChange = flag;                                                                          \
    return this;                                                                                            \
  }                                                                                                         \
  DataCell** cnMatDataCells() { return kvl_.cnMatDataCells; }                                               \
  DataCell** acMatDataCells() { return kvl_.acMatDataCells; }                                               \
  int32_t* cnMatDestAry() { return kvl_.cnMatDestAry; }                                                     \
  /* ---- the wave monitor's limits, the scan and the resolution factor */                                 \
  double wmGetMinTuneRange();                                                                               \
  double wmGetMaxTuneRange();                                                                               \
  double wmGetMonCavityOPD();                                                                               \
  int32_t wmGetMaxBuckets();                                                                                \
  double wmGetMinMeasureableOPD();                                                                          \
  double wmGetMaxMeasureableOPD(int32_t unused);                                                            \
  double calcHighResFactor();                                                                               \
  App* autoSetResFactor();                                                                                  \
  App* setFtpsiPhaseResBlClrCurrGeom(double factor, int32_t clear);                                         \
  int32_t getWmScanSettingsNBucketsTuneRange(void* acqParmsRecord, void* nBuckets, void* tuneRange);        \
  /* The bucket count and the tune range of the scan a parameter record asks for. */                      \
  int32_t getWmScanBucketsAqp(void* nBuckets, void* acqParmsRecord);                                        \
  int32_t getWmScanRangeAqp(void* tuneRange, void* acqParmsRecord);                                         \
  /* The gaps for the plate in front of the instrument and the scan they need; any failure leaves */       \
  /* neither geometry nor scan behind. */                                                                   \
  int32_t calculateCavityGeometry();                                                                        \
  /* The same; *needed gets the tuning range (Hz) the plate needs when the wave monitor's is too */        \
  /* short for it, else no value. */                                                                        \
  int32_t calculateCavityGeometry(double* needed);                                                          \
  App* userCalculateCavityGeometry();                                                                       \
  /* The scan the instrument will take, in "Num Buckets:" and "Tune Range:" before it is taken: the */     \
  /* geometry worked out when the cavity still needs one, else the plan of the settings in force. */        \
  App* showScanPlan();                                                                                      \
  App* showScanPlan(int32_t buckets, double tuneRangeHz);                                                   \
  /* After a change of the settings: the plan anew, or none while the geometry waits to be worked */     \
  /* out ("Calculate Geometry" or the next Measure). */                                                    \
  App* refreshScanPlan();                                                                                   \
  /* After refreshScanPlan's geometry: the range needed and the monitor's on the message line when */    \
  /* the monitor's is too short, else such a line taken away. */                                         \
  App* sayRangeNeeded(int32_t answer, double needed);                                                       \
  App* setUserRampLimits();                                                                                 \
  /* ---- the instrument's calibrations: the user forms show a refusal, the exec forms answer it */         \
  /* (nil on success or when the user declined). */                                                        \
  App* userCalWmInstHw();                                                                                   \
  rt::CharString* execCalWmInstHw(int32_t mode);                                                            \
  App* userCameraCal();                                                                                     \
  rt::CharString* execCameraCal(int32_t unused);                                                            \
  /* The family's settings into the acquisition record, then the cavity's, then the engine's; 531 */       \
  /* for a custom cavity scanned by phase resolution. */                                                   \
  virtual int32_t setAcqParmsKvl(void* acqParmsRecord, void* sysInfoRecord, int32_t options);               \
  /* The family's phase-processing rule for a record: while it is valid, its mode and flag and the */      \
  /* cavity; before, the "Acquisition Mode:" cell. phaseProcessing answers it for the application's. */    \
  int32_t kvlPhaseProcessing(const acqParms* ap);                                                           \
  int32_t phaseProcessing() override;                                                                       \
  /* Each analysis map goes to the slot of its own number. */                                              \
  virtual App* setCnMatDestAry(void* slots);                                                                \
  FtpsiCavMgr* cavMgr() const;                                                                              \
  const sysInfo* wmSysInfo() const;                                                                         \
  DataCell* reset(int32_t options) override;                                                                \
  DataCell* clear() override;                                                                               \
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;                                          \
  void terminate() override;                                                                                \
                                                                                                            \
 protected:                                                                                                 \
  struct KvlState {                                                                                         \
    acqMeasState measStates[3]{};                                                                           \
    int32_t clearGeomOnChange = 1;                                                                          \
    int32_t cnMatDestAry[kKvlSlots]{};                                                                      \
    DataCell* cnMatDataCells[kKvlSlots]{};                                                                  \
    DataCell* acMatDataCells[kKvlSlots]{};                                                                  \
    rt::Object* cavityMgr = nullptr;                                                                        \
    rt::Object* camPedestalMgr = nullptr;                                                                   \
    bool dependentsAdded = false;                                                                           \
    int32_t tstPixel = 0x7FFF7FFF;                                                                          \
    int32_t tstTraceValid = 0;                                                                              \
    dbl_ary tstTrace{};                                                                                     \
    std::string analysisNote; /* said after the message of a failed analysis */                             \
    bool rangeNoticed = false; /* the message line says an entry's scan is beyond the monitor */            \
  } kvl_;                                                                                                   \
  /* The cells the application listens to, in the order it registered with them. */                       \
  static constexpr const char* kKvlHeard[4] = {"P_FTPSI_PHASE_RES", "P_FTPSI_RES_FACTOR",                   \
                                               "P_FRINGE_SHIFT_INCREMENT", "P_WM_USER_ACQ_TUNE_RANGE"};     \
  /* The slot question the base cannot answer, reported; answers 0. */                                     \
  int32_t kvlAbstract(rt::Sel op);                                                                          \
                                                                                                            \
 public:
