// The flatness/thickness/parallelism gauge application: one camera split into a left and a right
// half looks at both sides of a part; the halves of its measurements become the surfaces A-D,
// which its results cells compare.
#pragma once
#include "applications/app_families.h"
#include "applications/gauge/ftp_surfaces.h"

#include <cfloat>
#include <string>

class DataCell;
struct acParms;
struct acqParms;
struct dfAttr;
struct mcInfo;
struct sysInfo;
class MnuPC;
class NumDC;
class NumPC;
class SelPC;
class StrPC;
struct ftpInfo;
struct ftpMaterial;

// The material cells of one side (A or B).
struct ftpMaterialCells {
  SelPC* material = nullptr;
  NumPC* n = nullptr;
  NumPC* k = nullptr;
  NumPC* pcor = nullptr;
  NumPC* disper = nullptr;
  StrPC* attribute = nullptr;  // the name of the material of the data in memory
};

// The gauge's own record: its surfaces, the measurement number of the data in memory and the
// cells the other operations reach directly.
struct ftpAppData {
  ftpSurfaces surfaces;
  int32_t measNumber = 0;
  DataCell* heightCells[4] = {};  // the (T+R) maps of A-D
  DataCell* intensityCells[4] = {};
  DataCell* firstTestCells[4] = {};
  DataCell* results[3] = {};  // AB, CA, DB
  ftpMaterialCells materials[2];
  NumDC* diagnostics[28] = {};  // the cells of "APP/A_DIAGNOSTICS", in their order
  DataCell* scanFocusMap = nullptr;  // "Scan Focus Height Map"
  // "Enter Pos Offset" set the right measure position for a part's thickness since the last zero
  // gage: without it a part of another thickness than the zero gage's leaves the right face out
  // of focus.
  bool thicknessEntered = false;
};
constexpr int kFtpDiagnostics = 28;

// The choices of a material selection from a materials table: "None" (key -1), then each named
// entry in table order; comment entries are skipped and an entry without name and comment ends
// the table. The previously chosen label is chosen again, else "None".
void ftp_fill_material_choices(SelPC* selection, const ftpMaterial* table);
// The table entry of a key, null for a negative key or one the table lacks.
ftpMaterial* ftp_material_of_key(ftpMaterial* table, int32_t key);

// What a step of the gauge's measuring ends with: nothing, a text, a message number or a library
// error (shown in that order of precedence); declined: the user chose not to measure.
struct ftpOutcome {
  std::string text;
  int32_t msg = 0;
  int err = 0;
  bool declined = false;
  bool failed() const { return !text.empty() || msg != 0 || err != 0; }
  ftpOutcome& message(int32_t m) {
    msg = m;
    return *this;
  }
  ftpOutcome& library(int e) {
    err = e;
    return *this;
  }
};

// One run of the gauge's acquisition.
struct ftpRun {
  sysInfo* si = nullptr;
  acqParms* ap = nullptr;
  bool scan = true;  // a scan with the DMIs; else intensity frames only
  int32_t setup = 0;  // the setup flags, 16 added for a zero gage
  int32_t rampIndex = 0;
  int32_t surfType = 0;  // 101, 102 for the measurements of a pair, else 0
  int32_t partnerKept = 0;
  bool joystickPushed = false;
  double nominalMag = 0;
  double positions[4] = {};  // left, right, pitch, roll; the largest double when not read
  bool agc = false;  // the light-level control as the acquisition left it
};

// The DMI read-out's text of two counts (millimetres and inches at the DMI scale).
std::string ftp_dmi_readout_text(int32_t leftCounts, int32_t rightCounts, double dmiScale);

// The gauge's scan acquisition, replaceable where a test stands in for the instrument's scan.
extern int32_t (*ftp_scan_acquisition)(rt::Object* app, sysInfo* si, const windowInfo* compareWindow,
                                       const windowInfo* acqWindow, acqParms* ap, acParms* maskHolder, acmat* frames,
                                       datamat* data, datamat* previous, dfAttr* previousAttr, int32_t* userMessage);

#define TS_FTP_APP_MEMBERS                                                                                   \
  ~FTPApp() override;                                                                                        \
  static App* newGauge(const rt::Class* cls);                                                                \
  App* addMaterialParameters() override;                                                                     \
  App* addMaterialAttributes() override;                                                                     \
  App* setMaterialSelections() override;                                                                     \
  App* setFtpControlsToMatchCalFile() override;                                                              \
  void updateBecause(rt::Object* sender, rt::Sel aspect) override;                                           \
  /* The material table of the gauge's instrument, null without one. */                                    \
  ftpMaterial* materialsTable();                                                                             \
  App* showMaterial(int side);                                                                               \
  /* The instrument's FTP record, null without one. */                                                     \
  ftpInfo* ftpRecord();                                                                                      \
  int disperColumn();                                                                                        \
  /* The dispersion of the chosen material for the objective in use; null: both sides. */                   \
  App* setMaterialDisper(SelPC* selection);                                                                  \
  App* updateMaterialDisperFromControl(NumPC* cell);                                                         \
  App* updateMaterialDisperFromAcquire();                                                                    \
  /* The materials an acquisition takes into the FTP record's slots. */                                     \
  App* resetMaterialInfo(void* record);                                                                      \
  App* setMaterialInfoForZeroGage(void* record);                                                             \
  App* setMaterialInfoFromControls(void* record);                                                            \
  bool validFtpInfo(const ftpInfo* f, bool needTable, const char* operation);                                \
  App* materialEdited(int side, NumPC* cell);                                                                \
  App* createChildren() override;                                                                            \
  App* createActuators() override;                                                                           \
  /* A stale surface map makes the results that compare its surface stale. */                               \
  App* surfaceMapStale(rt::Object* sender);                                                                  \
  /* Before a measurement: that measurement's data forgotten; 1 when the other measurement's remain. */     \
  int32_t ftpReset();                                                                                        \
  DataCell* reset(int32_t flags) override;                                                                   \
  DataCell* clear() override;                                                                                \
  void terminate() override;                                                                                 \
  /* The materials file: open it in the text editor, write the table in memory back, read it again. */    \
  App* userEditMaterialsFile();                                                                              \
  App* userResaveMaterialsFile();                                                                            \
  App* userReloadMaterialsFile();                                                                            \
  rt::CharString* execResaveMaterialsFile();                                                                 \
  rt::CharString* execReloadMaterialsFile();                                                                 \
  /* Measure: one acquisition, or a pair with the stage driven between them, then the analysis. */      \
  App* measure() override;                                                                                   \
  App* acquireGauge();                                                                                       \
  /* The gauge's acquisition: bit 1 of the options a zero gage, bit 2 no zero-gage checks. */               \
  App* ftpAcquire(int32_t options);                                                                          \
  ftpOutcome ftpInstrumentChecks(ftpRun& run);                                                               \
  ftpOutcome ftpZeroGageChecks(ftpRun& run, int32_t options);                                                \
  ftpOutcome ftpAcquireData(ftpRun& run);                                                                    \
  void ftpRecordAcquisition(ftpRun& run);                                                                    \
  void ftpReport(const ftpOutcome& o);                                                                       \
  void ftpLogMotion(const char* command, int axis, double position);                                         \
  bool measurePosition(const char* ident, double* value);                                                    \
  ftpOutcome loadPositionSettings(const std::string& name);                                                  \
  ftpOutcome loadMasksAsSet();                                                                               \
  ftpOutcome moveGaugeAxis(mcInfo* mc, uint16_t axis, int32_t none, int32_t notHomed, double position,       \
                           bool* moving);                                                                    \
  /* The zero gage: the reference measurement at the zero point, the user's settings put back after. */  \
  App* userZeroGage();                                                                                       \
  rt::CharString* execZeroGage();                                                                            \
  /* While on, a settings file cannot change the instrument, objective, setup type or scan lengths. */      \
  App* ignoreSomeSettings(int32_t flag);                                                                     \
  /* The lines of the axes' targets for the move message (a value not set has no line). */                  \
  std::string moveMessage(double left, double right, double pitch, double roll);                             \
  App* logZeroGageInfo(void* sysInfoRecord);                                                                 \
  /* A part configuration: its settings and masks applied, the stage at its measure positions. */         \
  App* userLoadPartConfig();                                                                                 \
  App* storeZeroPoint(int side, NumPC* cell);                                                                \
  App* gaugeNewObjective();                                                                                  \
  App* setDiagnosticAttrs(void* ftpRecord, int32_t withMaterials);                                           \
  App* setDiagnosticAttrsFromFda(void* fdaRecord);                                                           \
  rt::CharString* loadPartConfigFrom(const char* path);                                                      \
  bool acquirePhase(sysInfo* si, const windowInfo* maxWindow, const windowInfo* acWindow, acParms* ac,       \
                    acmat* acMat, datamat* cv1, datamat* cv2, datamat* cn, datamat* stdDev, datamat* mod,     \
                    datamat* rampCal, datamat* rampSlope, datamat* peakFrame, datamat* errMat, dfAttr* errAttr, \
                    int32_t* uiErr) override;                                                                \
  /* The zero point and the measure positions: taught, entered and reached. */                              \
  App* userGotoZeroPtPos();                                                                                  \
  App* userSetZeroPtPos();                                                                                   \
  App* userGotoMeasPos();                                                                                    \
  /* Nothing, or the refusal; with 0 a measure position not set is no error (nothing moves). */             \
  rt::CharString* execGotoMeasPos(int32_t reportUnset);                                                      \
  App* setPosPC(rt::Object* cell);                                                                           \
  App* userSetLeftMeasPos();                                                                                 \
  App* userSetRightMeasPos1();                                                                               \
  App* userSetRightMeasPos2();                                                                               \
  App* userSetPitchMeasPos();                                                                                \
  App* userSetRollMeasPos();                                                                                 \
  App* userEnterPosOffset();                                                                                 \
  bool zeroPointConfirmed(const char* name, double before, double now, bool metric);                         \
  /* The DMIs reset, zeroed and read live; the temperature read live. */                                    \
  App* userResetDMIs();                                                                                      \
  App* userZeroDMIs();                                                                                       \
  App* userReadDMIs();                                                                                       \
  App* userReadTemperature();                                                                                \
  bool gaugeRecords(sysInfo** si, mcInfo** mc, ftpInfo** f);                                                 \
  /* Roles 0-3: left, right, pitch, roll. */                                                                 \
  uint16_t gaugeAxis(const mcInfo* mc, int role);                                                            \
  ftpOutcome checkGaugeAxis(mcInfo* mc, int role, bool setMode);                                             \
  App* createParameters() override;                                                                          \
  App* createAttributes() override;                                                                          \
  App* createDiagnosticAttributes(MnuPC* misc);                                                              \
  App* setMeasNumberSelections();                                                                            \
  App* addMaskEditorChildDependents() override;                                                              \
  App* removeMaskEditorChildDependents() override;                                                           \
  DataCell* process() override;                                                                              \
  App* analyze() override;                                                                                   \
  /* The gauge's analysis after a measurement; bit 0 of the options leaves the statistics alone. */         \
  App* ftpAnalyze(int32_t options);                                                                          \
  /* "Analyze": the gauge's analysis of the data in memory. */                                             \
  App* execAnalyze() override;                                                                               \
  int32_t supportsMultiData() override { return 1; }                                                         \
  int32_t lateralCalRequired() override { return 1; }                                                        \
  int32_t lateralCalibrationRequired() { return 1; }                                                         \
  App* userTest1() { return this; }                                                                          \
  /* The results cells take their setup from the setup type of the data. */                                  \
  App* configureFtpResultsDataCells();                                                                          \
  int32_t anyDataToSave() override;                                                                          \
  /* The menus of the data cells to show: intensities, test areas, (T+R) maps and results. */                \
  rt::OrdCltn* dataSetMenu(rt::Sel op, rt::Object* receiver);                                                \
  /* Both measurements of a two-measurement setup go into one binary file; else slot 0's data. */            \
  rt::CharString* saveDataToAsWith(const char* path, int32_t code, int32_t option) override;                 \
  /* The gauge's record, made on first use. */                                                               \
  ftpAppData* ftpData();                                                                                     \
  int32_t ftpProcessData(void* attr, int32_t surfType);                                                      \
  int32_t dataSetupType();                                                      \
  int32_t acValidOf(int s) { return ftpData()->surfaces.acValid[s]; }                                        \
  int32_t heightValidOf(int s) { return ftpData()->surfaces.heightValid[s]; }                                \
  void* acOf(int s) { return &ftpData()->surfaces.ac[s]; }                                                   \
  void* heightOf(int s) { return &ftpData()->surfaces.height[s]; }                                           \
  int32_t A_AcMatValid() { return acValidOf(0); }                                                            \
  int32_t B_AcMatValid() { return acValidOf(1); }                                                            \
  int32_t C_AcMatValid() { return acValidOf(2); }                                                            \
  int32_t D_AcMatValid() { return acValidOf(3); }                                                            \
  int32_t A_HeightMatValid() { return heightValidOf(0); }                                                    \
  int32_t B_HeightMatValid() { return heightValidOf(1); }                                                    \
  int32_t C_HeightMatValid() { return heightValidOf(2); }                                                    \
  int32_t D_HeightMatValid() { return heightValidOf(3); }                                                    \
  void* A_AcMatPtr() { return acOf(0); }                                                                     \
  void* B_AcMatPtr() { return acOf(1); }                                                                     \
  void* C_AcMatPtr() { return acOf(2); }                                                                     \
  void* D_AcMatPtr() { return acOf(3); }                                                                     \
  void* A_HeightMatPtr() { return heightOf(0); }                                                             \
  void* B_HeightMatPtr() { return heightOf(1); }                                                             \
  void* C_HeightMatPtr() { return heightOf(2); }                                                             \
  void* D_HeightMatPtr() { return heightOf(3); }                                                             \
  int32_t DC_DiffMatValid() { return ftpData()->surfaces.dcValid; }                                          \
  void* DC_DiffMatPtr() { return &ftpData()->surfaces.dc; }                                                  \
  App* request_DC_DiffMat();                                                                                 \
  App* calc_DC_DiffMat();                                                                                    \
                                                                                                             \
 private:                                                                                                    \
  ftpAppData* ftp_ = nullptr;                                                                                \
                                                                                                             \
 public:

TS_LEAST_APP(FTPApp, App2, TS_APP_SYSTEM(16) TS_APP_UNITS(2, 2, 2, 4, 2, 2)
             TS_APP_UNIT_CODES(14, 12, 16, 22, 16, 17, 23, 33, 35, 33, 35, 81, 82, 84, 66, 72, 44, 42, 174, 172,
                               192, 195, 1102, 1201) TS_FTP_APP_MEMBERS);

// Small helpers the gauge's sources share.
namespace ftp_parts {
// Whether a value of the materials table is given (an unknown one is the largest double).
inline bool known(double v) { return v < DBL_MAX; }
// The text without the blanks, tabs and line ends around it; "" for none.
inline std::string trimmed(const char* s) {
  std::string t(s ? s : "");
  const char* blanks = " \t\r\n";
  const size_t a = t.find_first_not_of(blanks);
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(blanks) - a + 1);
}
}  // namespace ftp_parts
