// The flatness, thickness and parallelism gauge.
#include "applications/gauge/ftp_app.h"
#include "applications/gauge/ftp_results_dc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/build/cell_maker.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/program_entry.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/mnu_pc.h"

using F = appFeatures;

// Runs a gauge that keeps height and intensity data for four surfaces, A to D, and compares them
// in pairs. createChildren builds the tree of data cells, which find their data through selectors
// such as A_HeightMatPtr that are bound to methods in the table below. After data arrives, process
// sets up the results cells for the current setup and passes each measurement to ftpProcessData,
// which fills the surfaces record; ftpAnalyze then analyzes the cells. The record behind ftpData
// is the shared state: it holds the surfaces, the cell pointers and the measurement number.
// Failures are reported through errorNum, mostly together with userAbortFlag.
TS_LEAST_APP_CLASS(FTPApp, App2, TS_FACTORY("new", newGauge), TS_OP("A_AcMatValid", A_AcMatValid),
                   TS_OP("B_AcMatValid", B_AcMatValid), TS_OP("C_AcMatValid", C_AcMatValid),
                   TS_OP("D_AcMatValid", D_AcMatValid), TS_OP("A_HeightMatValid", A_HeightMatValid),
                   TS_OP("B_HeightMatValid", B_HeightMatValid), TS_OP("C_HeightMatValid", C_HeightMatValid),
                   TS_OP("D_HeightMatValid", D_HeightMatValid), TS_OP("A_AcMatPtr", A_AcMatPtr),
                   TS_OP("B_AcMatPtr", B_AcMatPtr), TS_OP("C_AcMatPtr", C_AcMatPtr), TS_OP("D_AcMatPtr", D_AcMatPtr),
                   TS_OP("A_HeightMatPtr", A_HeightMatPtr), TS_OP("B_HeightMatPtr", B_HeightMatPtr),
                   TS_OP("C_HeightMatPtr", C_HeightMatPtr), TS_OP("D_HeightMatPtr", D_HeightMatPtr),
                   TS_OP("DC_DiffMatValid", DC_DiffMatValid), TS_OP("DC_DiffMatPtr", DC_DiffMatPtr),
                   TS_OP("request_DC_DiffMat", request_DC_DiffMat), TS_OP("calc_DC_DiffMat", calc_DC_DiffMat),
                   TS_OP("ftpProcessData::", ftpProcessData), TS_OP("ftpAcquire:", ftpAcquire),
                   TS_OP("acquire", acquireGauge), TS_OP("userZeroGage", userZeroGage), TS_OP("newObjective", gaugeNewObjective),
                   TS_OP("setDiagnosticAttrs::", setDiagnosticAttrs),
                   TS_OP("setDiagnosticAttrsFromFda:", setDiagnosticAttrsFromFda),
                   TS_OP("userLoadPartConfig", userLoadPartConfig), TS_OP("loadPartConfigFrom:", loadPartConfigFrom),
                   TS_OP("execZeroGage", execZeroGage), TS_OP("ignoreSomeSettings:", ignoreSomeSettings),
                   TS_OP("logZeroGageInfo:", logZeroGageInfo), TS_OP("userGotoZeroPtPos", userGotoZeroPtPos),
                   TS_OP("userSetZeroPtPos", userSetZeroPtPos), TS_OP("userGotoMeasPos", userGotoMeasPos),
                   TS_OP("execGotoMeasPos:", execGotoMeasPos), TS_OP("setPosPC:", setPosPC),
                   TS_OP("userSetLeftMeasPos", userSetLeftMeasPos), TS_OP("userSetRightMeasPos1", userSetRightMeasPos1),
                   TS_OP("userSetRightMeasPos2", userSetRightMeasPos2), TS_OP("userSetPitchMeasPos", userSetPitchMeasPos),
                   TS_OP("userSetRollMeasPos", userSetRollMeasPos), TS_OP("userEnterPosOffset", userEnterPosOffset),
                   TS_OP("userResetDMIs", userResetDMIs), TS_OP("userZeroDMIs", userZeroDMIs),
                   TS_OP("userReadDMIs", userReadDMIs), TS_OP("userReadTemperature", userReadTemperature), TS_OP("userTest1", userTest1),
                   TS_OP("configureFtpResultsDataCells", configureFtpResultsDataCells),
                   TS_OP("lateralCalibrationRequired", lateralCalibrationRequired),
                   TS_OP("userEditMaterialsFile", userEditMaterialsFile),
                   TS_OP("userResaveMaterialsFile", userResaveMaterialsFile),
                   TS_OP("userReloadMaterialsFile", userReloadMaterialsFile),
                   TS_OP("execResaveMaterialsFile", execResaveMaterialsFile),
                   TS_OP("execReloadMaterialsFile", execReloadMaterialsFile),
                   TS_OP("ftpAnalyze:", ftpAnalyze),
                   TS_OP("dataSetMenuCltnWithSelector:receiver:", dataSetMenu),
                   TS_OP("saveDataTo:as:with:", saveDataToAsWith), TS_OP("ftpReset", ftpReset),
                   TS_OP("updateMaterial_Disper_fromAcquire", updateMaterialDisperFromAcquire),
                   TS_OP("resetMaterialInfo:", resetMaterialInfo),
                   TS_OP("setMaterialInfoForZeroGage:", setMaterialInfoForZeroGage),
                   TS_OP("setMaterialInfoFromControls:", setMaterialInfoFromControls));

appFeatures FTPApp::fill() {
  return features_of({&F::extScanLenFeature, &F::scanFeature, &F::autoSeqFeature, &F::autoTiltFeature,
                      &F::focusFeature, &F::maskEditorFeature, &F::stageControlFeature, &F::connectAlgFeature,
                      &F::scriptFeature});
}

// A null class means FTPApp itself, while a derived class can be passed to get an instance of that
// class. The cast guards the gauge setup, so an object that is not an FTPApp, or a null one, is
// returned untouched.
App* FTPApp::newGauge(const rt::Class* cls) {
  App* app = App::newApp(cls ? cls : staticClass());
  if (auto* g = dynamic_cast<FTPApp*>(app)) {
    g->ftpData();
    g->labelSTR("Flatness/Thickness/Parallelism Application");
  }
  return app;
}

// The record exists only if ftpData was called at least once. The surfaces are released first
// because they live inside the record that delete destroys.
FTPApp::~FTPApp() {
  if (ftp_) {
    ftp_surfaces_free(&ftp_->surfaces);
    delete ftp_;
  }
}

// Created on first use, so callers need no null test and no particular order of construction. The
// surfaces are initialized exactly once, right after allocation; later calls return the same
// record.
ftpAppData* FTPApp::ftpData() {
  if (!ftp_) {
    ftp_ = new ftpAppData();
    ftp_surfaces_init(&ftp_->surfaces);
  }
  return ftp_;
}

// One valid intensity or height matrix in any slot is enough, so data held only in slot 1 or 2 of
// a two-measurement setup counts too.
int32_t FTPApp::anyDataToSave() {
  int32_t ac[kSlots] = {}, cn[kSlots] = {};
  measurement().getAcMatValidArray(ac);
  getCnMatValidArray(cn);
  for (int i = 0; i < kSlots; ++i)
    if (ac[i] || cn[i]) return 1;
  return 0;
}

// ---- the data cells

using Maker = appbuild::CellMaker;

// The gauge's tree replaces the family's: the whole image, then per surface its intensity map and
// its (T+R) map with four test areas, the three results cells and the scan-focus map.
App* FTPApp::createChildren() {
  ftpAppData* d = ftpData();
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  Maker m{this};
  rt::Object* lateral = units().lateralUnitsConverter();
  rt::Object* height = units().heightUnitsConverter();
  rt::Object* linear = units().linearUnitsConverter();
  rt::Object* lateralSf = units().lateralSpatFreqUnitsConverter();
  const rt::Value none;
  const auto lateralOnly = rt::sel<"masterModel:lateralUnitsConverter:">;
  const auto lateralHeight = rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">;
  const auto profile = rt::sel<"masterModel:lateralUnitsConverter:lateralSpatFreqUnitsConverter:heightUnitsConverter:">;

  Maker::data(m.attach(m.make("IyMatDC", lateralOnly, {lateral}), this, "Intensity Map All", "D_IY_MAT_ALL"), "acmatPtr",
              "acDataValid");
  Maker::data(m.attach(m.make("PhMatDC", rt::sel<"masterModel:options:results:plots:">,
                              {rt::Value(int64_t{113}), rt::Value(int64_t{31}), rt::Value(int64_t{-1})}),
                       this, "Surface Map All", "D_PH_MAT_ALL"),
              "cnmatPtr", "dataValid");
  // The position in this string is the surface index used throughout: A is 0, B is 1, C is 2 and D
  // is 3. Index 2 gives the ident D_IY_MAT_C and the selectors C_AcMatPtr and C_AcMatValid, which
  // must match names in the class table.
  static constexpr char kSurf[] = "ABCD";
  char text[64], op[32], valid[32];
  for (int s = 0; s < 4; ++s) {
    std::snprintf(text, sizeof text, "Intensity Map %c", kSurf[s]);
    std::snprintf(op, sizeof op, "D_IY_MAT_%c", kSurf[s]);
    DataCell* iy = m.attach(m.make("IyMatDC", lateralOnly, {lateral}), this, text, op);
    std::snprintf(op, sizeof op, "%c_AcMatPtr", kSurf[s]);
    std::snprintf(valid, sizeof valid, "%c_AcMatValid", kSurf[s]);
    Maker::data(iy, op, valid);
    d->intensityCells[s] = iy;
    std::snprintf(text, sizeof text, "Intensity Profile %c", kSurf[s]);
    if (iy) m.attach(m.make("IySlcDC", lateralHeight, {lateral, none}), iy, text);
  }
  for (int s = 0; s < 4; ++s) {
    std::snprintf(text, sizeof text, "Surface Map %c (T+R)", kSurf[s]);
    std::snprintf(op, sizeof op, "D_PH_REF_TST_%c_MAT", kSurf[s]);
    DataCell* tr = m.make("PhRefTstDC", rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:">,
                          {lateral, linear, height});
    // Without the map there is no parent for its profile and test areas, so the whole surface is
    // passed over. Its entries in heightCells and firstTestCells are not set here, which is why
    // the users of those arrays test for null.
    if (!tr) continue;
    tr->identSTR(op)->labelSTR(text);
    std::snprintf(op, sizeof op, "%c_HeightMatPtr", kSurf[s]);
    std::snprintf(valid, sizeof valid, "%c_HeightMatValid", kSurf[s]);
    Maker::data(tr, op, valid);
    tr->addDependent(this);
    addChild(tr);
    datasets()->add(tr);
    d->heightCells[s] = tr;
    std::snprintf(text, sizeof text, "Surface Profile %c (T+R)", kSurf[s]);
    DataCell* p = m.attach(m.make("PhSlcDC", profile, {lateral, lateralSf, height}), tr, text);
    Maker::data(p, "TR_datamatPtr");
    Maker::setSel(p, "matPvDCSelector:", "TR_peakvalDC");
    // For surface B and n = 3 this makes the cell D_PH_TST_MAT_B3, labelled Surface Map B3, which
    // reads its data through T3_datamatPtr and T3_dataValid. The test areas are children of the
    // (T+R) map and not of the application.
    for (int n = 1; n <= 4; ++n) {
      DataCell* t = m.make("PhTstDC", lateralHeight, {lateral, height});
      if (!t) continue;
      std::snprintf(op, sizeof op, "D_PH_TST_MAT_%c%d", kSurf[s], n);
      std::snprintf(text, sizeof text, "Surface Map %c%d", kSurf[s], n);
      t->identSTR(op)->labelSTR(text);
      if (n > 1) t->menuKey(0);
      // The result points into the shared buffer op and is overwritten by the next call. Each name
      // must therefore be used before the next one is built, and two calls must not be combined in
      // one expression.
      auto area = [&](const char* what) {
        std::snprintf(op, sizeof op, "T%d_%s", n, what);
        return op;
      };
      t->dataSelector(rt::intern(area("datamatPtr")));
      t->dataValidSelector(rt::intern(area("dataValid")));
      Maker::setSel(t, "windowInfoSelector:", area("windowInfoPtr"));
      Maker::setSel(t, "segmentingDoneSelector:", area("segmentingDone"));
      t->addDependent(this);
      tr->addChild(t);
      datasets()->add(t);
      // Only the first area of each surface is remembered. The results cells below take it as
      // their input, and the mask editor methods register it as a dependent.
      if (n == 1) d->firstTestCells[s] = t;
      std::snprintf(text, sizeof text, "Surface Profile %c%d", kSurf[s], n);
      DataCell* tp = m.attach(m.make("PhSlcDC", profile, {lateral, lateralSf, height}), t, text);
      if (tp && n > 1) tp->menuKey(0);
    }
  }
  // The results of the pairs AB, CA and DB, each over the first test areas of its two surfaces.
  struct Pair {
    const char* ident;
    const char* a;
    const char* b;
    int sa, sb;
  };
  int slot = 0;
  // The order AB, CA, DB matters, because configureFtpResultsDataCells addresses these cells by
  // index. The pair CA, for instance, takes surface 2 as its first operand and surface 0 as its
  // second. This loop must run after the surface loop, which fills firstTestCells.
  for (const Pair& p : {Pair{"D_FTP_Results", "A", "B", 0, 1}, Pair{"D_FTP_RESULTS_CA", "C", "A", 2, 0},
                        Pair{"D_FTP_RESULTS_DB", "D", "B", 3, 1}}) {
    FTPResultsDC* r = FTPResultsDC::make(nullptr, this, p.a, p.b);
    if (!r) continue;
    r->identSTR(p.ident);
    r->testDataCellA(d->firstTestCells[p.sa]);
    r->testDataCellB(d->firstTestCells[p.sb]);
    addChild(r);
    datasets()->add(r);
    d->results[slot++] = r;
  }
  constexpr int64_t kPixels = 101, kAngstroms = 11;
  DataCell* focus =
      m.make("ScanFocusPhMatDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
             {rt::Value(kPixels), units().scanFocusLateralUnitsConverter(), rt::Value(kAngstroms), linear});
  if (focus) {
    // The map is built in either case; without diagnostics only its menu key is cleared.
    if (!diag) focus->menuKey(0);
    m.attach(focus, this, "Scan Focus Height Map");
    d->scanFocusMap = focus;
  }
  return this;
}

// Mask edits reach the (T+R) maps of the four surfaces and their first test areas.
App* FTPApp::addMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor) {
    for (DataCell* c : ftpData()->heightCells)
      if (c) editor->addDependent(c);
    for (DataCell* c : ftpData()->firstTestCells)
      if (c) editor->addDependent(c);
  }
  return this;
}

// Covers the same cells as addMaskEditorChildDependents, so a cell added to one method has to be
// added to the other. Without a mask editor both do nothing.
App* FTPApp::removeMaskEditorChildDependents() {
  if (rt::Object* editor = windows().maskEditor) {
    for (DataCell* c : ftpData()->heightCells)
      if (c) editor->removeDependent(c);
    for (DataCell* c : ftpData()->firstTestCells)
      if (c) editor->removeDependent(c);
  }
  return this;
}

// ---- analysis

int32_t FTPApp::ftpProcessData(void* attr, int32_t surfType) {
  const auto* a = static_cast<const dfAttr*>(attr);
  // The surface type selects the slot: 101 reads slot 1, 102 reads slot 2 and anything else reads
  // slot 0. process relies on this when it passes 100 + k for slot k.
  const int k = surfType == 102 ? 2 : surfType == 101 ? 1 : 0;
  // Two 16-bit sizes are packed in one word. An extent of 0x04000300 gives a camera window at 0, 0
  // with the sizes 1024 and 768.
  const uint32_t extent = cameraCoordExtent();
  const windowInfo camera{0, 0, int16_t(extent >> 16), int16_t(extent & 0xFFFF)};
  const ftpMeasurement m{acmatPtr(k), measurement().acMatValid(k) != 0, cnmatPtr(k), cnMatValid(k) != 0};
  // The result is a message number, with 0 for success; process hands it to errorNum without
  // conversion. A null attribute record is accepted and counts as ftp_sel_1 = 0.
  return ftp_process_measurement(&ftpData()->surfaces, dataSetupType(), surfType, a ? a->ftp_sel_1 : 0, &camera, m);
}

// The results cells follow the setup: which pair each compares, where its attribute records are
// and, for two measurements of both sides, the D - C map as the reference of AB.
App* FTPApp::configureFtpResultsDataCells() {
  struct Setting {
    int32_t config, a, b;
  };
  // Entries not filled in below stay zero, so in the setups with a single pair the cells CA and DB
  // are given configuration 0.
  Setting s[3] = {};
  bool reference = false;
  switch (dataSetupType()) {
    case kFtpRightOne: s[0] = {1, 0, 0}; break;
    case kFtpRightTwo: s[0] = {5, 1, 2}; break;
    case kFtpBothOne: s[0] = {3, 0, 0}; break;
    case kFtpBothTwo:
      // AB compares across the two measurements, with A's attributes from slot 1 and B's from slot
      // 2. CA lies wholly within measurement 1 and DB wholly within measurement 2, so each uses
      // the same index twice.
      s[0] = {5, 1, 2}, s[1] = {3, 1, 1}, s[2] = {3, 2, 2};
      reference = true;
      break;
    case kFtpRightZero: s[0] = {2, 0, 0}; break;
    case kFtpBothZero: s[0] = {4, 0, 0}; break;
    // An unknown setup, including 0 for no data, leaves the results cells as they were last
    // configured.
    default: return this;
  }
  for (int k = 0; k < 3; ++k) {
    auto* r = static_cast<FTPResultsDC*>(ftpData()->results[k]);
    if (!r) continue;
    r->setResultsConfig(s[k].config);
    if (k > 0 && !reference) continue;
    r->setDfAttrIndexA(s[k].a)->setDfAttrIndexB(s[k].b);
    if (k > 0) continue;
    // The selectors are written in every known setup and not just when a reference is wanted.
    // Otherwise AB would keep its D - C reference after a change from kFtpBothTwo to another
    // setup.
    r->setRequestReferenceSelector(reference ? rt::sel<"request_DC_DiffMat"> : rt::Sel());
    r->setReferenceDataValidSelector(reference ? rt::sel<"DC_DiffMatValid"> : rt::Sel());
    r->setReferenceDataSelector(reference ? rt::sel<"DC_DiffMatPtr"> : rt::Sel());
  }
  return this;
}

// The setup of the data in memory: that of the last acquisition, or for loaded data the one its
// headers name.
int32_t FTPApp::dataSetupType() {
  if (setupType() != 0) return setupType();
  auto** attrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
  // The first nonzero setup wins, with slot 0 asked before 1 and 2. The result is 0 when no header
  // names one, and process then reports a wrong setup.
  for (int k = 0; k < 3; ++k)
    if (attrs[k]->setup_type != 0) return attrs[k]->setup_type;
  return 0;
}

// The surfaces of the data in memory: one measurement in slot 0, or the two of a two-measurement
// setup in slots 1 and 2, the first of them also shown as the application's own data.
DataCell* FTPApp::process() {
  int32_t ac[kSlots] = {}, cn[kSlots] = {};
  measurement().getAcMatValidArray(ac);
  getCnMatValidArray(cn);
  configureFtpResultsDataCells();
  auto** attrs = static_cast<dfAttr**>(measurement().getDfAttrPtrArrayAddr());
  const int32_t setup = dataSetupType();
  int message = 0;
  bool processed = false;
  if (setup == kFtpRightOne || setup == kFtpBothOne || setup == kFtpRightZero || setup == kFtpBothZero) {
    // The attributes must carry surface type 0 as well. Data with another type leaves processed
    // false and ends in the inconsistency message below.
    if ((ac[0] || cn[0]) && attrs[0]->surface_type == 0) {
      processed = true;
      message = ftpProcessData(attrs[0], 0);
    }
  } else if (setup == kFtpRightTwo || setup == kFtpBothTwo) {
    // Marks the first slot that holds data, which is slot 2 if slot 1 is empty. Only that slot is
    // copied to slot 0.
    bool first = true;
    for (int k = 1; k <= 2 && message == 0; ++k) {
      if (!ac[k] && !cn[k]) continue;
      if (first) {
        first = false;
        int err = 0;
        if (cn[k]) {
          datamat* own = cnmatPtr(0);
          // The destination takes the source's window before the copy. Each step runs only if the
          // one before succeeded, and the height data of slot 0 is marked valid last, after its
          // peak values have been computed.
          err = dm_resize_data(own, &cnmatPtr(k)->window, 1);
          if (err == 0) err = mt_copy(cnmatPtr(k), own);
          if (err == 0) err = pv_peakval(own, nullptr, static_cast<peakvalInfo*>(peakvalInfoPtr()));
          if (err == 0) setCnMatValidIndex(1, 0);
        }
        if (err == 0 && ac[k]) {
          acmat* own = acmatPtr(0);
          err = dm_resize_ac(own, &acmatPtr(k)->window, 1, 1);
          if (err == 0) err = mt_copy_ac_frames(acmatPtr(k), own);
          if (err == 0) acDataValid(1);
        }
        if (err != 0) {
          message = errorNumToMessage(err);
          break;
        }
        // Slot 0 now holds this measurement's data, so its attributes must describe the same
        // measurement. From here on attrs[0] also carries the surface type of slot k, for example
        // 101.
        std::memcpy(attrs[0], attrs[k], sizeof(dfAttr));
      }
      // Slot 1 must hold type 101 and slot 2 type 102; a mismatched slot is skipped without a
      // message of its own. One matching slot is enough to count as processed, so a setup with
      // only its first measurement taken passes.
      if (attrs[k]->surface_type == 100 + k) {
        processed = true;
        message = ftpProcessData(attrs[k], 100 + k);
      }
    }
  } else {
    logMessage("Cannot process setupType = %d\n", int(setup));
    message = kMsgFtpWrongSetup;
  }
  // Reached without an error when no slot had both data and the expected surface type. An earlier
  // message takes precedence over this one.
  if (message == 0 && !processed) message = kMsgFtpInconsistent;
  if (message != 0) {
    errorNum(message);
    userAbortFlag = 1;
  }
  return this;
}

// The family's generic analysis has no meaning for the gauge, whose measure runs its own; a call
// is a program fault, reported, and the program goes on.
App* FTPApp::analyze() {
  tb_printf("Class : |FTPApp|\nMethod: |analyze|\nThis method should not be called\n");
  logMessage("FTPApp analyze: This method should not be called\n");
  return errorNum(kMsgFtpInternal);
}

// In a two-measurement setup the cells of the other measurement keep its data.
App* FTPApp::ftpAnalyze(int32_t options) {
  // Rows are indexed by measurement number minus 1 and list the cells to leave alone. In
  // kFtpBothTwo, measurement 2 keeps A, C and the CA results, while B, D and DB are analyzed
  // again. The AB results appear in no row because they depend on both measurements. The names
  // must equal the idents given in createChildren.
  static const char* const kRightTwo[2][2] = {{"D_IY_MAT_B", "D_PH_REF_TST_B_MAT"}, {"D_IY_MAT_A", "D_PH_REF_TST_A_MAT"}};
  static const char* const kBothTwo[2][5] = {
      {"D_IY_MAT_B", "D_PH_REF_TST_B_MAT", "D_IY_MAT_D", "D_PH_REF_TST_D_MAT", "D_FTP_RESULTS_DB"},
      {"D_IY_MAT_A", "D_PH_REF_TST_A_MAT", "D_IY_MAT_C", "D_PH_REF_TST_C_MAT", "D_FTP_RESULTS_CA"}};
  const int32_t setup = dataSetupType(), meas = ftpData()->measNumber;
  std::vector<std::string> kept;
  // With any other measurement number or setup the list stays empty and no cell is skipped.
  if ((meas == 1 || meas == 2) && setup == kFtpRightTwo) kept.assign(kRightTwo[meas - 1], kRightTwo[meas - 1] + 2);
  if ((meas == 1 || meas == 2) && setup == kFtpBothTwo) kept.assign(kBothTwo[meas - 1], kBothTwo[meas - 1] + 5);
  auto skip = [&](DataCell* c) { return std::find(kept.begin(), kept.end(), c->identSTR()) != kept.end(); };
  // Bit 0 of options turns the first argument off; execAnalyze passes 0 and so leaves it on.
  return analyzeChildren((options & 1) == 0, skip, true);
}

constexpr int32_t kMsgNoDataToAnalyze = 789;

App* FTPApp::execAnalyze() {
  if (!anyDataValid()) {
    errorNum(kMsgNoDataToAnalyze);
    userAbortFlag = 1;
    return this;
  }
  return ftpAnalyze(0);
}

// AB calls this through its request selector before it needs the reference. The map is calculated
// only while it is not valid, whereas calc_DC_DiffMat calculates on every call.
App* FTPApp::request_DC_DiffMat() {
  if (!ftpData()->surfaces.dcValid) calc_DC_DiffMat();
  return this;
}

App* FTPApp::calc_DC_DiffMat() {
  // Unlike the result of ftpProcessData, this is an error code that must go through
  // errorNumToMessage before it is reported.
  if (int err = ftp_calc_dc(&ftpData()->surfaces)) {
    errorNum(errorNumToMessage(err));
    userAbortFlag = 1;
  }
  return this;
}
