// App's class operation "new": every application, of whatever class, is built here in one fixed
// order, because application and settings files, scripts and '@' codes address its cells by the
// idents, labels and order made here.
#include "app/build/app_builder.h"
#include "app/app_asks.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/file_manager/file_manager.h"
#include "cells/maps/frame_map_cells.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "units/unit_table.h"
#include "runtime/class.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "results/numeric/limits_status_mgr.h"
#include "results/numeric/process_dc.h"
#include "results/unit_converters/height_cvtrs.h"
#include "results/unit_converters/lateral_cvtrs.h"
#include "results/unit_converters/un_cvtr.h"
#include "views/params/fname_pc.h"
#include "views/params/mouse_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"

int32_t customerLimitsLoaded = 0;

namespace {

// The message of a record that cannot be allocated.
constexpr int32_t kBuilderMsgOutOfMemory = 809;

rt::Object* make_of(const char* className, rt::Sel factory, rt::Object* arg) {
  const rt::Class* cls = rt::class_named(className);
  return cls && cls->respondsTo(factory) ? cls->perform(factory, arg).obj() : nullptr;
}

// The first cell of each ident in the lists, depth first: the parameter cells among them and the
// result cells of the attribute menus.
void find_cells(rt::OrdCltn* list, const char* const* idents, size_t n, rt::Object** found) {
  if (!list) return;
  for (uint32_t i = 0; i < list->size(); ++i) {
    rt::Object* o = list->at(int(i));
    auto* p = o->isKindOf(ParamCell::staticClass()) ? static_cast<ParamCell*>(o) : nullptr;
    const char* ident = p                                         ? p->identSTR()
                        : o->isKindOf(DataCell::staticClass()) ? static_cast<DataCell*>(o)->identSTR()
                                                                : nullptr;
    if (!ident) continue;
    for (size_t k = 0; k < n; ++k)
      if (!found[k] && std::strcmp(ident, idents[k]) == 0) found[k] = o;
    if (p) find_cells(p->children(), idents, n, found);
  }
}

// The process window's five cells: its three buttons act on the process cell, which hears its two
// parameters change.
void add_process_cells(ProcessDC* process) {
  static constexpr struct {
    const char* label;
    const char* ident;
    const char* action;
  } kButtons[] = {{" Store ", "B_PROC_ACCUM", "userAccumulate"},
                  {" Undo  ", "B_PROC_UNDO", "userRestoreLast"},
                  {" Clear ", "B_PROC_CLEAR", "userClearMemory"}};
  for (const auto& b : kButtons) {
    auto* a = rt::make<ActPC>();
    a->labelSTR(b.label)->identSTR(b.ident);
    a->client(process)->actionSelector(rt::intern(b.action));
    process->addActuator(a);
  }
  SelPC* store = SelPC::withEntries(ProcessDC::kAutoStoreIdent, "Auto Store:", {{0, "Off"}, {1, "On"}, {2, "On Load"}});
  store->selectionKey(0);
  NumPC* size = rt::make<NumPC>();
  size->labelSTR("Window Size:")->identSTR(ProcessDC::kWindowSizeIdent);
  size->minNumber(0)->defaultPrec(0);
  size->number(0);
  process->addParam(store)->addParam(size);
  process->listenToParams();
}

}  // namespace

bool AppBuilder::kindOf(const char* className) const {
  const rt::Class* cls = rt::class_named(className);
  return cls && app->isKindOf(cls);
}

// ---- makers

MnuPC* AppBuilder::paramMenu(const char* ident, const char* label) {
  auto* m = rt::make<MnuPC>();
  m->labelSTR(label)->identSTR(ident);
  app->addParam(m);
  return m;
}

MnuPC* AppBuilder::attribMenu(const char* ident, const char* label) {
  auto* m = rt::make<MnuPC>();
  m->labelSTR(label)->identSTR(ident);
  m->readOnly(1);
  app->addAttrib(m);
  return m;
}

NumPC* AppBuilder::num(MnuPC* menu, const char* ident, const char* label, int32_t units, rt::Object* cvtr) {
  NumPC* n = units ? NumPC::internalUnitsUnitsConverterNew(NumPC::staticClass(), units, cvtr) : rt::make<NumPC>();
  n->labelSTR(label)->identSTR(ident);
  if (menu) menu->addChild(n);
  return n;
}

NumPC* AppBuilder::num(MnuPC* menu, const char* ident, const char* label, double value, double lo, double hi,
                       int32_t width, int32_t prec) {
  NumPC* n = num(menu, ident, label);
  n->minNumber(lo)->maxNumber(hi)->defaultWidth(width)->defaultPrec(prec);
  n->number(value);
  return n;
}

SelPC* AppBuilder::sel(MnuPC* menu, const char* ident, const char* label,
                       std::initializer_list<std::pair<int32_t, const char*>> entries, int32_t selection) {
  SelPC* s = SelPC::withEntries(ident, label, entries);
  if (selection != INT32_MIN) s->selectionKey(selection);
  if (menu) menu->addChild(s);
  return s;
}

BoolPC* AppBuilder::flag(MnuPC* menu, const char* ident, const char* label, int32_t state) {
  auto* b = rt::make<BoolPC>();
  b->labelSTR(label)->identSTR(ident);
  if (state >= 0) b->state(state);
  if (menu) menu->addChild(b);
  return b;
}

StrPC* AppBuilder::text(MnuPC* menu, const rt::Class* cls, const char* ident, const char* label, int32_t capacity,
                        int32_t width, const char* value) {
  StrPC* s = new_text_cell(cls ? cls : StrPC::staticClass(), ident, label, capacity, width, value);
  if (menu) menu->addChild(s);
  return s;
}

// ---- construction

App* App::newApp(const rt::Class* cls) {
  // (1) While the flag is up, a data cell that gains a dependent asks for no data: the many
  // addDependent: calls below start no processing. The next user operation lowers it.
  userAbortFlag = 1;
  const rt::Class* k = cls && cls->isSubclassOf(staticClass()) ? cls : staticClass();
  auto* app = static_cast<App*>(k->create());
  if (!app) return nullptr;
  AppBuilder b;
  b.app = app;
  // (2) The options clear the flags in the class's own record, so they last for the process.
  appFeatures* rec = app->appFeaturesPtr();
  if (startupSettings.disableMultiTest) rec->multiTestFeature = 0;
  if (startupSettings.disableDynamicMems) rec->dynamicFeature = 0;
  b.f = *rec;
  b.diag = startupSettings.diagnosticsEnabled != 0;
  b.family = app->systemType();
  // (3) The reactions stay off until the very end: the defaults set here trigger none of them.
  app->cellUpdatesEnabled(0);
  app->labelSTR("App");
  app->identSTR("APP");
  // (4)
  b.surfClass = b.kindOf("OrvaneApp") || b.kindOf("KVLApp") ? SurfPC::staticClass() : SurfSelPC::staticClass();
  // (5)
  app->errorReportMode(kReportConfirm);
  app->ownedParts_[2] = rt::make<FileManager>();
  app->fileManager(app->ownedParts_[2]);
  // (6) Nulling and radius of curvature work through the stages: neither exists without them.
  if (b.f.stageControlFeature) {
    app->stage_.controlMgr = make_of("SCMgr", rt::sel<"masterModel:">, app);
    if (b.f.autoNullFeature) app->autoNullMgr_ = app->defaultAutoNullMgr();
    if (b.f.radCrvFeature) app->radCrvMgr_ = app->defaultRadCrvMgr();
  }
  // (7)
  auto* limits = rt::make<LimitsStatusMgr>();
  app->limitsStatusMgr_ = limits;
  if (app->isA() == rt::class_named("MagHdApp")) {
    constexpr const char* kCustomerLimits = "corvale.lim";
    // Only looked for here (a FIFO there is not opened): the limits' reader refuses what is no file.
    if (access(kCustomerLimits, F_OK) == 0) {
      // The file is found in whatever the working directory is: the log names it in full. A
      // malformed file leaves the limits as they were and the status letters restricted.
      std::error_code ec;
      const std::string full = std::filesystem::absolute(kCustomerLimits, ec).string();
      auto* path = rt::make<rt::CharString>(kCustomerLimits);
      if (rt::CharString* why = limits->loadFrom(path)) {
        tb_printf("Customer limits file %s not loaded\n", full.c_str());
        app_host().confirmError((" The limits logic file is not loaded: \n " + std::string(why->str()) + " ").c_str());
        why->free();
      } else {
        customerLimitsLoaded = 1;
        tb_printf("Customer limits loaded from %s\n", full.c_str());
      }
      path->free();
    }
  }
  // (8) The camera-frame cell was made with the application.
  app->setDfltCameraParams();
  rt::Object** cv = app->units_.converters();
  cv[kAngleCvtr] = rt::make<AnUnCvtr>();
  cv[kInvAngleCvtr] = rt::make<InvAngUnCvtr>();
  cv[kLinearCvtr] = rt::make<LnUnCvtr>();
  cv[kSpatialFreqCvtr] = rt::make<SfUnCvtr>();
  cv[kPowerDensityCvtr] = rt::make<PwrDensUnCvtr>();
  cv[kVolumeCvtr] = rt::make<VoUnCvtr>();
  cv[kFrequencyCvtr] = rt::make<FreqUnCvtr>();
  cv[kVoltageCvtr] = rt::make<VoltageUnCvtr>();
  if (b.f.dynamicFeature && !app->dynamicMgr_) {
    const rt::Class* dyn = rt::class_named("DynamicMgr");
    rt::Object* m = dyn ? dyn->perform(rt::sel<"masterModel:client:freqUnCvtr:angleUnCvtr:voltUnCvtr:">, app, app,
                                       cv[kFrequencyCvtr], cv[kAngleCvtr], cv[kVoltageCvtr])
                              .obj()
                        : nullptr;
    app->dynamicMgr_ = m;
    app->ownedParts_[1] = m;
  }
  if (b.f.absWaveMeterFeature) app->absWaveMeterMgr_ = app->defaultAbsWaveMeterMgr();
  if (b.f.encZoomFeature) app->encZoomMgr_ = app->defaultRqiEncZoomMgr();
  // (9)
  b.lateralRes = b.num(nullptr, "A_LATERAL_RES", "Camera Res:", kUnitMeters, cv[kLinearCvtr]);
  b.lateralRes->readOnly(1);
  b.lateralRes->defaultPrec(4);
  cv[kLateralCvtr] = LateralBase::lateralResCell(LtUnCvtr::staticClass(), b.lateralRes);
  cv[kLateralSpatFreqCvtr] = LateralBase::lateralResCell(LtSfUnCvtr::staticClass(), b.lateralRes);
  cv[kAreaCvtr] = LateralBase::lateralResCell(AreaUnCvtr::staticClass(), b.lateralRes);
  cv[kInvAreaCvtr] = LateralBase::lateralResCell(InvAreaUnCvtr::staticClass(), b.lateralRes);
  b.scanFocusRes = b.num(nullptr, "A_SCAN_FOCUS_CAMERA_RES", "Scan Focus Camera Res:", kUnitMeters, cv[kLinearCvtr]);
  b.scanFocusRes->menuKey(0);
  b.scanFocusRes->readOnly(1);
  b.scanFocusRes->defaultPrec(4);
  app->scanFocusRes_ = b.scanFocusRes;
  cv[kScanFocusLateralCvtr] = LateralBase::lateralResCell(LtUnCvtr::staticClass(), b.scanFocusRes);
  // (10)
  auto metres = [&](const char* ident, const char* label, double value, double lo, double hi) {
    NumPC* n = b.num(nullptr, ident, label, kUnitMeters, cv[kLinearCvtr]);
    n->dataInvalidWhenFiledIn(1);
    n->defaultPrec(4);
    n->minNumber(lo)->maxNumber(hi);
    n->number(value);
    return n;
  };
  b.waveIn[0] = b.dep(metres("P_WAVE_IN", "Wavelength-In:", kNoValue, 1e-7, 1e-4));
  b.bandIn[0] = metres("P_BAND_IN", "Bandwidth-In:", kNoValue, 0, 1e-6);
  if (b.f.multiWavelengthFeature)
    for (int n = 1; n <= 4; ++n) {
      char label[32];
      std::snprintf(label, sizeof label, "Wavelength-In %d:", n);
      b.waveIn[n] = metres(app_cells::waveInIdent(n).c_str(), label, 6.328e-7, 1e-7, 1e-4);
      std::snprintf(label, sizeof label, "Bandwidth-In %d:", n);
      b.bandIn[n] = metres(app_cells::bandInIdent(n).c_str(), label, 0, 0, 1e-6);
    }
  // (11)
  b.intfSF = b.dep(b.num(nullptr, "P_INTF_SF", "Intf Scale Factor:", 0.5, 0.125, 10, 5, 3));
  b.phaseRes = b.dep(b.sel(nullptr, "P_PHASE_RES", "Phase Res:", {{0, "Normal"}, {1, "High"}, {2, "Super"}}, 1));
  b.waveOut = metres("P_WAVE_OUT", "Wavelength-Out:", kNoValue, 1e-7, 1e-4);
  b.waveOut->defaultWidth(10);
  b.waveOut->defaultPrec(2);
  // (12) Two contexts of the same cells: the second is the one the application switches.
  for (int i = 0; i < 2; ++i)
    app->units_.phaseContexts()[i] =
        PhaseContext::newWithCells(PhaseContext::staticClass(), b.intfSF, b.waveIn[0], b.phaseRes, nullptr);
  cv[kHeightCvtrI] = HtUnCvtr::phaseContextWavelengthOutCell(HtUnCvtr::staticClass(), app->units_.phaseContext(0), b.waveOut);
  cv[kHeightCvtr] = HtUnCvtr::phaseContextWavelengthOutCell(HtUnCvtr::staticClass(), app->units_.phaseContext(1), b.waveOut);
  app->createDataExporters();
  app->createActuators();

  // (13) The parameter menus.
  MnuPC* intf = b.paramMenu("P_INTF", "Interferometer");
  b.intfParams(intf);
  b.captureParams();
  b.phaseParams();
  b.correctionParams();
  if (b.f.radCrvFeature) app_asks::tell(app->radCrvMgr_, rt::sel<"addParametersToMasterModel">);
  if (b.f.generateFeature) b.genParams();
  b.sysErrParams();
  if (b.f.manipulateFeature) b.manipulateParams();
  if (b.f.autoNullFeature) app_asks::tell(app->autoNullMgr_, rt::sel<"addParametersToMasterModel">);
  if (b.f.autoSeqFeature) b.autoSeqParams();
  if (b.f.focusFeature) b.focusParams();
  if (b.f.autoTiltFeature) b.autoTiltParams();
  if (b.f.environmentalFeature) b.environmentalParams();
  b.masksParams();
  if (b.f.patternFeature) b.patternParams();
  if (b.f.stitchFeature) b.stitchParams();
  if (b.f.zipScanFeature) b.zipParams();
  if (b.f.scriptFeature) b.scriptParams();
  if (b.f.dynamicFeature) app_asks::tell(app->dynamicMgr_, rt::sel<"addParamsShared">);
  if (b.f.antiVibrationFeature) b.antiVibrationParams();
  if (b.f.filmsFeature) b.filmsParams();
  b.liveDisplayParams();
  app_asks::tell(app->absWaveMeterMgr_, rt::sel<"addParametersToMasterModel">);
  b.miscParams();
  if (b.f.snapCalFeature) b.snapCalParams();
  b.customParams();
  b.unitsParams();

  // (14) The attribute menus.
  b.intfAttribs();
  b.captureAttribs();
  if (b.kindOf("FTPApp")) app->addMaterialAttributes();
  b.phaseAttribs();
  b.correctionAttribs();
  if (b.f.radCrvFeature) app_asks::tell(app->radCrvMgr_, rt::sel<"addAttributesToMasterModel">);
  b.sysErrAttribs();
  if (b.f.autoNullFeature) app_asks::tell(app->autoNullMgr_, rt::sel<"addAttributesToMasterModel">);
  b.cfrAttribs();
  if (b.f.autoSeqFeature) b.autoSeqAttribs();
  if (b.f.focusFeature) b.focusAttribs();
  if (b.f.autoTiltFeature) b.autoTiltAttribs();
  // The stitch attributes record a stitched pattern run: they follow the pattern feature.
  if (b.f.patternFeature) {
    b.patternAttribs();
    b.stitchAttribs();
  }
  if (b.f.dynamicFeature) app_asks::tell(app->dynamicMgr_, rt::sel<"addAttribsShared">);
  if (b.f.antiVibrationFeature) b.antiVibrationAttribs();
  if (b.f.filmsFeature) b.filmsAttribs();
  b.liveDisplayAttribs();
  app_asks::tell(app->absWaveMeterMgr_, rt::sel<"addAttributesToMasterModel">);
  b.miscAttribs();
  if (b.f.snapCalFeature) b.snapCalAttribs();

  // (15) What a reset at each measurement clears: a cell the features did not make is left out.
  // (16) What a reset of the attributes leaves alone. One walk of the attributes finds both.
  static constexpr const char* kContext[] = {
      "A_AUTO_SEQ_COUNT", "A_PATTERN_COL", "A_PATTERN_COORDS", "A_PATTERN_FAILED", "A_PATTERN_FILE",
      "A_PATTERN_NUMBER", "A_PATTERN_PASSED", "A_PATTERN_POSITION", "A_PATTERN_ROW", "A_STITCH_RAM_AVAIL",
      "A_STITCH_RAM_RQD", "A_WITHIN_FIELD_PATTERN_FILE", "A_WITHIN_FIELD_PATTERN_POSITION",
      "A_WITHIN_FIELD_PATTERN_X", "A_WITHIN_FIELD_PATTERN_Y", "A_INSTRUMENT_NAME", "A_SETTINGS_FILE"};
  constexpr size_t kContextCount = 15, kAll = sizeof kContext / sizeof kContext[0];
  rt::Object* found[kAll]{};
  find_cells(app->attributes(), kContext, kAll, found);
  for (size_t i = 0; i < kAll; ++i)
    if (found[i]) {
      if (i < kContextCount)
        app->contextAttributes()->add(found[i]);
      else
        app->addStaticAttributesToCltn(found[i]);
    }
  if (app->encZoomMgr_ && app->encZoomMgr_->respondsTo(rt::sel<"addStaticAttributesToCltn:">))
    app->encZoomMgr_->perform(rt::sel<"addStaticAttributesToCltn:">, app->staticAttributes());

  // (17)
  app->createParameters();
  app->createAttributes();
  // The ratio of height to part thickness, for the classes that have a part thickness.
  if (rt::Object* thickness = app->ownCell("A_PART_THICKNESS"))
    cv[kPhomHtRatioCvtr] = HtRatioUnCvtr::phaseContextWavelengthOutCellRatioDivisorCell(
        HtRatioUnCvtr::staticClass(), app->units_.phaseContext(1), b.waveOut, thickness);
  if (b.f.dmiFeature) app->dmiCtrl_ = make_of("DmiCtrl", rt::sel<"masterModel:">, app);
  // A class that brought its own zoom manager keeps it.
  if (const rt::Class* zoom = app->imageZoomMgr_ ? nullptr : rt::class_named("ImageZoomMgr")) {
    rt::Object* m = zoom->perform(rt::sel<"masterModel:imageZoomPC:">, app, b.imageZoom).obj();
    app->imageZoomMgr_ = m;
    app->ownedParts_[0] = m;
  }
  app->createChildren();
  app->createResults();
  app_asks::tell(app, rt::sel<"createResultsCltn">);
  ProcessDC* process = ProcessDC::masterModelNew(ProcessDC::staticClass(), app);
  add_process_cells(process);
  app->addChild(process);
  app->datasets()->add(process);
  app->processDC(process);

  // (18) The contexts stay quiet while the instrument's values arrive.
  app->setBothPhaseContextsNotify(0);
  app->newInstrHardware(b.instrIndex);
  app->setBothPhaseContextsNotify(1);

  // (19, 20) The slot records are part of the application; the system-error attribute records are
  // allocated. A failure gives up this application, not the program.
  app->sysErrAttr_ = static_cast<dfAttr*>(dm_calloc(1, sizeof(dfAttr)));
  app->intensSysErrAttr_ = app->sysErrAttr_ ? static_cast<dfAttr*>(dm_calloc(1, sizeof(dfAttr))) : nullptr;
  if (!app->intensSysErrAttr_) {
    tb_printf("Class : |%s|\nMethod: |%s|\n%s\n", app->name(), "new", messageText(kBuilderMsgOutOfMemory));
    app->errorNum(kBuilderMsgOutOfMemory);
    app->free();
    userAbortFlag = 1;
    return nullptr;
  }

  // (21) The stage manager was made before the parameter menus: it takes the point of view the
  // "Stage Positions:" parameter now shows.
  if (app->stage_.controlMgr) app->stage_.controlMgr->perform(rt::sel<"masterModel:">, app);
  app->cellUpdatesEnabled(1);
  return app;
}

int32_t App::quorPhaseRes() const {
  const auto* pc = static_cast<const PhaseContext*>(units_.phaseContext(1));
  return pc && pc->quorPhaseRes() > 0 ? pc->quorPhaseRes() : 0;
}

App* App::setPhaseContextNotify(int32_t on) {
  if (rt::Object* pc = units_.phaseContext(1)) static_cast<PhaseContext*>(pc)->setNotify(on);
  return this;
}

void App::setBothPhaseContextsNotify(int32_t on) {
  if (rt::Object* pc = units_.phaseContext(0)) static_cast<PhaseContext*>(pc)->setNotify(on);
  setPhaseContextNotify(on);
}

rt::Object* App::defaultAbsWaveMeterMgr() { return make_of("AbsWaveMeterMgr", rt::sel<"masterModel:">, this); }

rt::Object* App::defaultRqiEncZoomMgr() { return make_of("RqiEncZoomMgr", rt::sel<"masterModel:">, this); }

const std::vector<rt::Sel>& App::instrumentChoiceRefills() {
  static const std::vector<rt::Sel> ops = [] {
    std::vector<rt::Sel> list;
    for (const char* op :
         {"setMaterialSelections", "setAcquireModeSelections", "setAcquireModePC", "setCameraModeSelections",
          "setCameraMode", "setShutterSpeedSelections", "setManualShutterRange", "setManualShutterStatus",
          "setManualShutter", "setIntensAvgCtrlStatus", "setScanTypeSelections", "setScanTypePC",
          "setFdaResSelections", "setScanLengthSelections", "setTransmissionSphereSelections",
          "setApertureConverterSelections", "setInstrContext", "setRampGainRange", "setRampGain",
          "setWavelengthSelections", "setFocusLockPC", "setFtpControlsToMatchCalFile", "setAlignViewModeSelections",
          "setRingSpotModeSelections", "setRingSpotCtrlToMatchHw"})
      list.push_back(rt::intern(op));
    return list;
  }();
  return ops;
}

App* App::newInstrHardware(int32_t index) {
  rt::OrdCltn* all = InstrHw::instrHardwareCltn();
  rt::Object* hw = index >= 0 && uint32_t(index) < all->size() ? all->at(index) : nullptr;
  instrumentIndex_ = hw ? index : -1;
  instrHardware(hw);
  // The instrument-dependent choices are refilled by whichever of their operations the
  // application has; the live display takes its phase scale once the wavelength cells hold the
  // new instrument's wavelength.
  for (rt::Sel op : instrumentChoiceRefills()) app_asks::tell(this, op);
  if (respondsTo(rt::sel<"setLiveDisplayParams:">)) perform(rt::sel<"setLiveDisplayParams:">, int32_t{1});
  app_asks::tell(encZoomMgr_, rt::sel<"newInstrHardware">);
  app_asks::tell(this, rt::sel<"setLiveDisplayModeSelections">);
  app_asks::tell(this, rt::sel<"setInstrumentNameAttrCell">);
  if (hw) assumeControlOfInstrHardware();
  app_asks::tell(stage_.controlMgr, rt::sel<"reset">);
  // A pattern editor already made runs its patterns on the manager of the new hardware's stages.
  if (stage_.patternEditor && stage_.patternEditor->respondsTo(rt::sel<"setStageControlMgr:">))
    stage_.patternEditor->perform(rt::sel<"setStageControlMgr:">, stage_.controlMgr);
  return this;
}

void App::releaseBuilt() {
  freeDataExporters();
  units_.release();
  if (resultsCltn_) resultsCltn_->free();  // the cells are the tree's
  resultsCltn_ = nullptr;
  for (rt::Object** m : {&stage_.controlMgr, &autoNullMgr_, &radCrvMgr_, &limitsStatusMgr_, &absWaveMeterMgr_,
                         &encZoomMgr_, &dmiCtrl_})
    if (*m) {
      (*m)->free();
      *m = nullptr;
    }
  if (ownedParts_[0] && ownedParts_[0] == imageZoomMgr_) imageZoomMgr_ = nullptr;
  if (ownedParts_[1] && ownedParts_[1] == dynamicMgr_) dynamicMgr_ = nullptr;
  for (rt::Object*& m : ownedParts_)
    if (m) {
      m->free();
      m = nullptr;
    }
  if (ownedParts_[2] && ownedParts_[2] == files_.manager) files_.manager = nullptr;
  dm_free(sysErrAttr_);
  dm_free(intensSysErrAttr_);
  sysErrAttr_ = intensSysErrAttr_ = nullptr;
  if (scanFocusRes_) scanFocusRes_->free();
  scanFocusRes_ = nullptr;
}
